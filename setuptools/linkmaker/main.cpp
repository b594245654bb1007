// linkmaker.exe: puts a new copy of the updater in place, writes the Run entry
// and the shortcuts and starts the updater again. Shows no window.

#include "forms/loop.h"
#include "platform/path.h"
#include "platform/process.h"
#include "setuptools/linkmaker/frmMain.h"

int main() {
  setuptools::frmMain form(plat::win_parent(plat::program_path()), plat::command_arguments());
  return forms::Program_Main([&] { form.Load(); });
}
