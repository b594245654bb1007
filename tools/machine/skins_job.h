#pragma once
// The window pictures of a machine's programs, drawn at install.

#include <filesystem>
#include <string>

namespace machine_tool {

enum class Skins_Result { Drawn, NotBuilt, Failed };

// Runs bin/ncuskins into <install_dir>html\img (install_dir ends with a backslash).
Skins_Result draw_skins(const std::filesystem::path& bin, const std::string& install_dir);

}  // namespace machine_tool
