#pragma once
// The main program's window as the libraries and windows of other programs see it: found by
// its caption, locked by its style while one of their popups or runs owns it, and the place
// ([userinfo] main_pos, left and top in twips) over which their popups open.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window.h"

namespace forms {
class Form;
}

namespace common {

// The main window's size in twips: the overlays cover exactly this.
inline constexpr int kMainWindowWidth = 9135;
inline constexpr int kMainWindowHeight = 6090;
// What follows the text of title_msg1 in the main window's caption.
inline constexpr std::string_view kMainWindowTail = " Main Program";

// The main program's window: the top-level window captioned title_msg1 + " Main Program";
// 0 when there is none.
plat::Hwnd Main_Window_Find();

// Locks the main window: its whole style becomes WS_VISIBLE alone, so that it has no
// minimise box; unlocked, it is WS_VISIBLE | WS_MINIMIZEBOX. Logged as "window_style" with
// "locked" or "unlocked"; nothing changes without a main window. Then lets messages run.
void Main_Window_Style_Set(bool lock);

// The main window locked for as long as a popup or a run owns it: locked when made;
// unlock() gives it back and lets messages run. Left any other way (a failure on the way
// out), the window is unlocked all the same, without running messages.
class Main_Window_Lock {
 public:
  Main_Window_Lock();
  ~Main_Window_Lock();
  Main_Window_Lock(const Main_Window_Lock&) = delete;
  Main_Window_Lock& operator=(const Main_Window_Lock&) = delete;
  void unlock();

 private:
  bool locked_ = true;
};

struct Main_Pos {
  int left = 0;
  int top = 0;
};

// The text of [userinfo] main_pos ("left,top", blanks allowed around each number); nullopt
// when it is not two whole numbers.
std::optional<Main_Pos> Main_Pos_Parse(std::string_view text);

// Puts a popup of the main window where it belongs, from the text of [userinfo] main_pos:
// at a place inside the main window (twips from its top left corner) when one is given,
// else centred on it. A main_pos that is not two numbers (no main window has shown yet)
// centres the form on the screen; false then.
bool Main_Pos_Place(forms::Form& form, std::string_view main_pos, std::optional<Main_Pos> inside = std::nullopt);

}  // namespace common
