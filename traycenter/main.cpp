// updcenter.exe: the tray update center.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "platform/process.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/subMain.h"

// The display session is declared first, so it exists before the program's windows and is
// destroyed after them.
int main() {
  forms::Display_Session display;
  traycenter::Tray_Program program;
  return forms::Program_Main([&] { traycenter::Main(program, plat::command_arguments()); });
}
