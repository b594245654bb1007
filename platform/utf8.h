#pragma once
// UTF-8, the text of every program: one character's bytes.

#include <cstddef>
#include <string>

namespace plat {

// Writes the character as UTF-8 at out, which has room for four bytes; the bytes written.
// A character beyond U+10FFFF or a lone surrogate is written as it comes: the callers give
// characters that they have checked or that come from well-formed text.
inline size_t utf8_put(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Appends the character as UTF-8.
inline void utf8_append(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, utf8_put(bytes, c));
}

}  // namespace plat
