/*
 * Answers an install condition about the primary IDE channel from the registry. DeviceType_Check
 * first looks for the PCI device and scans the channels only when it is present. A matching
 * channel's Driver value leads to its class key, where the device types that decide the reading
 * are stored.
 */
#include "engine/mod_Device.h"

#include "engine/reg_probe.h"
#include "platform/text.h"

namespace engine {

namespace {

constexpr std::string_view kHklm = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kPciEnum = "System\\CurrentControlSet\\Enum\\PCI";
constexpr std::string_view kIdeChannels = "System\\CurrentControlSet\\Enum\\PCIIDE\\IDEChannel";
constexpr std::string_view kClassKey = "System\\CurrentControlSet\\Control\\Class\\";
constexpr uint32_t kUserMasterCdrom = 3;

}  // namespace

std::string Pci_Device_Present(std::string_view device_id) {
  const std::string want = "DEV_" + plat::ascii_upper(device_id);
  // The id is searched inside the key name, which has the form "VEN_8086&DEV_24DB&SUBSYS_...". The
  // vendor is not compared.
  for (const auto& name : reg::subkeys(kHklm, kPciEnum))
    if (plat::ascii_upper(name).find(want) != std::string::npos) return "1";
  return "0";
}

std::string Ide_DeviceType_Check(std::string_view device_id, std::string_view reading) {
  const std::string want = plat::ascii_upper(device_id);
  for (const auto& channel : reg::subkeys(kHklm, kIdeChannels)) {
    const std::string key = std::string(kIdeChannels) + "\\" + channel;
    const std::string hwid = reg::multi_sz_joined(kHklm, key, "HardwareID");
    const std::string location = reg::sz_value(kHklm, key, "LocationInformation").value_or("");
    // Both channels of a controller can carry the same hardware id, so the location text is what
    // singles out the primary one.
    if (!plat::iequals(plat::trim(location, " "), "Primary Channel")) continue;
    if (plat::ascii_upper(hwid).find(want) == std::string::npos) continue;
    const std::string driver = reg::sz_value(kHklm, key, "Driver").value_or("");
    // The Driver value is a path relative to the Class key, a class GUID followed by a number such
    // as "\0001", so joining the two gives the channel's settings.
    const std::string cls = std::string(kClassKey) + driver;
    const uint32_t master = reg::dword_value(kHklm, cls, "MasterDeviceType");
    const uint32_t slave = reg::dword_value(kHklm, cls, "SlaveDeviceType");
    const uint32_t user_master = reg::dword_value(kHklm, cls, "UserMasterDeviceType");
    if (reading == "1" && user_master == kUserMasterCdrom) return "1";
    // A user setting of 3 rules out reading "0" whatever the detected types are. A channel that
    // fails does not end the search; a later one may still pass.
    if (reading == "0" && user_master != kUserMasterCdrom && master == 0 && slave == 2) return "1";
  }
  return "0";
}

bool DeviceType_Check(std::string_view reading, std::string_view device_id) {
  if (Pci_Device_Present(device_id) == "0") return false;
  return Ide_DeviceType_Check(device_id, reading) == "1";
}

}  // namespace engine
