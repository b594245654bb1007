/*
 * Decides for each item of an item list whether its install file is on the hard disk, on a CD or
 * must come from the network, and stores the answer in the item. File_Source_Set drives the work:
 * CD list ids take the location named in their detect list, other ids go through File_Source_Get,
 * which tries the download folder, then the local lists and the pool, and settles for the network
 * last. The local lookups leave their results in e.Items, where the next lookup overwrites them.
 */
#include "engine/modSetup_FileSrc.h"

#include "common/get_userinfo.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/item_ids.h"
#include "engine/modSilet_Par.h"
#include "engine/modcdfile.h"
#include "engine/update_data.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

std::string File_Source_Get(Engine& e, Item_List items, std::string_view id, Source_Rule rule) {
  // Emptied before the lookups, so that a marker left by the previous item cannot decide this one.
  e.Items.Hdd_Marker.clear();
  if (HDD_Item_Exists(e, id)) return "HDD";
  if (CD_Item_Exists(e, items, id)) {
    if (rule == Source_Rule::Hdd_Marker && e.Items.Hdd_Marker == "HDD") return "HDD";
    // Full-setup data kept under the install folder is on the hard disk.
    const std::string full = plat::ascii_upper(common::Center_Ini_Read("autoplay", "fullsetupdir"));
    return full.find(plat::ascii_upper(e.Inst_Path)) != std::string::npos ? "HDD" : "CD";
  }
  return "NETWORK";
}

void File_Source_Set(Engine& e, Item_List items, Source_Rule rule) {
  plat::XmlDoc list;
  const std::string path = Data_File_Path(e, items.File);
  if (!list.load(path)) return;
  for (const auto& x : list.select_all("//item")) {
    const auto item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    const std::string source = Cd_List_Id(id) ? Local_Location_Get(e, id) : File_Source_Get(e, items, id, rule);
    plat::xml_set_attr(item, "filesrc", source);
    // The flag is only raised here: an item with source "NETWORK" or an empty location keeps the
    // value it had.
    if (source == "HDD" || source == "CD") plat::xml_set_attr(item, "download", "1");
  }
  list.save(path);
  forms::Do_Events();
  forms::Sleep(100);
}

std::string Local_Location_Get(const Engine& e, std::string_view id) {
  const int job = Local_List_Job(Id_Part(id, 1));
  if (job == 0) return {};
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, Detect_List_File(job)))) return {};
  const std::string name = Id_Part(id, 2);
  for (const auto& entry : Detect_List_Entries(doc, Detect_List_Root(job))) {
    if (!plat::iequals(Entry_Text(entry, "NAME"), name)) continue;
    const std::string location = plat::ascii_upper(Entry_Attr(entry, "OS/SETUP", "LOCATION"));
    return location == "HDD2" ? "HDD" : location;
  }
  return {};
}

bool HDD_Item_Exists(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  const auto rec = Update_Record_Find(down.doc(), id);
  if (!rec) return false;
  const std::string file = Download_File(e, id, up_value(rec, up_filename));
  // A partly fetched file differs in length from the record, so it counts as absent and
  // File_Source_Get goes on to the local sources.
  return !file.empty() && File_Length_Is(file, up_value(rec, up_filesize));
}

bool CD_Item_Exists(Engine& e, Item_List items, std::string_view id) {
  // Set before the lookups, because the silent parameters they record are chosen by this mark.
  e.Items.Local_Setup.Upgrade_Mark.assign(1, Upgrade_Param_Check(e, items, id) ? '1' : '0');
  if (Cd_List_Id(id)) return Local_Item_Find(e, id, "") || Local_Item_Find(e, id, "1");
  if (Local_Item_Find(e, id, "3")) return true;
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  const auto rec = Update_Record_Find(down.doc(), id);
  if (!rec) return false;
  return Pool_Item_Find(e, items, up_value(rec, up_typevds), up_value(rec, up_type), up_value(rec, up_typever),
                        Pool_Mode::File_Source);
}

}  // namespace engine
