#pragma once
// The re-check of the item list at the tray program's start: items whose device has gone
// are dropped, installed items whose install did not take effect are offered again, items
// never installed that the machine no longer needs are dropped, and items whose install file
// is downloaded in full are marked as downloaded.
//
// Modes: "re" asks of an installed item whether the machine still shows the old state (it
// must be installed again); "del" asks of an item whose setup has not run whether the
// machine has meanwhile reached the item's state (it is no longer needed). Any other mode
// answers false.

#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// Loads the item list, re-checks every item with a detect string and saves it once.
void Item_List_Recheck(const Engine& e, Item_List items);

// The driver entry of up_down.xml for the detect string against the devices it matches.
bool Driver_Item_Recheck(const Engine& e, std::string_view detect, std::string_view mode);

// A software or Windows-update entry of up_down.xml by its install condition.
bool Software_Item_Recheck(const Engine& e, std::string_view id, std::string_view mode);

// "re": the hotfix is not installed; "del": it is.
bool Hotfix_Item_Recheck(const Engine& e, std::string_view hotfix_id, std::string_view mode);

// True when the item's install file lies in full in its download folder.
bool Item_File_Exists(const Engine& e, std::string_view id);

}  // namespace engine
