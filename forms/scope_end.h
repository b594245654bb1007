#pragma once
// A step that must follow a scope however the scope ends: a return, an exception, or the
// program's end unwinding to its main.

#include <utility>

namespace forms {

template <class Step>
class Scope_End {
 public:
  explicit Scope_End(Step step) : step_(std::move(step)) {}
  ~Scope_End() { step_(); }
  Scope_End(const Scope_End&) = delete;
  Scope_End& operator=(const Scope_End&) = delete;

 private:
  Step step_;
};

// Sets a flag for the caller's scope: it is cleared however the scope ends.
[[nodiscard]] inline auto flag_for_scope(bool& flag) {
  flag = true;
  return Scope_End([&flag] { flag = false; });
}

}  // namespace forms
