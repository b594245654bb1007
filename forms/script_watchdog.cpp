/*
 * Interrupts script that stays too long on top of one process-wide stack. Guard objects push a
 * frame when they begin and pop the top one when they end, without checking whose it is, so they
 * must end in reverse order. A thread started by the first push looks only at the top frame. One
 * mutex covers the stack, the bound and the stop flag.
 */
#include "forms/script_watchdog.h"

#include <QJSEngine>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "forms/WebBrowser.h"

namespace forms {

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  QJSEngine* engine = nullptr;  // null for a host call
  Clock::duration used{};       // time on top of the stack before `since`
  Clock::time_point since;      // when it last came on top
  bool interrupted = false;
};

class Watchdog {
 public:
  ~Watchdog() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void push(QJSEngine* engine) {
    const auto now = Clock::now();
    std::lock_guard lock(mu_);
    if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
    // Banks the paused frame's time. With a bound of 1000 ms, 300 ms of script, a 5 s host call
    // and 700 ms more script reach the bound; the 5 s are left out.
    if (!stack_.empty()) stack_.back().used += now - stack_.back().since;
    stack_.push_back(Frame{engine, {}, now, false});
  }

  // Pops the top frame; true when the watchdog interrupted it (its engine runs again now).
  bool pop() {
    const auto now = Clock::now();
    std::lock_guard lock(mu_);
    if (stack_.empty()) return false;
    const Frame f = stack_.back();
    stack_.pop_back();
    // Only frames with an engine are ever marked interrupted, so the pointer is not null here.
    if (f.interrupted) f.engine->setInterrupted(false);
    if (!stack_.empty()) stack_.back().since = now;
    return f.interrupted;
  }

  std::chrono::milliseconds bound() {
    std::lock_guard lock(mu_);
    return bound_;
  }

  std::chrono::milliseconds set_bound(std::chrono::milliseconds bound) {
    std::lock_guard lock(mu_);
    const auto before = bound_;
    // At least 1 ms, since with zero every script entry would be interrupted at the first look.
    bound_ = std::max(bound, std::chrono::milliseconds(1));
    cv_.notify_all();
    return before;
  }

 private:
  void watch() {
    std::unique_lock lock(mu_);
    while (!stop_) {
      // A few looks within each bound: an entry ends at most an eighth of a bound late.
      const auto tick = std::clamp(bound_ / 8, std::chrono::milliseconds(1), std::chrono::milliseconds(250));
      // A bound of 1000 ms gives looks 125 ms apart; from 2 s up they stay 250 ms apart. An early
      // wake does no harm, as everything is checked again.
      cv_.wait_for(lock, tick);
      if (stop_ || stack_.empty()) continue;
      Frame& top = stack_.back();
      if (!top.engine || top.interrupted) continue;
      if (top.used + (Clock::now() - top.since) < bound_) continue;
      top.interrupted = true;
      top.engine->setInterrupted(true);
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Frame> stack_;
  std::chrono::milliseconds bound_{std::chrono::seconds(kScriptEntryBoundSeconds)};
  bool stop_ = false;
  std::thread thread_;
};

Watchdog& watchdog() {
  static Watchdog w;
  return w;
}

}  // namespace

ScriptEntry::ScriptEntry(QJSEngine& engine) { watchdog().push(&engine); }

ScriptEntry::~ScriptEntry() { end(); }

bool ScriptEntry::end() {
  // Without this, the destructor after an explicit end() would pop the frame of the entry below.
  if (ended_) return false;
  ended_ = true;
  return watchdog().pop();
}

HostCall::HostCall() { watchdog().push(nullptr); }

HostCall::~HostCall() { watchdog().pop(); }

std::chrono::milliseconds script_entry_bound() { return watchdog().bound(); }

std::chrono::milliseconds set_script_entry_bound(std::chrono::milliseconds bound) {
  return watchdog().set_bound(bound);
}

}  // namespace forms
