// batchsetup.exe: installs a pending install run list in one run.

#include "forms/loop.h"
#include "platform/process.h"
#include "setuptools/batchsetup_Main.h"
#ifdef NCU_DISPLAY_BACKEND
#include "forms/qt/display.h"
#endif

int main() {
#ifdef NCU_DISPLAY_BACKEND
  forms::qt::start_display();  // headless without a display or with NCU_DISPLAY=headless
#endif
  int code = 0;
  {
    setuptools::Batch_Program program;
    code = forms::Program_Main([&] { setuptools::Main(program, plat::command_arguments()); });
  }
#ifdef NCU_DISPLAY_BACKEND
  forms::qt::stop_display();  // the windows go before the program's statics do
#endif
  return code;
}
