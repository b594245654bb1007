/*
 * Grades one condition text as 2, 1 or 0 by reading the registry and the file system.
 * Detect_Condition_Check undoubles the backslashes, splits at "=" and hands the value to
 * reg_condition or file_condition; these split it again at commas, find the installed version,
 * date or entry, and compare it with the wanted one. reg_path and macro_folder turn the paths in
 * the text into a hive and key or into a folder. The agent state is only read, and a kind that is
 * not recognized ends as 0.
 */
#include "webagent/detect_condition.h"

#include <array>
#include <optional>

#include "common/mod_str_Ver.h"
#include "common/modregistry.h"
#include "engine/detect_lists.h"
#include "engine/mod_Device.h"
#include "engine/swinsdetect.h"
#include "platform/environ.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

// Hive_Of returns the first entry here that occurs in the path, so the order of this table
// decides, not the position in the text.
constexpr std::array<std::string_view, 7> kHives = {"HKEY_LOCAL_MACHINE",   "HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER",
                                                    "HKEY_USERS",           "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
                                                    "HKEY_PERFORMANCE_DATA"};
constexpr std::string_view kEnumKey = "System\\CurrentControlSet\\Enum\\";

// A driver date as the registry keeps it (month-day-year, "-" or "/") or as yyyy-mm-dd;
// read by its fields, never by the user's locale. Comparable as yyyymmdd.
std::optional<long> date_value(std::string_view text) {
  std::string t = plat::trim(text, " ");
  for (auto& c : t)
    if (c == '/' || c == '.') c = '-';
  const auto parts = plat::split(t, '-');
  if (parts.size() != 3) return std::nullopt;
  std::array<long, 3> n{};
  for (size_t i = 0; i < 3; ++i) {
    if (parts[i].empty() || parts[i].size() > 4) return std::nullopt;
    for (char c : parts[i])
      if (c < '0' || c > '9') return std::nullopt;
    n[i] = static_cast<long>(plat::parse_int(parts[i]).value_or(0));
  }
  long y, m, d;
  // Four characters in front mean year first: "2004-07-15" gives 20040715, and so does
  // "7/15/2004". A two-digit year is not expanded, so "7-15-04" becomes 40715 and sorts before
  // both.
  if (parts[0].size() == 4) {
    y = n[0], m = n[1], d = n[2];
  } else {
    m = n[0], d = n[1], y = n[2];
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return y * 10000 + m * 100 + d;
}

bool blank(std::string_view s) { return plat::trim(s, " ").empty(); }

// Splits a registry path after its hive at its first backslash, then at its last one.
struct Reg_Path {
  std::string hive, key, last;
};
std::optional<Reg_Path> reg_path(std::string_view path) {
  Reg_Path r;
  r.hive = Hive_Of(path);
  if (r.hive.empty()) return std::nullopt;
  // For "HKEY_LOCAL_MACHINE\Software\App\Version" key is "Software\App" and last is "Version";
  // with a single part after the hive, that part is the key and last stays empty.
  const size_t first = path.find('\\');
  const std::string rest(first == std::string_view::npos ? std::string_view() : path.substr(first + 1));
  const size_t last = rest.rfind('\\');
  if (last == std::string::npos) {
    r.key = rest;
  } else {
    r.key = rest.substr(0, last);
    r.last = rest.substr(last + 1);
  }
  return r;
}

int version_result(std::string_view installed, std::string_view wanted) {
  if (blank(wanted)) return 0;
  const int v = common::Version_Compare(installed, wanted);
  // Equal or newer is current. Only a lower, non-blank version counts as an older install; a blank
  // one that compares lower gives 0.
  if (v >= 0) return 2;
  return blank(installed) ? 0 : 1;
}

int reg_condition(const Agent& a, std::string_view item_key, const std::string& value, const std::string& third,
                  std::string_view device_id) {
  // Must precede the comma test, since here the whole value is the hotfix id.
  if (item_key == "xpup") return Hotfix_Check(a, plat::trim(value, " ")) == "not found" ? 0 : 2;
  const size_t comma = value.find(',');
  if (comma == std::string::npos) {
    const auto r = reg_path(value);
    if (!r) return 0;
    return Reg_SubKey_Check(r->hive, r->key, r->last) == "ok" ? 2 : 0;
  }
  const auto parts = plat::split(value, ',');
  const std::string keyword = parts[0];
  const std::string argument = parts.size() > 1 ? parts[1] : "";
  if (plat::iequals(keyword, "Driverdate")) {
    const std::string dev(device_id);
    const std::string enumerator = dev.substr(0, dev.find('\\'));
    const std::string installed = Device_Class_Value(std::string(kEnumKey) + enumerator, Path_Mid_Part(dev), keyword);
    if (installed == "not found" || blank(argument)) return 0;
    const auto have = date_value(installed), want = date_value(argument);
    if (!have || !want) return 0;
    return *want <= *have ? 2 : 1;
  }
  if (plat::iequals(keyword, "DriverVersion")) {
    // A third part of "not found" can never give 2, and an empty one or "0" can never give 1. With
    // 5.1 installed and 5.2 wanted, the second test gives 1.
    if (third != "not found" && !blank(argument) && common::Version_Compare(third, argument) >= 0) return 2;
    if (!third.empty() && third != "0" && !blank(argument) && common::Version_Compare(third, argument) < 0) return 1;
    return 0;
  }
  if (plat::iequals(keyword, "DeviceType")) return engine::DeviceType_Check(a.device_type_text, argument) ? 1 : 0;
  const auto r = reg_path(keyword);
  const std::string installed = r ? Reg_String_Read(r->hive, r->key, r->last) : "";
  return version_result(installed, argument);
}

enum class File_Op { Find, Ver, Date };

std::optional<std::string> macro_folder(const Agent& a, std::string_view macro, File_Op op, std::string_view item_key,
                                        std::string_view fourth) {
  const std::string m = plat::ascii_lower(plat::trim(macro, " "));
  if (m == "%systemroot%") return a.win_dir;
  if (m == "%system32root%") {
    // On this system the find and ver tests look in syswow64, while date stays with system32.
    const bool wow = op != File_Op::Date && a.os_name == "Windows XP64";
    return a.win_dir + (wow ? "\\syswow64" : "\\system32");
  }
  if (m == "%programfiles%") return plat::environment_variable("ProgramFiles").value_or("");
  if (m == "%root%") return a.win_dir.substr(0, 2);
  if (m == "%srcpath%") return Center_Ini_Read(a, "autoplay", "setupdir");
  if (m == "%reg%") {
    const auto r = reg_path(plat::trim(fourth, " "));
    return r ? Reg_String_Read(r->hive, r->key, r->last) : "";
  }
  if (m == "%downpath%") return Center_Ini_Read(a, "autoplay", "autodir") + "update\\" + std::string(item_key) + "\\";
  return std::nullopt;
}

int file_condition(const Agent& a, std::string_view item_key, const std::string& value) {
  const auto parts = plat::split(value, ',');
  if (parts.size() < 3) return 0;
  const std::string op = plat::ascii_lower(plat::trim(parts[0], " "));
  const std::string fourth = parts.size() > 3 ? parts[3] : "";
  File_Op kind;
  if (op == "find")
    kind = File_Op::Find;
  else if (op == "ver")
    kind = File_Op::Ver;
  else if (op == "date")
    kind = File_Op::Date;
  else
    return 0;
  const auto folder = macro_folder(a, parts[1], kind, item_key, fourth);
  if (!folder) return 0;
  // No separator is added: with %systemroot% the relative part normally has to start with a
  // backslash, while the %downpath% folder already ends in one.
  const std::string path = *folder + plat::trim(parts[2], " ");
  if (!File_Exist_Check(path)) return 0;
  if (kind == File_Op::Find) return 2;
  std::string installed = kind == File_Op::Ver ? engine::File_Version_Get(path) : engine::File_Date_Get(path);
  // An empty version or date is compared as "0", so a file that exists but yields none is still
  // graded.
  if (installed.empty()) installed = "0";
  return common::Version_Compare(installed, fourth) >= 0 ? 2 : 1;
}

}  // namespace

std::string Hive_Of(std::string_view path) {
  const std::string up = plat::ascii_upper(path);
  for (auto h : kHives)
    if (up.find(h) != std::string::npos) return std::string(h);
  return "";
}

std::string Reg_SubKey_Check(std::string_view hive, std::string_view key_path, std::string_view subkey) {
  const auto root = plat::reg_root_by_name(plat::ascii_upper(hive));
  // Hive_Of also matches inside longer text, so the comparison insists on the bare hive name with
  // nothing around it.
  if (!root || Hive_Of(hive) != plat::ascii_upper(hive)) return "not found";
  plat::HKey key = 0;
  common::Reg_Key_Open(*root, key_path, key);
  if (!key) return "not found";
  std::string result = "not found";
  std::string name;
  for (long i = 0; common::Reg_Key_Enum(key, i, name) == 0; ++i) {
    // The name is cut at its first NUL, so anything after the terminator cannot spoil the match.
    if (plat::iequals(name.substr(0, name.find('\0')), subkey)) {
      result = "ok";
      break;
    }
  }
  plat::reg_close_key(key);
  return result;
}

int Detect_Condition_Check(const Agent& a, std::string_view item_key, std::string_view condition,
                           std::string_view device_id) {
  const std::string cond = engine::Backslash_Undouble(condition);
  const std::string dev = engine::Backslash_Undouble(device_id);
  // "REG=DriverVersion,5.2=5.1" splits into the kind, the value "DriverVersion,5.2" and the third
  // part "5.1"; reg_condition then finds 5.1 older than 5.2 and returns 1. Parts after the third
  // are ignored.
  const auto parts = plat::split(cond, '=');
  if (parts.size() < 2) return 0;
  const std::string third = parts.size() > 2 ? parts[2] : "";
  if (plat::iequals(parts[0], "REG")) return reg_condition(a, item_key, parts[1], third, dev);
  if (plat::iequals(parts[0], "file")) return file_condition(a, item_key, parts[1]);
  return 0;
}

}  // namespace webagent
