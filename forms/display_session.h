#pragma once
// The display of a program that shows windows. A program's main declares one before anything
// that holds forms: for its life the forms are real windows when the program links the Qt
// backend (compiled with NCU_DISPLAY_BACKEND) and a display exists, and NCU_DISPLAY is not
// "headless"; else the program runs headless. Its end removes the windows, after the
// program's own objects and before the program's statics go.

#ifdef NCU_DISPLAY_BACKEND
#include "forms/qt/display.h"
#endif

namespace forms {

class Display_Session {
 public:
  Display_Session() {
#ifdef NCU_DISPLAY_BACKEND
    qt::start_display();
#endif
  }
  ~Display_Session() {
#ifdef NCU_DISPLAY_BACKEND
    qt::stop_display();
#endif
  }
  Display_Session(const Display_Session&) = delete;
  Display_Session& operator=(const Display_Session&) = delete;
};

}  // namespace forms
