/*
 * Fetches one hwfind.ini value through the private-profile call, joining folder and file name
 * without adding a separator.
 */
#include "common/mod_Delreg.h"

#include "common/modregistry.h"
#include "platform/profile.h"

namespace common {

std::string HwFind_Ini_Read(std::string_view install_folder, std::string_view section, std::string_view key) {
  std::string value;
  plat::get_private_profile_string(section, key, "", value, 128, std::string(install_folder) + "hwfind.ini");
  return Null_Cut(value);
}

}  // namespace common
