#pragma once
// The hardware scan's process-wide state: the texts that Main sets once and the scan
// routines read, the device list document, the text document and the configuration.
// One object per run, passed to every routine.

#include <string>

#include "hwdetect/hw_settings.h"
#include "platform/xml.h"

namespace hwdetect {

struct Hw_Scan {
  std::string Windows_Dir;    // without a trailing backslash
  std::string Settings_Path;  // <Windows_Dir>\norvikcenter.ini
  std::string Program_Dir;    // the program folder, without a trailing backslash
  std::string Output_Dir;     // where driver.xml goes; "driver.xml" is appended directly
  std::string Inst_Path;      // [autoplay] inst_path with its backslash, for INST_PATH
  std::string Platform;       // "Windows XP", "Windows XP64", "Windows LH", ...
  std::string Lang_Folder;    // "kor" or "eng" ("etc" only inside Lang_Folder_Name)

  // The Windows edition and service pack texts (OS_Edition_Get).
  std::string Os_Edition;
  std::string Os_SP;

  // The computer type letter the full scan read, and the model code Model_Detect chose.
  std::string Hw_Type;
  std::string Model_Code;

  // The device list document and its path; the text document of Text_Xml_Load.
  plat::XmlDoc Driver_Doc;
  std::string Driver_Path;
  plat::XmlDoc Text_Doc;

  Hw_Rules Rules;

  // <Windows_Dir>\norvik_up.ini and <Program_Dir>\<name>.
  std::string Device_Ini() const;
  std::string Program_File(std::string_view name) const;
};

}  // namespace hwdetect
