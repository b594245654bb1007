/*
 * Runs the message loop on one shared state of posted actions, timers and loaded forms. Do_Events
 * makes a single pass: posted actions, display input, window messages, a pending End, then due
 * timers. Run, advance and run_until alternate that pass with idle_wait, which sleeps on a real
 * clock and jumps ahead on a virtual one. End travels as a ProgramEnd exception up to
 * Program_Main, which turns it into the exit code and resets the state.
 */
#include "forms/loop.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "forms/backend.h"
#include "forms/clock.h"
#include "forms/detail.h"
#include "forms/dialogs.h"
#include "forms/tray.h"
#include "platform/window.h"

namespace forms {

namespace detail {

State& state() {
  // Never destroyed: a program may keep its forms in static storage, and their controls
  // leave this state when they are destroyed after main has returned.
  static State* s = new State;
  return *s;
}

namespace {
Before_Events* g_before_events = nullptr;  // the newest live hook
}  // namespace

namespace {

// Earliest due time of a timer that can fire now, or -1.
int64_t next_due() {
  int64_t best = -1;
  for (const auto& [id, t] : state().timers) {
    const int64_t d = t->due();
    if (d >= 0 && !t->in_event() && (best < 0 || d < best)) best = d;
  }
  return best;
}

}  // namespace

// False means nothing can ever wake the loop: a virtual clock with no post, no armed timer and no
// limit (negative). A real wait lasts at most 10 ms, so callers must loop: at now 100 with a timer
// due at 104 and limit 102, it waits 2 ms.
bool idle_wait(int64_t limit) {
  Clock& c = clock();
  const int64_t now = c.ticks_ms();
  if (!state().posted.empty()) return true;
  const int64_t next = next_due();
  if (VirtualClock* vc = virtual_clock()) {
    int64_t target = next;
    // The nearer of timer and limit wins: a timer at 300 and limit 500 move the clock to 300.
    if (limit >= 0 && (target < 0 || target > limit)) target = limit;
    if (target < 0) return false;
    vc->move_to(target);
    return true;
  }
  int64_t wait = 10;
  if (next >= 0) wait = std::min(wait, std::max<int64_t>(0, next - now));
  if (limit >= 0) wait = std::min(wait, std::max<int64_t>(0, limit - now));
  // Messages from other processes (and, with a display, input) end the wait early.
  if (Backend* b = backend()) {
    settle_before_events();
    b->wait(static_cast<int>(wait));
  } else {
    plat::wait_window_messages(static_cast<int>(wait));
  }
  return true;
}

// Unlike idle_wait, this has no 10 ms cap and never moves a virtual clock itself.
void pace_wait(int64_t until) {
  Clock& c = clock();
  const int64_t now = c.ticks_ms();
  int64_t limit = until;
  const int64_t next = next_due();
  if (next >= 0 && next < limit) limit = next;
  if (limit <= now || !state().posted.empty()) return;
  const int wait = static_cast<int>(limit - now);
  if (Backend* b = backend()) {
    settle_before_events();
    b->wait(wait);
  } else {
    plat::wait_window_messages(wait);
  }
}

}  // namespace detail

using detail::state;

Before_Events::Before_Events(std::function<void()> action)
    : action_(std::move(action)), outer_(detail::g_before_events) {
  detail::g_before_events = this;
}

Before_Events::~Before_Events() {
  // Hooks end in the reverse order of their start, as scopes do.
  if (detail::g_before_events == this) detail::g_before_events = outer_;
}

void settle_before_events() {
  // Runs from the newest hook outwards.
  for (Before_Events* h = detail::g_before_events; h; h = h->outer_) h->action_();
}

void End(int exit_code) { throw ProgramEnd{exit_code}; }

void Do_Events() {
  auto& s = state();
  if (!s.posted.empty()) settle_before_events();
  while (!s.posted.empty()) {
    // Taken off the queue before it runs, so a nested Do_Events cannot run it again. Actions
    // posted meanwhile run in this same pass.
    auto action = std::move(s.posted.front());
    s.posted.pop_front();
    action();
  }
  if (Backend* b = backend()) {
    settle_before_events();
    b->pump();
  }
  if (plat::window_messages_waiting()) {
    settle_before_events();
    plat::dispatch_window_messages();
  }
  if (s.pending_end) {
    settle_before_events();
    // Copied and cleared before the throw, so one request ends the program once.
    const ProgramEnd e = *s.pending_end;
    s.pending_end.reset();
    throw e;
  }
  const int64_t now = clock().ticks_ms();
  // Ids are collected first because a tick may add or destroy timers; equal due times fire by
  // order.
  std::vector<std::tuple<int64_t, uint64_t, uint64_t>> due;  // due time, order, id
  for (const auto& [id, t] : s.timers) {
    const int64_t d = t->due();
    if (d >= 0 && d <= now && !t->in_event()) due.emplace_back(d, t->order(), id);
  }
  if (due.empty()) return;
  settle_before_events();
  std::sort(due.begin(), due.end());
  for (const auto& [d, order, id] : due) {
    auto it = s.timers.find(id);
    if (it == s.timers.end()) continue;
    Timer* t = it->second;
    // An earlier tick in this pass may have stopped or rescheduled this timer.
    if (t->due() < 0 || t->due() > now || t->in_event()) continue;
    t->fire(now);
  }
}

void Sleep(int64_t ms) { clock().sleep_ms(ms); }

void Post(std::function<void()> action) { state().posted.push_back(std::move(action)); }

void advance(int64_t ms) {
  const int64_t target = clock().ticks_ms() + std::max<int64_t>(ms, 0);
  for (;;) {
    Do_Events();
    if (clock().ticks_ms() >= target) break;
    detail::idle_wait(target);
  }
}

bool run_until(const std::function<bool()>& done, int64_t limit_ms) {
  const int64_t limit = clock().ticks_ms() + std::max<int64_t>(limit_ms, 0);
  for (;;) {
    Do_Events();
    if (done()) return true;
    if (clock().ticks_ms() >= limit) return false;
    // With no post and no armed timer, virtual time would change nothing, so this gives up before
    // the limit.
    if (virtual_clock() && state().posted.empty()) {
      bool armed = false;
      for (const auto& [id, t] : state().timers) armed = armed || (t->due() >= 0 && !t->in_event());
      if (!armed) return false;
    }
    detail::idle_wait(limit);
  }
}

void Run() {
  while (!state().loaded.empty()) {
    Do_Events();
    // The pass may have unloaded the last form; waiting again would only delay the exit.
    if (state().loaded.empty()) break;
    if (!detail::idle_wait(-1)) break;
  }
}

int Program_Main(const std::function<void()>& start) {
  int code = 0;
  try {
    start();
    Run();
  } catch (const ProgramEnd& e) {
    code = e.exit_code;
  }
  reset_all();
  return code;
}

void reset_all() {
  auto& s = state();
  // Forms that are not loaded may still have timers registered; only loaded ones hold windows.
  const std::vector<Form*> loaded = s.loaded;
  // Walks a copy, so changes to the loaded list during destruction cannot upset the loop.
  for (Form* f : loaded) FormsAccess::destroy(*f);
  s.posted.clear();
  s.pending_end.reset();
  s.active = nullptr;
  tray().reset();
  dialogs().reset();
  if (Backend* b = backend()) b->tray_changed();
}

}  // namespace forms
