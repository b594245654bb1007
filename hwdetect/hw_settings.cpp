/*
 * Turns the text of the rules file into one Hw_Rules value. The list sections go through rows,
 * which delivers trimmed fields by position, and Hw_Rules_Load assigns those positions to struct
 * members with field. Row order carries over into the vectors, which matters for the family table
 * because its lookup stops at the first match. A file that cannot be read gives a default
 * Hw_Rules.
 */
#include "hwdetect/hw_settings.h"

#include "platform/file.h"
#include "platform/ini_lines.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

// The rows of a section in file order: "key=a|b|c" gives {a, b, c}.
std::vector<std::vector<std::string>> rows(const plat::IniLines& ini, std::string_view section) {
  std::vector<std::vector<std::string>> out;
  for (const auto& key : ini.keys(section)) {
    std::vector<std::string> fields;
    for (auto& f : plat::split(ini.get(section, key).value_or(""), '|')) fields.push_back(plat::trim(f));
    out.push_back(std::move(fields));
  }
  return out;
}

// No part is dropped here, since family kinds 6 and 7 read their texts by position.
std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> out;
  for (auto& p : plat::split(text, ',')) out.push_back(plat::trim(p));
  return out;
}

// Rows may have fewer fields than their section allows; a missing one reads as empty instead of
// running past the end of the vector.
std::string field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

}  // namespace

Hw_Rules Hw_Rules_Load(std::string_view win_path) {
  Hw_Rules r;
  const auto bytes = plat::read_file(win_path);
  if (!bytes) return r;
  const plat::IniLines ini(*bytes);
  r.access = plat::trim(ini.get("probe", "access").value_or(""));
  for (const auto& f : rows(ini, "desktop_pattern")) {
    Hw_Rules::Desktop_Pattern p{field(f, 0), field(f, 2), field(f, 3)};
    // The length is the second field, so the initializer above skips from 0 to 2: "AB|7|K|X" gives
    // first "AB", last "K", code "X" and length 7.
    p.length = static_cast<size_t>(std::atoi(field(f, 1).c_str()));
    r.desktop.push_back(p);
  }
  for (const auto& f : rows(ini, "mce_models")) r.mce_models.push_back({comma_list(field(f, 0)), field(f, 1)});
  for (const auto& f : rows(ini, "edition_pair")) r.edition.push_back({field(f, 0), field(f, 1), field(f, 2)});
  for (const auto& f : rows(ini, "mce_variant")) r.mce_variant.push_back({field(f, 0), field(f, 1)});
  // Family rows: kind | match texts | codes by kind (see hwrules.ini).
  for (const auto& f : rows(ini, "family")) {
    Family_Row row;
    row.kind = std::atoi(field(f, 0).c_str());
    row.texts = comma_list(field(f, 1));
    // The meaning of the third field depends on the kind: "3|AB|P|M|W" gives code P, mce_code M
    // and code64 W, while "5|AB|2|P" gives window 2 and code P.
    switch (row.kind) {
      case 1: row.code = field(f, 2); break;
      case 2: row.code = field(f, 2), row.code64 = field(f, 3); break;
      case 3: row.code = field(f, 2), row.mce_code = field(f, 3), row.code64 = field(f, 4); break;
      case 4:
      case 6:
      case 7: row.code = field(f, 2), row.mce_code = field(f, 3); break;
      case 5: row.window = std::atoi(field(f, 2).c_str()), row.code = field(f, 3); break;
      // This continues the loop, not just the switch, so a row of an unlisted kind, such as the 0
      // that a non-numeric kind gives, is never stored.
      default: continue;
    }
    r.family.push_back(std::move(row));
  }
  r.vfd_exempt_model = plat::trim(ini.get("fixed", "vfd_exempt_model").value_or(""));
  r.dmb_model = plat::trim(ini.get("fixed", "dmb_model").value_or(""));
  r.dmb_name = plat::trim(ini.get("fixed", "dmb_name").value_or(""));
  r.dmb_provider = plat::trim(ini.get("fixed", "dmb_provider").value_or(""));
  r.dmb_hwid = plat::trim(ini.get("fixed", "dmb_hwid").value_or(""));
  r.dmb_service = plat::trim(ini.get("fixed", "dmb_service").value_or(""));
  return r;
}

}  // namespace hwdetect
