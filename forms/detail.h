#pragma once
// Toolkit state shared by the forms, the controls and the message loop of this process.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "forms/controls.h"
#include "forms/loop.h"

namespace forms {

struct TimerAccess {
  static void rearm(Timer& t) { t.rearm(); }
  static void disarm(Timer& t) { t.disarm(); }
};

struct FormsAccess {
  static void destroy(Form& f) { f.destroy(false); }
  static void activate(Form& f) { f.activate(); }
};

namespace detail {

// Handles of controls, and of forms when there is no window directory, count from here, far
// above the directory's handles.
constexpr plat::Hwnd kLocalHwndBase = 0x40000000u;
inline bool in_directory(plat::Hwnd h) { return h != 0 && h < kLocalHwndBase; }

struct State {
  std::vector<Form*> loaded;
  Form* active = nullptr;
  std::map<uint64_t, Timer*> timers;  // every timer object, by id
  uint64_t next_timer_id = 1;
  uint64_t next_order = 1;
  std::map<plat::Hwnd, Control*> controls;  // by their local window handle
  plat::Hwnd next_control_hwnd = kLocalHwndBase + 1;
  std::deque<std::function<void()>> posted;
  std::optional<ProgramEnd> pending_end;
};

State& state();

// Waits for what comes next on the idle loop: on the virtual clock moves to the next timer's
// due time (not past limit, when limit >= 0); on the real clock sleeps a short step. False
// on the virtual clock when nothing is armed or queued and there is no limit to move to.
bool idle_wait(int64_t limit);

// Waits on the real clock until `until` (the clock's milliseconds), a timer falls due, a
// message arrives or, with a display, until its events have run; runs no timer, queued
// action or window message itself. Returns at once when one of those is already waiting.
void pace_wait(int64_t until);

}  // namespace detail
}  // namespace forms
