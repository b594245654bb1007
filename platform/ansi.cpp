/*
 * Converts text between UTF-8 and the machine's ANSI code page with iconv, and steps through ANSI
 * bytes by whole characters. to_ansi and from_ansi return pure ASCII unchanged and pass the rest
 * to convert, which puts '?' for what it cannot convert and carries on. charset_to_utf8 is strict
 * instead: one bad sequence makes the whole result nullopt. Both conversion loops grow their
 * output buffer when iconv reports it full.
 */
#include "platform/ansi.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/machine.h"
#include "platform/text.h"

namespace plat {

namespace {

const char* charset(int cp) { return cp == 949 ? "CP949" : "CP1252"; }

// Converts with iconv, replacing each unconvertible or invalid input sequence by '?'.
// step_invalid gives how many input bytes one bad sequence covers.
std::string convert(std::string_view in, const char* to, const char* from, bool from_utf8) {
  iconv_t cd = ::iconv_open(to, from);
  // Without a converter the text goes back unconverted, so callers get bytes in the old encoding
  // rather than an error.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  while (src_left > 0) {
    if (::iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    // Output full: resize may move the buffer, so the count of bytes written is taken first and
    // dst is rebuilt from it. iconv has already advanced src past what it converted.
    if (errno == E2BIG) {
      const size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: one bad character. Skip it whole (a UTF-8 sequence) or one byte
    // (an ANSI lead byte without its trail), and put '?' in its place.
    size_t skip = 1;
    if (from_utf8) {
      const auto c = static_cast<unsigned char>(*src);
      // The lead byte tells the length: 0xED skips 3 bytes, 0xC3 skips 2, a stray continuation
      // byte such as 0x85 skips 1. The clamp below keeps src_left from wrapping when the text ends
      // inside a sequence.
      skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (skip > src_left) skip = src_left;
    }
    src += skip;
    src_left -= skip;
    if (dst_left == 0) {
      const size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    *dst++ = '?';
    --dst_left;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  ::iconv_close(cd);
  return out;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// Any value but 949 counts as 1252, so charset and char_size have just two cases to handle.
int ansi_code_page() { return machine_fact_int("system", "codepage", 1252) == 949 ? 949 : 1252; }

std::string to_ansi(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return convert(utf8, charset(ansi_code_page()), "UTF-8", true);
}

std::string from_ansi(std::string_view ansi) {
  if (is_ascii(ansi)) return std::string(ansi);
  return convert(ansi, "UTF-8", charset(ansi_code_page()), false);
}

// Takes the code page as an argument so that ansi_prefix can look it up once for its whole loop.
static size_t char_size(int cp, std::string_view ansi, size_t i) {
  if (i >= ansi.size()) return 0;
  const auto c = static_cast<unsigned char>(ansi[i]);
  // CP949 lead bytes are 0x81..0xFE; CP1252 has no double-byte characters.
  if (cp == 949 && c >= 0x81 && c <= 0xFE && i + 1 < ansi.size()) return 2;
  return 1;
}

size_t ansi_char_size(std::string_view ansi, size_t i) { return char_size(ansi_code_page(), ansi, i); }

std::string_view ansi_prefix(std::string_view ansi, size_t max_bytes) {
  if (ansi.size() <= max_bytes) return ansi;
  const int cp = ansi_code_page();
  size_t i = 0;
  // With max_bytes 3 and two double-byte characters, i goes from 0 to 2, then 2 + 2 exceeds 3 and
  // the prefix is 2 bytes. The text is longer than max_bytes here, so i stays inside it and n is
  // at least 1, which ends the loop.
  while (i < max_bytes) {
    const size_t n = char_size(cp, ansi, i);
    if (i + n > max_bytes) break;
    i += n;
  }
  return ansi.substr(0, i);
}

size_t ansi_length(std::string_view utf8) { return to_ansi(utf8).size(); }

std::optional<std::string> charset_to_utf8(std::string_view bytes, std::string_view charset) {
  std::string name = ascii_upper(trim(charset));
  // Windows reads every name of the Korean standard through its code page 949, a superset.
  for (const char* k : {"EUC-KR", "KS_C_5601-1987", "KS_C_5601", "KSC5601", "X-WINDOWS-949", "WINDOWS-949"})
    if (name == k) name = "CP949";
  // iconv may take an empty name as the locale's own character set, so it is refused first.
  if (name.empty()) return std::nullopt;
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(bytes.data());
  size_t src_left = bytes.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  bool ok = true;
  while (src_left > 0) {
    if (::iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) continue;
    // Only a full buffer is worth another try; an invalid sequence, or one cut off at the end,
    // fails the conversion.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    const size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dst_left = out.size() - used;
  }
  // Flush a stateful encoding's end.
  if (ok && ::iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) ok = false;
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

}  // namespace plat
