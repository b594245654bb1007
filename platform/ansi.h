#pragma once
// The machine's ANSI code page. Text inside our programs is UTF-8; where the platform
// counts bytes (INI read buffer, REG_SZ sizes, the tray tip field, byte-wise text helpers)
// it counts bytes of the ANSI form: CP949 on a Korean machine, CP1252 on an English one.

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// 949 or 1252, from machine.ini [system] codepage (default 1252).
int ansi_code_page();

// UTF-8 to the machine's ANSI bytes; a character the code page cannot hold becomes '?'.
std::string to_ansi(std::string_view utf8);

// ANSI bytes to UTF-8; a byte sequence that is not a character (a lone lead byte of a cut
// double-byte character) becomes '?'.
std::string from_ansi(std::string_view ansi);

// Length of the character that starts at ansi[i]: 2 for a lead byte of a double-byte
// character that has its trail byte, else 1.
size_t ansi_char_size(std::string_view ansi, size_t i);

// The longest prefix of at most max_bytes bytes that does not end inside a double-byte
// character.
std::string_view ansi_prefix(std::string_view ansi, size_t max_bytes);

// Byte length of the ANSI form of a UTF-8 text.
size_t ansi_length(std::string_view utf8);

// Bytes in a named character set ("euc-kr", "windows-1252", "UTF-16", any name iconv knows;
// the Korean names are code page 949, as Windows reads them) to UTF-8; nullopt for an
// unknown character set or bytes that are not text in it.
std::optional<std::string> charset_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace plat
