#pragma once
// Private-profile (INI) files with the Windows rules: sections and keys matched over
// characters without regard to case, a read copies at most buffer_size - 1 bytes of the ANSI form and never
// half a double-byte character, a missing file, section or key reads as the default and
// creates nothing, the first write creates the file and the section, an empty value is
// stored as "key=", nothing is ever deleted. Writes are locked across processes and
// replace the file atomically. Values are UTF-8 in and out; the file holds ANSI bytes. As
// the functions take C strings, section, key, default and value end at their first NUL.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// GetPrivateProfileString: fills out with the value and returns the number of ANSI bytes
// copied. Blanks around the value are dropped and one pair of enclosing quotes is removed.
size_t get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                  std::string& out, size_t buffer_size, std::string_view win_path);

// WritePrivateProfileString with a value: true on success. A section, key or value holding a
// CR or LF is refused: the write fails and the file is left as it was.
bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view win_path);

// Key names of a section in file order (GetPrivateProfileString with a null key).
std::vector<std::string> get_private_profile_keys(std::string_view section, std::string_view win_path);

}  // namespace plat
