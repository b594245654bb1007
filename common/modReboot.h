#pragma once
// Restarting Windows after a driver install.

#include <string_view>

namespace common {

// On Windows 98 and ME (OS code "98" or "ME") asks for the restart and gives false (callers
// do not use the result). Otherwise enables the shutdown privilege of this process and,
// only when that worked, asks for the restart; true when the platform accepted it.
bool System_Reboot(std::string_view Os_Code);

}  // namespace common
