#pragma once
// Starting a program and waiting for it to end. The tray program starts installers and
// tools hidden and waits by polling the exit code (259 means still running) while its own
// windows stay alive.

#include <cstdint>
#include <string_view>

#include "platform/process.h"

namespace common {

// One poll of a wait for a process's end: lets messages run, then sleeps ms. On the virtual
// clock it also gives the process up to ms of real time to end, so that a slow child (a
// loaded machine) cannot let the clock run far past its end.
void Process_Poll(plat::Process& p, int ms);

// Starts the command line (hidden when show_flag is 0, the platform's default window
// otherwise) and waits without limit for it to end. Nothing is polled and no message runs
// meanwhile. Returns at once when the program cannot be started.
void Process_Run_Wait(std::string_view command_line, int16_t show_flag);

// Starts the command with a window style (0 hidden, 1 normal with focus, ...), then reads
// the exit code, lets messages run and sleeps 10 ms, again and again, while the code is 259
// and the install window's cancel flag (when the program has one) is clear. A command that
// cannot be started throws std::runtime_error.
void Shell_Run_Wait(std::string_view command_line, int32_t window_style, const bool* Install_Cancel_Flag = nullptr);

// What a setup program's exit code says. 0: installed. 3010: installed, the setup needs a
// restart to finish. 1641: installed, the setup has started the restart itself. Anything
// else: the setup failed. Every place that judges a setup's exit code asks this.
enum class Setup_Exit { Failed, Installed, Installed_Restart_Needed, Installed_Restart_Started };
Setup_Exit Setup_Exit_Judge(uint32_t exit_code);
inline bool Setup_Installed(Setup_Exit judged) { return judged != Setup_Exit::Failed; }

}  // namespace common
