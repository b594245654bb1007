#pragma once
// Scrambled files (the model list): a 51-byte header whose 50-byte text field begins with
// "upeate", then the content, every byte combined by exclusive or with a one-byte key.

#include <string>
#include <string_view>

namespace hwdetect {

// The plain text of a scrambled file (ANSI or UTF-16 content, as UTF-8), cut at its first
// NUL; the empty text for a missing file or a wrong header.
std::string Scrambled_File_Read(std::string_view path);

// The bytes of a scrambled file holding the given content bytes (the writer's side).
std::string Scramble_Bytes(std::string_view content, std::string_view header_text = "upeate");

// Plain bytes back from a scrambled file's bytes; nullopt-like empty when the header is wrong.
bool Unscramble_Bytes(std::string_view file_bytes, std::string& content);

// UTF-16 little-endian bytes (with or without a byte order mark) as UTF-8.
std::string utf16le_to_utf8(std::string_view bytes);

}  // namespace hwdetect
