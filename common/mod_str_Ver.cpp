#include "common/mod_str_Ver.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
    case 0x03:  // Catalan
    case 0x06:  // Danish
    case 0x07:  // German
    case 0x08:  // Greek
    case 0x0A:  // Spanish
    case 0x10:  // Italian
    case 0x13:  // Dutch
    case 0x16:  // Portuguese
    case 0x1F:  // Turkish
    case 0x21:  // Indonesian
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
    default:
      return {};
  }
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

std::vector<std::string_view> split_parts(std::string_view v) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = v.find('.', start);
    parts.push_back(v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

int Version_Compare(std::string_view first, std::string_view second) {
  if (first.empty()) first = "0";
  if (second.empty()) second = "0";
  std::vector<std::string_view> a = split_parts(first);
  std::vector<std::string_view> b = split_parts(second);
  // Padding with ".0" parts is the same as comparing a missing part as "0".
  while (a.size() < b.size()) a.push_back("0");
  while (b.size() < a.size()) b.push_back("0");
  const NumberFormat fmt = user_number_format();
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string_view x = a[i].empty() ? std::string_view("0") : a[i];
    const std::string_view y = b[i].empty() ? std::string_view("0") : b[i];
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
