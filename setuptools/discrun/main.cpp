// discrun.exe: the product disc's start program that refreshes the installed
// system.

#include "forms/loop.h"
#include "platform/path.h"
#include "platform/process.h"
#include "setuptools/discrun_Main.h"
#ifdef NCU_DISPLAY_BACKEND
#include "forms/qt/display.h"
#endif

int main() {
#ifdef NCU_DISPLAY_BACKEND
  forms::qt::start_display();  // headless without a display or with NCU_DISPLAY=headless
#endif
  const int code = forms::Program_Main([] { setuptools::Discrun_Main(plat::win_parent(plat::program_path())); });
#ifdef NCU_DISPLAY_BACKEND
  forms::qt::stop_display();  // the windows go before the program's statics do
#endif
  return code;
}
