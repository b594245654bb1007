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
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/qt/display.h"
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
  trayroad::Road* road_of = nullptr;
  hooks.after_step = [&](trayroad::Step& s) {
    std::printf("%-12s %-62s %5.1fs %s\n", s.name.c_str(), s.title.c_str(), s.seconds,
                s.faults.empty() ? "ok" : "FAILED");
    for (const auto& f : s.faults) std::printf("    %s\n", f.c_str());
    std::fflush(stdout);
    if (!dir.empty() && road_of) {
      const screen::Box b = road_of->screen_box();
      gallery::save_image(forms::qt::grab_screen(b.x, b.y, b.w, b.h), dir, s.name.c_str());
    }
  };
  bool all = true;
  {
    trayroad::Road road(hooks, keys);
    road_of = &road;
    for (const auto& s : road.run()) all = all && s.faults.empty();
    road_of = nullptr;
  }
  forms::qt::stop_display();
  return all ? 0 : 1;
}
