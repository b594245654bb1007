/*
 * Computes the fileupchk attribute for the items of a list by comparing what is installed with
 * what is on offer. Upgrade_Flag_Set chooses the route by the id: Windows updates get a fixed "0",
 * local-list ids read a stored install test result, and the remaining ids look up their
 * user_update record and pass its install condition to the driver or software check. Those checks
 * read the registry, a file or the device's driver data and end in Version_Compare. A list that
 * does not load, an unmatched id or an unknown condition kind comes out as "0", so the item counts
 * as a fresh install.
 */
#include "engine/modVerBigo.h"

#include <cstdio>

#include "common/mod_str_Ver.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/item_ids.h"
#include "engine/swinsdetect.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string trim_blanks(std::string_view s) { return plat::trim(s, " "); }

std::string flag_text(bool b) { return b ? "1" : "0"; }

// "1" when the catalogue version is newer than an installed one that was found.
std::string older_flag(std::string_view catalogue_version, std::string_view installed) {
  // The readers answer "0" for a version they did not find. Compared as a version it would rank
  // below an offer such as 5.1 and turn a fresh install into an upgrade.
  if (installed == "0") return "0";
  return flag_text(common::Version_Compare(catalogue_version, installed) == 1);
}

std::string reg_older(std::string_view text) {
  // The text holds the registry value and the offered version, separated by a comma. Without the
  // comma there is no second part, and parts[1] below relies on it.
  if (text.find(',') == std::string_view::npos) return "0";
  const auto parts = Comma_Parts(text);
  const std::string installed = Reg_Value_Read(parts[0]);
  if (installed == "0") return "0";
  return flag_text(common::Version_Compare(trim_blanks(parts[1]), trim_blanks(installed)) == 1);
}

std::string file_older(const Engine& e, std::string_view id, std::string_view text, std::string_view value) {
  const std::string word = plat::ascii_lower(trim_blanks(text));
  // The word decides both how the path is resolved and what is read from the file, so an unknown
  // word must stop here; otherwise it would be handled as a date.
  if (word != "ver" && word != "date") return "0";
  const std::string path = Install_File_Path(e, id, word, value);
  const std::string installed = word == "ver" ? File_Version_Get(path) : File_Date_Get(path);
  const auto parts = Comma_Parts(value);
  // The third comma part of value is the version or date on offer: "x,y,2.10" gives "2.10". With
  // fewer parts an empty text is compared instead.
  return older_flag(parts.size() > 2 ? parts[2] : std::string(), installed);
}

// The value of a run of at most four digits (tested before with all_digits).
int number_of(std::string_view digits) { return static_cast<int>(plat::parse_int(digits).value_or(0)); }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Splits off the time at the first blank, reads the day by its shape and checks the ranges before
// formatting. Zero-padded fixed widths put the larger units first, so stamps compare in date
// order: "3-7-2004 9:05" becomes "200403070905".
std::string Date_Text_Stamp(std::string_view date) {
  const std::string t = trim_blanks(date);
  const size_t blank = t.find(' ');
  const std::string day_part = t.substr(0, blank);
  const std::string time_part = blank == std::string::npos ? std::string() : trim_blanks(t.substr(blank + 1));

  int y = 0, m = 0, d = 0, hh = 0, mm = 0;
  if (day_part.size() == 8 && all_digits(day_part)) {
    y = number_of(day_part.substr(0, 4));
    m = number_of(day_part.substr(4, 2));
    d = number_of(day_part.substr(6, 2));
  } else {
    std::vector<std::string> parts;
    // The first separator that occurs is the only one used. A mixed text such as "3-7/2004" splits
    // into two parts at the "-" and is refused below.
    for (const char sep : {'-', '/', '.'}) {
      if (day_part.find(sep) != std::string::npos) {
        parts = plat::split(day_part, sep);
        break;
      }
    }
    if (parts.size() != 3) return {};
    // The limit of four digits also keeps number_of within the range it is meant for.
    for (const auto& p : parts)
      if (!all_digits(p) || p.size() > 4) return {};
    if (parts[0].size() == 4) {  // year first
      y = number_of(parts[0]);
      m = number_of(parts[1]);
      d = number_of(parts[2]);
    } else {  // month-day-year, as drivers store their dates
      m = number_of(parts[0]);
      d = number_of(parts[1]);
      y = number_of(parts[2]);
      // Two-digit years turn at 30: "29" becomes 2029 and "30" becomes 1930.
      if (parts[2].size() <= 2) y += y < 30 ? 2000 : 1900;
    }
  }
  if (!time_part.empty()) {
    // Seconds are accepted as digits but do not enter the stamp, so two times within the same
    // minute are equal.
    const auto hm = plat::split(time_part, ':');
    if (hm.size() < 2 || hm.size() > 3) return {};
    for (const auto& p : hm)
      if (!all_digits(p) || p.size() > 2) return {};
    hh = number_of(hm[0]);
    mm = number_of(hm[1]);
    if (hh > 23 || mm > 59) return {};
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays, so the index stays within 0 to 11. The upper year
  // limit keeps the stamp at twelve digits.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return {};
  // kDays allows 29 days in every February; this removes the day in common years. 2000 passes as
  // divisible by 400, 1900 does not.
  if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return {};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", y, m, d, hh, mm);
  return buf;
}

std::string Software_Older_Check(const Engine& e, std::string_view id, std::string_view kind, std::string_view text,
                                 std::string_view value) {
  // A "reg" condition carries path and version together in text, so value is not needed. A "file"
  // condition has its word in text and the path details and version in value.
  if (plat::iequals(kind, "reg")) return reg_older(text);
  if (plat::iequals(kind, "file")) return file_older(e, id, text, value);
  return "0";
}

std::string Driver_Older_Check(const Engine& e, std::string_view id, std::string_view hardware_ids,
                               std::string_view kind, std::string_view text, std::string_view value) {
  if (plat::iequals(kind, "file")) return file_older(e, id, text, value);
  if (!plat::iequals(kind, "reg")) return "0";
  const std::string upper = plat::ascii_upper(text);
  // Full registry paths are handled before the keyword searches, since a path may itself contain
  // DRIVERVERSION or DRIVERDATE and would then be answered from the device's driver data.
  if (plat::istarts_with(trim_blanks(text), "HKEY")) return reg_older(text);
  if (upper.find("DRIVERVERSION") != std::string::npos)
    return older_flag(value, Device_DriverInfo_Find(e, hardware_ids, "ver"));
  if (upper.find("DRIVERDATE") != std::string::npos) {
    const std::string installed = Device_DriverInfo_Find(e, hardware_ids, "date");
    if (installed == "0") return "0";
    // Both dates are brought to one layout first, because "3-7-2004" and "20040307" name the same
    // day but differ as text. If either is unreadable the answer stays "0".
    const std::string wanted = Date_Text_Stamp(value);
    const std::string have = Date_Text_Stamp(installed);
    if (wanted.empty() || have.empty()) return "0";
    return flag_text(common::Version_Compare(wanted, have) == 1);
  }
  return "0";
}

std::string CD_Upgrade_Check(const Engine& e, std::string_view id) {
  const std::string type = plat::ascii_upper(Id_Part(id, 1));
  const int job = type == "D" ? 1 : type == "S" ? 2 : 0;
  // The entry is found by the id's third part, so an id with fewer parts cannot be looked up.
  // "S_1_Foo" gives job 2 and the name "Foo".
  if (job == 0 || plat::split(id, '_').size() < 3) return "0";
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, Detect_List_File(job)))) return "0";
  const std::string name = Id_Part(id, 2);
  for (const auto& list : doc.select_all("//" + std::string(Detect_List_Root(job)))) {
    // The walk starts from the SETUP_SW elements, so entries without a test result are passed
    // over. The first entry with the right name decides, whatever its result.
    for (const auto& sw : plat::xml_select_all(list.node(), ".//SETUP_SW")) {
      const auto entry = sw.node().parent();
      if (plat::iequals(name, Entry_Text(entry, ".//NAME"))) return flag_text(plat::xml_text(sw.node()) == "1");
    }
  }
  return "0";
}

std::string Web_Upgrade_Check(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return "0";
  for (const auto& x : down.select_all("//user_update")) {
    const auto rec = x.node();
    // The first record with this list id settles the answer; later records with the same id are
    // not consulted.
    if (!plat::iequals(up_value(rec, up_listid), id)) continue;
    const std::string type = plat::ascii_upper(up_value(rec, up_type));
    const std::string con = up_value(rec, up_install_con);
    const std::string str = up_value(rec, up_install_str);
    const std::string value = up_value(rec, up_install_value);
    if (type == "D") return flag_text(Driver_Older_Check(e, id, up_value(rec, up_typevds), con, str, value) == "1");
    if (type == "S") return flag_text(Software_Older_Check(e, id, con, str, value) == "1");
    return "0";
  }
  return "0";
}

void Upgrade_Flag_Set(const Engine& e, Item_List items) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc list;
  if (!list.load(path)) return;
  for (const auto& x : list.select_all("//item")) {
    auto item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    std::string flag;
    // Windows updates are sorted out before the local-list test, so they get "0" even when their
    // id is also a local-list id.
    if (plat::iequals(Id_Part(id, 1), "W"))
      flag = "0";
    else if (Cd_List_Id(id))
      flag = CD_Upgrade_Check(e, id);
    else
      flag = Web_Upgrade_Check(e, id);
    plat::xml_set_attr(item, "fileupchk", flag);
  }
  list.save(path);
}

}  // namespace engine
