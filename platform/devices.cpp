/*
 * Reads the machine's device list into PnpDevice records and writes the changeable facts of one
 * device back. pnp_device_update works on a copy in memory, replaces the file with it and then has
 * the registry follow, all under one lock. ID matching rests on a single rule, pnp_id_names, which
 * matching_id applies to both ID lists of a device.
 */
#include "platform/devices.h"

#include <limits>

#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/pci.h"
#include "platform/text.h"

namespace plat {

namespace {

// Blank parts are dropped: "A, ,B," gives A and B.
std::vector<std::string> id_list(const std::string& text) {
  std::vector<std::string> out;
  for (auto& part : split(text, ',')) {
    std::string t = trim(part);
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

// Decimal ("08" is 8, never octal); nothing for a value that is no number or does
// not fit an int.
std::optional<int> opt_int(const IniLines& ini, const std::string& sec, const char* key) {
  auto v = parse_int(ini.get(sec, key).value_or(""));
  // The range is checked before the cast narrows the value: 2147483648 gives nothing instead of a
  // wrapped negative number.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

bool pnp_id_names(std::string_view id, std::string_view device_id) {
  const std::string want = trim(id);
  if (want.empty() || device_id.size() < want.size()) return false;
  if (!istarts_with(device_id, want)) return false;
  // A prefix must end at a field border: "PCI\VEN_8086&DEV_12" does not name
  // "PCI\VEN_8086&DEV_1229", because the next character is '2'. The size test above keeps the
  // index in range.
  return device_id.size() == want.size() || device_id[want.size()] == '&';
}

// Returns the device's own full ID, not the one passed in. A compatible ID is found only when no
// hardware ID matches.
std::string PnpDevice::matching_id(std::string_view id) const {
  for (const auto* list : {&hardware_ids, &compatible_ids})
    for (const auto& d : *list)
      if (pnp_id_names(id, d)) return d;
  return {};
}

std::filesystem::path pnp_file() { return machine_root() / "devices" / "pnp.ini"; }

std::vector<PnpDevice> pnp_devices() {
  std::vector<PnpDevice> out;
  if (machine_root().empty()) return out;
  const auto bytes = host_read(pnp_file());
  if (!bytes) return out;
  const IniLines ini(*bytes);
  for (const auto& sec : ini.sections()) {
    PnpDevice d;
    d.instance_id = sec;
    d.hardware_ids = id_list(ini.get(sec, "hardware_ids").value_or(""));
    d.compatible_ids = id_list(ini.get(sec, "compatible_ids").value_or(""));
    d.class_name = ini.get(sec, "class").value_or("");
    // A missing key means present, and so does any value other than 0, no or false in any letter
    // case.
    const std::string present = ascii_lower(ini.get(sec, "present").value_or("1"));
    d.present = !(present == "0" || present == "no" || present == "false");
    d.description = ini.get(sec, "description").value_or("");
    // An unreadable problem number becomes 0, while the PCI numbers below stay unset, since 0 is a
    // valid bus, device or function.
    d.problem = opt_int(ini, sec, "problem").value_or(0);
    d.provider = ini.get(sec, "provider").value_or("");
    d.driver_version = ini.get(sec, "driver_version").value_or("");
    d.driver_date = ini.get(sec, "driver_date").value_or("");
    d.driver_inf = ini.get(sec, "driver_inf").value_or("");
    d.bus = opt_int(ini, sec, "bus");
    d.device = opt_int(ini, sec, "device");
    d.function = opt_int(ini, sec, "function");
    out.push_back(std::move(d));
  }
  return out;
}

// The ID lists, the present flag and the PCI location in d are not written back.
bool pnp_device_update(const PnpDevice& d) {
  if (machine_root().empty()) return false;
  const auto path = pnp_file();
  // Taken before the read, so that no other update under this lock can slip in between the read
  // and the replace and be overwritten.
  HostLock lock(path);
  const auto bytes = host_read(path);
  if (!bytes) return false;
  IniLines ini(*bytes);
  if (!ini.has_section(d.instance_id)) return false;
  // A text that would not read back as written (a line break in it) leaves the list as it was.
  const bool set = ini.set(d.instance_id, "class", d.class_name) &&
                   ini.set(d.instance_id, "description", d.description) &&
                   ini.set(d.instance_id, "problem", std::to_string(d.problem)) &&
                   ini.set(d.instance_id, "provider", d.provider) &&
                   ini.set(d.instance_id, "driver_version", d.driver_version) &&
                   ini.set(d.instance_id, "driver_date", d.driver_date) &&
                   ini.set(d.instance_id, "driver_inf", d.driver_inf);
  if (!set) return false;
  // Once this succeeds the file holds the new facts, and the result then depends on the registry
  // sync alone.
  if (!host_replace(path, ini.bytes())) return false;
  // The registry's view of the device follows the list, as Windows' own does.
  return pnp_registry_sync(d.instance_id);
}

}  // namespace plat
