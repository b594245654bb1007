#pragma once
// Shell links (.lnk files): what the shell's shortcut object writes on save and
// reads on load. The file is the shell's binary link format: the 76-byte header
// (show command, icon index), the link information with the target as local
// base path, and the string data (description, working folder, arguments, icon
// location) in UTF-16.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The window styles a shortcut can ask for.
enum class LinkShow : uint32_t {
  Normal = 1,
  Maximized = 3,
  Minimized = 7,
};

struct ShellLink {
  std::string target;  // full Windows path of the program or document
  std::string arguments;
  std::string description;
  std::string working_dir;
  uint32_t show_command = static_cast<uint32_t>(LinkShow::Normal);
  std::string icon_location;  // file holding the icon; empty for the target's own
  int32_t icon_index = 0;
  bool operator==(const ShellLink&) const = default;
};

// Saves a shortcut, replacing a file of the same name atomically. Fails when
// the folder does not exist, the target is empty or the file is read-only.
bool save_shell_link(std::string_view win_path, const ShellLink& link);

// Reads a shortcut back; nullopt when the file is missing or is no shell link.
std::optional<ShellLink> load_shell_link(std::string_view win_path);

// The bytes of a shortcut and their reading, without a file (tests, other
// stores).
std::string shell_link_bytes(const ShellLink& link);
std::optional<ShellLink> parse_shell_link(std::string_view bytes);

}  // namespace plat
