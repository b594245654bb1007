// tessaly.exe: the main program.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "mainapp/Main_Program.h"
#include "mainapp/mod_main.h"
#include "platform/process.h"

// Builds the display session before the program state, so it outlives that state, then runs the
// start procedure.
int main() {
  forms::Display_Session display;
  mainapp::Main_Program program;
  return forms::Program_Main([&] { mainapp::Main(program, plat::command_arguments()); });
}
