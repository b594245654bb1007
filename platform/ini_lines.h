#pragma once
// The line model of an INI file, shared by machine.ini, the device list and the
// private-profile service. Sections and keys are matched as Windows matches them: over
// characters, without regard to case (letters beyond ASCII too), without the blanks around
// them; the first occurrence wins.
// The bytes are UTF-8 (machine.ini, the device list) or the machine's ANSI code page (the
// programs' INI files), which decides what a character is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The one section scanner: "[name]" (blanks allowed around the line and the name) gives
// name, up to the first "]"; any other line gives nothing.
std::optional<std::string> ini_section_name(std::string_view line);

// Whether [section] key=value, written as lines, reads back as that section, key and value:
// no line break in any of them (it would start lines of its own); no "]" in the section (the
// name would end there); a key that does not start, after blanks, with "[" (the line would
// read as a section) or ";" (as a comment), and holds no "=" (the key would end there).
bool ini_entry_reads_back(std::string_view section, std::string_view key, std::string_view value);

enum class IniCoding { kUtf8, kAnsi };

class IniLines {
 public:
  explicit IniLines(std::string_view bytes, IniCoding coding = IniCoding::kUtf8);

  // Raw value of [section] key, blanks around it removed; nullopt when missing.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;

  // Sets [section] key = value, appending the section and the key when missing. False, and
  // nothing changed, when the entry would not read back as written (ini_entry_reads_back).
  bool set(std::string_view section, std::string_view key, std::string_view value);

  // Key names of a section in file order (empty when the section is missing).
  std::vector<std::string> keys(std::string_view section) const;

  // Section names in file order, each once (the first spelling); whether a section exists,
  // with or without keys.
  std::vector<std::string> sections() const;
  bool has_section(std::string_view section) const;

  // The file's bytes, lines ending in CR LF.
  std::string bytes() const;

 private:
  struct Pos {
    size_t section_line;  // index of the "[section]" line
    size_t end;           // index after the last line of the section
  };
  std::optional<Pos> find_section(std::string_view section) const;
  std::optional<size_t> find_key(const Pos& pos, std::string_view key) const;
  bool same_name(std::string_view a, std::string_view b) const;

  std::vector<std::string> lines_;
  IniCoding coding_;
};

}  // namespace plat
