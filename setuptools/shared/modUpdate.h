#pragma once
// The self-update run's pure rules: the server's file list update.dat, the
// changed-file rule, where an entry's file goes, and the size texts of the
// transfer window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setuptools {

// One entry of update.dat: "name=place".
struct Update_Entry {
  std::string name;   // the key in filedate.ini; may hold "\" or "/" as folder separators
  std::string place;  // a root word, optionally followed by "\" and a sub-folder path
};

// The entries of update.dat. Lines and commas both end an entry; an entry
// counts only when it is not empty, does not begin with ";" and holds exactly
// one "="; name and place are trimmed of blanks.
std::vector<Update_Entry> Update_Dat_Parse(std::string_view text);

// The changed-file rule: an entry is changed when its old date text sorts
// before its new one, byte by byte. An empty or "0" old date falls back to
// [userinfo] filedate (trimmed).
bool User_Update_File_Check(std::string_view old_date, std::string_view new_date, std::string_view fallback_date);

// The folders an entry can go to.
struct Update_Roots {
  std::string Windows_Dir, System_Dir, System64_Dir, App_Dir, Drive_Root, Staging_Dir;
};

// Where one entry goes. Every part the server gives must be a plain name (no
// "..", drive, absolute or UNC form); anything else is refused, and the run
// fails.
struct Update_Target {
  std::string root;         // the root word as a staging folder name (WIN_DIR, ..., or
                            // the word)
  std::string file_name;    // the name's last part
  std::string target_dir;   // the folder the file is copied into
  std::string staging_dir;  // its folder in the staging area
};
enum class Target_Result { Ok, Refused, Skipped };
Target_Result Update_Target_Resolve(const Update_Entry& entry, const Update_Roots& roots, Update_Target& out);

// The file a name in a folder stands for, as the file system sees it: the full path with
// the dots and blanks that end a part dropped, in upper case. Two entries with one key are
// one file ("x.dll", "X.DLL", "x.dll."); empty for a path the file system does not take.
std::string Update_File_Key(std::string_view folder, std::string_view name);

// "512bytes", "2.0KB", "1.46MB", "0.95GB"; empty for a negative size.
std::string Size_Text_Make(int64_t bytes);

}  // namespace setuptools
