#pragma once
// The current user's shell folders (the scriptable shell object's
// SpecialFolders), in the profile layout of Windows XP: every user has a
// profile folder
// "<Windows drive>\Documents and Settings\<user name>" holding "Desktop" and
// "Start Menu\Programs". machine.ini may name the profile folder itself in
// [user] profile.

#include <string>
#include <string_view>

namespace plat {

// The profile folder of the logged-on user, without a trailing backslash; empty
// when the machine has no user name.
std::string user_profile_dir();

// A special folder by its shell name, matched without regard to case:
// "Desktop", "Programs", "StartMenu", "Startup" (below the profile as on XP).
// The folder is created when missing, as the shell keeps a user's folders in
// place. Empty for another name, without a user, or when the folder cannot be
// created.
std::string shell_special_folder(std::string_view name);

}  // namespace plat
