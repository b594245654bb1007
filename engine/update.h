#pragma once
// The installed tests of an update record: whether its install condition (up_install_con,
// up_install_str, up_install_value) holds on this machine. "1": the update counts as
// installed; "0" otherwise.
//
// Install condition forms (the kind compared without regard to case):
//   reg   a key path                          the key exists
//   reg   a value path "," wanted version     the REG_SZ value equals the version
//   reg   "...DeviceType..." ; value a PCI device id      the IDE device-type probe passes
//   reg   "...DriverVersion[,version]" ; value a version  the matched device's driver version
//   reg   "...Driverdate[,date]" ; value a date           the matched device's driver date
//   file  "find" ; token, relative path [, %reg% value path]        the file exists
//   file  "ver"  ; token, relative path, version [, %reg% path]     the file's FileVersion
//   file  "date" ; token, relative path, yyyymmddhhmm [, %reg% path] its last-write time
// Path tokens: %reg% %systemroot% %system32root% %programfiles% %root% %downpath%
// %system64root%.

#include <string>
#include <string_view>

namespace engine {

struct Engine;

// The software test. The DeviceType reading "0" selects the second reading of the probe;
// any other value, an empty one included, the first.
std::string Software_Install_Check(const Engine& e, std::string_view list_id, std::string_view kind,
                                   std::string_view install_str, std::string_view install_value,
                                   std::string_view devicetype_reading);

// The driver test. detect is the record's up_typevds; version source "0" takes the wanted
// driver version or date from the install value, any other from the part after the comma of
// the install string.
std::string Driver_Install_Check(const Engine& e, std::string_view list_id, std::string_view detect,
                                 std::string_view kind, std::string_view install_str, std::string_view install_value,
                                 std::string_view version_source, std::string_view devicetype_reading);

// The driver test on the entry of up_down.xml with that up_listid (its own condition,
// version source "0", the first DeviceType reading); "0" when there is no such entry.
std::string Item_Installed_Check(const Engine& e, std::string_view list_id);

}  // namespace engine
