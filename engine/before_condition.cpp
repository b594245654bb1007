/*
 * Decides whether an update record's before-condition holds on this machine.
 * Before_Condition_Check loads a data file and finds the record, and Before_Condition_Eval judges
 * it and notes any result but Holds in the engine. An empty condition holds; joined kinds are
 * judged part by part, hwkey and verfield have their own tests, and other kinds go to the driver
 * or software install check that fits the record's type. Hardware tests read e.Devices, so with an
 * empty list no device matches.
 */
#include "engine/before_condition.h"

#include <string>
#include <vector>

#include "common/mod_str_Ver.h"
#include "engine/engine.h"
#include "engine/getversion.h"
#include "engine/swinsdetect.h"
#include "engine/update.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string vb_trim(std::string_view s) { return plat::trim(s, " "); }

// Empty parts are kept so that kinds and operands stay paired by index: "a&&&&b" gives "a", "" and
// "b". A text without the mark comes back as one part.
std::vector<std::string> split_mark(std::string_view s, std::string_view mark) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const auto pos = s.find(mark, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + mark.size();
  }
}

bool blank_or_zero(std::string_view operand) {
  const std::string t = vb_trim(operand);
  return t.empty() || t == "0";
}

bool any_device_matches(const Engine& e, std::string_view detect) {
  const Detect_Key key(detect);
  for (const auto& dev : e.Devices)
    if (Device_Detect_Match(dev, key)) return true;
  return false;
}

bool is_type(std::string_view type, const char* letter) { return plat::iequals(type, letter); }

// The installed test of the record's type with a before-condition kind, operand and value:
// version source "0" and the second DeviceType reading.
bool installed_test(const Engine& e, std::string_view id, std::string_view type, std::string_view detect,
                    std::string_view kind, std::string_view operand, std::string_view value) {
  if (is_type(type, "D")) return Driver_Install_Check(e, id, detect, kind, operand, value, "0", "0") == "1";
  if (is_type(type, "S") || is_type(type, "W")) return Software_Install_Check(e, id, kind, operand, value, "0") == "1";
  return false;
}

Before_Result of(bool b) { return b ? Before_Result::Holds : Before_Result::Fails; }

Before_Result evaluate(Engine& e, const pugi::xml_node& rec) {
  const std::string id = up_value(rec, up_listid);
  const std::string type = up_value(rec, up_type);
  const std::string detect = up_value(rec, up_typevds);
  const std::string kind = vb_trim(up_value(rec, up_before_con));
  const std::string operand = up_value(rec, up_before_str);
  const std::string value = up_value(rec, up_before_value);

  if (kind.empty() || kind == "0") return Before_Result::Holds;

  // "&&" wins when both marks occur: "a||b&&c" is split into "a||b" and "c", and "a||b" is then
  // handled as a single kind name.
  const bool all = kind.find("&&") != std::string::npos;
  if (all || kind.find("||") != std::string::npos) {
    const std::string_view mark = all ? "&&" : "||";
    const auto kinds = split_mark(kind, mark);
    const auto operands = split_mark(operand, mark);
    // Every part is evaluated in order; a join holds when all its parts hold (&&) or one
    // does (||), however many parts it has.
    bool holds_all = true, holds_any = false;
    for (size_t i = 0; i < kinds.size(); ++i) {
      // Too few operands is an error even for a "||" join whose earlier part already held: kinds
      // "hwkey||hwkey" with the one operand "X" end here on the second pass. Surplus operands are
      // ignored.
      if (i >= operands.size()) return Before_Result::Error;
      const bool h = Before_Condition_Part(e, id, type, detect, kinds[i], operands[i], value);
      holds_all = holds_all && h;
      holds_any = holds_any || h;
    }
    return of(all ? holds_all : holds_any);
  }

  if (plat::iequals(kind, "hwkey")) return of(blank_or_zero(operand) || any_device_matches(e, operand));

  if (plat::iequals(kind, "verfield")) {
    if (blank_or_zero(operand)) return Before_Result::Holds;
    if (is_type(type, "D")) {
      const Detect_Key key(detect);
      for (const auto& dev : e.Devices) {
        if (!Device_Detect_Match(dev, key)) continue;
        const auto r = Verfield_Test(operand, dev.Version);
        // Only Fails moves on to the next matching device. The first Holds or Error ends the
        // search, so the order of the devices can decide between those two.
        if (r != Before_Result::Fails) return r;
      }
      return Before_Result::Fails;
    }
    if (is_type(type, "S") || is_type(type, "W")) {
      // For software the installed version is read from the registry, at the path in the first
      // comma part of the record's install string.
      const std::string value_path = Comma_Parts(up_value(rec, up_install_str))[0];
      return Verfield_Test(operand, Reg_Value_Read(value_path));
    }
    return Before_Result::Fails;
  }

  return of(installed_test(e, id, type, detect, kind, operand, value));
}

}  // namespace

// The operand is an operator, a comma and the values, split at the first comma only, so the values
// may hold further commas. Without a comma the values are empty, and an unknown operator fails.
Before_Result Verfield_Test(std::string_view operand, std::string_view installed) {
  const auto comma = operand.find(',');
  const std::string op = plat::ascii_upper(vb_trim(operand.substr(0, comma)));
  const std::string values = comma == std::string_view::npos ? std::string()
                                                             : plat::ascii_upper(vb_trim(operand.substr(comma + 1)));
  const std::string_view inst = installed;
  auto left = [&](size_t n) { return std::string(inst.substr(0, n)); };

  // A prefix test: "*,5.1" holds for an installed "5.1.2600", which is cut to three characters
  // first. Empty values match any installed text, even an empty one.
  if (op == "*") return of(plat::ascii_upper(left(values.size())) == values);
  if (op == "=") {
    const std::string i = plat::ascii_upper(vb_trim(inst));
    for (const auto& alt : plat::split(values, '|'))
      if (vb_trim(alt) == i) return Before_Result::Holds;
    return Before_Result::Fails;
  }
  if (op == "-") {
    for (const auto& range : plat::split(values, '&')) {
      const auto ends = plat::split(range, '|');
      // A range without "|" is an error only when it is reached; an earlier range that holds has
      // already returned.
      if (ends.size() < 2) return Before_Result::Error;
      const std::string& lo = ends[0];
      const std::string& hi = ends[1];
      // The installed version is cut to the length of each bound before comparing, so the upper
      // bound takes in everything that starts with it: for "-,5.0|5.9" an installed "5.9.7" is
      // compared as "5.9".
      const int a = common::Version_Compare(left(lo.size()), lo);
      const int b = common::Version_Compare(left(hi.size()), hi);
      if ((a == 0 || a == 1) && (b == 0 || b == -1)) return Before_Result::Holds;
    }
    return Before_Result::Fails;
  }
  return Before_Result::Fails;
}

bool Before_Condition_Part(Engine& e, std::string_view list_id, std::string_view type, std::string_view detect,
                           std::string_view kind_part, std::string_view operand_part, std::string_view value) {
  // Splitting leaves the blanks around a mark in place, so "hwkey && x" arrives here as "hwkey "
  // and would not be recognised untrimmed.
  const std::string kind = vb_trim(kind_part);
  if (plat::iequals(kind, "hwkey")) return blank_or_zero(operand_part) || any_device_matches(e, operand_part);
  return installed_test(e, list_id, type, detect, kind, operand_part, value);
}

Before_Result Before_Condition_Eval(Engine& e, const pugi::xml_node& rec) {
  const Before_Result r = evaluate(e, rec);
  // An Error sets the flag just as Fails does, and a later record that holds does not clear it
  // here.
  if (r != Before_Result::Holds) e.Before_Condition_Failed = true;
  return r;
}

bool Before_Condition_Check(Engine& e, std::string_view list_id, std::string_view source) {
  plat::XmlDoc doc;
  // Source "1" picks kUpTempXml and any other value kUpDownXml. A file that does not load, or a
  // record that is not found, gives false without setting Before_Condition_Failed, unlike a
  // condition that was evaluated and did not hold.
  if (!doc.load(Data_File_Path(e, source == "1" ? kUpTempXml : kUpDownXml))) return false;
  const auto rec = Update_Record_Find(doc.doc(), list_id);
  if (!rec) return false;
  return Before_Condition_Eval(e, rec) == Before_Result::Holds;
}

}  // namespace engine
