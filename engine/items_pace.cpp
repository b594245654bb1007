#include "engine/items_pace.h"

#include <ctime>

namespace engine {

// Interim until the forms toolkit's loop and clock are in: nothing to run, no wait.
void Messages_Run() {}

void Messages_Run_Wait(int /*ms*/) {}

plat::LocalTime Local_Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace engine
