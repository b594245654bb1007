/*
 * Works out where the user's profile folder lies and maps four shell names to folders below it.
 * shell_special_folder asks user_profile_dir for the base on each matching call, so a change of
 * the machine's facts takes effect at once, and an empty string stands for every failure.
 */
#include "platform/shell_folders.h"

#include <array>
#include <utility>

#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

namespace {

constexpr std::string_view kProfilesFolder = "Documents and Settings";

// Shell names and their places below the profile folder.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSpecialFolders = {{
    {"Desktop", "Desktop"},
    {"Programs", "Start Menu\\Programs"},
    {"StartMenu", "Start Menu"},
    {"Startup", "Start Menu\\Programs\\Startup"},
}};

}  // namespace

std::string user_profile_dir() {
  if (std::string own = trim(machine_fact("user", "profile")); !own.empty()) return win_full_path(own);
  const auto user = user_name();
  if (!user || user->empty()) return "";
  const std::string windows = windows_dir();
  // The profile shares the drive of Windows: "D:\WINDOWS" and user "Ann" give "D:\Documents and
  // Settings\Ann".
  const char drive = drive_letter(windows);
  if (!drive) return "";
  return win_join(win_join(std::string(1, drive) + ":\\", kProfilesFolder), *user);
}

std::string shell_special_folder(std::string_view name) {
  for (const auto& [shell_name, place] : kSpecialFolders) {
    if (!iequals(shell_name, name)) continue;
    const std::string profile = user_profile_dir();
    if (profile.empty()) return "";
    const std::string folder = win_join(profile, place);
    // A failed creation gives the empty string, so a caller is not handed a folder that is
    // missing.
    if (!dir_exists(folder) && !make_dirs(folder)) return "";
    return folder;
  }
  return "";
}

}  // namespace plat
