#pragma once
// The line model of an INI file, shared by machine.ini and the private-profile service.
// Sections and keys are matched without regard to ASCII case; the first occurrence wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IniLines {
 public:
  explicit IniLines(std::string_view bytes);

  // Raw value of [section] key, blanks around it removed; nullopt when missing.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;

  // Sets [section] key = value, appending the section and the key when missing.
  void set(std::string_view section, std::string_view key, std::string_view value);

  // Key names of a section in file order (empty when the section is missing).
  std::vector<std::string> keys(std::string_view section) const;

  // The file's bytes, lines ending in CR LF.
  std::string bytes() const;

 private:
  struct Pos {
    size_t section_line;  // index of the "[section]" line
    size_t end;           // index after the last line of the section
  };
  std::optional<Pos> find_section(std::string_view section) const;
  std::optional<size_t> find_key(const Pos& pos, std::string_view key) const;

  std::vector<std::string> lines_;
};

}  // namespace plat
