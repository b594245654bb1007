#pragma once
// Ending the setup of an install run that the user cancels.

#include <string_view>

namespace install {

// Ends the running setup: the first process whose program path contains the path (upper
// case; an empty path, before any setup of the run started, matches none), then every
// "ikernel.exe" (the installer engine that setups leave running).
void Setup_Process_Kill(std::string_view path);

}  // namespace install
