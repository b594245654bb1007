// hh: the help viewer that opens the compiled help files (help\norvikncu0012.chm, ...). The stand-in logs its start
// with its argument text and idles until it is closed or ended.

#include <unistd.h>

#include <filesystem>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"

int main() {
  plat::register_self();
  plat::log_event("hh",
                  {{"action", "start"}, {"arguments", plat::command_arguments()}, {"folder", plat::current_dir()}});
  // Idles until it is ended, or until its machine is taken away (the machine's facts file is
  // gone): a stand-in never outlives the machine it was started in.
  while (std::filesystem::exists(plat::machine_root() / "machine.ini")) ::sleep(1);
}
