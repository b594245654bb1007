// traywatch: a helper of the system's makers that stays in the background; the system only
// starts it and ends it by its exe name, so the stand-in logs its start and idles until it
// is ended.

#include <unistd.h>

#include <filesystem>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"

int main() {
  plat::log_event("traywatch", {{"action", "start"}, {"folder", plat::current_dir()}});
  // Idles until it is ended, or until its machine is taken away (the machine's facts file is
  // gone): a stand-in never outlives the machine it was started in.
  while (std::filesystem::exists(plat::machine_root() / "machine.ini")) ::sleep(1);
}
