#pragma once
// Windows paths of the machine and the host paths behind them. Programs build Windows
// paths ("C:\Program Files\Norvik\update\up_down.xml"); only this layer maps them to
// <machine>/drives/c/Program Files/Norvik/update/up_down.xml. Lookups ignore case per
// path part and keep the case of what exists; parts that do not exist keep the case given.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

namespace fs = std::filesystem;

// Full, normalised Windows form of a path: relative paths are taken from the current
// folder, "/" becomes "\", "." and ".." parts are resolved, repeated separators merged, the
// dots and blanks that end a part dropped ("a.txt. " is "a.txt"). Empty for an empty path or
// a form we do not support (UNC, a part that names a device: is_dos_device_name).
std::string win_full_path(std::string_view win);

// Host path of a Windows path of this machine; empty when there is no machine, the drive
// letter is invalid or the path is not supported. On a 64-bit machine the system folder
// is redirected for our 32-bit programs, as Windows does: <Windows>\system32 is
// <Windows>\SysWOW64 (but for catroot, catroot2, drivers\etc, LogFiles and spool), and
// <Windows>\Sysnative the real system32.
fs::path host_path(std::string_view win);

// True for a name that Windows takes as a device, not a file: CON, NUL, AUX, PRN, COM1-9,
// LPT1-9, also with an extension or blanks after the name ("nul.txt", "CON ").
bool is_dos_device_name(std::string_view part);

// Windows path of a host path inside this machine's drives; empty when it lies outside.
std::string win_path_of(const fs::path& host);

// The current drive and folder of this process ("C:\Windows", "D:\"). A process starts in
// the folder its parent gave it (NCU_CWD) and otherwise in "C:\".
std::string current_dir();
bool set_current_dir(std::string_view win);  // ChDir: the folder must exist
bool set_current_drive(char letter);         // ChDrive: the drive must exist

// Drive letter ('C') of a full Windows path, or 0.
char drive_letter(std::string_view win);

// Host folder of a drive (<machine>/drives/<letter>), whether or not it exists.
fs::path drive_root(char letter);

// Splits a Windows path at its last backslash: folder without the trailing "\" (or the
// drive root with it) and the last part.
std::string win_parent(std::string_view win);
std::string win_file_name(std::string_view win);

// Joins a folder and a name with exactly one backslash between them.
std::string win_join(std::string_view folder, std::string_view name);

}  // namespace plat
