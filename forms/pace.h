#pragma once
// A paced loop: a step (a piece of a transfer) followed by a pause of a few milliseconds,
// so that the loop runs no faster than one step per pause on average.
//
// The clock moves on by the pause of every step. On the virtual clock each step sleeps its
// own pause, so a test sees the same times step by step. On the real clock the pauses are
// slept together, since putting the thread to sleep costs far more than a small step (on a
// virtual machine, 100 to 300 microseconds of processor time a sleep): the loop runs ahead
// of its pace until it is a quantum ahead, then waits until it is back on it. A pace that
// has just begun runs at most as far ahead as it has run (kPaceFirstQuantumMs at least), so
// a short loop is not done much sooner than its pace would have it; from a second on, the
// loop sleeps once a second. A loop that fell behind its pace (a slow network) starts a new
// pace instead of running unpaced to catch up. The wait ends early when a message arrives or
// a timer falls due, and lets the display's events run, so a long quantum keeps the program
// as responsive as a short one: the loop's next Do_Events runs what came. A loop that ends
// ahead of its pace waits what it owes (settle), so it ends no sooner than its pace.

#include <cstdint>

namespace forms {

// How far ahead of its pace the loop runs on the real clock before it waits: at first, and
// at most.
inline constexpr int64_t kPaceFirstQuantumMs = 200;
inline constexpr int64_t kPaceQuantumMs = 1000;

class Pacer {
 public:
  // The pause after one step. True when the loop waited (on the virtual clock: always),
  // so that a message or a timer may have come meanwhile.
  bool pause(int64_t ms);

  // How far the loop is ahead of its pace, in milliseconds (0 on the virtual clock).
  int64_t ahead() const;

  // Waits toward the end of the pauses the loop ran ahead of; a message or a due timer ends
  // the wait early, as in pause().
  void settle();

 private:
  int64_t start_ = -1;  // when the pace began (the clock's milliseconds)
  int64_t owed_ = 0;    // the pauses of every step since then
};

}  // namespace forms
