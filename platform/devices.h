#pragma once
// The machine's Plug and Play devices: <machine>/devices/pnp.ini, one section per device
// instance (the section name is the instance id). The format is described in
// outside/hwinstall/README.md; in short, per device:
//
//   hardware_ids    hardware IDs, most specific first, separated by ","
//   compatible_ids  compatible IDs, separated by ","
//   class           setup class name (Net, Display, USB, HIDClass, Mouse, Battery, ...);
//                   empty for a device that no class claims
//   present         1 present, 0 known to the system but not present [1]
//   description     device description
//   problem         0 working, 28 no driver installed, else the device's problem number [0]
//   provider, driver_version, driver_date (month-day-year), driver_inf
//                   the installed driver; empty when none
//   bus, device, function   PCI location in decimal, for PCI devices
//
// The file is UTF-8; updates lock it across processes and replace it atomically.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct PnpDevice {
  std::string instance_id;
  std::vector<std::string> hardware_ids;
  std::vector<std::string> compatible_ids;
  std::string class_name;
  bool present = true;
  std::string description;
  int problem = 0;
  std::string provider;
  std::string driver_version;
  std::string driver_date;
  std::string driver_inf;
  std::optional<int> bus;
  std::optional<int> device;
  std::optional<int> function;

  // The first of the device's hardware and compatible IDs (in that order) that the given ID
  // names: the same ID without regard to case, or a less specific form of it that ends
  // where the device's ID goes on with "&" ("PCI\VEN_8086&DEV_1229" names
  // "PCI\VEN_8086&DEV_1229&SUBSYS_00011179"). Empty when it names none.
  std::string matching_id(std::string_view id) const;
};

// True when id names the device ID (the rule of PnpDevice::matching_id).
bool pnp_id_names(std::string_view id, std::string_view device_id);

// <machine>/devices/pnp.ini.
std::filesystem::path pnp_file();

// Every device of the file, in file order; empty when there is none.
std::vector<PnpDevice> pnp_devices();

// Writes the class, description, problem and driver facts of the device with that instance
// id back into the file. False, the file unchanged, when the device is not in the file or a
// text holds a line break; false when the write fails.
bool pnp_device_update(const PnpDevice& d);

}  // namespace plat
