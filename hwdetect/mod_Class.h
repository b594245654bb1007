#pragma once
// Device class entries: which entries of a section of norvik_up.ini become device elements
// of driver.xml, under which tag and with which facts.

#include <string>
#include <string_view>

#include "hwdetect/Hw_Scan.h"

namespace hwdetect {

// The last entry index a class reads.
constexpr int kClassEntries = 100;

// The section and tag of a class word (without regard to case); false for a word the table
// does not hold.
bool Device_Class_Find(std::string_view word, std::string& section, std::string& tag);

// Sets tag to the tag of the first generic name (Korean for the "kor" folder) that occurs in
// the device name; leaves it otherwise.
void Generic_Name_Map(std::string_view device_name, std::string_view lang_folder, std::string& tag);

void Class_Devices_Add(Hw_Scan& s, std::string_view word, int flag);

}  // namespace hwdetect
