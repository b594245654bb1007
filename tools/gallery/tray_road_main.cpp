// ncu-trayroad: the tray program (updcenter.exe of the current machine, NCU_MACHINE) on the
// screen as a person meets it after a logon with the updates downloaded: the tool starts the
// program from its install folder and walks its road with real pointer clicks of the display:
// the popup's message, the install notice's Details, the install checklist's Install, the
// install run to its end. Each step is told with what went wrong in it, and with
// --screenshots the machine's screen is saved after it (NN-step.png). The program is ended
// by its id. With --keys the road is walked with the keyboard alone (Enter, Tab).
//   ncu-trayroad [--screenshots DIR] [--keys]
// The machine must hold downloaded updates ([userinfo] current "downloaded"), as
// `ncumachine download` leaves them once `ncumachine ini userinfo current downloaded` is set.
#include <cstring>
#include <string>
#include <vector>

#include "tools/gallery/tool_start.h"
#include "tools/gallery/tray_road.h"

int main(int argc, char** argv) {
  bool keys = false;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keys") == 0)
      keys = true;
    else
      rest.push_back(argv[i]);
  }
  std::string dir;
  if (const int code = gallery::tool_start(static_cast<int>(rest.size()), rest.data(), "ncu-trayroad", dir, true,
                                           " [--keys]"))
    return code;
  trayroad::Hooks hooks;
  hooks.keys = keys;
  hooks.after_step = road::tool_after_step(dir);
  return road::tool_walk<trayroad::Road>(hooks);
}
