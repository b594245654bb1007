#include "forms/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace forms {

namespace {

Clock* installed = nullptr;

RealClock& real_clock() {
  static RealClock c;
  return c;
}

int64_t days_from_civil(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}.time_since_epoch().count();
}

int64_t local_ms(const plat::LocalTime& t) {
  return ((days_from_civil(t.year, t.month, t.day) * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL;
}

plat::LocalTime from_local_ms(int64_t ms, int* millisecond) {
  using namespace std::chrono;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  plat::LocalTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  if (millisecond) *millisecond = static_cast<int>(rest % 1000);
  return t;
}

}  // namespace

int64_t RealClock::ticks_ms() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

plat::LocalTime RealClock::local_now(int* millisecond) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  plat::LocalTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  if (millisecond) *millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

void RealClock::sleep_ms(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock() : VirtualClock(plat::LocalTime{2008, 1, 7, 9, 0, 0}) {}

VirtualClock::VirtualClock(const plat::LocalTime& start) { local_base_ms_ = local_ms(start); }

plat::LocalTime VirtualClock::local_now(int* millisecond) { return from_local_ms(local_base_ms_ + ticks_, millisecond); }

void VirtualClock::sleep_ms(int64_t ms) {
  if (ms > 0) ticks_ += ms;
}

void VirtualClock::move_to(int64_t ticks) {
  if (ticks > ticks_) ticks_ = ticks;
}

void VirtualClock::set_local(const plat::LocalTime& t) { local_base_ms_ = local_ms(t) - ticks_; }

Clock& clock() { return installed ? *installed : real_clock(); }

void set_clock(Clock* c) { installed = c; }

VirtualClock* virtual_clock() { return installed && installed->is_virtual() ? static_cast<VirtualClock*>(installed) : nullptr; }

plat::LocalTime Now() { return clock().local_now(); }

double Timer_Seconds() {
  int ms = 0;
  const plat::LocalTime t = clock().local_now(&ms);
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + ms / 1000.0;
}

int64_t GetTickCount() { return clock().ticks_ms(); }

int Weekday(const plat::LocalTime& t) {
  const int64_t days = days_from_civil(t.year, t.month, t.day);  // 1970-01-01 was a Thursday
  return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

}  // namespace forms
