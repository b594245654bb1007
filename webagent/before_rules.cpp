/*
 * Decides whether a condition, given as a kind and a value, holds on this machine. Cond_Pair_Check
 * passes reg and file conditions to Detect_Condition_Check, hwkey and verfield ones to
 * Hwkey_Term_Check, and takes joined kinds apart into two terms. An hwkey term searches the DETECT
 * texts of driver.xml; a verfield term compares a current value, which may itself be a "#" term
 * that Detect_Term_Check first resolves to registry data or a file version. What cannot be
 * resolved counts as "0", so the comparison still has an operand.
 */
#include "webagent/before_rules.h"

#include <vector>

#include "engine/detect_lists.h"
#include "engine/swinsdetect.h"
#include "platform/environ.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/list_files.h"
#include "webagent/detect_condition.h"

namespace webagent {

namespace {

constexpr std::string_view kEither = "||";
constexpr std::string_view kBoth = "&&";

// Keeps empty pieces and returns at least one, even for empty text, so callers may read element 0
// unchecked.
std::vector<std::string> split_at(std::string_view text, std::string_view mark) {
  std::vector<std::string> out;
  size_t from = 0, at;
  while ((at = text.find(mark, from)) != std::string_view::npos) {
    out.emplace_back(text.substr(from, at - from));
    from = at + mark.size();
  }
  out.emplace_back(text.substr(from));
  return out;
}

// The pieces before each mark: the piece after the last one is not a member.
std::vector<std::string> members_before(std::string_view text, std::string_view mark) {
  // Each entry must be closed by its mark: "A,B," gives A and B, but "A,B" gives only A. Text
  // without the mark gives no members.
  auto pieces = split_at(text, mark);
  pieces.pop_back();
  return pieces;
}

bool instr(std::string_view hay, std::string_view needle) {
  // An empty needle is found in any non-empty text, so a blank id in a list such as "A,," matches
  // the first DETECT that has text.
  if (needle.empty()) return !hay.empty();
  return hay.find(needle) != std::string_view::npos;
}

std::string up_trim(std::string_view s) { return plat::ascii_upper(plat::trim(s, " ")); }

bool hwkey_holds(const Agent& a, std::string_view value) {
  const Held_Xml held = Xml_Held(a.data_dir + "driver.xml", Xml_Read::File);
  if (!held.exists || held.doc->parse_error()) return false;
  const auto detects = held.doc->select_all("//DETECT");
  const bool list = value.find(',') != std::string_view::npos;
  // Without a comma the whole value is the one id, because members_before would return nothing for
  // it.
  const auto ids = list ? members_before(value, ",") : std::vector<std::string>{std::string(value)};
  for (const auto& d : detects) {
    const std::string text = up_trim(plat::xml_text(d.node()));
    for (const auto& id : ids)
      if (instr(text, up_trim(id))) return true;
  }
  return false;
}

// The range must contain "||", which callers test first, since ends[1] is read unchecked. Both
// bounds are inclusive and compared as text, character by character, so "10" sorts below "9".
bool in_range(const std::string& range, const std::string& current) {
  const auto ends = split_at(range, kEither);
  const std::string low = up_trim(ends[0]), high = up_trim(ends[1]);
  return low <= current && current <= high;
}

bool verfield_holds(const Agent& a, std::string_view value, std::string_view current) {
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return false;
  const auto pieces = plat::split(value, ',');
  const std::string op = pieces[0];
  const std::string operand = up_trim(pieces[1]);
  // A "#" marks a term to look up; anything else is already the value to compare.
  std::string cur = current.find('#') != std::string_view::npos ? Detect_Term_Check(a, current) : std::string(current);
  if (plat::trim(cur, " ").empty()) cur = "0";
  const std::string cur_up = up_trim(cur);
  // True when the current value starts with the operand: "5.1" accepts "5.1.2600".
  if (op == "*") return plat::ascii_upper(cur).rfind(operand, 0) == 0;
  if (op == "=") {
    if (operand.find(kEither) == std::string::npos) return false;
    for (const auto& alt : members_before(operand, kEither))
      if (up_trim(alt) == cur_up) return true;
    return false;
  }
  if (op == "-") {
    // With "1||3&&5||7&&" the ranges are 1 to 3 and 5 to 7, so "6" passes through the second. A
    // single range is written without "&&".
    if (operand.find(kBoth) == std::string::npos)
      return operand.find(kEither) != std::string::npos && in_range(operand, cur_up);
    // Several ranges: within any one of them.
    for (const auto& range : members_before(operand, kBoth))
      if (range.find(kEither) != std::string::npos && in_range(range, cur_up)) return true;
    return false;
  }
  return false;
}

bool reg_or_file(std::string_view kind) { return plat::iequals(kind, "reg") || plat::iequals(kind, "file"); }
bool hwkey_or_verfield(std::string_view kind) {
  return plat::iequals(kind, "hwkey") || plat::iequals(kind, "verfield");
}

// One term of a joined condition; nullopt when its value piece is missing.
std::optional<bool> join_term(Agent& a, const std::string& kind, const std::vector<std::string>& values, size_t i) {
  // The kind is tested before the value, so an unknown kind gives false even when its value is
  // missing.
  if (!reg_or_file(kind) && !hwkey_or_verfield(kind)) return false;
  if (i >= values.size()) return std::nullopt;
  if (reg_or_file(kind)) return Detect_Condition_Check(a, kind, kind + "=" + values[i], "") > 0;
  return Hwkey_Term_Check(a, kind, values[i], "") > 0;
}

// The registry value a key path names: hive anywhere in it, key up to its last "\", value
// name after it.
std::string reg_value_of(std::string_view path) {
  const std::string hive = Hive_Of(path);
  if (hive.empty()) return "";
  const size_t first = path.find('\\');
  // For "HKLM\Software\X\Ver" the rest is "Software\X\Ver", read as key "Software\X\" and value
  // name "Ver". The key keeps its trailing backslash.
  const std::string rest(first == std::string_view::npos ? std::string_view() : path.substr(first + 1));
  const size_t last = rest.rfind('\\');
  if (last == std::string::npos) return Reg_String_Read(hive, rest, "");
  return Reg_String_Read(hive, rest.substr(0, last + 1), rest.substr(last + 1));
}

}  // namespace

// Kind "0" means no condition and passes. A lone unknown kind passes too, whereas inside a joined
// condition it counts as false. The result is nullopt only when a joined term lacks its value, so
// callers must tell that apart from false.
std::optional<bool> Cond_Pair_Check(Agent& a, std::string_view kind, std::string_view value, std::string_view further,
                                    std::string_view current) {
  if (plat::trim(kind, " ") == "0") return true;
  // Reset before any term is evaluated and not restored afterwards; kind "0" returns earlier and
  // leaves the field alone.
  a.device_type_text = "0";
  if (reg_or_file(kind)) {
    std::string cond = std::string(kind) + "=" + std::string(value);
    if (plat::trim(further, " ") != "0") cond += "," + std::string(further);
    return Detect_Condition_Check(a, "", cond, "") > 0;
  }
  if (hwkey_or_verfield(kind)) return Hwkey_Term_Check(a, kind, value, current) > 0;
  std::string_view mark;
  // "||" takes precedence when both marks occur, and value must be split by the same mark as kind.
  if (kind.find(kEither) != std::string_view::npos)
    mark = kEither;
  else if (kind.find(kBoth) != std::string_view::npos)
    mark = kBoth;
  else
    return true;
  const auto kinds = split_at(kind, mark);
  const auto values = split_at(value, mark);
  const auto first = join_term(a, kinds[0], values, 0);
  if (!first) return std::nullopt;
  // The second term is evaluated whatever the first gave, so "reg||file" with only one value
  // yields nullopt even if the reg term holds.
  const auto second = join_term(a, kinds[1], values, 1);
  if (!second) return std::nullopt;
  return mark == kEither ? (*first || *second) : (*first && *second);
}

int Hwkey_Term_Check(const Agent& a, std::string_view kind, std::string_view value, std::string_view current) {
  if (plat::iequals(kind, "hwkey")) return hwkey_holds(a, value) ? 1 : 0;
  if (plat::iequals(kind, "verfield")) return verfield_holds(a, value, current) ? 1 : 0;
  return 0;
}

// Takes "REG#path,..." or "file#ver,macro,name", with a registry path as fourth part for %reg%. An
// unknown form, a blank registry value, a missing file or an empty version all give "0".
std::string Detect_Term_Check(const Agent& a, std::string_view install) {
  const std::string text = engine::Backslash_Undouble(install);
  const auto pieces = split_at(text, "#");
  if (pieces.size() < 2) return "0";
  const std::string& kind = pieces[0];
  const std::string& body = pieces[1];
  if (plat::iequals(kind, "REG")) {
    const size_t comma = body.find(',');
    if (comma == std::string::npos) return "0";
    const std::string value = reg_value_of(body.substr(0, comma));
    return plat::trim(value, " ").empty() ? "0" : value;
  }
  if (!plat::iequals(kind, "file")) return "0";
  const auto parts = plat::split(body, ',');
  if (parts.size() < 3 || !plat::iequals(parts[0], "ver")) return "0";
  const std::string macro = plat::ascii_lower(plat::trim(parts[1], " "));
  std::string folder;
  if (macro == "%systemroot%")
    folder = a.win_dir;
  else if (macro == "%system32root%")
    folder = a.win_dir + (a.os_name == "Windows XP64" ? "\\syswow64" : "\\system32");
  else if (macro == "%programfiles%")
    folder = plat::environment_variable("ProgramFiles").value_or("");
  else if (macro == "%root%")
    folder = a.win_dir.substr(0, 2);
  else if (macro == "%srcpath%")
    folder = Center_Ini_Read(a, "autoplay", "setupdir");
  else if (macro == "%reg%")
    folder = parts.size() > 3 ? reg_value_of(plat::trim(parts[3], " ")) : "";
  else
    return "0";
  // No separator is inserted, so the name part has to bring its own where the folder lacks one:
  // "C:\Windows" and "\x.dll" give "C:\Windows\x.dll".
  const std::string path = folder + plat::trim(parts[2], " ");
  if (!File_Exist_Check(path)) return "0";
  const std::string version = engine::File_Version_Get(path);
  return version.empty() ? "0" : version;
}

}  // namespace webagent
