// batchdown: the batch download helper of the system's makers; the main program only asks whether it runs (and the
// self-updater ends it by its exe name). The stand-in logs its start with its argument text and idles until it is
// closed or ended.

#include <unistd.h>

#include <filesystem>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"

int main() {
  plat::register_self();
  plat::log_event("batchdown",
                  {{"action", "start"}, {"arguments", plat::command_arguments()}, {"folder", plat::current_dir()}});
  // Idles until it is ended, or until its machine is taken away (the machine's facts file is
  // gone): a stand-in never outlives the machine it was started in.
  while (std::filesystem::exists(plat::machine_root() / "machine.ini")) ::sleep(1);
}
