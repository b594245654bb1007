#pragma once
// Helpers the tray program uses at its start and around installs.

#include <string>
#include <string_view>

namespace common {

// A key of hwfind.ini in the install folder (which ends with "\"): the file keeps, in section
// "hwfind", the window title of the older hardware finder per language code. Read like the
// settings file: empty default, 128-character buffer, at most 127 bytes, cut at the first NUL.
std::string HwFind_Ini_Read(std::string_view install_folder, std::string_view section, std::string_view key);

}  // namespace common
