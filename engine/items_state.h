#pragma once
// What the item list and local-source lookups leave for their callers to read: the results
// of the last local lookup and of the last history write. One per program, held in the
// engine; each lookup overwrites them.

#include <string>

namespace engine {

// The setup the last successful local lookup found; the install of a local item reads it
// right after the lookup for the same item.
struct Local_Setup_Record {
  std::string Setup_Path;    // full path of the setup file
  std::string Unpack_File;   // the downloaded package that unpacks the setup first, or empty
  std::string Setup_Type;    // "1" or "2" a program setup, else a driver INF install
  std::string Wait_Process;  // the process whose end the install waits for (FIND)
  std::string Silent;        // "1" for a silent setup
  std::string Silent_Par;    // parameters chosen by the upgrade mark
  std::string Detect;        // detect string of the entry
  std::string Upgrade_Mark;  // "1" when the item replaces an older installed version
};

// The pool entry's version and install condition, filled by a pool lookup for the history.
struct Pool_Install_Condition {
  std::string Version;
  std::string Kind;
  std::string Str;
  std::string Value;
};

struct Items_State {
  Local_Setup_Record Local_Setup;
  Pool_Install_Condition Pool_Condition;
  // "HDD" when the last local lookup met the item's entry with its setup on the hard disk
  // (LOCATION "HDD" or "HDD2"); the page controls' file-source rule clears and reads it.
  std::string Hdd_Marker;
  // The version the last history write put into setupsrc, and the detect string and
  // catalogue version of that history record.
  std::string Recorded_Version;
  std::string History_Detect;
  std::string History_Version;
};

}  // namespace engine
