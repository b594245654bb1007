// systool: the Windows tools that the web agent's pages start (msinfo32.exe, cleanmgr.exe,
// restore\rstrui.exe): one program installed under each name. It logs its start (event
// "systool": the program's path, its arguments and show state) and ends, as a tool the user
// closes at once would.

#include "platform/events.h"
#include "platform/process.h"

int main() {
  plat::log_event("systool", {{"action", "start"},
                              {"program", plat::program_path()},
                              {"args", plat::command_arguments()},
                              {"show", plat::show_state_name(plat::startup_show_state())}});
  return 0;
}
