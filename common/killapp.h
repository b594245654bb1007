#pragma once
// Finding and ending processes by exe name. A process matches a name when its exe name,
// without regard to case, ends with it: "scan.exe" matches hwscan.exe. An empty name matches
// no process. Only the processes of this machine are seen.

#include <string_view>

namespace common {

// True when a running process matches the name. Goes through the process snapshot in order,
// letting messages run and sleeping 10 ms after each entry that does not match, and stops at
// the first match. False when none matches or the snapshot fails.
bool Process_Run_Check(std::string_view exe_name);

// Ends every running process that matches the name (exit code 0), letting messages run and
// sleeping 10 ms after every entry. True when at least one matched.
bool Process_Kill(std::string_view exe_name);

}  // namespace common
