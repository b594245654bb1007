#pragma once
// A paced loop: a step (a piece of a transfer) followed by a pause of a few milliseconds,
// so that the loop runs no faster than one step per pause on average.
//
// The clock moves on by the pause of every step. On the virtual clock each step sleeps its
// own pause, so a test sees the same times step by step. On the real clock the pauses are
// slept together once they add up to kPaceQuantumMs, since putting the thread to sleep costs
// far more than a small step; a loop that fell behind its pace (a slow network) starts a new
// pace instead of running unpaced to catch up.

#include <cstdint>

namespace forms {

// How much of the pauses the real clock gathers before it sleeps them.
inline constexpr int64_t kPaceQuantumMs = 50;

class Pacer {
 public:
  // The pause after one step.
  void pause(int64_t ms);

 private:
  int64_t start_ = -1;  // when the pace began (the clock's milliseconds)
  int64_t owed_ = 0;    // the pauses of every step since then
};

}  // namespace forms
