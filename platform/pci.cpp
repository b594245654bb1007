/*
 * Builds one ordered list of PCI functions from two inputs, the sections of devices/pci.ini and
 * the PnP device list, and renders any entry of it as a 256-byte configuration space. A separate
 * path turns the PnP devices into registry import text, which goes to reg_import in a single call.
 * Both paths read IDs and class names through the same small helpers in the unnamed namespace.
 * Nothing is cached here: pci_functions and pnp_registry_sync gather their input again on each
 * call.
 */
#include "platform/pci.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace plat {

namespace {

// Both roots end in a backslash, so an instance ID or driver key is appended to them directly.
constexpr std::string_view kEnumRoot = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\";
constexpr std::string_view kClassRoot = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\";

struct ClassGuid {
  std::string_view name;
  std::string_view guid;
};
// A class missing from this table gets no ClassGUID value and no driver key, so its devices have
// no entry under the Class root either.
constexpr ClassGuid kClassGuids[] = {
    {"1394", "{6BDD1FC1-810F-11D0-BEC7-08002BE2092F}"},      {"Battery", "{72631E54-78A4-11D0-BCF7-00AA00B7B32A}"},
    {"Bluetooth", "{E0CBF06C-CD8B-4647-BB8A-263B43F0F974}"}, {"CDROM", "{4D36E965-E325-11CE-BFC1-08002BE10318}"},
    {"DiskDrive", "{4D36E967-E325-11CE-BFC1-08002BE10318}"}, {"Display", "{4D36E968-E325-11CE-BFC1-08002BE10318}"},
    {"hdc", "{4D36E96A-E325-11CE-BFC1-08002BE10318}"},       {"HIDClass", "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}"},
    {"Keyboard", "{4D36E96B-E325-11CE-BFC1-08002BE10318}"},  {"MEDIA", "{4D36E96C-E325-11CE-BFC1-08002BE10318}"},
    {"Modem", "{4D36E96D-E325-11CE-BFC1-08002BE10318}"},     {"Monitor", "{4D36E96E-E325-11CE-BFC1-08002BE10318}"},
    {"Mouse", "{4D36E96F-E325-11CE-BFC1-08002BE10318}"},     {"Net", "{4D36E972-E325-11CE-BFC1-08002BE10318}"},
    {"PCMCIA", "{4D36E977-E325-11CE-BFC1-08002BE10318}"},    {"Ports", "{4D36E978-E325-11CE-BFC1-08002BE10318}"},
    {"Processor", "{50127DC3-0F36-415E-A6CC-4CB3BE910B65}"}, {"SCSIAdapter", "{4D36E97B-E325-11CE-BFC1-08002BE10318}"},
    {"System", "{4D36E97D-E325-11CE-BFC1-08002BE10318}"},    {"Unknown", "{4D36E97E-E325-11CE-BFC1-08002BE10318}"},
    {"USB", "{36FC9E60-C465-11CF-8056-444553540000}"},
};

// Accepts blanks around the number and an optional 0x: " 0x10DE" gives 4318. Text that does not
// parse gives nullopt, as does a negative value.
std::optional<unsigned long> hex_number(std::string_view text) {
  std::string t = trim(text);
  if (istarts_with(t, "0x")) t = t.substr(2);
  // Eight digits keep the value within 32 bits. Leading zeros count too, so "000000001" is
  // refused.
  if (t.size() > 8) return std::nullopt;
  const auto v = parse_int(t, IntForm::kHex);
  if (!v || *v < 0) return std::nullopt;
  return static_cast<unsigned long>(*v);
}

// The hexadecimal text after "<field>_" in an ID, up to the next "&" or "\".
std::optional<unsigned long> id_field(std::string_view id, std::string_view field, size_t digits) {
  // Only the ID is upper-cased, so callers must pass the field name in capitals.
  const std::string up = ascii_upper(id);
  const std::string want = std::string(field) + "_";
  size_t at = 0;
  while ((at = up.find(want, at)) != std::string::npos) {
    // A match counts only where a field begins: at the start of the ID or after "&" or "\".
    // Otherwise the tail of a longer field name would be taken for the field, and the search goes
    // on behind it.
    if (at == 0 || up[at - 1] == '&' || up[at - 1] == '\\') break;
    at += want.size();
  }
  if (at == std::string::npos) return std::nullopt;
  const size_t start = at + want.size();
  const size_t end = up.find_first_of("&\\", start);
  const std::string value = up.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The exact length tells apart forms that share a name: CC_0300 answers a request for 4 digits
  // and CC_030000 one for 6, never the other way round.
  if (value.size() != digits) return std::nullopt;
  return hex_number(value);
}

// Functions of devices/pci.ini, keyed by location.
std::map<std::tuple<int, int, int>, PciFunction> listed_functions() {
  std::map<std::tuple<int, int, int>, PciFunction> out;
  const auto bytes = host_read(machine_root() / "devices" / "pci.ini");
  if (!bytes) return out;
  const IniLines ini(*bytes);
  // The raw lines are walked only to find the section names; the values are then looked up through
  // ini under the name as written.
  for (const auto& line : split(*bytes, '\n')) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') continue;
    const std::string sec = trim(t.substr(1, t.size() - 2));
    int bus = -1, dev = -1, fn = -1;
    // Sections that do not begin with three numbers in this form are skipped, so other sections
    // may stand in the same file.
    if (std::sscanf(sec.c_str(), "%d:%d.%d", &bus, &dev, &fn) != 3) continue;
    // The limits of PCI addressing: 8 bits of bus, 5 of device and 3 of function.
    if (bus < 0 || bus > 255 || dev < 0 || dev > 31 || fn < 0 || fn > 7) continue;
    // A missing or unreadable key counts as 0; for the vendor that drops the whole section below.
    auto num = [&](const char* key) { return hex_number(ini.get(sec, key).value_or("0")).value_or(0); };
    PciFunction f;
    f.bus = bus;
    f.device = dev;
    f.function = fn;
    f.vendor_id = static_cast<uint16_t>(num("vendor"));
    f.device_id = static_cast<uint16_t>(num("device"));
    f.revision = static_cast<uint8_t>(num("revision"));
    f.base_class = static_cast<uint8_t>(num("class"));
    f.sub_class = static_cast<uint8_t>(num("subclass"));
    f.prog_if = static_cast<uint8_t>(num("prog_if"));
    f.subsys_vendor = static_cast<uint16_t>(num("subsys_vendor"));
    f.subsys_id = static_cast<uint16_t>(num("subsys_id"));
    // A read from an empty PCI slot returns 0xFFFF as the vendor, so an entry with that ID would
    // look absent to a bus scan.
    if (f.vendor_id == 0 || f.vendor_id == 0xFFFF) continue;
    // Keyed by the numbers, not the text: "0:1.0" and "00:01.0" are the same function, and the
    // later section wins.
    out[{bus, dev, fn}] = f;
  }
  return out;
}

// Quotes a string for the import text, with a backslash before each backslash and quote:
// PCI\CC_0300 becomes "PCI\\CC_0300".
std::string reg_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Two strings A and B give multi:"A","B".
std::string multi(const std::vector<std::string>& list) {
  std::string out = "multi:";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + reg_text(list[i]);
  return out;
}

}  // namespace

std::optional<PciFunction> pci_function_of(const PnpDevice& d) {
  if (!d.bus || !d.device || !d.function || d.hardware_ids.empty()) return std::nullopt;
  // Only the first hardware ID is read; vendor, device, subsystem and revision all come from it.
  const std::string& id = d.hardware_ids.front();
  if (!istarts_with(id, "PCI\\")) return std::nullopt;
  const auto ven = id_field(id, "VEN", 4), dev = id_field(id, "DEV", 4);
  if (!ven || !dev) return std::nullopt;
  PciFunction f;
  f.bus = *d.bus;
  f.device = *d.device;
  f.function = *d.function;
  f.vendor_id = static_cast<uint16_t>(*ven);
  f.device_id = static_cast<uint16_t>(*dev);
  // The subsystem ID is the upper half and its vendor the lower: SUBSYS_12345678 gives subsys_id
  // 0x1234 and subsys_vendor 0x5678. Without the field both stay 0.
  if (auto ss = id_field(id, "SUBSYS", 8)) {
    f.subsys_id = static_cast<uint16_t>(*ss >> 16);
    f.subsys_vendor = static_cast<uint16_t>(*ss & 0xFFFF);
  }
  f.revision = static_cast<uint8_t>(id_field(id, "REV", 2).value_or(0));
  // A six-digit class code ends the search, as it also holds prog_if: CC_0C0330 gives class 0x0C,
  // subclass 0x03 and prog_if 0x30. A four-digit one is only kept provisionally, since a later ID
  // may be more complete.
  for (const auto& c : d.compatible_ids) {
    if (auto cc = id_field(c, "CC", 6)) {
      f.base_class = static_cast<uint8_t>(*cc >> 16);
      f.sub_class = static_cast<uint8_t>(*cc >> 8);
      f.prog_if = static_cast<uint8_t>(*cc);
      break;
    }
    if (auto cc = id_field(c, "CC", 4)) {
      f.base_class = static_cast<uint8_t>(*cc >> 8);
      f.sub_class = static_cast<uint8_t>(*cc);
    }
  }
  return f;
}

std::vector<PciFunction> pci_functions() {
  if (machine_root().empty()) return {};
  auto all = listed_functions();
  // try_emplace leaves an existing key alone, which is what gives pci.ini precedence; of two PnP
  // devices at one location the first stays.
  for (const auto& d : pnp_devices())
    if (auto f = pci_function_of(d)) all.try_emplace({f->bus, f->device, f->function}, *f);
  std::vector<PciFunction> out;
  // The map iterates in key order, which yields the promised order by bus, device and function.
  for (const auto& [key, f] : all) out.push_back(f);
  return out;
}

// Gathers the whole function list for a single lookup; a scan over many locations should read the
// list once and use pci_config_space_of.
std::optional<PciConfigSpace> pci_config_space(int bus, int device, int function) {
  return pci_config_space_of(pci_functions(), bus, device, function);
}

std::optional<PciConfigSpace> pci_config_space_of(const std::vector<PciFunction>& functions, int bus, int device,
                                                  int function) {
  for (const auto& f : functions) {
    if (f.bus != bus || f.device != device || f.function != function) continue;
    // Zeroed first, so every byte not set below reads as 0.
    PciConfigSpace cs{};
    // Configuration space is little-endian: vendor 0x8086 is stored as 0x86, 0x80.
    auto put16 = [&](size_t at, uint16_t v) {
      cs[at] = static_cast<uint8_t>(v & 0xFF);
      cs[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(kPciVendorOffset, f.vendor_id);
    put16(kPciDeviceOffset, f.device_id);
    cs[kPciRevisionOffset] = f.revision;
    cs[kPciProgIfOffset] = f.prog_if;
    cs[kPciSubClassOffset] = f.sub_class;
    cs[kPciBaseClassOffset] = f.base_class;
    // Bridges carry header type 1 and no subsystem fields at 0x2C; the profiles still give
    // one, as the scan reads those offsets for every function.
    cs[kPciHeaderTypeOffset] = f.base_class == 0x06 && f.sub_class == 0x04 ? 0x01 : 0x00;
    put16(kPciSubsysVendorOffset, f.subsys_vendor);
    put16(kPciSubsysIdOffset, f.subsys_id);
    return cs;
  }
  return std::nullopt;
}

std::string setup_class_guid(std::string_view class_name) {
  for (const auto& c : kClassGuids)
    if (iequals(c.name, trim(class_name))) return std::string(c.guid);
  return {};
}

std::string pnp_driver_key(const PnpDevice& d, const std::vector<PnpDevice>& all) {
  const std::string guid = setup_class_guid(d.class_name);
  // A provider or a driver version, either one, marks the device as having a driver.
  if (guid.empty() || (trim(d.provider).empty() && trim(d.driver_version).empty())) return {};
  // The number is the count of devices of the same class listed before this one, with or without a
  // driver. If the second of three Net devices has none, the others get 0000 and 0002.
  int index = 0;
  for (const auto& o : all) {
    if (iequals(o.instance_id, d.instance_id)) break;
    if (iequals(trim(o.class_name), trim(d.class_name))) ++index;
  }
  char buf[8];
  // The modulo holds the number to four digits, so it fits buf with its terminator.
  std::snprintf(buf, sizeof buf, "%04d", index % 10000);
  return guid + "\\" + buf;
}

bool pnp_registry_sync(std::string_view instance_id) {
  // The full list is needed even for a single instance, because the driver key number depends on
  // the devices before it.
  const auto all = pnp_devices();
  std::string text;
  for (const auto& d : all) {
    if (!instance_id.empty() && !iequals(d.instance_id, instance_id)) continue;
    const std::string guid = setup_class_guid(d.class_name);
    const std::string driver = pnp_driver_key(d, all);
    text += "[" + std::string(kEnumRoot) + d.instance_id + "]\n";
    if (!d.hardware_ids.empty()) text += "\"HardwareID\"=" + multi(d.hardware_ids) + "\n";
    if (!d.compatible_ids.empty()) text += "\"CompatibleIDs\"=" + multi(d.compatible_ids) + "\n";
    text += "\"DeviceDesc\"=" + reg_text(d.description) + "\n";
    if (!trim(d.class_name).empty()) text += "\"Class\"=" + reg_text(trim(d.class_name)) + "\n";
    if (!guid.empty()) text += "\"ClassGUID\"=" + reg_text(guid) + "\n";
    // A non-empty driver key implies a known class GUID. The Driver value must come before the
    // Class header that follows, since values belong to the last header written.
    if (!driver.empty()) {
      text += "\"Driver\"=" + reg_text(driver) + "\n";
      text += "[" + std::string(kClassRoot) + driver + "]\n";
      text += "\"DriverDesc\"=" + reg_text(d.description) + "\n";
      text += "\"DriverVersion\"=" + reg_text(d.driver_version) + "\n";
      text += "\"DriverDate\"=" + reg_text(d.driver_date) + "\n";
      text += "\"ProviderName\"=" + reg_text(d.provider) + "\n";
      if (!d.driver_inf.empty()) text += "\"InfPath\"=" + reg_text(d.driver_inf) + "\n";
    }
  }
  // With no matching device there is nothing to import, and that counts as success.
  return text.empty() || reg_import(text);
}

}  // namespace plat
