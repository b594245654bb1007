#pragma once
// Windows version and edition, the OS code that the update catalogues are keyed on, the
// machine kind (tablet, notebook, desktop) and the model facts of the device list.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Sys_Facts.h"

namespace common {

// Sets Windows_Dir and System_Dir.
void Win_Folders_Load(Sys_Facts& f);

// Sets Os_Edition and Os_SP from the version records; callers empty both first. A failed
// version query, or a major version other than 5 and 6, leaves both as they were.
void Os_Edition_Text(Sys_Facts& f);

// value and 0xFFFF.
int32_t Low_Word(int32_t value);

// The text before its first NUL (all of it when it holds none), trimmed of blanks.
std::string Null_Cut_Trim(std::string_view text);

// The OS code: "XP-PRO-SP2", "MCE-HOME64-SP1", "LH-PRO32-SP0", "2K", "ME", "98"; "XP" for
// any other Windows and when the version query fails. Runs Os_Edition_Text for XP, XP64 and
// LH (emptying Os_Edition and Os_SP first).
std::string Os_Short_Code(Sys_Facts& f);

// "T" on a tablet PC, else "N" when the device-install library reports a notebook, else
// "D". The program folder (and its drive) becomes the current folder first, because the
// library expects to run there.
std::string Machine_Kind_Get();

// Loads Model_Name, Sub_Model and SubSys_No from driver.xml of the install folder (a folder
// ending with "\"; empty texts when the file or a node is missing); returns Model_Name.
std::string Model_Info_Load(Sys_Facts& f, std::string_view install_folder);

// "1.0".
std::string Info_Version_Get();

}  // namespace common
