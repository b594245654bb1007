// The makers' helpers that the system only starts, asks about or ends by their exe names, one
// program built under each of their names (NCU_IDLE_KIND names the event kind it logs):
//   batchdown          the batch download helper; the main program asks whether it runs, the
//                      self-updater ends it
//   hh                 the help viewer that opens the compiled help files (help\norvikncu0012.chm, ...)
//   TessalyMainCenter  the makers' main centre program, which the system only ends
//   traywatch          a helper that stays in the background; the system starts it and ends it
// It logs its start with its argument text and folder and idles until it is closed or ended.

#include <unistd.h>

#include <filesystem>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"

int main() {
  plat::log_event(NCU_IDLE_KIND,
                  {{"action", "start"}, {"arguments", plat::command_arguments()}, {"folder", plat::current_dir()}});
  // Idles until it is ended, or until its machine is taken away (the machine's facts file is
  // gone): a stand-in never outlives the machine it was started in.
  while (std::filesystem::exists(plat::machine_root() / "machine.ini")) ::sleep(1);
}
