// The wait for a running hardware scan (module get_userinfo).

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/path.h"

namespace common {

void HwScan_Wait_End(bool Online_Flag) {
  if (!Online_Flag) return;
  const std::string folder = App_Path();
  if (const char d = plat::drive_letter(folder)) plat::set_current_drive(d);
  plat::set_current_dir(folder);
  // The limit is tested only between passes, and each pass of Process_Run_Check sleeps 10 ms per
  // process that does not match, so the wait can overrun it slightly.
  const int64_t start = forms::GetTickCount();
  while (Process_Run_Check("hwscan.exe") && forms::GetTickCount() - start < kHwScanWaitLimitMs) {
    forms::Do_Events();
    forms::Sleep(10);
  }
  forms::Do_Events();
  // After a scan that ended by itself this matches nothing.
  Process_Kill("hwscan.exe");
}

}  // namespace common
