#pragma once
// The item list (the tray program's up_list_1.xml, or the pages' up_list.xml, as the caller says): new items for new
// applicable updates, the download flags kept in step with the files on disk, stale items removed, and the install
// history up_his.xml.

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// The first item element below the node whose id equals the id exactly (the lookup
// "//item [@id='id']"); empty when there is none.
pugi::xml_node Item_Record_Find(const pugi::xml_node& doc, std::string_view id);

// Hands every record of the applicable list that is new and applies again to
// Item_List_Add; the number of items it added.
int New_Item_Check(Engine& e, Item_List items);

// Adds one item when it is not listed with the same patch, is offered (Windows updates,
// patch kinds other than "0" and "1", else only without a newer pool setup and when not
// installed) and its before-condition holds; true when it added it. The pages' list, made
// afresh at every run, does not offer again what was installed here with the same patch (the
// install history, or the tray program's list for what its install ran) and its install
// test finds installed.
bool Item_List_Add(Engine& e, Item_List items, std::string_view id, std::string_view srvdate, std::string_view detect,
                   std::string_view patch, std::string_view type, std::string_view version);

// True when an item with a non-empty id equal to the id (any case) has this patch.
bool Item_Patch_Find(const Engine& e, Item_List items, std::string_view id, std::string_view patch);

// True when the applicable list has the record and its file lies in full in the item's
// download folder.
bool Down_File_Check(const Engine& e, std::string_view id);

// Sets the download flag of the items from the downloaded files on disk; failures ignored.
void Download_State_Check(const Engine& e, Item_List items);

// Removes the items whose update left the applicable list or whose before-condition fails.
void Item_List_Clean(Engine& e, Item_List items);

// True when the applicable list holds a record with that up_listid (exactly).
bool Update_Entry_Exists(const Engine& e, std::string_view id);

// Writes the history record of one installed update (date yymmdd; source "1" local pool or
// CD, anything else the download) and sets the engine's recorded version.
void Install_History_Save(Engine& e, Item_List items, std::string_view id, std::string_view install_date,
                          std::string_view source);

// Copies the applicable-list record of the id into the history, replacing an older copy.
void History_Entry_Copy(const Engine& e, std::string_view id);

// "1" when the installed driver of the device named by the last history record written
// has that record's version (source other than "1") or the recorded version (source "1").
std::string Driver_Ver_Same(const Engine& e, std::string_view source);

// True when the applicable list's update of the id applies to this machine: a software or
// Windows update always, a driver when a device of the engine's table matches its detect key.
bool Update_Applies(const Engine& e, std::string_view id);

// How a caller's history step treats the items whose setup ran (asked for and not done).
struct Ran_Items_Rules {
  // The pages' list: the item is also marked as selected on the page ("webselect").
  bool web_select = false;
  // Called before the first device test when the engine's device table is empty.
  std::function<void()> devices_load;
  // An item for which this holds is left as it is (the machine still shows it missing).
  std::function<bool(const pugi::xml_node& item)> still_missing;
};

// The history step after an install: every item of the list whose setup ran and whose update
// applies to this machine is recorded in the install history (dated today, its source the
// first character of its setupsrc) and marked as selected, downloaded and set up, its setupsrc
// followed by the recorded version. The list is saved when it held such items.
void Ran_Items_Record(Engine& e, Item_List items, const Ran_Items_Rules& rules);

// True when some item is web-selected and comes from the network.
bool WebSelect_Network_Set(const Engine& e, Item_List items);

}  // namespace engine
