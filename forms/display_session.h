#pragma once
// The display of a program that shows windows. A program's main declares one before anything
// that holds forms: for its life the forms are real windows when the program is built with
// the Qt backend (compiled with NCU_DISPLAY_BACKEND) and a display exists, and NCU_DISPLAY is
// not "headless"; else the program runs headless. Its end removes the windows, after the
// program's own objects and before the program's statics go.
//
// The program does not link the backend: the session loads it (libforms_qt.so, beside the
// forms library) only when there is a display to start, so a headless start maps none of
// the display's libraries.

namespace forms {

// Loads and starts the display backend when NCU_DISPLAY is not "headless" and a display is
// named (DISPLAY or WAYLAND_DISPLAY); true when it runs.
bool Display_Backend_Start();
// Stops the backend, when one was started.
void Display_Backend_Stop();

class Display_Session {
 public:
  Display_Session() {
#ifdef NCU_DISPLAY_BACKEND
    Display_Backend_Start();
#endif
  }
  ~Display_Session() {
#ifdef NCU_DISPLAY_BACKEND
    Display_Backend_Stop();
#endif
  }
  Display_Session(const Display_Session&) = delete;
  Display_Session& operator=(const Display_Session&) = delete;
};

}  // namespace forms
