#include "common/get_userinfo.h"

#include "common/Module1.h"
#include "forms/loop.h"
#include "platform/profile.h"

namespace common {

namespace {

// The read buffer holds 128 characters with the terminator.
constexpr size_t kIniReadBuffer = 128;

}  // namespace

std::string settings_file_path() { return Windows_Dir_Get() + "\\norvikcenter.ini"; }

std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path) {
  std::string value;
  // The platform copies at most 127 bytes of the ANSI form and gives them back as text; a
  // double-byte value comes back whole. The value ends at its first NUL.
  plat::get_private_profile_string(section, key, "", value, kIniReadBuffer, path);
  if (const auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  return value;
}

std::string Center_Ini_Read(std::string_view section, std::string_view key) {
  return Ini_File_Read(section, key, settings_file_path());
}

bool Center_Ini_Write(std::string_view section, std::string_view key, std::string_view value) {
  return plat::write_private_profile_string(section, key, value, settings_file_path());
}

std::string Current_State_Get() { return Center_Ini_Read("userinfo", "current"); }

std::string Update_Option_Get() {
  forms::Do_Events();
  const std::string opt = Center_Ini_Read("userinfo", "opt");
  const std::string opt_tmp = Center_Ini_Read("userinfo", "opt_tmp");
  if (opt_tmp.empty()) Center_Ini_Write("userinfo", "opt_tmp", opt);
  return opt;
}

}  // namespace common
