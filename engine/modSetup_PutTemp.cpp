/*
 * Adds the setups found in the local driver, program and Windows lists to up_temp.xml, as records
 * of the same form as those already there. Local_Lists_Add runs Local_List_Add on each list file;
 * that drops entries without a usable local setup or already covered by a record, builds the
 * values of the rest and passes them as one joined text to Temp_Record_Write. The file itself is
 * the shared state: each check and each write loads it afresh, so a check also sees the records
 * appended just before it.
 */
#include "engine/modSetup_PutTemp.h"

#include <cstdio>

#include "common/get_userinfo.h"
#include "common/mod_str_Ver.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

// The records of up_temp.xml with a list id and the type, whose up_typevds names the
// detect string, visited in document order.
template <typename Visit>
void Temp_Matches(const Engine& e, std::string_view detect, std::string_view type, Visit visit) {
  // The document lives only for this call, so visit must copy what it wants to keep and not hold
  // on to the node.
  plat::XmlDoc temp;
  if (!temp.load(Data_File_Path(e, kUpTempXml))) return;
  const std::string t = plat::ascii_upper(plat::trim(type));
  const std::string want = plat::ascii_upper(t == "D" ? std::string(detect) : plat::trim(detect));
  for (const auto& x : temp.select_all("//user_update")) {
    const auto rec = x.node();
    if (up_value(rec, up_listid).empty()) continue;
    if (plat::ascii_upper(plat::trim(up_value(rec, up_type))) != t) continue;
    const std::string vds = plat::ascii_upper(plat::trim(up_value(rec, up_typevds)));
    // Type "D" accepts the detect string anywhere inside up_typevds, so one record can name
    // several devices; other types need the whole trimmed text to be equal. Both sides are in
    // upper case by now.
    const bool named = t == "D" ? vds.find(want) != std::string::npos : vds == want;
    if (named) visit(rec);
  }
}

// Local time as yymmddhhmmss: 5 March 2024, 07:08:09 gives "240305070809".
std::string Date_Stamp() {
  const auto t = forms::Now();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// Drops apostrophes and turns underscores into spaces, because Local_List_Add joins the parts of
// the list id with underscores. "Bob's_Card" becomes "Bobs Card".
std::string Clean_Name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '\'') continue;
    out += c == '_' ? ' ' : c;
  }
  return out;
}

// Length of a setup file below the setup folder, else below the full-setup folder; "0" when
// it is in neither (or its path would leave them).
std::string Setup_File_Size(std::string_view relative) {
  if (!Relative_Path_Ok(relative)) return "0";
  // The setup folder wins when both hold the file; a file whose length cannot be read there still
  // gets a try in the second folder.
  for (const char* key : {"setupdir", "fullsetupdir"}) {
    const std::string path = common::Center_Ini_Read("autoplay", key) + std::string(relative);
    if (plat::file_exists(path)) {
      if (const auto len = plat::file_length(path)) return std::to_string(*len);
    }
  }
  return "0";
}

}  // namespace

// Shortens a detect string that carries a SUBSYS part, so that it matches on the device without
// its subsystem. A text without SUBSYS keeps its case, the shortened forms come back in upper
// case.
std::string Local_Detect_String(std::string_view detect_text) {
  const std::string detect = Backslash_Undouble(detect_text);
  const std::string upper = plat::ascii_upper(detect);
  const size_t subsys = upper.find("SUBSYS");
  const bool pci = upper.rfind("PCI", 0) == 0 && upper.find("PCI\\") != std::string::npos;
  if (subsys == std::string::npos) return detect;
  // 21 characters cover the vendor and device parts: "PCI\VEN_8086&DEV_1234" is exactly that long.
  if (pci) return upper.substr(0, 21);
  // Cut before the separator that precedes SUBSYS ("...&SUBSYS_...").
  return subsys == 0 ? std::string() : upper.substr(0, subsys - 1);
}

bool Temp_List_Check(const Engine& e) {
  plat::XmlDoc temp;
  if (!temp.load(Data_File_Path(e, kUpTempXml))) return false;
  for (const auto& x : temp.select_all("//user_update"))
    if (!up_value(x.node(), up_listid).empty()) return true;
  return false;
}

bool Temp_Item_Exists(const Engine& e, std::string_view detect, std::string_view type) {
  bool found = false;
  Temp_Matches(e, detect, type, [&](const pugi::xml_node&) { found = true; });
  return found;
}

// True when the local version is higher than that of every matching record, not the other way
// round. With records 6.1 and 6.3, a local 6.2 gives false and 6.4 gives true.
bool Temp_Item_Newer(const Engine& e, std::string_view detect, std::string_view local_version, std::string_view type) {
  std::string highest;
  Temp_Matches(e, detect, type, [&](const pugi::xml_node& rec) {
    const std::string v = up_value(rec, up_typever);
    if (common::Version_Compare(v, highest) == 1) highest = v;
  });
  return common::Version_Compare(local_version, highest) == 1;
}

void Temp_Record_Write(const Engine& e, std::string_view local_record_text) {
  const auto values = plat::split(local_record_text, kLocalRecordSep);
  // The values are stored by position, so a text with any other number of parts is dropped whole;
  // a value that itself contains the separator has the same effect.
  if (values.size() != kUpdateAttrCount) return;
  const std::string path = Data_File_Path(e, kUpTempXml);
  plat::XmlDoc temp;
  // A list that cannot be loaded or has no root element is left alone; no new file is started
  // here.
  if (!temp.load(path) || !temp.root()) return;
  Update_Values v;
  for (size_t i = 0; i < kUpdateAttrCount; ++i) v[i] = values[i];
  Update_Record_Append(temp.root(), v);
  temp.save(path);
}

void Local_List_Add(const Engine& e, std::string_view list_path, std::string_view code) {
  const int job = code == "1" ? 1 : code == "2" ? 2 : code == "3" ? 3 : 0;
  if (job == 0) return;
  plat::XmlDoc list;
  if (!list.load(list_path)) return;
  const std::string type = job == 1 ? "D" : job == 2 ? "S" : "W";

  for (const auto& entry : Detect_List_Entries(list, Detect_List_Root(job))) {
    const auto setup = plat::xml_select_single(entry, "OS/SETUP");
    const std::string location = plat::ascii_upper(plat::trim(plat::xml_attr(setup, "LOCATION")));
    // Only a setup marked as present and with a local location is taken; the network ones are not
    // this list's to offer.
    if (plat::xml_attr(setup, "EXISTS") != "1" || location.empty() || location == "NETWORK") continue;

    const std::string detect = Local_Detect_String(Entry_Text(entry, "DETECTS/DETECT"));
    const std::string version = plat::trim(Entry_Text(entry, "OS/VER"));
    // A covered entry is still added when its version beats all matching records. Windows entries
    // (job 3) carry no version to compare, being written as "0.0", so one match is enough to skip
    // them.
    if (Temp_Item_Exists(e, detect, type) && (job == 3 || !Temp_Item_Newer(e, detect, version, type))) continue;

    const std::string name = Entry_Text(entry, "NAME");
    const std::string setup_type = plat::trim(Entry_Text(entry, "OS/SETUP_TYPE"));
    const std::string setup_file = Backslash_Undouble(plat::trim(plat::xml_text(setup)));
    const auto install = plat::xml_select_single(entry, "OS/INSTALL_SW");
    const auto remove = plat::xml_select_single(entry, "OS/DEL_SW");
    const std::string install_con = plat::trim(plat::xml_attr(install, "CONDITION"));
    const std::string install_text = Backslash_Undouble(plat::trim(plat::xml_text(install)));

    // The order here is the order of the record's attributes, so a value can't be moved or left
    // out alone. These 34 values, the two of the install condition and the five at the end make
    // 41; without the condition pair only 39 remain and Temp_Record_Write refuses the text.
    std::vector<std::string> v = {
        "0000",
        Date_Stamp(),
        Clean_Name(name) + "_" + type + "_" + entry.name(),
        plat::ascii_upper(e.Model_Name),
        "0",
        "0.0",
        type,
        job == 1 ? std::string(entry.name()) : detect,
        name,
        job == 3 ? std::string("0.0") : version,
        "0",
        detect,
        "2",
        "0",
        e.Os_Code,
        e.Lang_Code,
        e.Machine_Kind,
        setup_type,
        setup_type == "1" || setup_type == "2" ? std::string("0") : setup_file,
        plat::trim(plat::xml_attr(setup, "SILENT")),
        Backslash_Undouble(plat::trim(plat::xml_attr(setup, "SILENT_PAR"))),
        Backslash_Undouble(plat::trim(plat::xml_attr(setup, "SILENT_UPPAR"))),
        setup_file,
        setup_file,
        setup_file,
        Setup_File_Size(setup_file),
        name,
        plat::trim(Entry_Text(entry, "DESC")),
        "",
        "0",
        "0",
        "0",
        "0",
        install_con,
    };
    // The install string and value by the condition kind; a kind other than "reg" and
    // "file" gives no record.
    const size_t comma = install_text.find(',');
    if (plat::iequals(install_con, "reg")) {
      if (comma == std::string::npos) {
        v.insert(v.end(), {install_text, "0"});
      } else {
        const auto parts = plat::split(install_text, ',');
        // Only "DriverVersion,6.1" is split, into "DriverVersion" and "6.1". Any other registry
        // text stays whole, commas included, with the value "0".
        if (plat::iequals(parts[0], "DriverVersion"))
          v.insert(v.end(), {parts[0], parts[1]});
        else
          v.insert(v.end(), {install_text, "0"});
      }
    } else if (plat::iequals(install_con, "file")) {
      // Split at the first comma only, so "a.dll,1,2" gives "a.dll" and "1,2"; without a comma the
      // value is "0".
      if (comma == std::string::npos)
        v.insert(v.end(), {install_text, "0"});
      else
        v.insert(v.end(), {install_text.substr(0, comma), install_text.substr(comma + 1)});
    }
    v.insert(v.end(),
             {plat::trim(plat::xml_attr(remove, "CONDITION")), Backslash_Undouble(plat::trim(plat::xml_text(remove))),
              plat::trim(plat::xml_attr(setup, "FIND")), "0", "0"});

    std::string text;
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) text += kLocalRecordSep;
      text += v[i];
    }
    Temp_Record_Write(e, text);
  }
}

void Local_Lists_Add(Engine& e) {
  // Local entries only supplement a list that already has at least one record with a list id;
  // otherwise nothing is added.
  if (!Temp_List_Check(e)) return;
  for (const auto& [job, code] : {std::pair{1, "1"}, std::pair{2, "2"}, std::pair{3, "3"}}) {
    const std::string path = Data_File_Path(e, Detect_List_File(job));
    if (plat::file_exists(path)) Local_List_Add(e, path, code);
    forms::Do_Events();
  }
}

}  // namespace engine
