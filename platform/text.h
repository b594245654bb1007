#pragma once
// Small text helpers shared by the platform layer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ASCII case folding; names of files, registry keys and exe names are compared this way
// (non-ASCII bytes compare exactly). INI names and window texts: text_iequals.
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool iends_with(std::string_view s, std::string_view suffix);
bool istarts_with(std::string_view s, std::string_view prefix);

std::string trim(std::string_view s, std::string_view blanks = " \t\r\n");
std::vector<std::string> split(std::string_view s, char sep);

// Case-insensitive equality over the characters of two UTF-8 texts, as Windows compares
// names (window captions and classes, INI sections and keys): every character is compared
// in its upper-case form, letters beyond ASCII included. A byte that does not start a valid
// UTF-8 character is compared as it is.
bool text_iequals(std::string_view a, std::string_view b);

// How parse_int reads digits.
enum class IntForm {
  kDecimal,       // "08" is 8, "010" is 10
  kHex,           // "ff", "FF"; no "0x"
  kDecimalOrHex,  // decimal, or hexadecimal after "0x" / "0X" (machine.ini's masks and serials)
};

// The one integer parser of the tree; it never throws. Blanks and tabs around the number
// are allowed, then an optional sign and at least one digit of the form asked for; a
// leading zero never makes a number octal. nullopt for anything else (no digits, trailing
// characters) and for a value that does not fit 64 bits.
std::optional<long long> parse_int(std::string_view text, IntForm form = IntForm::kDecimal);

// Wildcard match of a file name pattern with * and ?, without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace plat
