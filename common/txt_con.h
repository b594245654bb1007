#pragma once
// The one-line scrambled form in which server and web-centre addresses reach the machine
// (server.dat, serverip.dat, center.dat). This is obfuscation so the line cannot be read or
// edited as plain text; it gives no secrecy or integrity.
//
// Line for a plain text of n single-byte characters (n <= 32): "V", a key field of 32
// characters (one random hexadecimal key digit per plain character, "X" for the rest), then
// per character two upper-case hexadecimal digits of
//   ANSI code + ((key digit + kScrambleOffset) mod kScrambleModulus) + position (from 1).

#include <string>
#include <string_view>

namespace common {

// The same in every program: lines made with other constants cannot be read. Chosen so that
// every printable character (codes 32 to 126) at positions 1 to 32 gives a value between 16
// and 255, which is always two hexadecimal digits.
inline constexpr int kScrambleOffset = 23;
inline constexpr int kScrambleModulus = 31;

// The scrambled line; the empty text for a text longer than 32 characters or one with a
// character that could give a value of other than two digits for some key digit
// (double-byte characters, most non-printable ones, high letters such as "é" late in the
// text): whether a text is accepted never depends on the key drawn.
std::string Text_Scramble(std::string_view plain);

// The plain text; on an error (a value that gives no character code), the characters read
// back before it.
std::string Text_Unscramble(std::string_view line);

// The number 0-255 whose upper-case hexadecimal form without leading zeros equals the
// argument exactly; 0 when there is none ("0A", "a", "100").
int Hex_Digit_Value(std::string_view digits);

}  // namespace common
