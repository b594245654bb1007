// discrun.exe: the product disc's start program that refreshes the installed
// system.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "platform/path.h"
#include "platform/process.h"
#include "setuptools/discrun/modMain.h"

int main() {
  forms::Display_Session display;
  return forms::Program_Main([] { setuptools::Discrun_Main(plat::win_parent(plat::program_path())); });
}
