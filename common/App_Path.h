#pragma once
// The program folder of this process: the Windows folder that holds the running program in
// the machine, without a trailing backslash (a drive root keeps its own). The programs'
// helpers and text tables are taken from it by full path.

#include <string>
#include <string_view>

namespace common {

// The folder set by App_Path_Set, else the folder of the running executable when it lies
// inside the machine's drives, else the empty text.
std::string App_Path();

// Sets the program folder for a process whose executable lies outside the machine (tests,
// tools); the empty text returns to the executable's own folder.
void App_Path_Set(std::string_view folder);

}  // namespace common
