/*
 * Offers two ways to wait for a started program, one blocking and one polling with messages
 * running, and translates setup exit codes. Both waits drop the exit code, so their callers learn
 * only that the wait is over.
 */
#include "common/ShellAndWait.h"

#include <stdexcept>
#include <string>

#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/process.h"

namespace common {

void Process_Poll(plat::Process& p, int ms) {
  forms::Do_Events();
  if (forms::virtual_clock()) p.wait(ms);
  forms::Sleep(ms);
}

void Process_Run_Wait(std::string_view command_line, int16_t show_flag) {
  // Every non-zero show_flag gives the same default window; the value itself is not passed on.
  plat::Process p = plat::start_process(command_line, show_flag == 0 ? plat::kShowHide : plat::kShowDefault);
  if (!p.valid()) return;
  p.wait(plat::kInfinite);
}

void Shell_Run_Wait(std::string_view command_line, int32_t window_style, const bool* Install_Cancel_Flag) {
  plat::Process p = plat::start_process(command_line, window_style);
  if (!p.valid()) throw std::runtime_error("Shell_Run_Wait: cannot start " + std::string(command_line));
  uint32_t code = 0;
  do {
    // The code is read before the poll, so a program that has already ended still gets one 10 ms
    // poll. A set cancel flag ends the wait only; nothing here stops the program.
    code = p.exit_code();
    Process_Poll(p, 10);
  } while (code == plat::STILL_ACTIVE && !(Install_Cancel_Flag && *Install_Cancel_Flag));
}

Setup_Exit Setup_Exit_Judge(uint32_t exit_code) {
  constexpr uint32_t kRestartNeeded = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED
  constexpr uint32_t kRestartStarted = 1641;  // ERROR_SUCCESS_REBOOT_INITIATED
  switch (exit_code) {
    case 0: return Setup_Exit::Installed;
    case kRestartNeeded: return Setup_Exit::Installed_Restart_Needed;
    case kRestartStarted: return Setup_Exit::Installed_Restart_Started;
    default: return Setup_Exit::Failed;
  }
}

}  // namespace common
