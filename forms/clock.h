#pragma once
// The clock service. Programs run on the real clock; tests install a virtual clock, on which
// waits and timers take no real time: Sleep moves the clock on, and advance() runs every
// timer at its due time, in order, so an hour of minute ticks passes in milliseconds. Real
// work takes no virtual time either: before it moves on, the virtual clock waits until the
// machine's processes are at rest (platform/machine_rest.h), so a test sees a started
// program's work done at its next poll, however loaded the host is.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace forms {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a clock that never goes back (GetTickCount).
  virtual int64_t ticks_ms() = 0;
  // Local date and time, with milliseconds.
  virtual plat::LocalTime local_now(int* millisecond = nullptr) = 0;
  // Blocks the thread for ms milliseconds (the virtual clock moves on instead).
  virtual void sleep_ms(int64_t ms) = 0;
  virtual bool is_virtual() const = 0;
};

class RealClock : public Clock {
 public:
  int64_t ticks_ms() override;
  plat::LocalTime local_now(int* millisecond = nullptr) override;
  void sleep_ms(int64_t ms) override;
  bool is_virtual() const override { return false; }
};

class VirtualClock : public Clock {
 public:
  // Starts at the given local date and time (default Monday 2008-01-07 09:00:00).
  VirtualClock();
  explicit VirtualClock(const plat::LocalTime& start);

  int64_t ticks_ms() override { return ticks_; }
  plat::LocalTime local_now(int* millisecond = nullptr) override;
  void sleep_ms(int64_t ms) override;
  bool is_virtual() const override { return true; }

  // Moves the clock on without running anything (advance() in loop.h runs the timers).
  void move_to(int64_t ticks);
  // Sets the local date and time from now on (the tick count keeps running).
  void set_local(const plat::LocalTime& t);

 private:
  int64_t ticks_ = 0;
  int64_t local_base_ms_ = 0;  // milliseconds since 1970-01-01 00:00 local, at tick 0
};

// The process's clock: the real clock unless a virtual one is installed.
Clock& clock();
// Installs a clock (nullptr: back to the real clock). The caller keeps it alive.
void set_clock(Clock* c);
// The installed clock when it is virtual, else nullptr.
VirtualClock* virtual_clock();

// The forms language's clock functions on the clock service.
plat::LocalTime Now();
// Seconds since local midnight, with the milliseconds as fraction (the forms language's
// Timer function; the name Timer belongs to the control).
double Timer_Seconds();
// Milliseconds since the program's clock started.
int64_t GetTickCount();
// Day of the week of a date: 1 Sunday to 7 Saturday.
int Weekday(const plat::LocalTime& t);

// Whole minutes from one local time to another, both taken to the minute (seconds dropped);
// negative when `to` lies before `from`.
int64_t minutes_between(const plat::LocalTime& from, const plat::LocalTime& to);

// The short stamp "yy/mm/dd hh:mm" of a local time, and back. A two-digit year below 30
// means 20yy, any other 19yy (the platform's window for two-digit years). nullopt for a
// text that is not such a stamp or names no real date and time.
std::string stamp_text(const plat::LocalTime& t);
std::optional<plat::LocalTime> stamp_parse(std::string_view text);

}  // namespace forms
