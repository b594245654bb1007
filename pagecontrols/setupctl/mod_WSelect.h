#pragma once
// The item list routines the list control carries in a form of its own: the web selection
// flag webselect of up_list.xml (where the tray program's engine uses downselect of
// up_list_1.xml), the download folders, and where an item's setup comes from. Also the two
// lookups of the web selection an install start makes.

#include <string>
#include <string_view>

namespace pagecontrols {

struct Setup_Module;

// Sets webselect of the first item whose id equals the id exactly and saves up_list.xml; a
// list that does not load is left alone.
void Web_Select_Save(Setup_Module& m, std::string_view id, std::string_view value);

// "1" or "0" from webselect of the item with that id (exactly) while its setup is "0";
// "" when the item is missing or installed.
std::string Web_Select_Get(Setup_Module& m, std::string_view id);

// Makes the update folder ("update") or an item's download folder below it when missing.
// An empty name or one beginning with "CD" (any case) makes nothing: CD items install from
// their local source.
void Update_Folder_Make(Setup_Module& m, std::string_view name);

// "HDD", "CD" or "NETWORK": the engine's answer, except that an item whose local-list entry
// lies on the hard disk (LOCATION "HDD" or "HDD2") is "HDD" wherever the full-setup folder is.
std::string File_Source_Get(Setup_Module& m, std::string_view id);

// Whether a web-selected item of up_list.xml must come from the network.
bool Network_Item_Check(Setup_Module& m);

// Keeps only the web-selected items whose filesrc is "HDD" or "CD" selected; true when one
// stayed selected.
bool WebSelect_Local_Keep(Setup_Module& m);

}  // namespace pagecontrols
