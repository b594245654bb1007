/*
 * Reads registry values, file versions and write times as text that can be compared, and turns the
 * token form of an install value into a file path. Install_File_Path cuts the value at commas and
 * chooses which part may hold a registry path; Path_Token_Expand then joins the base folder and
 * the relative path, calling Reg_Value_Read for the one token that needs it. No state is kept
 * between calls, and a reading that fails comes back as text, usually "0", not as an error.
 */
#include "engine/swinsdetect.h"

#include <cstdio>

#include "common/Module1.h"
#include "engine/engine.h"
#include "engine/reg_probe.h"
#include "platform/environ.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/version_info.h"

namespace engine {

namespace {

std::string vb_trim(std::string_view s) { return plat::trim(s, " "); }

// Root, key and (for value paths) value name of a registry path split at backslashes.
struct Reg_Path {
  std::string root;
  std::string key;
  std::string value;
};

// The first part is the root, the last the value name, and those between are joined again as the
// key: "HKEY_LOCAL_MACHINE\Software\App\Ver" gives key "Software\App" and value "Ver". With a
// single part, key and value stay empty.
Reg_Path split_value_path(std::string_view path) {
  const auto parts = plat::split(path, '\\');
  Reg_Path p;
  if (parts.empty()) return p;
  p.root = parts.front();
  if (parts.size() < 2) return p;
  p.value = parts.back();
  for (size_t i = 1; i + 1 < parts.size(); ++i) p.key += (i > 1 ? "\\" : "") + parts[i];
  return p;
}

}  // namespace

std::vector<std::string> Comma_Parts(std::string_view text) { return plat::split(text, ','); }

std::string Reg_Value_Read(std::string_view value_path) {
  const Reg_Path p = split_value_path(value_path);
  // A root name alone has no value part, so it is answered here instead of being read as the
  // root's default value.
  if (!reg::is_root_name(p.root) || plat::split(value_path, '\\').size() < 2) return "0";
  const auto v = reg::sz_value(p.root, p.key, p.value);
  return v ? *v : "0";
}

bool Reg_Key_Exists(std::string_view key_path) {
  const auto slash = key_path.find('\\');
  const std::string_view root = key_path.substr(0, slash);
  const std::string_view key = slash == std::string_view::npos ? std::string_view() : key_path.substr(slash + 1);
  if (!reg::is_root_name(root)) return false;
  return reg::key_exists(root, key);
}

std::string File_Version_Get(std::string_view path) {
  if (!common::FileExists(path)) return "0";
  const auto info = plat::read_version_info(path);
  if (!info) return "0";
  // A resource without translations gives "", which keeps it apart from the "0" of a missing file
  // or resource.
  if (info->translations.empty()) return "";
  const auto& [lang, cp] = info->translations.front();
  const auto v = info->string_value(plat::translation_block(lang, cp), "FileVersion");
  if (!v) return "";
  std::string out;
  for (unsigned char c : *v)
    if (c >= 32) out += static_cast<char>(c);
  return out;
}

std::string File_Fixed_Version_Get(std::string_view path) {
  if (!common::FileExists(path)) return "0";
  const auto info = plat::read_version_info(path);
  if (!info || !info->fixed_file_version) return "0";
  const auto& q = *info->fixed_file_version;
  return std::to_string(q[0]) + "." + std::to_string(q[1]) + "." + std::to_string(q[2]) + "." + std::to_string(q[3]);
}

std::string File_Date_Get(std::string_view path) {
  if (!common::FileExists(path)) return "0";
  const auto t = plat::file_write_time(path);
  if (!t) return "0";
  char buf[16];
  // Zero padding keeps the text at twelve digits for a four-digit year: 5 March 2012, 07:09
  // becomes "201203050709".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", t->year, t->month, t->day, t->hour, t->minute);
  return buf;
}

std::string Path_Token_Expand(const Engine& e, std::string_view list_id, const std::vector<std::string>& parts,
                              size_t reg_part) {
  if (parts.empty()) return "";
  const std::string token = plat::ascii_lower(vb_trim(parts[0]));
  std::string base;
  if (token == "%reg%") {
    // Without a part at reg_part the empty path is read, which has no root name, so the base
    // becomes "0".
    base = reg_part < parts.size() ? Reg_Value_Read(parts[reg_part]) : Reg_Value_Read("");
  } else if (token == "%systemroot%") {
    base = e.Windows_Dir;
  } else if (token == "%system32root%") {
    base = e.System_Dir;
  } else if (token == "%programfiles%") {
    base = plat::environment_variable("programfiles").value_or("");
  } else if (token == "%root%") {
    // The first three characters are the drive root with its backslash, "C:\" from "C:\Windows".
    base = e.Windows_Dir.substr(0, 3);
  } else if (token == "%downpath%") {
    base = e.Inst_Path + "update\\" + std::string(list_id);
  } else if (token == "%system64root%") {
    base = e.System64_Dir;
  } else {
    return "";
  }
  // No separator is put between the two, so a backslash needed there must come from the base or
  // the relative part.
  return base + (parts.size() > 1 ? parts[1] : std::string());
}

std::string Install_File_Path(const Engine& e, std::string_view list_id, std::string_view word,
                              std::string_view install_value) {
  const std::string w = plat::ascii_lower(vb_trim(word));
  const auto parts = Comma_Parts(install_value);
  // Under "ver" and "date" the third part is the wanted version or time, which moves the registry
  // path from index 2 to index 3.
  if (w == "find") return Path_Token_Expand(e, list_id, parts, 2);
  if (w == "ver" || w == "date") return Path_Token_Expand(e, list_id, parts, 3);
  return "";
}

}  // namespace engine
