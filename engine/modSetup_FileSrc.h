#pragma once
// Where each listed item's install file comes from: its download folder ("HDD"), the CD or a
// setup folder outside the install folder ("CD"), or the server ("NETWORK").

#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// Which rule decides between the hard disk and the CD for an item found in a local source.
enum class Source_Rule {
  Setup_Folder,  // the tray program's: "HDD" only when the full-setup folder lies in the install folder
  Hdd_Marker,    // the page controls': also "HDD" when the item's local-list entry lies on the hard disk
};

// Writes filesrc on every item of the item list and marks local items as downloaded.
void File_Source_Set(Engine& e, Item_List items, Source_Rule rule = Source_Rule::Setup_Folder);

// "HDD", "CD" or "NETWORK" for a list id.
std::string File_Source_Get(Engine& e, Item_List items, std::string_view id,
                            Source_Rule rule = Source_Rule::Setup_Folder);

// The location text of a CD list id's entry, "HDD2" reported as "HDD"; empty when the entry
// is not found.
std::string Local_Location_Get(const Engine& e, std::string_view id);

// True when the item's install file lies in full in its download folder.
bool HDD_Item_Exists(const Engine& e, std::string_view id);

// True when the item's setup is found locally; fills the Local_Setup_Record (its upgrade
// mark first).
bool CD_Item_Exists(Engine& e, Item_List items, std::string_view id);

}  // namespace engine
