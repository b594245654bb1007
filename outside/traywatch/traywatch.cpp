// traywatch: a helper of the system's makers that stays in the background; the system only
// starts it and ends it by its exe name, so the stand-in logs its start and idles until it
// is ended.

#include <unistd.h>

#include "platform/events.h"
#include "platform/path.h"

int main() {
  plat::log_event("traywatch", {{"action", "start"}, {"folder", plat::current_dir()}});
  for (;;) ::pause();
}
