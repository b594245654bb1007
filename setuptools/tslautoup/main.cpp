// tslautoup.exe (also installed as autopatch.exe): refreshes the system's own program
// files from the update server, then starts the program the caller asked for. With a
// display its update window is a real window; without one the program runs headless.

#include "forms/loop.h"
#include "platform/process.h"
#include "setuptools/tslautoup_Main.h"
#ifdef NCU_DISPLAY_BACKEND
#include "forms/qt/display.h"
#endif

int main() {
#ifdef NCU_DISPLAY_BACKEND
  forms::qt::start_display();
#endif
  int code = 0;
  {
    setuptools::autoup::Autoup_Program program;
    code = forms::Program_Main([&] { setuptools::autoup::Main(program, plat::command_arguments()); });
  }
#ifdef NCU_DISPLAY_BACKEND
  // The windows go before the process ends, while Qt's own parts still exist.
  forms::qt::stop_display();
#endif
  return code;
}
