/*
 * Finds the setup file for an item and leaves its path, type and parameters in the shared
 * e.Items.Local_Setup. Local_Item_Find searches the detection lists by id, while Pool_Item_Find
 * searches the pool of the user's language by model, detect text and OS. Windows updates have no
 * pool, so Pool_Item_Find passes them to Detect_Item_Check, which turns the detect text into an id
 * and goes back to Local_Item_Find. Paths read from the lists are checked before they are joined
 * to a folder, and success is reported only after a file was found on disk.
 */
#include "engine/modcdfile.h"

#include "common/get_userinfo.h"
#include "common/mod_str_Ver.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/item_ids.h"
#include "engine/item_list.h"
#include "engine/modSilet_Par.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

// The local list of a type letter, loaded; false when the letter names none or the file
// does not load.
bool Local_List_Open(const Engine& e, std::string_view type_letter, plat::XmlDoc& doc, std::string& root) {
  const int job = Local_List_Job(type_letter);
  if (job == 0) return false;
  root = std::string(Detect_List_Root(job));
  return doc.load(Data_File_Path(e, Detect_List_File(job)));
}

// Fills the record's setup fields from a SETUP element (FIND, SILENT and the parameters by
// the upgrade mark; an empty upgrade text falls back to the fresh-install one).
void Record_Setup_Fill(Local_Setup_Record& r, const pugi::xml_node& setup) {
  r.Wait_Process = plat::xml_attr(setup, "FIND");
  r.Silent = plat::xml_attr(setup, "SILENT");
  // Upgrade_Mark is read here and not set, so it must already belong to this item when a lookup
  // starts; a mark left from another item would choose the wrong parameters.
  r.Silent_Par = Silent_Param_Choose(r.Upgrade_Mark == "1", plat::xml_attr(setup, "SILENT_PAR"),
                                     plat::xml_attr(setup, "SILENT_UPPAR"));
}

}  // namespace

std::string Pool_Folder(const Engine& e) {
  return e.Inst_Path + (e.Lang_Code == "0012" ? "html\\pool\\kor\\" : "html\\pool\\eng\\");
}

std::string Pool_Os_Section(std::string_view os_code) {
  const std::string os = plat::ascii_upper(os_code);
  if (os == "2K") return "OS_2K";
  // LH is tested before the plain 64, because "LH64" contains both and would otherwise land in
  // OS_XP64.
  if (os.find("LH") != std::string::npos) return os.find("32") != std::string::npos ? "OS_LH32" : "OS_LH64";
  if (os.find("64") != std::string::npos) return "OS_XP64";
  return "OS_XP";
}

bool Local_Item_Find(Engine& e, std::string_view id, std::string_view mode) {
  const std::string base = common::Center_Ini_Read("autoplay", mode == "1" ? "setupdir" : "fullsetupdir");
  plat::XmlDoc doc;
  std::string root;
  if (!Local_List_Open(e, Id_Part(id, 1), doc, root)) return false;

  const bool by_name = Cd_List_Id(id) || mode == "3";
  const std::string wanted = Id_Part(id, mode == "3" ? 0 : 2);
  // An empty wanted text would equal the key of any entry that lacks one, so it is refused before
  // the search.
  if (wanted.empty()) return false;
  for (const auto& entry : Detect_List_Entries(doc, root)) {
    const std::string key = Entry_Text(entry, by_name ? "NAME" : "DETECTS/DETECT");
    if (!plat::iequals(key, wanted)) continue;

    const std::string detect = Backslash_Undouble(Entry_Text(entry, "DETECTS/DETECT"));
    const auto setup = plat::xml_select_single(entry, "OS/SETUP");
    const std::string location = plat::ascii_upper(plat::xml_attr(setup, "LOCATION"));
    // The marker is set as soon as an entry matches, ahead of the path and file checks, and is not
    // reset here when one of them fails.
    if (location == "HDD" || location == "HDD2") e.Items.Hdd_Marker = "HDD";
    const std::string relative = Backslash_Undouble(plat::xml_text(setup));
    // The setup's place comes from the list: it must stay below the folder it is joined to.
    if (!Relative_Path_Ok(relative)) return false;

    std::string setup_path, tested, package;
    const auto os = plat::xml_select_single(entry, "OS");
    if (location == "HDD2") {
      setup_path = common::Center_Ini_Read("hdd", "path") + relative;
      // tested is the file that must exist now, which is not always the setup itself. A setup
      // inside a package appears only after unpacking, so there the package is tested and handed
      // on as Unpack_File. An HDD entry whose OS element has no attributes is looked for in the
      // base folder.
      tested = setup_path;
    } else if (location == "HDD" && os.first_attribute()) {
      // The setup comes out of a package already downloaded into update\<ID>\.
      const std::string folder = Download_Folder(e, plat::xml_attr(os, "ID"));
      const std::string file_name = plat::xml_attr(os, "FILENAME");
      if (folder.empty() || !Plain_Name_Ok(file_name)) return false;
      setup_path = folder + relative;
      tested = folder + file_name;
      package = tested;
    } else {
      setup_path = base + relative;
      tested = setup_path;
    }
    // The first matching entry decides: when its file is missing, later entries with the same key
    // are not tried.
    if (!plat::file_exists(tested)) return false;

    auto& r = e.Items.Local_Setup;
    r.Setup_Path = setup_path;
    r.Unpack_File = package;
    r.Setup_Type = plat::trim(Entry_Text(entry, "OS/SETUP_TYPE"));
    Record_Setup_Fill(r, setup);
    r.Detect = detect;
    return true;
  }
  return false;
}

bool Pool_Item_Find(Engine& e, Item_List items, std::string_view detect, std::string_view type,
                    std::string_view version, Pool_Mode mode) {
  auto& r = e.Items.Local_Setup;
  // Cleared before any early return, so a failed lookup does not leave the path of an earlier item
  // behind.
  r.Setup_Path.clear();
  r.Unpack_File.clear();
  r.Setup_Type.clear();
  if (mode == Pool_Mode::Install_Condition) e.Items.Pool_Condition = {};

  const std::string t = plat::ascii_upper(plat::trim(type));
  // The mode plays no part for Windows updates; each mode gets the plain answer whether a local
  // setup was found.
  if (t == "W") return Detect_Item_Check(e, items, detect);
  plat::XmlDoc pool;
  if (!pool.load(Pool_Folder(e) + (t == "D" ? "DRIVERpool.xml" : "softwarepool.xml"))) return false;

  pugi::xml_node list;
  const std::string model = plat::ascii_upper(e.Model_Name);
  for (const auto& l : pool.select_all("//LIST")) {
    if (plat::ascii_upper(plat::xml_attr(l.node(), "SYSNAME")).find(model) != std::string::npos) {
      list = l.node();
      break;
    }
  }
  if (!list) return false;

  // Every DETECT passed over before the one that names the item means, in the no-newer mode,
  // that the pool does not hold a newer setup for it.
  bool answer = false;
  pugi::xml_node found;
  const std::string wanted = plat::ascii_upper(detect);
  for (const auto& d : plat::xml_select_all(list, ".//DETECTS/DETECT")) {
    const std::string text = plat::ascii_upper(Backslash_Undouble(plat::xml_text(d.node())));
    // The pool text is searched inside the item's detect text, not the reverse, so a pool entry
    // "PCI\VEN_8086&DEV_24C5" also covers an item with "&SUBSYS_..." behind it. An empty text
    // would be found in everything and is skipped.
    if (!text.empty() && wanted.find(text) != std::string::npos) {
      found = d.node();
      break;
    }
    if (mode == Pool_Mode::No_Newer) answer = true;
  }
  // In the no-newer mode this is true once at least one DETECT was passed over; a list without any
  // DETECT answers false.
  if (!found) return answer;

  // Two steps up, from DETECT over DETECTS to the entry, whose direct children are the sections
  // per OS.
  const auto entry = found.parent().parent();
  const auto section = entry.child(Pool_Os_Section(e.Os_Code).c_str());
  const auto setup = section.child("SETUP");
  const auto ver = section.child("VER");
  // An entry without a setup or version for this OS offers nothing newer, which is a yes in the
  // no-newer mode and a no in the others.
  if (!setup || !ver) return mode == Pool_Mode::No_Newer ? true : answer;
  const std::string pool_version = plat::trim(plat::xml_text(ver));

  if (mode == Pool_Mode::Install_Condition) {
    auto& c = e.Items.Pool_Condition;
    const auto install = section.child("INSTALL_SW");
    const std::string text = Backslash_Undouble(plat::trim(plat::xml_text(install)));
    c.Version = pool_version;
    c.Kind = plat::xml_attr(install, "CONDITION");
    // A "reg" text is kept whole, comma included, with "0" as the value. Other kinds are cut at
    // the first comma only: "ver,x,y,2.1" gives Str "ver" and Value "x,y,2.1".
    if (plat::iequals(c.Kind, "reg")) {
      c.Str = text;
      c.Value.assign(1, '0');
    } else if (const auto comma = text.find(','); comma != std::string::npos) {
      c.Str = text.substr(0, comma);
      c.Value = text.substr(comma + 1);
    }
    return false;
  }
  // Equal versions count as no newer: item 2.1 against pool 2.1 answers true, against pool 2.2
  // false.
  if (mode == Pool_Mode::No_Newer) return common::Version_Compare(plat::trim(version), pool_version) >= 0;

  // Only a strictly newer item is turned away; a pool setup of the same version is still usable.
  if (common::Version_Compare(plat::trim(version), pool_version) == 1) return false;
  const std::string relative = Backslash_Undouble(plat::xml_text(setup));
  if (!Relative_Path_Ok(relative)) return false;
  const std::string full = common::Center_Ini_Read("autoplay", "fullsetupdir");
  const std::string part = common::Center_Ini_Read("autoplay", "setupdir");
  std::string folder;
  // The full-setup folder has priority. The setup folder is tried only when it is a different one,
  // which saves testing the same path twice.
  if (plat::file_exists(full + relative))
    folder = full;
  else if (!plat::iequals(part, full) && plat::file_exists(part + relative))
    folder = part;
  else
    return false;
  const auto setup_type = section.child("SETUP_TYPE");
  if (!setup_type) return false;

  // The last check that can fail lies above, so these fields are filled together or not at all.
  r.Setup_Path = folder + relative;
  r.Setup_Type = plat::trim(plat::xml_text(setup_type));
  Record_Setup_Fill(r, setup);
  r.Detect = std::string(detect);
  return true;
}

bool Detect_Item_Check(Engine& e, Item_List items, std::string_view detect) {
  plat::XmlDoc list;
  if (!list.load(Data_File_Path(e, items.File))) return false;
  for (const auto& x : list.select_all("//item")) {
    if (!plat::iequals(plat::xml_attr(x.node(), "detect"), detect)) continue;
    const std::string id = plat::xml_attr(x.node(), "id");
    // The local lists are searched by id, so only the item's id is passed on. The first item with
    // this detect text decides, even if a later one has the same text.
    return Local_Item_Find(e, id, "") || Local_Item_Find(e, id, "1");
  }
  return false;
}

}  // namespace engine
