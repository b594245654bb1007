/*
 * Brings a saved item list back in line with the machine, choosing the tests by the type letter in
 * the second part of each id. Drivers are compared by version with the devices they match,
 * software by the registry or file condition of its up_down.xml record, and Windows updates by the
 * hotfix keys together with that condition. The engine's device table must be loaded first,
 * because with an empty one every driver item that has a detect string is dropped.
 */
#include "engine/getversion_recheck.h"

#include "common/Module1.h"
#include "common/mod_str_Ver.h"
#include "engine/engine.h"
#include "engine/get_regpatch.h"
#include "engine/item_ids.h"
#include "engine/mod_Device.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/swinsdetect.h"
#include "engine/update.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string Trim(std::string_view s) { return plat::trim(s, " "); }

// "re": the wanted version is newer than the installed one; "del": it is older, or the same
// while the update is not one to install again.
bool Version_Mode(std::string_view mode, std::string_view wanted, std::string_view installed, std::string_view patch) {
  // Wanted 2.0 against installed 1.5 compares as 1 and answers "re". With 2.0 on both sides "del"
  // holds for patch "0" alone, and for other patches neither mode does, so the item stays as it
  // is.
  const int v = common::Version_Compare(wanted, installed);
  if (mode == "re") return v == 1;
  if (mode == "del") return v == -1 || (v == 0 && patch == "0");
  return false;
}

// "re" when the thing is absent, "del" when it is present.
bool Presence_Mode(std::string_view mode, bool present) {
  if (mode == "re") return !present;
  if (mode == "del") return present;
  return false;
}

// Both flags have to go back: Ran_Items_Record takes runsetup "1" with setup "0" for an install
// that has just run, and would record the item as installed again.
void Reset(pugi::xml_node item) {
  plat::xml_set_attr(item, "runsetup", "0");
  plat::xml_set_attr(item, "setup", "0");
}

}  // namespace

bool Driver_Item_Recheck(const Engine& e, std::string_view detect, std::string_view mode) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  pugi::xml_node rec;
  for (const auto& x : down.select_all("//user_update")) {
    // The record is found by its whole detect text, not by the item's id, and the first one in the
    // document counts.
    if (plat::iequals(up_value(x.node(), up_typevds), detect)) {
      rec = x.node();
      break;
    }
  }
  if (!rec) return false;
  const Detect_Key key(up_value(rec, up_typevds));
  // One matching device is enough. With patch "0", wanted 2.0 and two devices at 1.0 and 2.0, "re"
  // is answered by the first and "del" by the second.
  for (const auto& dev : e.Devices) {
    if (Device_Detect_Match(dev, key) &&
        Version_Mode(mode, up_value(rec, up_typever), dev.Version, up_value(rec, up_patch)))
      return true;
  }
  return false;
}

bool Software_Item_Recheck(const Engine& e, std::string_view id, std::string_view mode) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  const auto rec = Update_Record_Find(down.doc(), id);
  if (!rec) return false;
  const std::string con = up_value(rec, up_install_con);
  const std::string str = up_value(rec, up_install_str);
  const std::string value = up_value(rec, up_install_value);
  const std::string patch = up_value(rec, up_patch);

  if (plat::iequals(con, "reg")) {
    // Without a comma the string is a pure presence test, of a device type or of a registry key,
    // and the patch plays no part. With one, the first part names the registry value and the
    // second the wanted version.
    if (str.find(',') == std::string::npos) {
      if (plat::ascii_upper(str).find("DEVICETYPE") != std::string::npos)
        return Presence_Mode(mode, DeviceType_Check("1", Trim(value)));
      return Presence_Mode(mode, Reg_Key_Exists(Trim(str)));
    }
    // The registry value and the wanted version compared as versions (10.0 is newer than
    // 9.0), like every other version of the engine.
    const auto parts = Comma_Parts(str);
    return Version_Mode(mode, Trim(parts[1]), Reg_Value_Read(parts[0]), patch);
  }
  if (plat::iequals(con, "file")) {
    const std::string word = plat::ascii_lower(Trim(str));
    const std::string path = Install_File_Path(e, id, word, value);
    if (word == "find") return Presence_Mode(mode, common::FileExists(path));
    if (word != "ver" && word != "date") return false;
    const std::string found = word == "ver" ? File_Version_Get(path) : File_Date_Get(path);
    const auto parts = Comma_Parts(value);
    // The third comma part of the value field is the wanted version or date; with fewer parts an
    // empty text is compared.
    return Version_Mode(mode, parts.size() > 2 ? parts[2] : std::string(), found, patch);
  }
  return false;
}

bool Hotfix_Item_Recheck(const Engine& e, std::string_view hotfix_id, std::string_view mode) {
  if (mode != "re" && mode != "del") return false;
  return Presence_Mode(mode, Hotfix_Installed(e, Trim(hotfix_id)));
}

bool Item_File_Exists(const Engine& e, std::string_view id) { return HDD_Item_Exists(e, id); }

void Item_List_Recheck(const Engine& e, Item_List items) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc list;
  if (!list.load(path)) return;
  std::vector<pugi::xml_node> gone;
  for (const auto& x : list.select_all("//item")) {
    auto item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    const std::string detect = plat::xml_attr(item, "detect");
    // An item without a detect string is left wholly alone, its download flags included.
    if (detect.empty()) continue;
    const std::string setup = plat::xml_attr(item, "setup");
    const std::string runsetup = plat::xml_attr(item, "runsetup");
    const std::string type = plat::ascii_upper(Id_Part(id, 1));
    bool removed = false;

    if (type == "D") {
      // A device that has gone outweighs every flag, so even an installed driver item is dropped.
      if (!Device_Find(e.Devices, detect)) {
        removed = true;
      } else if (setup == "1") {
        if (Driver_Item_Recheck(e, detect, "re")) Reset(item);
      } else if (runsetup == "0") {
        removed = Driver_Item_Recheck(e, detect, "del");
      }
      // This also catches an item that was reset just above: if its install test passes, it is
      // dropped instead of offered again.
      if (!removed && Item_Installed_Check(e, id) == "1") removed = true;
    } else if (type == "S") {
      if (setup == "1" && Software_Item_Recheck(e, id, "re"))
        Reset(item);
      else if (runsetup == "0" && Software_Item_Recheck(e, id, "del"))
        removed = true;
    } else if (type == "W") {
      // Offering again needs both tests to miss the update, while for dropping one sign of its
      // presence is enough.
      if (setup == "1" && Hotfix_Item_Recheck(e, detect, "re") && Software_Item_Recheck(e, id, "re"))
        Reset(item);
      else if (runsetup == "0")
        removed = Hotfix_Item_Recheck(e, detect, "del") || Software_Item_Recheck(e, id, "del");
    }

    if (removed) {
      gone.push_back(item);
      continue;
    }
    // The flags are only raised here; when the file is not there they keep their values.
    if (Item_File_Exists(e, id)) {
      plat::xml_set_attr(item, "downselect", "1");
      plat::xml_set_attr(item, "download", "1");
    }
  }
  // Removal waits for the end of the walk, so that the selected nodes stay valid while they are
  // read.
  Nodes_Remove(gone);
  list.save(path);
}

}  // namespace engine
