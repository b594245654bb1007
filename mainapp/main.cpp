// tessaly.exe: the main program.

#include "forms/display_session.h"
#include "forms/loop.h"
#include "platform/process.h"

int main() {
  forms::Display_Session display;
  return forms::Program_Main([&] { (void)plat::command_arguments(); });
}
