#pragma once
// The display as a person meets it: pointer clicks through the display's test extension and
// the top-level windows a process shows, with their places on the screen (the display's
// libraries are loaded on first use).

#include <string>
#include <vector>

namespace screen {

// A rectangle of the screen, in pixels.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(const Box& o) const;
  std::string text() const;  // "WxH at X,Y"
};

struct Shown_Window {
  unsigned long id = 0;
  std::string title;
  Box box;
};

// Whether the display and its test extension can be used.
bool available();
// A click of the left button at a point of the screen, as a person makes it.
bool click(int x, int y);
bool move_pointer(int x, int y);
// Turns of the mouse wheel over a point (positive: down).
bool wheel(int x, int y, int notches);
// A key pressed and released on the keyboard, with Alt or Shift held, as a person types it; it
// goes to the window that has the keyboard. Keys by their X names (keysyms):
constexpr unsigned long kReturn = 0xff0d, kEscape = 0xff1b, kTab = 0xff09, kF4 = 0xffc1;
constexpr unsigned long kAltKey = 0xffe9, kShiftKey = 0xffe1;
bool key(unsigned long keysym, bool alt = false, bool shift = false);
// The top-level windows of a process that are on the screen now, in stacking order.
std::vector<Shown_Window> windows_of(int pid);

}  // namespace screen
