#pragma once
// Small text helpers shared by the platform layer.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ASCII case folding; names of files, INI sections, registry keys and exe names are
// compared this way (non-ASCII bytes compare exactly).
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool iends_with(std::string_view s, std::string_view suffix);
bool istarts_with(std::string_view s, std::string_view prefix);

std::string trim(std::string_view s, std::string_view blanks = " \t\r\n");
std::vector<std::string> split(std::string_view s, char sep);

// Wildcard match of a file name pattern with * and ?, without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace plat
