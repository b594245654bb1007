#pragma once
// The main program's road as a person walks it: tessaly.exe of the current machine
// (NCU_MACHINE) started from its install folder on the display, then every menu item of the
// window clicked with the pointer, page after page, twice; the options and their network
// panel; the update menu with a row unticked and ticked again; Install with its download
// window and the insert-CD question (a second start while it waits, the menu and minimise
// meanwhile); the update menu's buttons after the run; a second start; the version window and
// the quit question with the keyboard; the close button and its question. Each step checks
// what a person would see: the page that opens and its own content, every window of the
// program over the main window, the main window locked while the run owns it, and what the
// program logged meanwhile (road.h: a form at the screen's corner, past its edges or with a
// text cut, a page script error, a refused object request). The program is ended by its id
// when the road is over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/gallery/page_probe.h"
#include "tools/gallery/road.h"
#include "tools/gallery/screen_x.h"

namespace mainroad {

using Step = road::Step;

struct Hooks {
  // Before Install is pressed: the server's faults for the run are armed.
  std::function<void()> before_install;
  // Called over and over while the road waits (the server's faults follow the run).
  std::function<void()> poll;
  // After each step: a test adds its own checks, a tool saves the screen.
  std::function<void(Step&)> after_step;
  // The CD's pools list drivers and software for the machine's model, so the drivers and
  // software pages show rows; else those pages say that they have nothing for this computer.
  bool model_on_cd = true;
};

class Road : public road::Walker {
 public:
  explicit Road(Hooks hooks);
  ~Road() override;

  // Walks the whole road; a step whose ground is missing (no main window) ends it early.
  std::vector<Step> run();

  // The main window on the screen (empty before the program shows it).
  const screen::Box& main_box() const { return main_; }

 private:
  struct Page_Facts;
  // Every window of the program lies over the main window (its shadow aside).
  void watch() override;
  // The program's navigations so far (from the event log); with a page, whether one to it
  // came at or after `from`. Counted without a page (the count a step takes before its
  // click), it also notes the document on show, which the page the click asks for replaces.
  size_t navigations(size_t from, std::string_view page, bool* found);
  bool wait_page(std::string_view page, size_t from, int timeout_ms = 20000);
  Page_Facts facts();
  bool click_main(int x, int y);
  bool click_element(const std::string& id);
  void left_item(int index);
  std::vector<screen::Shown_Window> popups();
  bool main_locked() const;

  void step_start(Step& s);
  void step_version(Step& s);
  void step_menu_page(Step& s, int index, bool sub, std::string_view page);
  void step_options(Step& s);
  void step_network(Step& s);
  void step_options_page(Step& s);
  void step_help(Step& s);
  void step_home_button(Step& s);
  void step_row(Step& s);
  void step_wheel(Step& s);
  void step_install(Step& s);
  void step_buttons(Step& s);
  void step_minimise(Step& s);
  void step_second_start(Step& s);
  void step_version_keys(Step& s);
  void step_quit_keys(Step& s);
  void step_quit(Step& s);
  // While the run's insert-CD question waits: a second start, the menu and minimise.
  void at_cd_question(Step& s, const screen::Box& question);
  // tessaly.exe started again with "start", waited for until it ends; false when it does not.
  bool start_again(Step& s);
  // The program's window on top of all its others now.
  screen::Shown_Window top_window();
  // Whether the main window is on the screen now.
  bool main_shown();
  // What the person sees at a moment inside a step, kept as <step>-<what> (a tool saves it).
  void shot(Step& s, const std::string& what, const std::string& title);
  void check_update_menu(Step& s);
  void check_page(Step& s, std::string_view page);

  Hooks hooks_;
  int port_ = 0;
  std::unique_ptr<screen::Page_Probe> probe_;
  screen::Box main_;
  uint32_t main_hwnd_ = 0;
  bool sub_open_ = false;  // the updates item's sub-menu is open
  // The document on show when the step counted the navigations before its click: a page
  // still on show while the next is made is not the page the click asked for.
  std::string doc_before_;
};

}  // namespace mainroad
