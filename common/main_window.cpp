/*
 * Finds the main program's window by caption, switches its style while a popup owns it, and
 * computes where popups open. The lock object and the plain function share style_set, which runs
 * no messages itself, so the destructor can unlock without re-entering the message loop.
 */
#include "common/main_window.h"

#include <string>

#include "common/user_Msg.h"
#include "forms/form.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace common {

plat::Hwnd Main_Window_Find() {
  // The caption starts with a language text, so the search works only while both programs use the
  // same title_msg1.
  return plat::find_window(std::nullopt, Lang_Msg_Get("title_msg1") + std::string(kMainWindowTail));
}

namespace {

void style_set(bool lock) {
  if (const plat::Hwnd main = Main_Window_Find()) {
    plat::set_window_style(main, lock ? plat::WS_VISIBLE : plat::WS_VISIBLE | plat::WS_MINIMIZEBOX);
    plat::log_event("window_style", {{"hwnd", std::to_string(main)}, {"style", lock ? "locked" : "unlocked"}});
  }
}

}  // namespace

void Main_Window_Style_Set(bool lock) {
  style_set(lock);
  forms::Do_Events();
}

Main_Window_Lock::Main_Window_Lock() { Main_Window_Style_Set(true); }

Main_Window_Lock::~Main_Window_Lock() {
  if (!locked_) return;
  // An exception leaving a destructor during unwinding would end the program.
  try {
    style_set(false);
  } catch (...) {
    // On the way out of a failure: the window stays as it is rather than hiding the failure.
  }
}

void Main_Window_Lock::unlock() {
  if (!locked_) return;
  // Cleared before the style call, so the destructor does not unlock a second time if that call
  // throws.
  locked_ = false;
  Main_Window_Style_Set(false);
}

// " 1200, 900 " gives left 1200 and top 900; "1200" has one part and gives nullopt.
std::optional<Main_Pos> Main_Pos_Parse(std::string_view text) {
  const auto parts = plat::split(plat::trim(text), ',');
  if (parts.size() != 2) return std::nullopt;
  const auto left = plat::parse_int(plat::trim(parts[0]));
  const auto top = plat::parse_int(plat::trim(parts[1]));
  if (!left || !top) return std::nullopt;
  return Main_Pos{static_cast<int>(*left), static_cast<int>(*top)};
}

bool Main_Pos_Place(forms::Form& form, std::string_view main_pos, std::optional<Main_Pos> inside) {
  const auto at = Main_Pos_Parse(main_pos);
  if (!at) {
    // No main window to stand over: the middle of the screen, never its corner.
    form.Left = (plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel - form.Width) / 2;
    form.Top = (plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel - form.Height) / 2;
    return false;
  }
  if (inside) {
    form.Left = at->left + inside->left;
    form.Top = at->top + inside->top;
  } else {
    // A form 5355 wide opens (9135 - 5355) / 2 = 1890 twips right of the main window's left edge;
    // a wider form gets a negative offset.
    form.Left = at->left + (kMainWindowWidth - form.Width) / 2;
    form.Top = at->top + (kMainWindowHeight - form.Height) / 2;
  }
  return true;
}

}  // namespace common
