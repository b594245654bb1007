#pragma once
// Machines made as a person makes them: by the machine tool of the build (ncumachine) from a
// sample profile, the programs of the build installed into them.

#include <filesystem>
#include <string>
#include <vector>

namespace ncutest {

// Runs the machine tool with these arguments to its end, its output on the test's; its exit
// code, -1 when it could not start or did not end within `guard_ms` (then it is ended by its
// id).
int machine_tool(const std::vector<std::string>& args, int guard_ms = 180000);

// A machine of the sample profile made by the tool in `dir`, made the current machine
// (NCU_MACHINE), the programs of the build installed and its user an administrator (the
// hardware scan and the installers write the machine's keys). Check HasFatalFailure after it.
void make_tool_machine(const std::filesystem::path& dir, const std::string& profile);

// What the demo adds to such a machine: the CD's pools and model catalogue where the CD start
// program puts them, and the hardware scan run (the model and the driver list). Check
// HasFatalFailure after it.
void add_demo_parts();

}  // namespace ncutest
