/*
 * Keeps the item lists in step with up_down.xml: it adds records that apply to the machine, drops
 * items that no longer qualify, sets the download flags from the files on disk and turns items
 * whose setup has run into installed ones with a history entry. Routines that change a file load
 * it, edit it and save it whole, so a document held open across a call that saves the same file
 * would undo that call's work. Some results travel through the engine's Items fields, which makes
 * the order of calls matter, as between Install_History_Save and Driver_Ver_Same.
 */
#include "engine/item_list.h"

#include "common/Module1.h"
#include "common/mod_str_Ver.h"
#include "engine/before_condition.h"
#include "engine/engine.h"
#include "engine/get_regpatch.h"
#include "engine/item_ids.h"
#include "engine/mod_Device.h"
#include "engine/modcdfile.h"
#include "engine/swinsdetect.h"
#include "engine/update.h"
#include "engine/update_data.h"
#include "forms/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string Trim(std::string_view s) { return plat::trim(s, " "); }

// A version equal to the installed one makes a new item only for these patch kinds.
bool Patch_Reoffers(std::string_view patch) { return patch == "1" || patch == "2"; }

// Against an installed 1.9 an update 1.10 is newer and passes with any patch. At equal versions
// patch "1" or "2" passes and "0" does not; an older update never does.
bool Newer_Or_Reoffered(std::string_view update_version, std::string_view installed, std::string_view patch) {
  const int v = common::Version_Compare(update_version, installed);
  return v == 1 || (v == 0 && Patch_Reoffers(patch));
}

// Whether a record of the applicable list applies to the machine again, for the new-item
// pass: the filter's tests without the version field.
bool Record_Applies_Again(const Engine& e, const pugi::xml_node& rec) {
  const std::string type = plat::ascii_upper(Trim(up_value(rec, up_type)));
  const std::string patch = up_value(rec, up_patch);
  const std::string version = up_value(rec, up_typever);
  if (type == "D") {
    const Detect_Key detect(up_value(rec, up_typevds));
    // One matching device with an older driver is enough, even when another already has the new
    // one.
    for (const auto& dev : e.Devices)
      if (Device_Detect_Match(dev, detect) && Newer_Or_Reoffered(version, dev.Version, patch)) return true;
    return false;
  }
  if (type != "S" && type != "W") return false;
  const std::string str = up_value(rec, up_install_str);
  // Without an install string the hotfix keys are all there is to judge a Windows update by. With
  // one, the install condition below decides alone.
  if (type == "W" && str.empty()) return !Hotfix_Installed(e, Trim(up_value(rec, up_typevds)));

  const std::string con = up_value(rec, up_install_con);
  const std::string value = up_value(rec, up_install_value);
  if (plat::iequals(con, "reg")) {
    if (str.find(',') == std::string::npos) {
      // Presence tests have no version to compare, so here the patch kind cannot bring back
      // something that is present.
      if (plat::ascii_upper(str).find("DEVICETYPE") != std::string::npos) return !DeviceType_Check("1", Trim(value));
      return !Reg_Key_Exists(Trim(str));
    }
    // The installed value against the wanted version, compared as versions (1.10 is newer
    // than 1.9), as the filter compares them.
    const auto parts = Comma_Parts(str);
    return Newer_Or_Reoffered(Trim(parts[1]), Reg_Value_Read(parts[0]), patch);
  }
  if (plat::iequals(con, "file")) {
    const std::string word = plat::ascii_lower(Trim(str));
    const std::string path = Install_File_Path(e, up_value(rec, up_listid), word, value);
    // Unlike the registry presence tests, a file that is there is still offered again for patch
    // "1" or "2".
    if (word == "find") return !common::FileExists(path) || Patch_Reoffers(patch);
    if (word != "ver" && word != "date") return false;
    const std::string found = word == "ver" ? File_Version_Get(path) : File_Date_Get(path);
    const auto parts = Comma_Parts(value);
    // The wanted version or date is the third comma part of the value field; an empty text stands
    // in when there are fewer.
    return Newer_Or_Reoffered(parts.size() > 2 ? parts[2] : std::string(), found, patch);
  }
  return false;
}

// The first record of the document whose up_listid equals the id without regard to case.
pugi::xml_node Update_Record_Find_NoCase(const pugi::xml_node& doc, std::string_view id) {
  // Each record is compared in turn because an XPath comparison of strings heeds case. When none
  // fits, the empty node returned tests as false.
  for (const auto& x : plat::xml_select_all(doc, "//user_update"))
    if (plat::iequals(up_value(x.node(), up_listid), id)) return x.node();
  return {};
}

// Whether the pages' list should leave out an update that it would offer again whatever is
// installed (a patch kind other than "0" and "1"): the tray program's list keeps such an
// item once it has offered it, and so offers it once; the pages' list is made afresh at every
// run of the finder and keeps nothing, so there the install history stands for that memory,
// with the tray program's list for what its install ran and its next start records. An
// update installed here with the same patch, whose install test now passes, is not offered
// again.
bool Installed_Before(const Engine& e, Item_List items, std::string_view id, std::string_view patch) {
  if (items.File != kPageItems.File) return false;
  bool installed_here = false;
  plat::XmlDoc his;
  if (his.load(Data_File_Path(e, kUpHisXml))) {
    const pugi::xml_node rec = Update_Record_Find_NoCase(his.doc(), id);
    // The patch has to agree as well: a history entry with patch "2" does not hold back patch "3"
    // of the same id.
    installed_here = rec && up_value(rec, up_patch) == patch;
  }
  plat::XmlDoc tray;
  if (!installed_here && tray.load(Data_File_Path(e, kTrayItems.File))) {
    for (const auto& x : tray.select_all("//item")) {
      const pugi::xml_node item = x.node();
      if (plat::iequals(plat::xml_attr(item, "id"), id) && plat::xml_attr(item, "patch") == patch &&
          (plat::xml_attr(item, "runsetup") == "1" || plat::xml_attr(item, "setup") == "1"))
        installed_here = true;
    }
  }
  // The memory alone is not enough: once the update has been removed from the machine its install
  // test fails and it may be offered again.
  return installed_here && Item_Installed_Check(e, id) == "1";
}

}  // namespace

pugi::xml_node Item_Record_Find(const pugi::xml_node& doc, std::string_view id) {
  // The id goes in as a quoted XPath literal, so a quote mark inside it cannot change the
  // expression. The match heeds case, unlike the walks that use iequals.
  return plat::xml_select_single(doc, "//item[@id=" + plat::xpath_literal(id) + "]");
}

int New_Item_Check(Engine& e, Item_List items) {
  int added = 0;
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return added;
  for (const auto& x : down.select_all("//user_update")) {
    const auto rec = x.node();
    const std::string id = up_value(rec, up_listid);
    // Item_Patch_Find looks at every item of the id, whereas Item_List_Add looks at the first one.
    // In a list that holds the id with patches "1" and "2", this test is the one that stops
    // another "2".
    if (id.empty() || Item_Patch_Find(e, items, id, up_value(rec, up_patch)) || up_value(rec, up_typemodel).empty())
      continue;
    if (!Record_Applies_Again(e, rec)) continue;
    // The count rises only when the item passed the further tests of the add and the list was
    // saved.
    if (Item_List_Add(e, items, id, up_value(rec, up_date), up_value(rec, up_typevds), up_value(rec, up_patch),
                      up_value(rec, up_type), up_value(rec, up_typever)))
      ++added;
  }
  return added;
}

bool Item_List_Add(Engine& e, Item_List items, std::string_view id, std::string_view srvdate, std::string_view detect,
                   std::string_view patch, std::string_view type, std::string_view version) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc list;
  if (!list.load(path)) return false;
  for (const auto& x : list.select_all("//item")) {
    if (!plat::iequals(plat::xml_attr(x.node(), "id"), id)) continue;
    // Only the same patch stops the add; the same id with another patch is added beside it.
    if (plat::xml_attr(x.node(), "patch") == patch) return false;
    break;
  }

  const bool windows_update = plat::iequals(Trim(type), "W");
  // Patch "0" and "1" need the pool's consent and an install test that does not pass yet. Windows
  // updates and the other patch kinds skip both, since they may be offered over an installed
  // state, and at this step only Installed_Before holds them back.
  if (!windows_update && (patch == "0" || patch == "1")) {
    if (!Pool_Item_Find(e, items, detect, type, version, Pool_Mode::No_Newer)) return false;
    if (Item_Installed_Check(e, id) == "1") return false;
  } else if (Installed_Before(e, items, id, patch)) {
    return false;
  }
  if (!Before_Condition_Check(e, id, "")) return false;

  // The loaded list is first changed here, so every refusal above leaves the file as it was.
  Item_Record_Append(list.root(), id, detect, srvdate, patch);
  return list.save(path);
}

bool Item_Patch_Find(const Engine& e, Item_List items, std::string_view id, std::string_view patch) {
  plat::XmlDoc list;
  if (!list.load(Data_File_Path(e, items.File))) return false;
  for (const auto& x : list.select_all("//item")) {
    const std::string item_id = plat::xml_attr(x.node(), "id");
    if (!item_id.empty() && plat::iequals(item_id, id) && plat::xml_attr(x.node(), "patch") == patch) return true;
  }
  return false;
}

bool Down_File_Check(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  const auto rec = Update_Record_Find(down.doc(), id);
  if (!rec) return false;
  const std::string file = Download_File(e, id, up_value(rec, up_filename));
  // The length is compared with the record, so a download that broke off does not count. An id or
  // file name that is not plain gives an empty path and reads as not downloaded.
  return !file.empty() && File_Length_Is(file, up_value(rec, up_filesize));
}

void Download_State_Check(const Engine& e, Item_List items) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc list;
  if (!list.load(path)) return;
  for (const auto& x : list.select_all("//item")) {
    auto item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    // Items with priority "0" keep whatever download flag they have.
    if (Item_Priority_Read(e, id) == "0") continue;
    if (plat::xml_attr(item, "detect").empty()) continue;
    // The flag is lowered only for items that are not installed: an installed item stays marked as
    // downloaded after its file has been deleted.
    if (Down_File_Check(e, id))
      plat::xml_set_attr(item, "download", "1");
    else if (plat::xml_attr(item, "setup") == "0")
      plat::xml_set_attr(item, "download", "0");
  }
  list.save(path);
}

void Item_List_Clean(Engine& e, Item_List items) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc list;
  if (!list.load(path)) return;
  std::vector<pugi::xml_node> gone;
  for (const auto& x : list.select_all("//item")) {
    auto item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    // The flag lives in the engine and outlasts a check, so without this line one failed item
    // could take later ones with it.
    e.Before_Condition_Failed = false;
    if (!Update_Entry_Exists(e, id)) {
      gone.push_back(item);
      continue;
    }
    // The answer returned is not used; the flag set in the engine decides whether the item goes.
    Before_Condition_Check(e, id, "");
    if (e.Before_Condition_Failed) gone.push_back(item);
  }
  Nodes_Remove(gone);
  list.save(path);
}

bool Update_Entry_Exists(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  return static_cast<bool>(Update_Record_Find(down.doc(), id));
}

void History_Entry_Copy(const Engine& e, std::string_view id) {
  const std::string his_path = Data_File_Path(e, kUpHisXml);
  // The file has to exist before the load below, or the first install on a machine would leave no
  // history.
  History_File_Create(his_path);
  plat::XmlDoc down, his;
  if (!down.load(Data_File_Path(e, kUpDownXml)) || !his.load(his_path) || !his.root()) return;
  const auto rec = Update_Record_Find_NoCase(down.doc(), id);
  if (rec) {
    auto old = Update_Record_Find(his.doc(), id);
    if (!old) {
      his.root().append_copy(rec);
    } else {
      // The new copy goes in before the old entry is removed, because the old one marks the place.
      // The entry so keeps its position in the history, and an id does not gain a second one.
      old.parent().insert_copy_before(rec, old);
      old.parent().remove_child(old);
    }
  }
  his.save(his_path);
}

void Install_History_Save(Engine& e, Item_List items, std::string_view id, std::string_view install_date,
                          std::string_view source) {
  // This call saves the history file itself, so it must come before the load below, which then
  // sees the fresh entry. Loading first would write the old state back at the end.
  History_Entry_Copy(e, id);
  const std::string his_path = Data_File_Path(e, kUpHisXml);
  plat::XmlDoc his;
  if (!his.load(his_path)) return;
  const auto rec = Update_Record_Find_NoCase(his.doc(), id);
  if (!rec) {
    his.save(his_path);
    return;
  }
  plat::xml_set_attr(rec, "up_install_date", install_date);

  const std::string type = plat::ascii_upper(Trim(up_value(rec, up_type)));
  const std::string vds = up_value(rec, up_typevds);
  const std::string ver = up_value(rec, up_typever);
  const std::string con = up_value(rec, up_install_con);
  const std::string str = up_value(rec, up_install_str);
  const std::string value = up_value(rec, up_install_value);
  // These are the values for a type letter that no branch below handles: the record's own version
  // and a failed result.
  std::string recorded = ver;
  std::string result = "0";
  if (source == "1" && (type == "D" || type == "S")) {
    // Installed from the pool: the pool entry's version and install condition decide.
    e.Items.Pool_Condition = {};
    // The search leaves its finding in Pool_Condition, emptied just before. When nothing is found,
    // the version and condition are blank instead of those of an earlier item.
    Pool_Item_Find(e, items, vds, type, ver, Pool_Mode::Install_Condition);
    const auto& pool = e.Items.Pool_Condition;
    recorded = pool.Version;
    result = type == "D" ? Driver_Install_Check(e, id, vds, pool.Kind, pool.Str, pool.Value, "1", "")
                         : Software_Install_Check(e, id, pool.Kind, pool.Str, pool.Value, "");
  } else if (type == "D") {
    result = Driver_Install_Check(e, id, vds, con, str, value, "0", "");
  } else if (type == "S") {
    result = Software_Install_Check(e, id, con, str, value, "");
  } else if (type == "W") {
    // Either sign is enough: the hotfix keys are asked first, and the record's install condition
    // only when they do not name the update.
    result = Hotfix_Installed(e, Trim(vds)) ? "1" : Software_Install_Check(e, id, con, str, value, "");
  }
  plat::xml_set_attr(rec, "up_install_result", result);
  // Source "1" with pool version 2.5 is stored as "1,2.5".
  plat::xml_set_attr(rec, "setupsrc", std::string(source) + "," + recorded);
  // These fields outlast the call: Ran_Items_Record copies the version into the item, and
  // Driver_Ver_Same compares the installed driver with them. The early returns above leave them
  // untouched.
  e.Items.Recorded_Version = recorded;
  e.Items.History_Detect = vds;
  e.Items.History_Version = ver;
  his.save(his_path);
}

std::string Driver_Ver_Same(const Engine& e, std::string_view source) {
  // No detect string has been kept by a history save, so there is nothing to compare with.
  if (e.Items.History_Detect.empty()) return "0";
  const std::string installed = Device_Version_Get(e, e.Items.History_Detect);
  // A driver installed from the pool is measured against the pool entry's version, any other
  // against the version of its catalogue record.
  const std::string& wanted = source == "1" ? e.Items.Recorded_Version : e.Items.History_Version;
  return common::Version_Compare(installed, wanted) == 0 ? "1" : "0";
}

bool Update_Applies(const Engine& e, std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(Data_File_Path(e, kUpDownXml))) return false;
  const pugi::xml_node rec = Update_Record_Find(down.doc(), id);
  if (!rec) return false;
  // Software and Windows updates apply as soon as the list has a record for them; a driver also
  // needs a matching device.
  const std::string type = up_value(rec, up_type);
  if (plat::iequals(type, "S") || plat::iequals(type, "W")) return true;
  if (!plat::iequals(type, "D")) return false;
  const Detect_Key key(up_value(rec, up_typevds));
  for (const auto& dev : e.Devices)
    if (Device_Detect_Match(dev, key)) return true;
  return false;
}

void Ran_Items_Record(Engine& e, Item_List items, const Ran_Items_Rules& rules) {
  const std::string path = Data_File_Path(e, items.File);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  std::vector<pugi::xml_node> ran;
  for (const auto& x : doc.select_all("//item")) {
    const pugi::xml_node item = x.node();
    // This pair of flags means that the setup has run but is not recorded yet. Recording sets
    // setup to "1", so a later call passes the item over.
    if (plat::xml_attr(item, "runsetup") == "1" && plat::xml_attr(item, "setup") == "0") ran.push_back(item);
  }
  if (ran.empty()) return;
  // A driver applies only to a device of this machine: the device table first.
  if (e.Devices.empty() && rules.devices_load) rules.devices_load();
  const plat::LocalTime today = forms::Now();
  char date[8];
  // 5 March 2009 becomes 090305; the buffer holds these six digits and the closing zero.
  std::snprintf(date, sizeof date, "%02d%02d%02d", today.year % 100, today.month, today.day);
  for (pugi::xml_node item : ran) {
    const std::string id = plat::xml_attr(item, "id");
    // An item skipped here or by still_missing keeps its flags, so the next call looks at it
    // again.
    if (!Update_Applies(e, id)) continue;
    if (rules.still_missing && rules.still_missing(item)) continue;
    if (rules.web_select) plat::xml_set_attr(item, "webselect", "1");
    for (const char* flag : {"downselect", "setupselect", "download", "setup"}) plat::xml_set_attr(item, flag, "1");
    const std::string src = plat::trim(plat::xml_attr(item, "setupsrc"));
    // Only the first character is kept: "1,2.5" gives "1", so the version added below replaces the
    // old one instead of piling up behind it.
    const std::string mark = src.empty() ? "" : src.substr(0, 1);
    // Install_History_Save can return before it sets this field, and the item would then get the
    // version of the one before it.
    e.Items.Recorded_Version.clear();
    Install_History_Save(e, items, id, date, mark);
    plat::xml_set_attr(item, "setupsrc", mark + "," + e.Items.Recorded_Version);
  }
  // Until this save the new flags exist in memory only, so whatever the loop calls still finds the
  // old ones in the list file.
  doc.save(path);
}

bool WebSelect_Network_Set(const Engine& e, Item_List items) {
  plat::XmlDoc list;
  if (!list.load(Data_File_Path(e, items.File))) return false;
  // One item that has both marks settles the answer; a list that does not load answers false.
  for (const auto& x : list.select_all("//item"))
    if (plat::xml_attr(x.node(), "webselect") == "1" && plat::iequals(plat::xml_attr(x.node(), "filesrc"), "NETWORK"))
      return true;
  return false;
}

}  // namespace engine
