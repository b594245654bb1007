#pragma once
// The machine's PCI bus: the configuration space of every function, as the kernel I/O
// driver reads it, and the registry mirror of the devices that Windows enumerates.
//
// Functions come from two places:
//   - devices/pci.ini, one section per function named "bus:device.function" (decimal),
//     with the keys vendor, device, revision, class, subclass, prog_if, subsys_vendor,
//     subsys_id (hexadecimal, with or without 0x). It lists what the profile knows beyond
//     Windows' view, such as functions no driver claims or bridges Windows hides.
//   - devices/pnp.ini (platform/devices.h): every device with a PCI location and a hardware
//     ID "PCI\VEN_v&DEV_d&SUBSYS_ssssvvvv&REV_rr" gives a function; its class and subclass
//     come from the compatible ID "PCI\CC_ccss" or "PCI\VEN_v&CC_ccsspp".
// A function named in both is the one of pci.ini.
//
// Registry mirror: HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<instance id> for each
// device of pnp.ini (HardwareID, CompatibleIDs, DeviceDesc, Class, ClassGUID, Driver) and
// ...\Control\Class\{class guid}\NNNN for each device with a driver (DriverDesc,
// DriverVersion, DriverDate, ProviderName, InfPath). NNNN counts the devices of the class
// in file order, so a driver installed later keeps the numbers of the others.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace plat {

struct PciFunction {
  int bus = 0;
  int device = 0;
  int function = 0;
  uint16_t vendor_id = 0;
  uint16_t device_id = 0;
  uint8_t revision = 0;
  uint8_t base_class = 0;
  uint8_t sub_class = 0;
  uint8_t prog_if = 0;
  uint16_t subsys_vendor = 0;
  uint16_t subsys_id = 0;
};

// Offsets of the fields in the 256 bytes of a function's configuration space.
constexpr size_t kPciVendorOffset = 0x00;
constexpr size_t kPciDeviceOffset = 0x02;
constexpr size_t kPciRevisionOffset = 0x08;
constexpr size_t kPciProgIfOffset = 0x09;
constexpr size_t kPciSubClassOffset = 0x0A;
constexpr size_t kPciBaseClassOffset = 0x0B;
constexpr size_t kPciHeaderTypeOffset = 0x0E;
constexpr size_t kPciSubsysVendorOffset = 0x2C;
constexpr size_t kPciSubsysIdOffset = 0x2E;
constexpr size_t kPciConfigBytes = 256;

using PciConfigSpace = std::array<uint8_t, kPciConfigBytes>;

// The functions of the machine, ordered by bus, device and function.
std::vector<PciFunction> pci_functions();

// The configuration space of one function; nullopt when no function answers there.
std::optional<PciConfigSpace> pci_config_space(int bus, int device, int function);
// The same over a list of functions read before.
std::optional<PciConfigSpace> pci_config_space_of(const std::vector<PciFunction>& functions, int bus, int device,
                                                  int function);

// The function a PnP device stands for (from its location and IDs); nullopt for a device
// that is not on the PCI bus.
std::optional<PciFunction> pci_function_of(const PnpDevice& d);

// The GUID of a setup class ("{4D36E968-E325-11CE-BFC1-08002BE10318}" for Display); empty
// for a class the machine does not know.
std::string setup_class_guid(std::string_view class_name);

// The driver key name of a device ("{guid}\0003"): empty when it has no driver or no class.
std::string pnp_driver_key(const PnpDevice& d, const std::vector<PnpDevice>& all);

// Writes the registry mirror of every device of pnp.ini (or of the one with that instance
// id); false when the registry could not be written.
bool pnp_registry_sync(std::string_view instance_id = "");

}  // namespace plat
