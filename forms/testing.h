#pragma once
// For tests: a virtual clock installed for the life of the object, and the toolkit's state
// (forms, timers, queued actions, tray icons, dialog answers) cleared when it starts and ends.

#include "forms/clock.h"
#include "forms/loop.h"

namespace forms {

class VirtualSession {
 public:
  VirtualSession() { start(); }
  explicit VirtualSession(const plat::LocalTime& start_at) : clock_(start_at) { start(); }
  ~VirtualSession() {
    reset_all();
    set_clock(nullptr);
  }
  VirtualSession(const VirtualSession&) = delete;
  VirtualSession& operator=(const VirtualSession&) = delete;

  VirtualClock& clock() { return clock_; }
  int64_t now() { return clock_.ticks_ms(); }

 private:
  void start() {
    reset_all();
    set_clock(&clock_);
  }
  VirtualClock clock_;
};

}  // namespace forms
