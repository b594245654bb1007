// batchsetup.exe: installs a pending install run list in one run.

#include "forms/loop.h"
#include "platform/process.h"
#include "setuptools/batchsetup_Main.h"
#ifdef NCU_WITH_QT
#include "forms/qt/display.h"
#endif

int main() {
#ifdef NCU_WITH_QT
  // The install windows are real windows where a display exists.
  forms::qt::start_display();
#endif
  setuptools::Batch_Program program;
  return forms::Program_Main([&] { setuptools::Main(program, plat::command_arguments()); });
}
