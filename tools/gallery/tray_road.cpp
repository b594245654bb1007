// The tray program's road with a person's clicks. Places inside a window are the window's own
// layout, in pixels from its top-left corner.
#include "tools/gallery/tray_road.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "common/get_userinfo.h"

namespace trayroad {
namespace {

using W = Window_Sizes;
using road::drawn;
using road::sized;

// The logon start fetches the catalogue and waits for its find page before it offers.
constexpr int kOfferWaitMs = 150000;
constexpr int kWindowWaitMs = 15000;
constexpr int kRunWaitMs = 180000;

// The popup's message, the notice's two buttons and the install checklist's start button.
constexpr int kMessageX = 60, kMessageY = 76;
constexpr int kDetailsX = 132, kDetailsY = 174;
constexpr int kListStartX = 411, kListStartY = 428;
// The popup's message area, where its text must show.
constexpr int kMessageLeft = 12, kMessageTop = 69, kMessageWidth = 298, kMessageHeight = 50;
// How far from the screen's middle a window counts as centred (the work area lies above the
// taskbar).
constexpr int kCentreSlack = 40;

std::string centre_text(const screen::Box& b) {
  return std::to_string(b.x + b.w / 2) + "," + std::to_string(b.y + b.h / 2);
}

}  // namespace

Road::Road(Hooks hooks) : Walker("updcenter.exe"), hooks_(std::move(hooks)) {}

// Every window of the program lies on the machine's screen, none at its corner.
void Road::watch() {
  if (!pid_ || !current_) return;
  const screen::Box screen = screen_box();
  for (const auto& w : screen::windows_of(pid_)) {
    if (w.box.w <= 2 || w.box.h <= 2) continue;  // a holder no person sees
    const bool corner = w.box.x == 0 && w.box.y == 0;
    if (!corner && screen.contains(w.box)) continue;
    if (std::find(told_.begin(), told_.end(), w.id) != told_.end()) continue;
    told_.push_back(w.id);
    current_->faults.push_back("window \"" + w.title + "\" " + w.box.text() +
                               (corner ? " opens at the screen's corner" : " reaches past the screen ") +
                               (corner ? "" : screen.text()));
  }
}

bool Road::wait_window(int w, int h, screen::Box& box, int timeout_ms) {
  return wait(
      [&] {
        for (const auto& s : screen::windows_of(pid_))
          if (sized(s.box, w, h)) {
            box = s.box;
            return true;
          }
        return false;
      },
      timeout_ms);
}

bool Road::gone(const screen::Box& box, int timeout_ms) {
  return wait(
      [&] {
        for (const auto& s : screen::windows_of(pid_))
          if (s.box.x == box.x && s.box.y == box.y && sized(s.box, box.w, box.h)) return false;
        return true;
      },
      timeout_ms);
}

// ---- the steps ----

void Road::step_popup(Step& s) {
  if (!start_program(s)) return;
  if (!wait_window(W::kPopupW, W::kPopupH, popup_, kOfferWaitMs)) {
    s.faults.push_back("no popup offers the install");
    return;
  }
  settle(800);  // its backdrop comes up behind it
  const screen::Box screen = screen_box();
  // At the tray: the bottom right of the screen.
  if (popup_.x < screen.w / 2 || popup_.y < screen.h / 2)
    s.faults.push_back("the popup " + popup_.text() + " is not at the tray of the screen " + screen.text());
  const screen::Box message{popup_.x + kMessageLeft, popup_.y + kMessageTop, kMessageWidth, kMessageHeight};
  if (!drawn(message)) s.faults.push_back("the popup shows no message to click");
}

// What a person does to the button at x,y of a window: a click with the pointer, or Enter on
// the button that has the focus when the road is walked with the keyboard. The words for it
// go into the step's faults.
std::string Road::press(Step& s, const screen::Box& window, int x, int y, const std::string& button,
                        const std::string& window_name) {
  if (hooks_.keys) {
    type(s, screen::kReturn);
    return "Enter on " + window_name;
  }
  screen::click(window.x + x, window.y + y);
  return button;
}

void Road::check_centred(Step& s, const screen::Box& box, const std::string& what) {
  const screen::Box screen = screen_box();
  const int dx = std::abs(box.x + box.w / 2 - screen.w / 2), dy = std::abs(box.y + box.h / 2 - screen.h / 2);
  if (dx > kCentreSlack || dy > kCentreSlack)
    s.faults.push_back(what + " " + box.text() + " is not in the middle of the screen (centre " + centre_text(box) +
                       ")");
}

void Road::step_notice(Step& s) {
  const std::string by = press(s, popup_, kMessageX, kMessageY, "the popup's message", "the popup");
  if (!wait_window(W::kNoticeW, W::kNoticeH, notice_, kWindowWaitMs)) {
    s.faults.push_back(by + " opens no install notice");
    return;
  }
  if (!gone(popup_, kWindowWaitMs)) s.faults.push_back("the popup stays after " + by);
  settle(800);
  const screen::Box screen = screen_box();
  if (notice_.x < screen.w / 2 || notice_.y < screen.h / 2)
    s.faults.push_back("the install notice " + notice_.text() + " is not near the tray of the screen " + screen.text());
  if (!drawn(notice_)) s.faults.push_back("the install notice is not drawn");
}

void Road::step_details(Step& s) {
  const std::string by = press(s, notice_, kDetailsX, kDetailsY, "Details", "Details");
  if (!wait_window(W::kListW, W::kListH, list_, kWindowWaitMs)) {
    s.faults.push_back(by + " opens no install checklist");
    return;
  }
  if (!gone(notice_, kWindowWaitMs)) s.faults.push_back("the install notice stays after " + by);
  settle(800);
  check_centred(s, list_, "the install checklist");
  if (!drawn(list_)) s.faults.push_back("the install checklist is not drawn");
}

void Road::step_install(Step& s) {
  const std::string by = press(s, list_, kListStartX, kListStartY, "Install", "Install");
  if (!wait_window(W::kInstallW, W::kInstallH, install_, kWindowWaitMs)) {
    s.faults.push_back(by + " opens no install window");
    return;
  }
  settle(500);
  check_centred(s, install_, "the install window");
}

void Road::step_end(Step& s) {
  if (!wait([&] { return program_.state() == QProcess::NotRunning; }, kRunWaitMs)) {
    s.faults.push_back("the install run does not end the program");
    return;
  }
  const std::string current = common::Center_Ini_Read("userinfo", "current");
  if (current != "installed") s.faults.push_back("[userinfo] current is \"" + current + "\" after the run");
}

// ---- the keyboard's steps ----

void Road::type(Step& s, unsigned long keysym, bool shift) {
  if (!screen::key(keysym, false, shift)) s.faults.push_back("the display takes no key");
}

// Tab moves the keyboard's focus between the window's buttons, which shows on the screen.
void Road::step_tab(Step& s, const screen::Box& window, int tabs, const std::string& what) {
  const QImage before = forms::qt::grab_screen(window.x, window.y, window.w, window.h);
  for (int i = 0; i < tabs; ++i) type(s, screen::kTab);
  settle(600);
  if (forms::qt::grab_screen(window.x, window.y, window.w, window.h) == before)
    s.faults.push_back("Tab on " + what + " shows no focus moving");
}

std::vector<Step> Road::run() {
  road::Step_Loop go(*this, hooks_.after_step);
  std::vector<Step>& steps = go.steps;
  const bool keys = hooks_.keys;
  // Each step stands on the window the one before opened.
  go("popup", "updcenter.exe started at logon: the popup offers the install", [&](Step& s) { step_popup(s); });
  if (popup_.w == 0) return steps;
  go("notice", keys ? "Enter on the popup: the install notice" : "the popup's message clicked: the install notice",
     [&](Step& s) { step_notice(s); });
  if (notice_.w == 0) return steps;
  // Install has the focus first; Tab moves it to Details.
  if (keys)
    go("tab", "Tab on the notice: the focus on Details",
       [&](Step& s) { step_tab(s, notice_, 1, "the install notice"); });
  go("details", keys ? "Enter on Details: the install checklist" : "the notice's Details: the install checklist",
     [&](Step& s) { step_details(s); });
  if (list_.w == 0) return steps;
  // Install, Select all, Clear all: three Tabs bring the focus round to Install again.
  if (keys)
    go("list-tab", "Tab three times: the focus round to Install",
       [&](Step& s) { step_tab(s, list_, 3, "the install checklist"); });
  go("install", keys ? "Enter on Install: the install window" : "the checklist's Install: the install window",
     [&](Step& s) { step_install(s); });
  go("end", "the install runs to its end", [&](Step& s) {
    go.may_end();  // the last step waits for the program's end
    step_end(s);
  });
  return steps;
}

}  // namespace trayroad
