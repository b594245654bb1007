#pragma once
// Entries of the local detection lists whose setup lies on the hard disk or the CD become
// update records of the expanded catalogue up_temp.xml, unless the catalogue already has the
// same update in the same or a newer version.

#include <string>
#include <string_view>

namespace engine {

struct Engine;

// The separator of the values of a Local_Record_Text (backspace).
inline constexpr char kLocalRecordSep = '\x08';

// Adds the driver, software and Windows-update lists of the install folder, in this order,
// when the catalogue holds at least one record with a list id.
void Local_Lists_Add(Engine& e);

// True when up_temp.xml holds a user_update with a non-empty up_listid.
bool Temp_List_Check(const Engine& e);

// Adds the records of one list; code "1" drivers, "2" software, "3" Windows updates.
void Local_List_Add(const Engine& e, std::string_view list_path, std::string_view code);

// True when up_temp.xml has a record of that type for the detect string (drivers: its
// up_typevds holds it; software and Windows updates: equals it; without case).
bool Temp_Item_Exists(const Engine& e, std::string_view detect, std::string_view type);

// True when the local version is newer than every matching record of up_temp.xml.
bool Temp_Item_Newer(const Engine& e, std::string_view detect, std::string_view local_version, std::string_view type);

// Appends one user_update built from exactly 41 values joined by kLocalRecordSep, and saves.
void Temp_Record_Write(const Engine& e, std::string_view local_record_text);

// The detect string of a local entry: its DETECT text with backslashes undoubled, a PCI id
// with a subsystem cut to its vendor and device part, any other id with a subsystem cut
// before it.
std::string Local_Detect_String(std::string_view detect_text);

}  // namespace engine
