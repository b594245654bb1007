#include "engine/setup_list.h"

#include "common/Module1.h"
#include "common/get_userinfo.h"
#include "engine/engine.h"
#include "engine/item_ids.h"
#include "engine/path_guard.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

// The local list of a type letter and the element that holds its entries.
struct Local_List {
  const char* file;
  const char* element;
};
const Local_List* Local_List_Of(std::string_view type) {
  static constexpr Local_List kDrivers{"driver_g.xml", "DRIVER_LIST"};
  static constexpr Local_List kSoftware{"software.xml", "SOFTWARE_LIST"};
  static constexpr Local_List kUpdates{"w_update.xml", "XPSUPP_LIST"};
  if (type == "D") return &kDrivers;
  if (type == "S") return &kSoftware;
  if (type == "W") return &kUpdates;
  return nullptr;
}

// What a full item carries, in the order of its attributes.
struct Full_Item {
  std::string setup_desc, server, zipfile, setup_path, setup_type, silent, silent_par, excep, uninstall_con,
      uninstall_str;
};

// The first entry (the parent of a SETUP_SW) whose NAME equals the name, in upper case.
pugi::xml_node Entry_Find(const plat::XmlDoc& list, const char* element, std::string_view name) {
  const std::string wanted = plat::ascii_upper(name);
  for (const auto& l : list.select_all(std::string("//") + element))
    for (const auto& sw : plat::xml_select_all(l.node(), ".//SETUP_SW")) {
      const pugi::xml_node entry = sw.node().parent();
      if (plat::ascii_upper(plat::xml_text(plat::xml_select_single(entry, ".//NAME"))) == wanted) return entry;
    }
  return {};
}

// Every doubled backslash made single.
std::string Single_Backslashes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\\' || out.empty() || out.back() != '\\') out += c;
  return out;
}

// A setup path of the entry: a relative path that stays below the folder it is joined to.
std::string Joined(std::string_view folder, std::string_view relative) {
  if (!Relative_Path_Ok(relative)) return {};
  return std::string(folder) + std::string(relative);
}

Full_Item Full_Item_Read(const Engine& e, std::string_view id) {
  Full_Item f;
  const Local_List* kind = Local_List_Of(Id_Part(id, 1));
  const std::string name = Id_Part(id, 2);
  plat::XmlDoc list;
  if (!kind || name.empty() || !list.load(e.Inst_Path + kind->file)) return f;
  const pugi::xml_node entry = Entry_Find(list, kind->element, name);
  if (!entry) return f;
  f.setup_desc = name;
  const pugi::xml_node del = plat::xml_select_single(entry, ".//OS/DEL_SW");
  f.uninstall_str = plat::xml_text(del);
  if (del.first_attribute()) f.uninstall_con = del.attribute("CONDITION").value();
  const pugi::xml_node setup = plat::xml_select_single(entry, ".//OS/SETUP");
  const std::string relative = Single_Backslashes(plat::xml_text(setup));
  const pugi::xml_node os = plat::xml_select_single(entry, ".//OS");
  if (plat::ascii_upper(setup.attribute("LOCATION").value()) == "HDD" && os.first_attribute()) {
    const std::string folder = Download_Folder(e, os.attribute("ID").value());
    const std::string file = os.attribute("FILENAME").value();
    f.server = "1";
    if (!folder.empty() && Plain_Name_Ok(file)) f.zipfile = folder + file;
    if (!folder.empty()) f.setup_path = Joined(folder, relative);
  } else {
    f.server = "0";
    const std::string full = Joined(common::Center_Ini_Read("autoplay", "fullsetupdir"), relative);
    f.setup_path = !full.empty() && common::FileExists(Single_Backslashes(full))
                       ? full
                       : Joined(common::Center_Ini_Read("autoplay", "setupdir"), relative);
  }
  f.setup_type = plat::trim(plat::xml_text(plat::xml_select_single(entry, ".//OS/SETUP_TYPE")));
  f.excep = setup.attribute("FIND").value();
  f.silent = setup.attribute("SILENT").value();
  f.silent_par = setup.attribute("SILENT_PAR").value();
  return f;
}

}  // namespace

void Setup_List_Create(std::string_view path) {
  if (plat::file_exists(path)) {
    // A list left read-only or hidden by an earlier run is still replaced.
    plat::set_attributes(path, plat::kAttrNormal);
  }
  plat::XmlDoc doc;
  if (!doc.load_xml(kSetupListNewText)) return;
  doc.save(path);
  forms::Do_Events();
}

void Setup_List_Item_Add(std::string_view id, std::string_view path) { Setup_List_Item_Add(id, path, {}); }

namespace {

using Item_Fields = std::vector<std::pair<std::string, std::string>>;

// Appends <item id=... (fields) setup="0"/>, with usersetup="0" after it for an item the
// batch setup program's own checks have not seen yet. Built as an element, not pasted into
// markup, so an id or a value holding a quote or an ampersand is stored as it is and can
// add no attribute of its own.
void item_append(std::string_view id, std::string_view path, const Item_Fields& fields, bool user_mark) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  auto root = doc.root();
  if (!root) return;
  auto item = root.append_child("item");
  plat::xml_set_attr(item, "id", id);
  for (const auto& [name, value] : fields) plat::xml_set_attr(item, name, value);
  plat::xml_set_attr(item, "setup", "0");
  if (user_mark) plat::xml_set_attr(item, "usersetup", "0");
  doc.save(path);
  forms::Do_Events();
}

}  // namespace

void Setup_List_Item_Add(std::string_view id, std::string_view path, const Item_Fields& fields) {
  item_append(id, path, fields, false);
}

void Setup_List_Build(const Engine& e, std::string_view id, std::string_view path) {
  const Full_Item f = Full_Item_Read(e, id);
  item_append(id, path,
              {{"setup_desc", f.setup_desc},
               {"server", f.server},
               {"zipfile", f.zipfile},
               {"setup_path", f.setup_path},
               {"setup_type", f.setup_type},
               {"silent", f.silent},
               {"silent_par", f.silent_par},
               {"excep", f.excep},
               {"up_uninstall_con", f.uninstall_con},
               {"up_uninstall_str", f.uninstall_str}},
              true);
}

void Setup_List_Item_Done(std::string_view id, std::string_view path, std::string_view usersetup) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (auto item : doc.select_all("//item")) {
    auto node = item.node();
    const auto a = node.attribute("id");
    if (!a || a.value() != id) continue;
    plat::xml_set_attr(node, "setup", "1");
    plat::xml_set_attr(node, "usersetup", usersetup);
    break;
  }
  doc.save(path);
}

void Setup_List_Item_Undo(std::string_view id, std::string_view path) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (auto item : doc.select_all("//item")) {
    auto node = item.node();
    const auto a = node.attribute("id");
    if (!a || a.value() != id) continue;
    plat::xml_set_attr(node, "setup", "0");
    node.remove_attribute("usersetup");
    doc.save(path);
    return;
  }
}

}  // namespace engine
