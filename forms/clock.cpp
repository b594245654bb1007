#include "forms/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/machine_rest.h"

namespace forms {

namespace {

Clock* installed = nullptr;

// How long the virtual clock waits at most for the machine's processes to come to rest
// before it moves on all the same (a process that never rests would hold it for ever).
constexpr int kRestLimitMs = 30000;

// Before the virtual clock moves on: real work of the machine's processes (a program that
// starts, a setup that writes its files, a window that answers a message) takes no virtual
// time, however slowly a loaded host lets it run. Processes that wait (for a message, on a
// real timer, for the network) let the clock move.
void let_the_machine_rest() { plat::wait_machine_at_rest(kRestLimitMs); }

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

plat::LocalTime VirtualClock::local_now(int* millisecond) {
  return from_local_ms(local_base_ms_ + ticks_, millisecond);
}

void VirtualClock::sleep_ms(int64_t ms) {
  if (ms <= 0) return;
  let_the_machine_rest();
  ticks_ += ms;
}

void VirtualClock::move_to(int64_t ticks) {
  if (ticks <= ticks_) return;
  let_the_machine_rest();
  ticks_ = ticks;
}

void VirtualClock::set_local(const plat::LocalTime& t) { local_base_ms_ = local_ms(t) - ticks_; }

Clock& clock() { return installed ? *installed : real_clock(); }

void set_clock(Clock* c) { installed = c; }

VirtualClock* virtual_clock() {
  return installed && installed->is_virtual() ? static_cast<VirtualClock*>(installed) : nullptr;
}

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

int64_t minutes_between(const plat::LocalTime& from, const plat::LocalTime& to) {
  const auto minute_of = [](plat::LocalTime t) {
    t.second = 0;
    return local_ms(t) / 60000;
  };
  return minute_of(to) - minute_of(from);
}

namespace {

// Below this two-digit year a stamp means 20yy, from it on 19yy.
constexpr int kTwoDigitYearPivot = 30;

std::string two_digits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", ((v % 100) + 100) % 100);
  return buf;
}

}  // namespace

std::string stamp_text(const plat::LocalTime& t) {
  return two_digits(t.year) + "/" + two_digits(t.month) + "/" + two_digits(t.day) + " " + two_digits(t.hour) + ":" +
         two_digits(t.minute);
}

std::optional<plat::LocalTime> stamp_parse(std::string_view text) {
  // "yy/mm/dd hh:mm": digits at every place but the separators.
  constexpr std::string_view kShape = "00/00/00 00:00";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  const auto num = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  plat::LocalTime t;
  const int yy = num(0);
  t.year = yy < kTwoDigitYearPivot ? 2000 + yy : 1900 + yy;
  t.month = num(3);
  t.day = num(6);
  t.hour = num(9);
  t.minute = num(12);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  if (!ymd.ok()) return std::nullopt;
  return t;
}

}  // namespace forms
