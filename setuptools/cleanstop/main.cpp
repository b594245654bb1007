// cleanstop.exe: ends the system's programs and removes its page components
// before the system is taken off the machine. No window, no arguments.

#include "forms/loop.h"
#include "setuptools/cleanstop/modMain.h"

int main() {
  return forms::Program_Main([] { setuptools::Cleanstop_Main(); });
}
