#pragma once
// The running-image rule of Windows: the program file of a live process of this machine, and
// a library that a live process loaded, cannot be deleted or overwritten while the process
// runs; it can only be renamed, and the rule follows the file to its new name. A self-update
// therefore renames a running program aside before it places the new one.
//
// A file is known by the identity of its name's host entry (device and inode of the entry
// itself, not of what a link points to): the process table keeps it for each program file
// when the process starts, and each process lists the libraries it loaded in run/modules/.

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

namespace fs = std::filesystem;

// "device:inode" of the host entry at p (a link counts as itself); empty when p is missing.
std::string host_file_identity(const fs::path& p);

// True when the file at the Windows path (or host path) is the program file of a live process
// of this machine or a library that a live process loaded.
bool running_image(std::string_view win);
bool host_running_image(const fs::path& host);

// True when a running image lies anywhere below the host folder.
bool host_tree_holds_running_image(const fs::path& host_dir);

// Notes a library this process loaded (by its host path), so that other processes see it live.
void note_loaded_library(const fs::path& host);

}  // namespace plat
