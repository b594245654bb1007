#include "common/txt_con.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/ansi.h"

namespace common {

namespace {

constexpr size_t kKeyField = 32;

static_assert(kScrambleOffset >= 10 && kScrambleOffset <= 99 && kScrambleModulus >= 10 && kScrambleModulus <= 99,
              "two-digit constants");
static_assert(kScrambleModulus >= 16, "each of the 16 key digits gives its own addend");

// Largest addend (key digit + offset) mod modulus over the 16 key digits.
constexpr int max_addend() {
  int m = 0;
  for (int k = 0; k < 16; ++k) m = std::max(m, (k + kScrambleOffset) % kScrambleModulus);
  return m;
}
// Smallest addend over the 16 key digits.
constexpr int min_addend() {
  int m = kScrambleModulus;
  for (int k = 0; k < 16; ++k) m = std::min(m, (k + kScrambleOffset) % kScrambleModulus);
  return m;
}
static_assert(126 + max_addend() + 32 <= 255 && 32 + min_addend() + 1 >= 16, "printable characters give two digits");

// Whether a character code at a position (from 1) gives two hexadecimal digits whatever key
// digit is drawn for it: a text is scrambled whole or refused, never by the luck of its key.
constexpr bool always_two_digits(int code, int position) {
  return code + min_addend() + position >= 16 && code + max_addend() + position <= 255;
}

int addend(int key_digit) { return (key_digit + kScrambleOffset) % kScrambleModulus; }

// The generator is seeded once from the time of day and then runs on, so two scrambles in
// one process draw different keys.
std::mt19937& generator() {
  static std::mt19937 gen([] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto day = std::chrono::duration_cast<std::chrono::nanoseconds>(now % std::chrono::hours(24));
    return static_cast<std::mt19937::result_type>(day.count() ^ (day.count() >> 32));
  }());
  return gen;
}

std::mutex& generator_mutex() {
  static std::mutex mu;
  return mu;
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string Text_Scramble(std::string_view plain) {
  const std::string ansi = plat::to_ansi(plain);
  if (ansi.size() > kKeyField) return {};
  for (size_t i = 0; i < ansi.size(); ++i)
    if (plat::ansi_char_size(ansi, i) != 1 ||
        !always_two_digits(static_cast<unsigned char>(ansi[i]), static_cast<int>(i + 1)))
      return {};
  int keys[kKeyField];
  {
    std::lock_guard lock(generator_mutex());
    std::uniform_int_distribution<int> digit(0, 15);
    for (int& k : keys) k = digit(generator());
  }
  std::string line = "V";
  for (size_t i = 0; i < ansi.size(); ++i) line += kHex[keys[i]];
  line.append(kKeyField - ansi.size(), 'X');
  for (size_t i = 0; i < ansi.size(); ++i) {
    const int code = static_cast<unsigned char>(ansi[i]);
    const int value = code + addend(keys[i]) + static_cast<int>(i + 1);
    line += kHex[value >> 4];
    line += kHex[value & 15];
  }
  return line;
}

std::string Text_Unscramble(std::string_view line) {
  std::string out;
  for (size_t k = 1; line.size() >= 33 + 2 * k; ++k) {
    const std::string_view value = line.substr(32 + 2 * k - 1, 2);
    const std::string_view key = line.substr(k, 1);
    const int code = Hex_Digit_Value(value) - static_cast<int>(k) - addend(Hex_Digit_Value(key));
    if (code < 0 || code > 255) break;
    // Each code is one character of the ANSI code page on its own.
    out += plat::from_ansi(std::string(1, static_cast<char>(code)));
  }
  return out;
}

int Hex_Digit_Value(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return 0;
  int v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return 0;
    v = v * 16 + d;
  }
  // Only the form the hexadecimal conversion writes: no leading zero.
  if (digits.size() == 2 && digits[0] == '0') return 0;
  return v;
}

}  // namespace common
