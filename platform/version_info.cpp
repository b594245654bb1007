/*
 * Keeps a version record (fixed version numbers, translations and string tables) as line-based
 * text, either appended to the program's own file or in a separate file under the machine root's
 * versions folder. An appended record ends in a footer that gives the text's length, so it is
 * found from the end of the file. Reading tries the appended record first and the separate file
 * second, and both go through parse_version_info_text, the counterpart of version_info_text.
 * Writing an appended record first finds the old one by the same footer and puts the new one in
 * its place.
 */
#include "platform/version_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kHeader = "NCUVER 1";
// Must stay 8 characters long: footer_text_size takes everything after the 8 length digits as the
// mark, and kFooterSize counts on it.
constexpr std::string_view kMark = "NCUVRES1";
constexpr size_t kFooterSize = 16;  // 8 hexadecimal digits of the text length and the mark
// Upper limit for the length a footer may claim, checked before embedded_text_host allocates a
// buffer of that size.
constexpr size_t kMaxText = 1 << 20;

// Escapes the backslash and the control characters, so a value with a line break still takes one
// line of the text: a line feed becomes \x0A. The bytes are read as unsigned, which lets UTF-8
// bytes from 0x80 up pass unchanged instead of counting as below 32.
std::string escape_value(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c == 127) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses escape_value. A backslash must be followed by a second one or by x and two hexadecimal
// digits; anything else, a cut-off \x4 at the end included, makes the whole value invalid.
std::optional<std::string> unescape_value(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < s.size() && s[i + 1] == 'x' && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
      // Three here and one from the loop step over the four characters of the escape.
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<uint32_t> parse_hex(std::string_view s) {
  // Eight digits are the most that 32 bits hold, so the sum below cannot overflow.
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

std::string quad_text(const VersionInfo::Quad& q) {
  return std::to_string(q[0]) + "." + std::to_string(q[1]) + "." + std::to_string(q[2]) + "." + std::to_string(q[3]);
}

// The footer's text length when the bytes end with a footer whose text fits before it.
std::optional<size_t> footer_text_size(std::string_view footer, size_t total) {
  if (footer.size() != kFooterSize || footer.substr(8) != kMark) return std::nullopt;
  const auto n = parse_hex(footer.substr(0, 8));
  // The total counts the footer too: in a file of 100 bytes the text can be at most 84 long. The
  // text may also be the whole rest of the file.
  if (!n || *n > kMaxText || *n + kFooterSize > total) return std::nullopt;
  return *n;
}

// Where an embedded resource's text starts, from the end of the bytes; npos without one.
size_t embedded_start(std::string_view bytes) {
  if (bytes.size() < kFooterSize) return std::string_view::npos;
  const auto n = footer_text_size(bytes.substr(bytes.size() - kFooterSize), bytes.size());
  if (!n) return std::string_view::npos;
  const size_t start = bytes.size() - kFooterSize - *n;
  // A matching footer alone is not enough: bytes that merely end like one, with no readable record
  // before it, count as plain content and are kept.
  if (!parse_version_info_text(bytes.substr(start, *n))) return std::string_view::npos;
  return start;
}

std::string footer(size_t text_size) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08zX", text_size);
  return std::string(buf) + std::string(kMark);
}

// Mirrors the place of a file below drives into versions: <root>/drives/c/a.exe gives
// <root>/versions/c/a.exe. The paths are compared as text only. Empty without a machine root or
// for a file outside drives, and callers take that as no separate file.
fs::path sidecar_path(const fs::path& host) {
  const fs::path root = machine_root();
  if (root.empty()) return {};
  const fs::path rel = host.lexically_relative(root / "drives");
  if (rel.empty() || *rel.begin() == "..") return {};
  return root / "versions" / rel;
}

// Reads just the footer and the text before it, not the whole program. The text is returned
// unparsed, so callers must still check it with parse_version_info_text.
std::optional<std::string> embedded_text_host(const fs::path& host) {
  std::ifstream in(host, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // The stream was opened at its end, so the position is the file size.
  const auto end = static_cast<size_t>(in.tellg());
  if (end < kFooterSize) return std::nullopt;
  std::string foot(kFooterSize, '\0');
  in.seekg(static_cast<std::streamoff>(end - kFooterSize));
  if (!in.read(foot.data(), kFooterSize)) return std::nullopt;
  const auto n = footer_text_size(foot, end);
  if (!n) return std::nullopt;
  std::string text(*n, '\0');
  in.seekg(static_cast<std::streamoff>(end - kFooterSize - *n));
  if (!in.read(text.data(), static_cast<std::streamsize>(*n))) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> VersionInfo::string_value(std::string_view block, std::string_view name) const {
  for (const auto& t : strings) {
    if (!iequals(t.block, block)) continue;
    for (const auto& [k, v] : t.values)
      if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

// Replaces the value of a name that exists in any letter case, keeping its place and spelling;
// otherwise appends it. A missing block is added as a new table.
void VersionInfo::set_string(std::string_view block, std::string_view name, std::string_view value) {
  StringTable* table = nullptr;
  for (auto& t : strings)
    if (iequals(t.block, block)) table = &t;
  if (!table) table = &strings.emplace_back(StringTable{std::string(block), {}});
  for (auto& [k, v] : table->values) {
    if (iequals(k, name)) {
      v = value;
      return;
    }
  }
  table->values.emplace_back(std::string(name), std::string(value));
}

VersionInfo VersionInfo::simple(std::string_view file_version, uint16_t language, uint16_t code_page) {
  VersionInfo info;
  // A text that does not start with a number leaves both fixed versions unset, while the
  // FileVersion string below still gets the text as given.
  info.fixed_file_version = parse_version_quad(file_version);
  info.fixed_product_version = info.fixed_file_version;
  info.translations.emplace_back(language, code_page);
  info.set_string(translation_block(language, code_page), "FileVersion", file_version);
  return info;
}

// Language and code page as four hexadecimal digits each: 1033 and 1252 give 040904E4. The same
// form names a string table and fills the Translation entry.
std::string translation_block(uint16_t language, uint16_t code_page) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%04X%04X", language, code_page);
  return buf;
}

// Reads up to four numbers from the start of the text, sets missing ones to 0 and ignores what
// follows: "5.1.2600 beta" gives 5.1.2600.0. A text that does not start with a digit fails, and so
// does a number above 65535 among those read.
std::optional<VersionInfo::Quad> parse_version_quad(std::string_view text) {
  VersionInfo::Quad q{0, 0, 0, 0};
  size_t i = 0;
  int parts = 0;
  while (parts < 4 && i < text.size() && text[i] >= '0' && text[i] <= '9') {
    unsigned long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<unsigned long>(text[i] - '0');
      // Checked after each digit, so a long run of digits stops here before v can overflow.
      if (v > 0xFFFF) return std::nullopt;
      ++i;
    }
    q[static_cast<size_t>(parts++)] = static_cast<uint16_t>(v);
    // A dot is passed only when a digit follows, so "1.2." ends after two numbers.
    if (i < text.size() && text[i] == '.' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
      ++i;
    else
      break;
  }
  if (parts == 0) return std::nullopt;
  return q;
}

std::string version_info_text(const VersionInfo& info) {
  std::string t = std::string(kHeader) + "\n";
  if (info.fixed_file_version || info.fixed_product_version) {
    t += "[fixed]\n";
    if (info.fixed_file_version) t += "FileVersion=" + quad_text(*info.fixed_file_version) + "\n";
    if (info.fixed_product_version) t += "ProductVersion=" + quad_text(*info.fixed_product_version) + "\n";
  }
  if (!info.translations.empty()) {
    t += "[VarFileInfo]\nTranslation=";
    for (size_t i = 0; i < info.translations.size(); ++i)
      t += (i ? "," : "") + translation_block(info.translations[i].first, info.translations[i].second);
    t += "\n";
  }
  for (const auto& table : info.strings) {
    t += "[StringFileInfo\\" + table.block + "]\n";
    for (const auto& [k, v] : table.values) t += k + "=" + escape_value(v) + "\n";
  }
  return t;
}

std::optional<VersionInfo> parse_version_info_text(std::string_view text) {
  auto lines = split(text, '\n');
  // Lines ending in CR LF are accepted as well.
  for (auto& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  if (lines.empty() || lines[0] != kHeader) return std::nullopt;
  VersionInfo info;
  std::string section;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty()) continue;
    if (l.front() == '[') {
      // This also rejects a lone "[", so the length minus 2 below cannot go under zero.
      if (l.back() != ']') return std::nullopt;
      section = l.substr(1, l.size() - 2);
      if (istarts_with(section, "StringFileInfo\\")) {
        // 15 is the length of "StringFileInfo\". The table is made at its heading, so one without
        // entries survives a round trip, and a repeated heading continues the first table.
        const std::string block = section.substr(15);
        bool have = false;
        for (const auto& t : info.strings) have = have || iequals(t.block, block);
        if (!have) info.strings.push_back({block, {}});
      }
      continue;
    }
    // Splits at the first equals sign, so a value may contain more of them while a key cannot.
    const auto eq = l.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = l.substr(0, eq);
    const auto value = unescape_value(std::string_view(l).substr(eq + 1));
    if (!value) return std::nullopt;
    if (iequals(section, "fixed")) {
      // Checked before the key is looked at: even an unknown key in this section must hold a
      // version number.
      const auto q = parse_version_quad(*value);
      if (!q) return std::nullopt;
      if (iequals(key, "FileVersion"))
        info.fixed_file_version = q;
      else if (iequals(key, "ProductVersion"))
        info.fixed_product_version = q;
    } else if (iequals(section, "VarFileInfo")) {
      if (!iequals(key, "Translation")) continue;
      for (const auto& part : split(*value, ',')) {
        const auto v = parse_hex(trim(part));
        // parse_hex accepts shorter texts, but the halves are split by position, so all 8 digits
        // are required: 040904E4 gives language 0x0409 and code page 0x04E4.
        if (!v || trim(part).size() != 8) return std::nullopt;
        info.translations.emplace_back(static_cast<uint16_t>(*v >> 16), static_cast<uint16_t>(*v & 0xFFFF));
      }
    } else if (istarts_with(section, "StringFileInfo\\")) {
      info.set_string(section.substr(15), key, *value);
    } else {
      // An entry before the first heading or under an unknown one makes the text invalid; an
      // unknown heading without entries passes.
      return std::nullopt;
    }
  }
  return info;
}

std::optional<VersionInfo> read_version_info_host(const fs::path& host) {
  std::error_code ec;
  if (!fs::is_regular_file(host, ec)) return std::nullopt;
  if (auto text = embedded_text_host(host)) {
    // An appended text that does not parse is no failure: the separate file is tried next.
    if (auto info = parse_version_info_text(*text)) return info;
  }
  const fs::path side = sidecar_path(host);
  if (side.empty()) return std::nullopt;
  const auto text = host_read(side);
  if (!text) return std::nullopt;
  return parse_version_info_text(*text);
}

std::optional<VersionInfo> read_version_info(std::string_view win_path) {
  const fs::path host = host_path(win_path);
  if (host.empty()) return std::nullopt;
  return read_version_info_host(host);
}

// Drops a record already at the end of the content before adding the new one, so repeated calls do
// not stack records.
std::string with_version_info(std::string_view content, const VersionInfo& info) {
  std::string out(content.substr(0, version_content_size(content)));
  const std::string text = version_info_text(info);
  out += text;
  out += footer(text.size());
  return out;
}

size_t version_content_size(std::string_view file_bytes) {
  const size_t start = embedded_start(file_bytes);
  return start == std::string_view::npos ? file_bytes.size() : start;
}

bool embed_version_info_host(const fs::path& host, const VersionInfo& info) {
  std::error_code ec;
  if (!fs::is_regular_file(host, ec)) return false;
  // Changed in place, so the file keeps its mode (a program stays executable) and its
  // attributes.
  size_t keep = fs::file_size(host, ec);
  if (ec) return false;
  if (const auto old = embedded_text_host(host); old && parse_version_info_text(*old))
    keep -= old->size() + kFooterSize;
  const std::string text = version_info_text(info);
  const std::string add = text + footer(text.size());
  const int fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cutting first matters when the new record is shorter: leftover old bytes would otherwise
  // follow the new footer, which must be the last thing in the file.
  bool ok = ::ftruncate(fd, static_cast<off_t>(keep)) == 0;
  size_t done = 0;
  while (ok && done < add.size()) {
    // A write may take only part of the bytes, so the next one goes on from done; an interrupted
    // call is repeated, and a result of 0 counts as failure rather than looping forever.
    const ssize_t n = ::pwrite(fd, add.data() + done, add.size() - done, static_cast<off_t>(keep + done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close stands first so that it runs after a failed write too; its own error also makes the
  // result false.
  return ::close(fd) == 0 && ok;
}

bool embed_version_info(std::string_view win_path, const VersionInfo& info) {
  const fs::path host = host_path(win_path);
  return !host.empty() && embed_version_info_host(host, info);
}

// Leaves the program file itself alone, but that file must exist. A readable record appended to it
// still wins over this one when read.
bool write_version_sidecar(std::string_view win_path, const VersionInfo& info) {
  const fs::path host = host_path(win_path);
  std::error_code ec;
  if (host.empty() || !fs::is_regular_file(host, ec)) return false;
  const fs::path side = sidecar_path(host);
  if (side.empty()) return false;
  fs::create_directories(side.parent_path(), ec);
  return host_replace(side, version_info_text(info));
}

// Does not ask whether the program file still exists, so the record of a deleted program can be
// removed. False when there was nothing to remove.
bool remove_version_sidecar(std::string_view win_path) {
  const fs::path host = host_path(win_path);
  if (host.empty()) return false;
  const fs::path side = sidecar_path(host);
  std::error_code ec;
  return !side.empty() && fs::remove(side, ec);
}

}  // namespace plat
