#pragma once
// The facts about the machine that the shared routines load once and the program keeps for
// its life: folders, edition and service pack, model facts from the device list and the
// language facts. A program holds one Sys_Facts and hands it to the routines that fill it.

#include <string>

namespace common {

struct Sys_Facts {
  // The Windows and system folders, without a trailing backslash (Win_Folders_Load).
  std::string Windows_Dir;
  std::string System_Dir;

  // Edition text and service-pack major number as decimal text (Os_Edition_Text).
  std::string Os_Edition;
  std::string Os_SP;

  // Model facts of the device list driver.xml (Model_Info_Load).
  std::string Model_Name;
  std::string Sub_Model;
  std::string SubSys_No;

  // "Korean" or "English", the user's language code and the UI language code
  // (Language_Info_Get; the caller keeps the name in Lang_Name).
  std::string Lang_Name;
  std::string Lang_Code;
  std::string Ui_Lang;
};

}  // namespace common
