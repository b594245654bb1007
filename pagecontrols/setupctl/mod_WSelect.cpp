/*
 * Keeps the web selection in up_list.xml, makes the download folders and tells whether a selected
 * item comes from the network. The routines that use the list load it from the data folder on each
 * call and hold no copy afterwards, so what one saves the next one reads. An item's origin is
 * taken from filesrc first, and the engine's finder is asked only where that settles nothing.
 */
#include "pagecontrols/setupctl/mod_WSelect.h"

#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "forms/loop.h"
#include "pagecontrols/setupctl/setup_module.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

void Web_Select_Save(Setup_Module& m, std::string_view id, std::string_view value) {
  plat::XmlDoc list;
  const std::string path = m.Data_File(engine::kUpListXml);
  if (!list.load(path)) return;
  if (auto item = engine::Item_Record_Find(list.doc(), id)) plat::xml_set_attr(item, "webselect", value);
  list.save(path);
}

std::string Web_Select_Get(Setup_Module& m, std::string_view id) {
  plat::XmlDoc list;
  if (!list.load(m.Data_File(engine::kUpListXml))) return {};
  const auto item = engine::Item_Record_Find(list.doc(), id);
  // The empty answer equals neither "0" nor "1", so the related-items check on the checklist
  // passes over an installed item in both directions.
  if (!item || plat::xml_attr(item, "setup") != "0") return {};
  return plat::xml_attr(item, "webselect") == "1" ? "1" : "0";
}

void Update_Folder_Make(Setup_Module& m, std::string_view name) {
  if (name.empty() || plat::istarts_with(name, "CD")) return;
  std::string folder = m.Data_Folder + "update";
  if (name != "update") {
    // The name becomes a path level, so "abc" gives update\abc, while one that Plain_Name_Ok
    // refuses makes no folder.
    if (!engine::Plain_Name_Ok(name)) return;
    folder += "\\" + std::string(name);
  }
  // Only the last level is made: the update folder must be there for an item's folder.
  if (!plat::dir_exists(folder)) plat::make_dir(folder);
}

std::string File_Source_Get(Setup_Module& m, std::string_view id) {
  // The page controls' rule, which the finder shares: an entry met on the hard disk is "HDD".
  return engine::File_Source_Get(m.Engine, engine::kPageItems, id, engine::Source_Rule::Hdd_Marker);
}

namespace {

bool Local_Source(const pugi::xml_node& item) {
  const std::string src = plat::ascii_upper(plat::xml_attr(item, "filesrc"));
  return src == "HDD" || src == "CD";
}

}  // namespace

bool Network_Item_Check(Setup_Module& m) {
  plat::XmlDoc list;
  if (!list.load(m.Data_File(engine::kUpListXml))) return false;
  for (const auto& x : list.select_all("//item")) {
    const auto item = x.node();
    if (plat::xml_attr(item, "webselect") != "1" || Local_Source(item)) continue;
    if (plat::ascii_upper(plat::xml_attr(item, "filesrc")) == "NETWORK") return true;
    // filesrc is neither HDD, CD nor NETWORK here, so the finder decides; one network item is
    // enough to end the search.
    if (File_Source_Get(m, plat::xml_attr(item, "id")) == "NETWORK") return true;
  }
  return false;
}

bool WebSelect_Local_Keep(Setup_Module& m) {
  plat::XmlDoc list;
  const std::string path = m.Data_File(engine::kUpListXml);
  if (!list.load(path)) return false;
  bool kept = false;
  for (const auto& x : list.select_all("//item")) {
    auto item = x.node();
    if (plat::xml_attr(item, "webselect") != "1") continue;
    const bool local = Local_Source(item);
    // Items that were not selected keep their flag as it is; "hdd" counts as local too, since
    // Local_Source compares in upper case.
    plat::xml_set_attr(item, "webselect", local ? "1" : "0");
    kept = kept || local;
  }
  list.save(path);
  forms::Do_Events();
  return kept;
}

}  // namespace pagecontrols
