#pragma once
// The IDE channel device-type probe: whether a PCI device is present, and whether the
// primary IDE channel of that device has its master set up as the install condition asks.

#include <string>
#include <string_view>

namespace engine {

// "1" when a subkey of HKEY_LOCAL_MACHINE System\CurrentControlSet\Enum\PCI\ holds "DEV_"
// followed by the device id (without regard to case); else "0".
std::string Pci_Device_Present(std::string_view device_id);

// "1" when a primary IDE channel whose hardware id holds the device id passes the reading:
// reading "1" when its UserMasterDeviceType is 3; reading "0" when UserMasterDeviceType is
// not 3, MasterDeviceType is 0 and SlaveDeviceType is 2; no channel passes any other
// reading. Else "0".
std::string Ide_DeviceType_Check(std::string_view device_id, std::string_view reading);

// Both probes: the device is present and a channel passes the reading.
bool DeviceType_Check(std::string_view reading, std::string_view device_id);

}  // namespace engine
