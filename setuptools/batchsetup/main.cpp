// batchsetup.exe: installs a pending install run list in one run.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "platform/process.h"
#include "setuptools/batchsetup/modMain.h"

int main() {
  forms::Display_Session display;
  setuptools::Batch_Program program;
  return forms::Program_Main([&] { setuptools::Main(program, plat::command_arguments()); });
}
