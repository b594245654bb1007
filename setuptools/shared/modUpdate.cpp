/*
 * Turns the server's list text into entries, compares their dates and works out where each file is
 * staged and placed. The update run parses first, keeps the changed entries, resolves their
 * folders and then compares file keys to find two entries for one file. The functions share no
 * state, so the caller carries every result from one to the next.
 */
#include "setuptools/shared/modUpdate.h"

#include <cmath>
#include <cstdio>

#include "engine/path_guard.h"
#include "platform/path.h"
#include "platform/text.h"

namespace setuptools {

namespace {

constexpr std::string_view kSub_None = "0";
// Units change at 1000 of the smaller one while the divisors stay powers of 1024: 1000 bytes show
// as 1.0KB, 1024000 as 0.98MB.
constexpr int64_t kKbFrom = 1000;
constexpr int64_t kMbFrom = 1024000;
constexpr int64_t kGbFrom = 1024000000;

// Splits at "\" and "/"; false when a part is not a plain name.
bool plain_parts(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part is added even when empty, so the list always has a first element for
  // Update_Target_Resolve to read.
  parts.push_back(cur);
  // A device name (CON, NUL, COM1, ...) is no file of the folder it would be joined to.
  for (const auto& p : parts)
    if (!engine::Plain_Name_Ok(p) || plat::is_dos_device_name(p)) return false;
  return true;
}

std::string join(const std::vector<std::string>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) out += (i > from ? "\\" : "") + parts[i];
  return out;
}

}  // namespace

std::vector<Update_Entry> Update_Dat_Parse(std::string_view text) {
  std::vector<Update_Entry> out;
  std::string cur;
  auto finish = [&] {
    const std::string line = plat::trim(cur, " \t\r");
    cur.clear();
    if (line.empty() || line[0] == ';') return;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.find('=', eq + 1) != std::string::npos) return;
    out.push_back({plat::trim(line.substr(0, eq), " \t"), plat::trim(line.substr(eq + 1), " \t")});
  };
  for (char c : text) {
    if (c == '\n' || c == ',')
      finish();
    else
      cur += c;
  }
  // The last entry may have no line break or comma after it.
  finish();
  return out;
}

bool User_Update_File_Check(std::string_view old_date, std::string_view new_date, std::string_view fallback_date) {
  std::string old(old_date);
  if (old.empty() || old == "0") old = plat::trim(fallback_date);
  // Equal dates count as unchanged, and so does an empty new date. The texts need one fixed width,
  // since "9" sorts after "10".
  return std::string_view(old) < new_date;
}

// Only Ok fills out; Refused and Skipped return before it is written.
Target_Result Update_Target_Resolve(const Update_Entry& entry, const Update_Roots& roots, Update_Target& out) {
  std::vector<std::string> name_parts, place_parts;
  if (!plain_parts(entry.name, name_parts) || !plain_parts(entry.place, place_parts)) return Target_Result::Refused;
  std::string root_dir;
  const std::string word = plat::ascii_upper(place_parts[0]);
  if (word == "WIN_DIR")
    root_dir = roots.Windows_Dir;
  else if (word == "SYS_DIR")
    root_dir = roots.System_Dir;
  else if (word == "APP_DIR")
    root_dir = roots.App_Dir;
  else if (word == "SYS64_DIR") {
    if (roots.System64_Dir.empty()) return Target_Result::Skipped;  // a 32-bit Windows has none
    root_dir = roots.System64_Dir;
  }
  // Another word names a folder of that name at the root of the Windows drive.
  const bool other_word = root_dir.empty();
  if (other_word) root_dir = plat::win_join(roots.Drive_Root, place_parts[0]);
  out.root = other_word ? place_parts[0] : word;
  std::string sub = join(place_parts, 1);
  // A lone "0" stands for no sub-folder: "WIN_DIR\0" goes to the Windows folder itself.
  if (sub == kSub_None) sub.clear();
  // Folders inside the name do not shape the target: "sub/a.dll" is placed as a.dll in the folder
  // that place gives.
  out.file_name = name_parts.back();
  out.target_dir = sub.empty() ? root_dir : plat::win_join(root_dir, sub);
  const std::string staging_root = plat::win_join(roots.Staging_Dir, out.root);
  out.staging_dir = sub.empty() ? staging_root : plat::win_join(staging_root, sub);
  return Target_Result::Ok;
}

std::string Update_File_Key(std::string_view folder, std::string_view name) {
  return plat::ascii_upper(plat::win_full_path(plat::win_join(folder, name)));
}

std::string Size_Text_Make(int64_t bytes) {
  if (bytes < 0) return "";
  if (bytes < kKbFrom) return std::to_string(bytes) + "bytes";
  char buf[64];
  if (bytes < kMbFrom) {
    std::snprintf(buf, sizeof buf, "%.1f", std::round(static_cast<double>(bytes) / 1024.0 * 10.0) / 10.0);
    return std::string(buf) + "KB";
  }
  const bool gb = bytes >= kGbFrom;
  const double v = static_cast<double>(bytes) / (gb ? 1073741824.0 : 1048576.0);
  std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
  std::string text = buf;
  // So 1.50 becomes 1.5 and 2.00 becomes 2.0; the first decimal stays.
  if (text.back() == '0') text.pop_back();  // "##0.0#": the second decimal only when not 0
  return text + (gb ? "GB" : "MB");
}

}  // namespace setuptools
