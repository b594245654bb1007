/*
 * Plays out a connect from machine facts: a hang while one is set, then a delay, then the
 * availability answer.
 */
#include "platform/wmi_connect.h"

#include <chrono>
#include <thread>

#include "platform/machine.h"
#include "platform/sysinfo.h"

namespace plat {

namespace {
constexpr int kHangPollMs = 50;
}

bool wmi_connect() {
  // The flag is asked for anew each pass; there is no timeout.
  while (machine_fact_flag("wmi", "connect_hangs", false))
    std::this_thread::sleep_for(std::chrono::milliseconds(kHangPollMs));
  // Zero or a negative value skips the sleep.
  if (const long long ms = machine_fact_int("wmi", "connect_ms", 0); ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return wmi_available();
}

}  // namespace plat
