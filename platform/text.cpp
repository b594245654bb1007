#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

#include <charconv>
#include <limits>

namespace plat {

static char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
static char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = lower_char(c);
  return r;
}

std::string ascii_upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = upper_char(c);
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_char(a[i]) != lower_char(b[i])) return false;
  return true;
}

bool iends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string trim(std::string_view s, std::string_view blanks) {
  const auto b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(blanks);
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const auto pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

bool wildcard_match(std::string_view p, std::string_view n) {
  // Iterative matcher with backtracking to the last star: linear in practice, no recursion.
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || lower_char(p[pi]) == lower_char(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

namespace {

// The next character of a UTF-8 text from i: its code point, or, for a byte that does not
// start a valid sequence, 0x110000 + the byte (so it only equals the same byte).
char32_t next_char(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  }
  if ((c & 0xE0) == 0xC0) {
    n = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3;
    cp = c & 0x07;
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  bool ok = n > 0;
  for (size_t k = 1; ok && k <= n; ++k) {
    if (i + k >= s.size()) {
      ok = false;
      break;
    }
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) ok = false;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (!ok || cp < kMin[n] || cp > 0x10FFFF) {
    ++i;
    return 0x110000 + c;
  }
  i += n + 1;
  return cp;
}

// Upper-case form of a character by the Unicode tables of the C library (a UTF-8 locale of
// our own, so the program's locale plays no part); ASCII only where no such locale exists.
char32_t upper_of(char32_t c) {
  static const locale_t utf8 = [] {
    locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  if (c < 0x80) return static_cast<char32_t>(upper_char(static_cast<char>(c)));
  if (c > 0x10FFFF || !utf8) return c;
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), utf8));
}

}  // namespace

bool text_iequals(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (upper_of(next_char(a, i)) != upper_of(next_char(b, j))) return false;
  return i == a.size() && j == b.size();
}

std::optional<long long> parse_int(std::string_view text, IntForm form) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = form == IntForm::kHex ? 16 : 10;
  if (form == IntForm::kDecimalOrHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars takes no sign of its own here: a second sign or a blank after it is an error.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  unsigned long long magnitude = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  constexpr unsigned long long kMaxPositive = 0x7FFFFFFFFFFFFFFFULL;
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<long long>(magnitude);
}

}  // namespace plat
