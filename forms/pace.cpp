/*
 * Books pauses as a debt against the clock and pays it in few long waits, while a virtual clock
 * sleeps each pause at once and books nothing.
 */
#include "forms/pace.h"

#include <algorithm>

#include "forms/clock.h"
#include "forms/detail.h"

namespace forms {

bool Pacer::pause(int64_t ms) {
  if (ms <= 0) return false;
  Clock& c = clock();
  if (c.is_virtual()) {
    c.sleep_ms(ms);
    return true;
  }
  const int64_t now = c.ticks_ms();
  if (start_ < 0) start_ = now;
  owed_ += ms;
  const int64_t ahead = owed_ - (now - start_);
  // Forty 5 ms pauses after instant steps owe 200 with 0 elapsed, so the fortieth waits.
  if (ahead >= std::clamp(now - start_, kPaceFirstQuantumMs, kPaceQuantumMs)) {
    detail::pace_wait(now + ahead);
    return true;
  }
  if (ahead < -kPaceQuantumMs) {
    start_ = now;
    owed_ = 0;
  }
  return false;
}

int64_t Pacer::ahead() const {
  Clock& c = clock();
  if (c.is_virtual() || start_ < 0) return 0;
  return std::max<int64_t>(0, owed_ - (c.ticks_ms() - start_));
}

void Pacer::settle() {
  const int64_t owed = ahead();
  if (owed > 0) detail::pace_wait(clock().ticks_ms() + owed);
}

}  // namespace forms
