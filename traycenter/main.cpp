// updcenter.exe: the tray update center.

#include "forms/loop.h"
#include "platform/process.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/subMain.h"

int main() {
  traycenter::Tray_Program program;
  return forms::Program_Main([&] { traycenter::Main(program, plat::command_arguments()); });
}
