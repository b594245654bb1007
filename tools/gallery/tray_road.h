#pragma once
// The tray program's road as a person walks it: updcenter.exe of the current machine
// (NCU_MACHINE) started from its install folder as at logon, with the updates downloaded
// already; its popup's message clicked with the pointer, the install notice that follows,
// its Details, the install checklist's Install, and the install run to its end. Each step
// checks what a person would see: the window that opens, where it opens (the popup and the
// notice at the tray, the list and the install window in the middle, none at the screen's
// corner or past its edges), and every fault the program's forms reported. The same road is
// walked with the keyboard alone: Enter on the popup, Tab to the notice's Details and Enter,
// Tab round the checklist's buttons back to Install and Enter. The program is ended by its id
// when the road is over.

#include <functional>
#include <string>
#include <vector>

#include "tools/gallery/road.h"
#include "tools/gallery/screen_x.h"

namespace trayroad {

using Step = road::Step;

struct Hooks {
  // After each step: a test adds its own checks, a tool saves the screen.
  std::function<void(Step&)> after_step;
  // The road with the keyboard alone, no pointer.
  bool keys = false;
};

// The tray program's windows, by their size in pixels.
struct Window_Sizes {
  static constexpr int kPopupW = 323, kPopupH = 132;
  static constexpr int kNoticeW = 373, kNoticeH = 200;
  static constexpr int kListW = 472, kListH = 468;
  static constexpr int kInstallW = 472, kInstallH = 322;
};

class Road : public road::Walker {
 public:
  explicit Road(Hooks hooks);

  // Walks the whole road; a step whose window never came ends it.
  std::vector<Step> run();

  // The machine's screen, where the program places its windows.
  screen::Box screen_box() const { return road::machine_screen(); }

 private:
  void watch() override;
  // The shown window of the program with this size; false when none came in time.
  bool wait_window(int w, int h, screen::Box& box, int timeout_ms);
  bool gone(const screen::Box& box, int timeout_ms);

  void step_popup(Step& s);
  void step_notice(Step& s);
  void step_details(Step& s);
  void step_install(Step& s);
  void step_end(Step& s);
  void step_tab(Step& s, const screen::Box& window, int tabs, const std::string& what);
  // A key to the window with the keyboard, as a person types it.
  void type(Step& s, unsigned long keysym, bool shift = false);
  std::string press(Step& s, const screen::Box& window, int x, int y, const std::string& button,
                    const std::string& window_name);
  void check_centred(Step& s, const screen::Box& box, const std::string& what);

  Hooks hooks_;
  screen::Box popup_, notice_, list_, install_;
};

}  // namespace trayroad
