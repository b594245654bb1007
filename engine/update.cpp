/*
 * Decides whether an update's install condition holds, answering "1" or "0". The software and
 * driver tests branch on the kind and then on the form of the install string, and share the
 * helpers for registry values and files; the driver test adds the matched device's version and
 * date. Item_Installed_Check loads a record from the data file and passes its fields to the driver
 * test. The order of the branches matters, since the forms are told apart by prefix, comma or
 * contained word.
 */
#include "engine/update.h"

#include "common/Module1.h"
#include "common/mod_str_Ver.h"
#include "engine/engine.h"
#include "engine/getversion.h"
#include "engine/mod_Device.h"
#include "engine/swinsdetect.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string vb_trim(std::string_view s) { return plat::trim(s, " "); }

bool icontains(std::string_view hay, std::string_view needle) {
  return plat::ascii_upper(hay).find(plat::ascii_upper(needle)) != std::string::npos;
}

// Narrows the reading to two values: only "0" stays "0", while an empty or unknown text becomes
// "1".
std::string_view reading_of(std::string_view r) { return r == "0" ? "0" : "1"; }

// "reg" with a value path, a comma and the wanted version: the value equals the version.
std::string reg_value_equal(std::string_view install_str) {
  // Both callers come here only after finding a comma, so parts[0] exists. Parts after the second
  // are ignored, and a value that can't be read is compared as "0".
  const auto parts = Comma_Parts(install_str);
  const std::string value = Reg_Value_Read(parts[0]);
  const std::string wanted = parts.size() > 1 ? parts[1] : std::string();
  return common::Version_Compare(vb_trim(wanted), vb_trim(value)) == 0 ? "1" : "0";
}

std::string file_test(const Engine& e, std::string_view list_id, std::string_view install_str,
                      std::string_view install_value) {
  const std::string word = plat::ascii_lower(vb_trim(install_str));
  const std::string path = Install_File_Path(e, list_id, word, install_value);
  const auto parts = Comma_Parts(install_value);
  // For "find" this third part is the optional registry path, not a version, and that branch
  // leaves it unused.
  const std::string wanted = parts.size() > 2 ? parts[2] : std::string();
  if (word == "find") return common::FileExists(path) ? "1" : "0";
  if (word == "ver") return common::Version_Compare(wanted, File_Version_Get(path)) == 0 ? "1" : "0";
  if (word == "date") return common::Version_Compare(wanted, File_Date_Get(path)) == 0 ? "1" : "0";
  return "0";
}

// The wanted driver version or date: the part after the first comma of the install string
// (trimmed) when the source is not "0", else the install value.
std::string wanted_driver_info(std::string_view install_str, std::string_view install_value,
                               std::string_view version_source) {
  // With source "1", "DriverVersion, 6.1.7600" gives "6.1.7600", and a string without a comma
  // gives "". With source "0" the install value is returned untrimmed.
  if (version_source == "0") return std::string(install_value);
  const auto comma = install_str.find(',');
  return comma == std::string_view::npos ? std::string() : vb_trim(install_str.substr(comma + 1));
}

}  // namespace

std::string Software_Install_Check(const Engine& e, std::string_view list_id, std::string_view kind,
                                   std::string_view install_str, std::string_view install_value,
                                   std::string_view devicetype_reading) {
  if (plat::iequals(kind, "reg")) {
    // The comma is tested first: a string with one is always a value comparison, even if it
    // contains "DeviceType". Without one, "DeviceType" anywhere in the text selects the probe
    // before the text is tried as a key path.
    if (install_str.find(',') == std::string_view::npos) {
      if (icontains(install_str, "DeviceType"))
        return DeviceType_Check(reading_of(devicetype_reading), vb_trim(install_value)) ? "1" : "0";
      return Reg_Key_Exists(vb_trim(install_str)) ? "1" : "0";
    }
    return reg_value_equal(install_str);
  }
  if (plat::iequals(kind, "file")) return file_test(e, list_id, install_str, install_value);
  return "0";
}

std::string Driver_Install_Check(const Engine& e, std::string_view list_id, std::string_view detect,
                                 std::string_view kind, std::string_view install_str, std::string_view install_value,
                                 std::string_view version_source, std::string_view devicetype_reading) {
  if (plat::iequals(kind, "reg")) {
    const std::string str = vb_trim(install_str);
    // Registry paths must be recognised before the word searches below, or a key path that happens
    // to contain "DriverVersion" or "DeviceType" would be taken for a device test.
    if (plat::istarts_with(str, "HKEY")) {
      if (str.find(',') == std::string::npos) return Reg_Key_Exists(str) ? "1" : "0";
      return reg_value_equal(install_str);
    }
    if (icontains(install_str, "DriverVersion")) {
      const std::string wanted = wanted_driver_info(install_str, install_value, version_source);
      return common::Version_Compare(Device_DriverInfo_Find(e, detect, "ver"), wanted) == 0 ? "1" : "0";
    }
    if (icontains(install_str, "Driverdate")) {
      // Trimmed here because the install value arrives with its blanks and the date is matched as
      // exact text, unlike the version above, which goes through Version_Compare.
      const std::string wanted = vb_trim(wanted_driver_info(install_str, install_value, version_source));
      return Device_DriverInfo_Find(e, detect, "date") == wanted ? "1" : "0";
    }
    if (icontains(install_str, "DeviceType"))
      return DeviceType_Check(reading_of(devicetype_reading), vb_trim(install_value)) ? "1" : "0";
    return "0";
  }
  if (plat::iequals(kind, "file")) return file_test(e, list_id, install_str, install_value);
  return "0";
}

std::string Item_Installed_Check(const Engine& e, std::string_view list_id) {
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, kUpDownXml))) return "0";
  const auto rec = Update_Record_Find(doc.doc(), list_id);
  if (!rec) return "0";
  // Source "0" makes a driver version or date come from up_install_value, so anything after a
  // comma in up_install_str is ignored for those two forms. The final "1" selects the first
  // DeviceType reading.
  return Driver_Install_Check(e, list_id, up_value(rec, up_typevds), up_value(rec, up_install_con),
                              up_value(rec, up_install_str), up_value(rec, up_install_value), "0", "1");
}

}  // namespace engine
