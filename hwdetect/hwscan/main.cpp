// hwscan.exe: the hardware scan. No window; its result is driver.xml.

#include "forms/loop.h"
#include "hwdetect/mod_main.h"
#include "platform/process.h"

int main() {
  hwdetect::Hw_Scan scan;
  return forms::Program_Main([&] { forms::End(hwdetect::Main(scan, plat::command_arguments())); });
}
