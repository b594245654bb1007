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
// The top-level windows of a process that are on the screen now, in stacking order.
std::vector<Shown_Window> windows_of(int pid);

}  // namespace screen
