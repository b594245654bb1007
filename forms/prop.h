#pragma once
// A property whose assignment has an effect (a caption that other programs see, a timer that
// starts, a check box that fires Click). Reads like the plain value: `Timer1.Enabled = true`,
// `if (Check1.Value == 1)`, `lbl.Caption = lbl.Caption + "x"`.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace forms {

template <class T>
class Prop {
 public:
  using Setter = std::function<void(const T&)>;

  Prop() = default;
  explicit Prop(T v) : value_(std::move(v)) {}
  Prop(const Prop&) = delete;
  Prop& operator=(const Prop& other) { return *this = other.value_; }

  Prop& operator=(const T& v) {
    if (setter_) {
      setter_(v);
    } else {
      value_ = v;
    }
    return *this;
  }
  template <class U>
  requires(std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, Prop>) Prop&
  operator=(U&& v) {
    return *this = T(std::forward<U>(v));
  }

  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T& operator()() const { return value_; }

  template <class U>
  Prop& operator+=(const U& v) {
    return *this = T(value_ + v);
  }
  template <class U>
  Prop& operator-=(const U& v) {
    return *this = T(value_ - v);
  }

  // For the owner: the effect run on assignment (it stores with set_raw), and a store that
  // runs no effect.
  void on_set(Setter s) { setter_ = std::move(s); }
  void set_raw(const T& v) { value_ = v; }

 private:
  T value_{};
  Setter setter_;
};

// Text properties compare and join like texts.
inline bool operator==(const Prop<std::string>& a, std::string_view b) { return a.get() == b; }
inline bool operator==(const Prop<std::string>& a, const char* b) { return a.get() == b; }
inline bool operator==(const Prop<std::string>& a, const Prop<std::string>& b) { return a.get() == b.get(); }
inline std::string operator+(const Prop<std::string>& a, std::string_view b) { return a.get() + std::string(b); }
inline std::string operator+(std::string_view a, const Prop<std::string>& b) { return std::string(a) + b.get(); }
inline std::string operator+(const Prop<std::string>& a, const char* b) { return a.get() + b; }
inline std::string operator+(const char* a, const Prop<std::string>& b) { return a + b.get(); }
inline std::string operator+(const Prop<std::string>& a, const std::string& b) { return a.get() + b; }
inline std::string operator+(const std::string& a, const Prop<std::string>& b) { return a + b.get(); }

}  // namespace forms
