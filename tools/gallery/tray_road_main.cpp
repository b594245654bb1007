// ncu-trayroad: the tray program (updcenter.exe of the current machine, NCU_MACHINE) on the
// screen as a person meets it after a logon with the updates downloaded: the tool starts the
// program from its install folder and walks its road with real pointer clicks of the display:
// the popup's message, the install notice's Details, the install checklist's Install, the
// install run to its end. Each step is told with what went wrong in it, and with
// --screenshots the machine's screen is saved after it (NN-step.png). The program is ended
// by its id.
//   ncu-trayroad [--screenshots DIR]
// The machine must hold downloaded updates ([userinfo] current "downloaded"), as
// `ncumachine download` leaves them once `ncumachine ini userinfo current downloaded` is set.
#include <string>

#include "tools/gallery/tool_start.h"
#include "tools/gallery/tray_road.h"

int main(int argc, char** argv) {
  std::string dir;
  if (const int code = gallery::tool_start(argc, argv, "ncu-trayroad", dir)) return code;
  trayroad::Hooks hooks;
  hooks.after_step = road::tool_after_step(dir);
  return road::tool_walk<trayroad::Road>(hooks);
}
