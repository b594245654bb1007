#pragma once
// The web agent's install test of one list entry: whether its setup is installed and current
// (2), applicable (1: an older version, or a matching device, is present) or neither (0).
//
// Condition text: KIND "=" VALUE, optionally "=" and a third part (the installed driver
// version); doubled backslashes read as one.
//   REG  with item key "xpup"               VALUE is a hotfix id
//   REG  Driverdate,<date>                  driver date of the device
//   REG  DriverVersion,<version>            the third part against the version
//   REG  DeviceType,<device id>             the device-type probe with the agent's reading
//   REG  <hive\key\value>,<version>         a registry text value against the version
//   REG  <hive\key\subkey>                  the subkey is present
//   file find|ver|date,<macro>,<rel>[,<4th>] a file below a folder macro
// A kind, macro or form outside these gives 0.

#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

int Detect_Condition_Check(const Agent& a, std::string_view item_key, std::string_view condition,
                           std::string_view device_id);

// "ok" when the key below the hive has a subkey of that name (any case); else "not found".
std::string Reg_SubKey_Check(std::string_view hive, std::string_view key_path, std::string_view subkey);

// The first of the seven hive names that occurs in the path (any case), or "".
std::string Hive_Of(std::string_view path);

}  // namespace webagent
