/*
 * Converts content to and from the scrambled form and decodes it to UTF-8. Scrambled_File_Read
 * chains the steps: read the file, unscramble it, judge the encoding by the first line, then
 * decode the whole content. Exclusive or with the same key undoes itself, so the writer and the
 * reader share kScrambleKey and the header sizes.
 */
#include "hwdetect/modSecu.h"

#include "hwdetect/hw_settings.h"
#include "hwdetect/mod_Helpers.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/utf8.h"

namespace hwdetect {

std::string Scramble_Bytes(std::string_view content, std::string_view header_text) {
  std::string header(header_text.substr(0, kScrambleTextBytes));
  // Pads a short header text with spaces to 50 bytes; the NUL added next makes the 51 bytes that
  // Unscramble_Bytes skips.
  header.resize(kScrambleTextBytes, ' ');
  header += '\0';
  std::string out = header;
  for (char c : content) out += static_cast<char>(static_cast<uint8_t>(c) ^ kScrambleKey);
  return out;
}

bool Unscramble_Bytes(std::string_view file_bytes, std::string& content) {
  content.clear();
  // The size test also keeps the substr below in range. A file of exactly 51 bytes succeeds with
  // empty content.
  if (file_bytes.size() < kScrambleHeaderBytes || !file_bytes.starts_with(kScrambleMark)) return false;
  for (char c : file_bytes.substr(kScrambleHeaderBytes))
    content += static_cast<char>(static_cast<uint8_t>(c) ^ kScrambleKey);
  return true;
}

std::string utf16le_to_utf8(std::string_view bytes) {
  size_t i = 0;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) i = 2;
  std::string out;
  auto unit = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  // Needs two bytes per step, so an odd last byte is ignored.
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // Units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
        // then passes over the low half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        // Only the unpaired high half is consumed; the unit after it is decoded on its own in the
        // next round.
        cp = '?';
      }
    } else if (cp >= 0xD800 && cp < 0xE000) {
      // Reached by a low half without a high one before it, and by a high half at the end of the
      // text.
      cp = '?';
    }
    plat::utf8_append(out, cp);
  }
  return out;
}

// The file is unscrambled in memory: no temporary file, so nothing an earlier run left can
// change the result.
std::string Scrambled_File_Read(std::string_view path) {
  const auto bytes = plat::read_file(path);
  std::string content;
  if (!bytes || !Unscramble_Bytes(*bytes, content)) return {};
  const std::string first_line = content.substr(0, content.find('\n'));
  std::string text = Unicode_Text_Check(plat::from_ansi(first_line)) ? utf16le_to_utf8(content)
                                                                     : plat::from_ansi(content);
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace hwdetect
