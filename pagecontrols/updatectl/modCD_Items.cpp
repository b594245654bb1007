// The CD items: the usable entries of the local detection lists (driver_g.xml, software.xml,
// w_update.xml of the data folder) added to up_list.xml as items whose ids begin with
// "CD_D_", "CD_S_" or "CD_W_". An entry is usable when its setup flag is "0" or "1" and its
// setup is present (EXISTS "1"), wherever the setup lies.

#include <cstdio>

#include "common/Module1.h"
#include "engine/detect_lists.h"
#include "engine/update_data.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "pagecontrols/updatectl/modFinder.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

namespace {

// The id prefix of a list's items by its code.
std::string_view Cd_Id_Prefix(int list_code) {
  switch (list_code) {
    case 1: return "CD_D_";
    case 2: return "CD_S_";
    case 3: return "CD_W_";
    default: return {};
  }
}

// The local date and time as "yymmdd" followed by "hhmmss".
std::string Cd_Item_Date() {
  const plat::LocalTime t = forms::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace

void Finder::CD_Items_Add() {
  for (const int code : {1, 2, 3}) {
    const std::string path = engine::Data_File_Path(e, engine::Detect_List_File(code));
    if (!common::FileExists(path)) continue;
    CD_List_Items_Add(path, code);
    forms::Do_Events();
  }
}

void Finder::CD_List_Items_Add(std::string_view list_path, int list_code) {
  plat::XmlDoc doc;
  if (!doc.load(list_path)) return;
  const std::string root = std::string("//") + std::string(engine::Detect_List_Root(list_code));
  for (const auto& list : doc.select_all(root)) {
    for (const auto& sw : plat::xml_select_all(list.node(), ".//SETUP_SW")) {
      const pugi::xml_node entry = sw.node().parent();
      const std::string setup_flag = plat::xml_text(sw.node());
      const std::string present = engine::Entry_Attr(entry, ".//OS/SETUP", "EXISTS");
      if ((setup_flag != "0" && setup_flag != "1") || present != "1") continue;
      const std::string name = engine::Entry_Text(entry, ".//NAME");
      const std::string detect = engine::Backslash_Undouble(engine::Entry_Text(entry, ".//DETECTS/DETECT"));
      CD_Item_Append(std::string(Cd_Id_Prefix(list_code)) + name, detect, "0", Cd_Item_Date());
    }
  }
}

void Finder::CD_Item_Append(std::string_view id, std::string_view detect, std::string_view patch,
                            std::string_view date) {
  const std::string path = engine::Data_File_Path(e, engine::kUpListXml);
  plat::XmlDoc list;
  if (!list.load(path) || !list.root()) return;  // the run recreated it at its start
  // Listed once, whatever its patch.
  for (const auto& x : list.select_all("//item"))
    if (plat::iequals(plat::xml_attr(x.node(), "id"), id)) return;
  engine::Item_Record_Append(list.root(), id, detect, date, patch);
  list.save(path);
}

}  // namespace pagecontrols
