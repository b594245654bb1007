#include "common/mod_str_Ver.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "platform/machine.h"

namespace common {

namespace {

// The number format of the user's locale: its decimal sign and digit-group separator.
struct NumberFormat {
  std::string decimal = ".";
  std::string group = ",";
};

NumberFormat user_number_format() {
  const long long lcid = plat::machine_fact_int("system", "user_lcid", 1033);
  const int primary = static_cast<int>(lcid & 0x3FF);
  switch (primary) {
    // Decimal comma, point between digit groups.
    case 0x03:                                // Catalan
    case 0x06:                                // Danish
    case 0x07:                                // German
    case 0x08:                                // Greek
    case 0x0A:                                // Spanish
    case 0x10:                                // Italian
    case 0x13:                                // Dutch
    case 0x16:                                // Portuguese
    case 0x1F:                                // Turkish
    case 0x21:                                // Indonesian
      if (lcid == 0x0807) return {".", "'"};  // German (Switzerland)
      if (lcid == 0x0810) return {".", "'"};  // Italian (Switzerland)
      return {",", "."};
    // Decimal comma, no-break space between digit groups.
    case 0x05:  // Czech
    case 0x0B:  // Finnish
    case 0x0C:  // French
    case 0x0E:  // Hungarian
    case 0x14:  // Norwegian
    case 0x15:  // Polish
    case 0x19:  // Russian
    case 0x1B:  // Slovak
    case 0x1D:  // Swedish
      return {",", "\xC2\xA0"};
    default: return {};
  }
}

// The format for this comparison: read from the machine's facts on every call, except
// within a machine hold, where the format read first under it serves the whole hold.
// Process-wide, as the message loop is: the page libraries carry this code, and a library
// loaded at run time keeps no thread-local storage (its blocks would come from the heap,
// where the leak checker cannot tell their bounds).
const NumberFormat& current_number_format() {
  static NumberFormat format;
  static unsigned long long read_under = 0;
  const unsigned long long hold = plat::machine_hold_id();
  if (hold == 0 || hold != read_under) {
    format = user_number_format();
    read_under = hold;
  }
  return format;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class Numeric { No, Yes, Error };

// Whether the locale's text-to-number conversion accepts the whole text (blanks around it,
// an optional sign, digits with group separators, a decimal sign and an exponent), and its
// value. A text of number form whose value does not fit a double is an error.
Numeric parse_number(std::string_view s, const NumberFormat& fmt, double& value) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  s = s.substr(b, e - b);
  std::string norm;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') norm += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < s.size()) {
    if (is_digit(s[i])) {
      norm += s[i++];
      ++digits;
    } else if (digits > 0 && !fmt.group.empty() && s.substr(i).starts_with(fmt.group)) {
      i += fmt.group.size();
    } else {
      break;
    }
  }
  if (i < s.size() && s.substr(i).starts_with(fmt.decimal)) {
    i += fmt.decimal.size();
    norm += '.';
    while (i < s.size() && is_digit(s[i])) {
      norm += s[i++];
      ++digits;
    }
  }
  if (digits == 0) return Numeric::No;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) {
      norm += s[i++];
      ++exp_digits;
    }
    if (exp_digits == 0) return Numeric::No;
  }
  if (i != s.size()) return Numeric::No;
  const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), value);
  if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) return Numeric::Error;
  return Numeric::Yes;
}

constexpr size_t kExactDigits = 15;

bool plain_digits(std::string_view s) {
  if (s.empty() || s.size() > kExactDigits) return false;
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

unsigned long long digits_value(std::string_view s) {
  unsigned long long v = 0;
  for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// The dot-separated parts of a version, one after another; past the last part it gives
// "0" parts, the padding that makes two versions the same length.
class Part_Walk {
 public:
  explicit Part_Walk(std::string_view v) : rest_(v) {}
  bool done() const { return done_; }
  std::string_view next() {
    if (done_) return "0";
    const size_t dot = rest_.find('.');
    const std::string_view part = rest_.substr(0, dot);
    if (dot == std::string_view::npos)
      done_ = true;
    else
      rest_.remove_prefix(dot + 1);
    return part;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace

int Version_Compare(std::string_view first, std::string_view second) {
  if (first.empty()) first = "0";
  if (second.empty()) second = "0";
  Part_Walk a(first), b(second);
  const NumberFormat& fmt = current_number_format();
  while (!a.done() || !b.done()) {
    std::string_view x = a.next(), y = b.next();
    if (x.empty()) x = "0";
    if (y.empty()) y = "0";
    // Parts of plain digits, the usual case, compare as whole numbers; up to 15 digits these
    // are exact as doubles too, so the result is the same as by the general reading.
    if (plain_digits(x) && plain_digits(y)) {
      const unsigned long long ix = digits_value(x), iy = digits_value(y);
      if (ix == iy) continue;
      return ix > iy ? 1 : -1;
    }
    double dx = 0, dy = 0;
    const Numeric nx = parse_number(x, fmt, dx);
    const Numeric ny = parse_number(y, fmt, dy);
    if (nx != Numeric::No && ny != Numeric::No) {
      // Both are numbers; one that does not convert ends the comparison as "equal".
      if (nx == Numeric::Error || ny == Numeric::Error) return 0;
      if (dx == dy) continue;
      return dx > dy ? 1 : -1;
    }
    const int c = x.compare(y);
    if (c == 0) continue;
    return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace common
