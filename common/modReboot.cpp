/*
 * Requests a restart, enabling the shutdown privilege first where Windows has privileges at all,
 * which 98 and ME do not.
 */
#include "common/modReboot.h"

#include "platform/shutdown.h"

namespace common {

bool System_Reboot(std::string_view Os_Code) {
  if (Os_Code == "98" || Os_Code == "ME") {
    plat::exit_windows(plat::EWX_REBOOT);
    return false;
  }
  if (!plat::enable_privilege("SeShutdownPrivilege")) return false;
  return plat::exit_windows(plat::EWX_REBOOT);
}

}  // namespace common
