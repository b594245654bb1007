/*
 * Keeps an INI text as a list of lines and edits single lines, so that comments and order survive
 * a change. The constructor splits the bytes, find_section and find_key scan for line positions
 * that get, keys and set work from, and bytes joins the lines again. No index is kept, so an
 * inserted line leaves nothing to update. Names are compared without regard to case or surrounding
 * blanks, with coding_ deciding how those beyond ASCII are read.
 */
#include "platform/ini_lines.h"

#include "platform/ansi.h"
#include "platform/text.h"

namespace plat {

std::optional<std::string> ini_section_name(std::string_view line) {
  const std::string t = trim(line, " \t");
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // The first "]" ends the name and the rest of the line is ignored: "[ Main ] x" gives "Main".
  const auto close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim(std::string_view(t).substr(1, close - 1), " \t");
}

// Accepts only what the reading code here would find again. A line break would split the entry,
// "]" would end a section name early ("[a]b]" reads as "a"), a key beginning with "[" or ";" would
// read as a section or a comment, and "=" would cut the key short.
bool ini_entry_reads_back(std::string_view section, std::string_view key, std::string_view value) {
  const auto breaks_line = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (breaks_line(section) || breaks_line(key) || breaks_line(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  const std::string k = trim(key, " \t");
  return !k.starts_with('[') && !k.starts_with(';') && k.find('=') == std::string::npos;
}

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// "key = value" gives key; comment lines and lines without "=" give nothing.
std::optional<std::string> key_name(std::string_view line) {
  const std::string t = trim(line, " \t");
  if (t.empty() || t.front() == ';') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return trim(std::string_view(t).substr(0, eq), " \t");
}

}  // namespace

IniLines::IniLines(std::string_view bytes, IniCoding coding) : coding_(coding) {
  size_t start = 0;
  while (start < bytes.size()) {
    auto nl = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Takes lines ending in LF as well as CRLF; bytes() writes CRLF for both.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // A last line without a line end is kept, while a final line end adds no empty line:
    // "a\r\nb\r\n" gives two lines.
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

std::optional<IniLines::Pos> IniLines::find_section(std::string_view section_in) const {
  const std::string section = trim(section_in, " \t");
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = ini_section_name(lines_[i]);
    if (!name || !same_name(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && !ini_section_name(lines_[end])) ++end;
    // The end is one past the section's last line: for "[A]", "x=1", "[B]" section A is {0, 2}.
    // The first section of that name wins; a later one is not searched.
    return Pos{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniLines::find_key(const Pos& pos, std::string_view key_in) const {
  const std::string key = trim(key_in, " \t");
  for (size_t i = pos.section_line + 1; i < pos.end; ++i) {
    auto name = key_name(lines_[i]);
    if (name && same_name(*name, key)) return i;
  }
  return std::nullopt;
}

// Over characters: a trail byte of a double-byte character is no letter of its own.
bool IniLines::same_name(std::string_view a, std::string_view b) const {
  // Plain ASCII names need no decoding, so they skip the conversion.
  if (is_ascii(a) && is_ascii(b)) return iequals(a, b);
  if (coding_ == IniCoding::kAnsi) return text_iequals(from_ansi(a), from_ansi(b));
  return text_iequals(a, b);
}

std::vector<std::string> IniLines::sections() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) {
    auto name = ini_section_name(l);
    if (!name) continue;
    bool seen = false;
    // The first spelling is kept: "[Main]" and a later "[MAIN]" are listed once, as "Main".
    for (const auto& o : out) seen = seen || same_name(o, *name);
    if (!seen) out.push_back(std::move(*name));
  }
  return out;
}

bool IniLines::has_section(std::string_view section) const { return find_section(section).has_value(); }

std::optional<std::string> IniLines::get(std::string_view section, std::string_view key) const {
  auto pos = find_section(section);
  if (!pos) return std::nullopt;
  auto line = find_key(*pos, key);
  if (!line) return std::nullopt;
  const std::string& l = lines_[*line];
  // Splits at the first "=", as key_name does, so a value may hold more of them: "k=a=b" gives
  // "a=b".
  return trim(std::string_view(l).substr(l.find('=') + 1), " \t");
}

std::vector<std::string> IniLines::keys(std::string_view section) const {
  std::vector<std::string> out;
  auto pos = find_section(section);
  if (!pos) return out;
  // A repeated key is listed each time it occurs, though get and set use its first line.
  for (size_t i = pos->section_line + 1; i < pos->end; ++i)
    if (auto name = key_name(lines_[i])) out.push_back(*name);
  return out;
}

bool IniLines::set(std::string_view section_in, std::string_view key_in, std::string_view value) {
  // Checked before any line is touched, so a refused entry leaves the text unchanged.
  if (!ini_entry_reads_back(section_in, key_in, value)) return false;
  // Names are written without the blanks around them, as they are read.
  const std::string section = trim(section_in, " \t"), key = trim(key_in, " \t");
  std::string entry = key + "=" + std::string(value);
  auto pos = find_section(section);
  if (!pos) {
    // Drop trailing blank lines so that a new section follows the last one directly.
    while (!lines_.empty() && trim(lines_.back()).empty()) lines_.pop_back();
    lines_.push_back("[" + section + "]");
    lines_.push_back(std::move(entry));
    return true;
  }
  if (auto line = find_key(*pos, key)) {
    // The whole line is replaced, so the key takes the caller's spelling and blanks around "=" go.
    lines_[*line] = std::move(entry);
    return true;
  }
  // After the section's last non-blank line.
  size_t at = pos->end;
  while (at > pos->section_line + 1 && trim(lines_[at - 1]).empty()) --at;
  // For "[A]", "x=1", "", "[B]" the position moves from 3 back to 2, so the entry lands above the
  // blank line; it does not go above the section's header.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  return true;
}

std::string IniLines::bytes() const {
  std::string out;
  // The last line gets a line end too, and no lines at all give an empty text.
  for (const auto& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace plat
