#pragma once
// Environment variables as the machine's programs see them (Environ, GetEnvironmentVariable):
// names are matched without regard to case. Values come from the machine.ini section
// [environment]; the variables every Windows process has get their values from the system
// facts when the section does not give them:
//   ProgramFiles   C:\Program Files, or C:\Program Files (x86) on a 64-bit Windows (our
//                  programs are 32-bit programs)
//   SystemRoot, windir   the Windows folder
//   SystemDrive    the Windows folder's drive ("C:")

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The value of a variable; nullopt when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace plat
