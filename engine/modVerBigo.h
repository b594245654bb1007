#pragma once
// The upgrade flag fileupchk of every item: "1" when an older version of what the update
// installs is already on the machine (its setup then runs with the upgrade parameters),
// else "0"; always "0" for Windows updates. Items of the local lists take it from their
// entry's install test result, items of the server catalogue from their install condition.

#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// Sets fileupchk on every item of the item list and saves it; nothing when the list does
// not load.
void Upgrade_Flag_Set(const Engine& e, Item_List items);

// "1" when the item's entry in driver_g.xml (type D) or software.xml (type S), found by the
// id's third part against its NAME, has the install test result "1".
std::string CD_Upgrade_Check(const Engine& e, std::string_view id);

// "1" when the installed version named by the catalogue record's install condition is older.
std::string Web_Upgrade_Check(const Engine& e, std::string_view id);

std::string Software_Older_Check(const Engine& e, std::string_view id, std::string_view kind, std::string_view text,
                                 std::string_view value);
std::string Driver_Older_Check(const Engine& e, std::string_view id, std::string_view hardware_ids,
                               std::string_view kind, std::string_view text, std::string_view value);

// A date text ("m-d-yyyy", "m/d/yyyy", "yyyy-m-d", "yyyymmdd", with an optional "hh:mm[:ss]")
// as "yyyymmddhhmm"; empty when it is not a date.
std::string Date_Text_Stamp(std::string_view date);

}  // namespace engine
