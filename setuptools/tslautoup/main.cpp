// tslautoup.exe (also installed as autopatch.exe): refreshes the system's own program
// files from the update server, then starts the program the caller asked for. With a
// display its update window is a real window; without one the program runs headless.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "platform/process.h"
#include "setuptools/tslautoup/modMain.h"

int main() {
  forms::Display_Session display;
  setuptools::autoup::Autoup_Program program;
  return forms::Program_Main([&] { setuptools::autoup::Main(program, plat::command_arguments()); });
}
