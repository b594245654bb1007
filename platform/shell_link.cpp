/*
 * Turns a ShellLink into the bytes of a shortcut file and back. Writing builds the header, the
 * link information block and then the strings whose flags are set; reading walks the same sequence
 * with one running offset, at, that each helper moves past what it consumed. The flags word
 * decides which parts exist, so writer and reader must treat the flags and the order of the parts
 * alike. Save and load only add the file access around these two conversions.
 */
#include "platform/shell_link.h"

#include <array>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/utf8.h"

namespace plat {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
// The link class id {00021401-0000-0000-C000-000000000046} as stored
// (little-endian fields).
constexpr std::array<uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

enum LinkFlag : uint32_t {
  kHasLinkInfo = 0x02,
  kHasName = 0x04,
  kHasRelativePath = 0x08,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kHasIconLocation = 0x40,
  kIsUnicode = 0x80,
  kHasIdList = 0x01,
};

constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
// Four 32-bit fields take 16 bytes and the label's NUL one more: 17, or 0x11.
constexpr uint32_t kVolumeIdSize = 0x11;  // four fields and an empty label
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kFileAttributeNormal = 0x80;

// Offsets inside the header.
constexpr size_t kFlagsAt = 20;
constexpr size_t kIconIndexAt = 56;
constexpr size_t kShowCommandAt = 60;

// Shifting the bytes out one by one fixes the order as little-endian whatever the host uses: 0x4C
// becomes 4C 00 00 00.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
// Does no bounds check: the caller must make sure that at + 4 lies within b. The cast to uint8_t
// keeps bytes from 0x80 up from being sign-extended into the higher bits.
uint32_t get32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
uint16_t get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// UTF-8 to UTF-16 code units and back (invalid sequences become U+FFFD).
std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The replacement character stands until a lead byte is recognised, so a stray continuation
    // byte turns into one U+FFFD and the loop moves on by one byte.
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80)
      cp = c;
    else if ((c >> 5) == 6)
      n = 2, cp = c & 0x1F;
    else if ((c >> 4) == 14)
      n = 3, cp = c & 0x0F;
    else if ((c >> 3) == 30)
      n = 4, cp = c & 0x07;
    if (n > 1) {
      // A sequence cut off by the end of the text must not be read past it; its lead byte alone is
      // replaced and consumed.
      if (i + n > s.size()) {
        cp = 0xFFFD, n = 1;
      } else {
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
      }
    }
    i += n;
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
      // give D83D and lower ten bits DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string from_utf16(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate is joined with the unit after it only when that unit is a low one; the ++i
    // below then skips the second half. A lone surrogate goes to utf8_append as it is.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    utf8_append(out, cp);
  }
  return out;
}

// One string of the string data: a count of characters, then the UTF-16 units.
void put_string(std::string& out, std::string_view text) {
  std::u16string w = to_utf16(text);
  // The count field has 16 bits, so a longer text is cut to 65535 units to keep count and data in
  // step.
  if (w.size() > 0xFFFF) w.resize(0xFFFF);
  put16(out, static_cast<uint16_t>(w.size()));
  for (char16_t c : w) put16(out, c);
}

bool get_string(std::string_view b, size_t& at, std::string& text) {
  // Both checks come before the reads they guard: first the two count bytes, then two bytes for
  // each unit. On failure text keeps its old value.
  if (at + 2 > b.size()) return false;
  const size_t count = get16(b, at);
  at += 2;
  if (at + 2 * count > b.size()) return false;
  std::u16string w;
  for (size_t i = 0; i < count; ++i) w.push_back(static_cast<char16_t>(get16(b, at + 2 * i)));
  at += 2 * count;
  text = from_utf16(w);
  return true;
}

std::string link_info_bytes(std::string_view target) {
  const std::string base = to_ansi(target);
  // The offsets count from the start of the block and must match the order of the writes below.
  // For "C:\a.exe" (8 bytes) the volume part is at 28, the path at 45, the suffix at 54, and the
  // size is 55.
  const uint32_t volume_at = kLinkInfoHeaderSize;
  const uint32_t base_at = volume_at + kVolumeIdSize;
  const uint32_t suffix_at = base_at + static_cast<uint32_t>(base.size()) + 1;
  const uint32_t size = suffix_at + 1;
  std::string out;
  put32(out, size);
  put32(out, kLinkInfoHeaderSize);
  put32(out, kVolumeIdAndLocalBasePath);
  put32(out, volume_at);
  put32(out, base_at);
  put32(out, 0);  // no network path
  put32(out, suffix_at);
  put32(out, kVolumeIdSize);
  put32(out, kDriveFixed);
  put32(out, 0);     // serial number
  put32(out, 0x10);  // label offset: the empty label right after the fields
  out.push_back('\0');
  out += base;
  out.push_back('\0');
  out.push_back('\0');  // empty common path suffix
  return out;
}

// The local base path of a link information block; false when it is malformed.
bool read_link_info(std::string_view b, size_t& at, std::string& target) {
  if (at + kLinkInfoHeaderSize > b.size()) return false;
  const uint32_t size = get32(b, at);
  if (size < kLinkInfoHeaderSize || at + size > b.size()) return false;
  const std::string_view info = b.substr(at, size);
  // The offset moves past the whole block by its stated size, so the strings are found even when
  // the block has fields unknown here or holds no local path.
  at += size;
  // A block without a local path is still well formed: the result is true and target stays empty.
  if (!(get32(info, 8) & kVolumeIdAndLocalBasePath)) return true;
  const uint32_t base_at = get32(info, 16);
  if (base_at >= info.size()) return false;
  const size_t end = info.find('\0', base_at);
  // The NUL must lie inside the block, otherwise the path would run on into the string data.
  if (end == std::string_view::npos) return false;
  target = from_ansi(info.substr(base_at, end - base_at));
  return true;
}

}  // namespace

std::string shell_link_bytes(const ShellLink& link) {
  uint32_t flags = kHasLinkInfo | kIsUnicode;
  if (!link.description.empty()) flags |= kHasName;
  if (!link.working_dir.empty()) flags |= kHasWorkingDir;
  if (!link.arguments.empty()) flags |= kHasArguments;
  if (!link.icon_location.empty()) flags |= kHasIconLocation;

  std::string out;
  put32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid.data()), kLinkClsid.size());
  put32(out, flags);
  put32(out, kFileAttributeNormal);
  // These fields fill the header to exactly 76 bytes; a changed length here would shift the icon
  // index and show command away from the fixed offsets the reader uses.
  out.append(24, '\0');  // creation, access and write times: not kept
  put32(out, 0);         // target size
  put32(out, static_cast<uint32_t>(link.icon_index));
  put32(out, link.show_command);
  put16(out, 0);  // hot key
  out.append(10, '\0');
  out += link_info_bytes(link.target);
  if (flags & kHasName) put_string(out, link.description);
  if (flags & kHasWorkingDir) put_string(out, link.working_dir);
  if (flags & kHasArguments) put_string(out, link.arguments);
  if (flags & kHasIconLocation) put_string(out, link.icon_location);
  put32(out, 0);  // terminal block
  return out;
}

std::optional<ShellLink> parse_shell_link(std::string_view b) {
  // The size test comes first, as the reads at fixed header offsets below rely on it.
  if (b.size() < kHeaderSize || get32(b, 0) != kHeaderSize ||
      b.substr(4, kLinkClsid.size()) !=
          std::string_view(reinterpret_cast<const char*>(kLinkClsid.data()), kLinkClsid.size()))
    return std::nullopt;
  ShellLink link;
  const uint32_t flags = get32(b, kFlagsAt);
  link.icon_index = static_cast<int32_t>(get32(b, kIconIndexAt));
  link.show_command = get32(b, kShowCommandAt);
  size_t at = kHeaderSize;
  if (flags & kHasIdList) {
    if (at + 2 > b.size()) return std::nullopt;
    // The id list is skipped unread: its 16-bit length does not count the length field itself,
    // hence the extra 2. A length past the end is caught by the checks of the next part read.
    at += 2 + get16(b, at);
  }
  if ((flags & kHasLinkInfo) && !read_link_info(b, at, link.target)) return std::nullopt;
  if (!(flags & kIsUnicode)) return std::nullopt;  // we write and read the UTF-16 form only
  std::string relative;
  if ((flags & kHasName) && !get_string(b, at, link.description)) return std::nullopt;
  // The relative path is read and dropped, because at has to pass it to reach the working folder.
  if ((flags & kHasRelativePath) && !get_string(b, at, relative)) return std::nullopt;
  if ((flags & kHasWorkingDir) && !get_string(b, at, link.working_dir)) return std::nullopt;
  if ((flags & kHasArguments) && !get_string(b, at, link.arguments)) return std::nullopt;
  if ((flags & kHasIconLocation) && !get_string(b, at, link.icon_location)) return std::nullopt;
  return link;
}

bool save_shell_link(std::string_view win_path, const ShellLink& link) {
  if (link.target.empty()) return false;
  return write_file(win_path, shell_link_bytes(link));
}

std::optional<ShellLink> load_shell_link(std::string_view win_path) {
  const auto bytes = read_file(win_path);
  if (!bytes) return std::nullopt;
  return parse_shell_link(*bytes);
}

}  // namespace plat
