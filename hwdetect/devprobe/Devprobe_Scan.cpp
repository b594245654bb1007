/*
 * Reads PCI configuration space through a kernel driver, sorts the functions found into a table by
 * category, and writes a numbered group of INI keys for the devices in it. Devprobe leads: it
 * checks the access text, deletes the old list, repeats ScanPciBus until something is found or the
 * walks run out, then adds registry and setup-service details to each device. ScanPciBus installs
 * the driver before its walk and removes it afterwards, so the device handle is open only in
 * between. The table, the found count and the driver flag are members that keep their contents
 * from one walk to the next.
 */
#include "hwdetect/devprobe/Devprobe_Scan.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "hwdetect/hw_settings.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/ini_lines.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/setupapi.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

constexpr std::string_view kEnumPci = "SYSTEM\\CurrentControlSet\\enum\\pci";
constexpr std::string_view kClassKey = "System\\CurrentControlSet\\Control\\Class\\";
constexpr std::string_view kDeviceIni = "norvik_up.ini";
constexpr std::string_view kNameList = "hw_list.ini";
constexpr size_t kHardwareIdBuffer = 1024;
constexpr size_t kDescriptionBytes = 79;  // an 80-byte buffer with its NUL
constexpr size_t kNameBuffer = 256;
constexpr size_t kEnumClassBytes = 30;

// The result is cut at 255 characters, the buffer less its NUL. The arguments go straight to
// snprintf, so strings must be passed as c_str().
std::string fmt(const char* f, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, args...);
  return buf;
}

// A registry text value cut at its first NUL; empty when missing.
std::string reg_text(std::string_view key, std::string_view name, size_t max_bytes = 1024) {
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, plat::KEY_READ, k) != plat::ERROR_SUCCESS) return {};
  std::string buf(max_bytes, '\0');
  uint32_t size = static_cast<uint32_t>(buf.size()), type = 0;
  const long rc = plat::reg_query_value(k, name, &type, buf.data(), &size);
  plat::reg_close_key(k);
  if (rc != plat::ERROR_SUCCESS || (type != plat::REG_SZ && type != plat::REG_EXPAND_SZ)) return {};
  // Registry text need not end in a NUL, so the returned size bounds it first; the search for a
  // NUL then drops a stored terminator and what follows it.
  buf.resize(size);
  if (auto nul = buf.find('\0'); nul != std::string::npos) buf.resize(nul);
  return plat::from_ansi(buf);
}

// Lists the names in enumeration order until the first call that does not succeed. A key that
// cannot be opened gives the same empty list as a key without subkeys.
std::vector<std::string> subkeys(std::string_view key) {
  std::vector<std::string> out;
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, plat::KEY_READ, k) != plat::ERROR_SUCCESS) return out;
  std::string name;
  for (uint32_t i = 0; plat::reg_enum_key(k, i, name) == plat::ERROR_SUCCESS; ++i) out.push_back(name);
  plat::reg_close_key(k);
  return out;
}

// The text of a "<field>_" part of a key name, up to the next "&"; empty when it has none.
std::string name_field(std::string_view name, std::string_view field) {
  // Only the search uses the upper-case copy. Its offsets also fit the original, as ASCII case
  // changes keep the length, so the value comes back in its own case: field "REV" of
  // "VEN_1234&DEV_5678&REV_0a" gives "0a".
  const std::string up = plat::ascii_upper(name);
  const std::string want = "&" + std::string(field) + "_";
  const size_t at = up.find(want);
  if (at == std::string::npos) return {};
  const size_t start = at + want.size();
  const size_t end = name.find('&', start);
  return std::string(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool is_hex(std::string_view s, size_t digits) {
  if (s.size() != digits) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// The base is divided by 10 to index the list, so 60 gives entry 6, "Chipset"; below 10 or from
// 200 on the result is empty. Some names occur twice (entries 6 and 8, 9 and 12), so two blocks
// can share one INI section and its numbering.
std::string_view Device_Category_Section(int base) {
  static constexpr std::string_view kSections[] = {"",
                                                   "Mass IDE Device",
                                                   "Network Card",
                                                   "Video Card",
                                                   "Sound Card",
                                                   "Memory",
                                                   "Chipset",
                                                   "Modem Card",
                                                   "Chipset",
                                                   "Input Devices",
                                                   "Docking Station",
                                                   "Processor",
                                                   "Input Devices",
                                                   "Etc Devices",
                                                   "USB",
                                                   "CardBus",
                                                   "PCMCIA",
                                                   "TV Card",
                                                   "Mass SCSI Device",
                                                   "Chipset AGP Device"};
  const int i = base / kBlockPlaces;
  return i >= 1 && i < static_cast<int>(std::size(kSections)) ? kSections[i] : std::string_view();
}

// Each result is the first place of a table block, and a tenth of it is the index of the section
// name: class 0x0C with subclass 0x03 gives 140, entry 14, "USB". Only unlisted subclasses of 0x00
// and 0x01 give 0; an unknown base class goes to 130.
int Device_Category_Of(uint8_t base_class, uint8_t sub_class) {
  switch (base_class) {
    case 0x00: return sub_class == 0x00 ? 130 : sub_class == 0x01 ? 30 : 0;
    case 0x01: return sub_class == 0x00 ? 180 : (sub_class == 0x01 || sub_class == 0x06 || sub_class == 0x80) ? 10 : 0;
    case 0x02: return 20;
    case 0x03: return 30;
    case 0x04: return sub_class == 0x00 ? 170 : 40;
    case 0x05: return 50;
    case 0x06: return sub_class == 0x04 ? 190 : sub_class == 0x05 ? 160 : sub_class == 0x07 ? 150 : 60;
    case 0x07: return 70;
    case 0x08: return 80;
    case 0x09: return 90;
    case 0x0A: return 100;
    case 0x0B: return 110;
    case 0x0C: return sub_class == 0x03 ? 140 : sub_class == 0x05 ? 60 : 120;
    default: return 130;
  }
}

Device_Probe::Device_Probe(std::string program_folder, Probe_Host host)
    : folder_(std::move(program_folder)), host_(std::move(host)) {}

void Device_Probe::pump() const {
  if (host_.pump) host_.pump();
}

void Device_Probe::sleep(int ms) const {
  if (host_.sleep_ms)
    host_.sleep_ms(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The device handle is closed first, since an open handle keeps a driver from unloading. The
// service manager drops a deleted service only when it has stopped and its last handle is closed,
// hence stop, delete, close. Results are ignored, so the call also serves when no service is
// installed.
void Device_Probe::RemoveIoDriver() {
  device_.close();
  const plat::ScHandle scm = plat::open_sc_manager(plat::SC_MANAGER_ALL_ACCESS);
  if (!scm) return;
  if (const plat::ScHandle svc = plat::open_service(scm, kIoServiceName, plat::SERVICE_ALL_ACCESS)) {
    plat::stop_service(svc);
    plat::delete_service(svc);
    plat::close_service_handle(svc);
  }
  plat::close_service_handle(scm);
}

bool Device_Probe::StartIoDriver() {
  const plat::ScHandle scm = plat::open_sc_manager(plat::SC_MANAGER_ALL_ACCESS);
  if (!scm) return false;
  // A service left under this name would make create_service fail, so it is marked for deletion
  // first.
  if (const plat::ScHandle old = plat::open_service(scm, kIoServiceName, plat::SERVICE_ALL_ACCESS)) {
    plat::delete_service(old);
    plat::close_service_handle(old);
  }
  // The driver of the machine's own bitness, by its full path in the program folder.
  const std::string file = plat::win_join(folder_, plat::is_64bit_windows() ? kIoDriver64 : kIoDriver32);
  const plat::ScHandle svc = plat::create_service(scm, kIoServiceName, kIoServiceName, plat::SERVICE_ALL_ACCESS,
                                                  plat::SERVICE_KERNEL_DRIVER, plat::SERVICE_DEMAND_START,
                                                  plat::SERVICE_ERROR_NORMAL, file);
  bool ok = false;
  if (svc) {
    const long rc = plat::start_service(svc);
    // A driver that is already running serves as well as one just started; success still depends
    // on opening its device below.
    if (rc == plat::ERROR_SUCCESS || rc == plat::ERROR_SERVICE_ALREADY_RUNNING) {
      device_ = plat::DeviceFile::open(kIoDeviceName, 0);
      ok = device_.valid();
    }
    // Closing the service handle does not stop the driver; device_ stays usable until
    // RemoveIoDriver.
    plat::close_service_handle(svc);
  }
  plat::close_service_handle(scm);
  return ok;
}

// Mode 0 only removes the driver and reports true. Any other mode removes it and then tries to
// start it up to six times; the pause comes before each retry but not before the first try, so a
// complete failure waits 5 x 500 = 2500 ms.
bool Device_Probe::SetupIoDriver(int mode) {
  RemoveIoDriver();
  if (mode == 0) return true;
  for (int attempt = 0; attempt < kIoDriverTries; ++attempt) {
    if (attempt) sleep(kIoDriverRetryMs);
    pump();
    if (StartIoDriver()) return true;
  }
  return false;
}

void Device_Probe::ScanPciBus() {
  const auto v = plat::get_version();
  if (!v || v->platform_id != plat::VER_PLATFORM_WIN32_NT) return;
  SetupIoDriver(0);
  // The flag is set here and not cleared by a later failure, so one walk that reached the driver
  // is enough for Devprobe to return 1.
  if (SetupIoDriver(1)) driver_reached_ = true;
  // Without an open device the condition fails at once and the walk ends with nothing read.
  for (uint32_t bus = 0; device_.valid() && bus < kBusCount; ++bus) {
    pump();
    // A slot number packs device and function: the low 5 bits are the device, the bits above them
    // the function. 256 slots cover 32 devices of 8 functions; slot 98 (0x62) is device 2,
    // function 3.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
      pump();
      // The request is two 4-byte numbers, the bus and then the packed slot.
      std::string in(8, '\0'), cs;
      std::memcpy(in.data(), &bus, 4);
      std::memcpy(in.data() + 4, &slot, 4);
      uint32_t returned = 0;
      // Only a full-length answer is used, because the fields below are picked out at fixed
      // offsets.
      if (!device_.io_control(plat::kIoctlPciConfigRead, in, plat::kPciConfigBytes, cs, returned) ||
          returned != plat::kPciConfigBytes)
        continue;
      auto byte = [&](size_t at) { return static_cast<uint8_t>(cs[at]); };
      // Configuration space stores the low byte first: bytes 34 12 (hex) read as 0x1234.
      auto word = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
      const int base = Device_Category_Of(byte(plat::kPciBaseClassOffset), byte(plat::kPciSubClassOffset));
      if (!base) continue;
      // Counts each classified function, even one whose block of ten is already full and which
      // therefore gets no place.
      ++found_;
      for (int place = base; place < base + kBlockPlaces; ++place) {
        pump();
        if (table_[place].vendor != 0) continue;
        Probe_Device& d = table_[place];
        d.vendor = word(plat::kPciVendorOffset);
        d.device = word(plat::kPciDeviceOffset);
        d.revision = byte(plat::kPciRevisionOffset);
        d.bus = static_cast<int>(bus);
        d.dev = static_cast<int>(slot & 0x1F);
        d.func = static_cast<int>((slot >> 5) & 0x0F);
        d.subsys = fmt("%04X%04X", word(plat::kPciSubsysIdOffset), word(plat::kPciSubsysVendorOffset));
        break;
      }
    }
  }
  SetupIoDriver(0);
}

// The entry with the subsystem wins; the plain vendor and device entry is asked only when that
// gives nothing. The result is empty when neither exists, or when both numbers are zero.
std::string Device_Probe::LookupDeviceName(uint16_t vendor, uint16_t device, std::string_view subsys) const {
  if (vendor == 0 && device == 0) return {};
  const std::string list = plat::win_join(folder_, kNameList);
  std::string name;
  plat::get_private_profile_string("hw_list",
                                   fmt("PCI\\VEN_%04x&DEV_%04x&SUBSYS_%s", vendor, device, std::string(subsys).c_str()),
                                   "", name, kNameBuffer, list);
  if (name.empty())
    plat::get_private_profile_string("hw_list", fmt("PCI\\VEN_%04x&DEV_%04x", vendor, device), "", name, kNameBuffer,
                                     list);
  return name;
}

// Goes through the present devices by index, and the first whose hardware ID contains the full PCI
// ID decides the result. The four texts are filled only after a match, so they keep the caller's
// values when 0 is returned.
int Device_Probe::ReadDriverInfo(uint16_t vendor, uint16_t device, std::string_view subsys, std::string_view revision,
                                 std::string& description, std::string& version, std::string& date,
                                 std::string& provider) const {
  const auto v = plat::get_version();
  if (!v || v->platform_id != plat::VER_PLATFORM_WIN32_NT) return 0;
  const std::string id = fmt("VEN_%04x&DEV_%04x&SUBSYS_%s&REV_%s", vendor, device, std::string(subsys).c_str(),
                             std::string(revision).c_str());
  const std::string full = plat::ascii_upper("PCI\\" + id);
  const plat::DevInfoSet set(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT);
  for (uint32_t i = 0;; ++i) {
    std::string buf;
    uint32_t type = 0, need = 0;
    const long rc = set.registry_property(i, plat::SPDRP_HARDWAREID, &type, buf, kHardwareIdBuffer, &need);
    // These two results concern a single device, one without a readable hardware ID or with one
    // too long for the buffer, so the search moves on. Any other failure, the end of the list
    // included, ends the loop.
    if (rc == plat::ERROR_INVALID_DATA || rc == plat::ERROR_INSUFFICIENT_BUFFER) continue;
    if (rc != plat::ERROR_SUCCESS) break;
    // The property is a list of NUL-separated IDs, and only the first is compared. Both sides are
    // upper-cased because the ID above is built with lower-case hex digits.
    const std::string hwid = plat::ascii_upper(plat::from_ansi(buf.substr(0, buf.find('\0'))));
    if (hwid.find(full) == std::string::npos) continue;
    if (set.registry_property(i, plat::SPDRP_DEVICEDESC, &type, buf, kNameBuffer, &need) == plat::ERROR_SUCCESS)
      description = plat::from_ansi(plat::ansi_prefix(buf.substr(0, buf.find('\0')), kDescriptionBytes));
    if (set.registry_property(i, plat::SPDRP_DRIVER, &type, buf, kNameBuffer, &need) == plat::ERROR_SUCCESS) {
      // The driver property is a path below the class key, a class GUID and a number, so appending
      // it gives the key that holds the driver's version, date and provider.
      const std::string key = std::string(kClassKey) + buf.substr(0, buf.find('\0'));
      version = reg_text(key, "DriverVersion");
      date = reg_text(key, "DriverDate");
      provider = reg_text(key, "ProviderName");
    }
    // The node state of this very device: a non-present twin with the same ID has none.
    plat::DevInst inst = 0;
    uint32_t status = 0, problem = 0;
    if (!set.enum_device(i, inst) || plat::cm_get_devnode_status(inst, status, problem) != plat::CR_SUCCESS) return 1;
    return problem == 0 ? 2 : static_cast<int>(problem);
  }
  return 0;
}

// Takes the first key that starts with this ID, whatever its revision, and reads the class from
// its first instance only. No matching key, no instance or no value all give an empty text.
std::string Device_Probe::ReadEnumClass(uint16_t vendor, uint16_t device, std::string_view subsys) const {
  const std::string want = fmt("VEN_%04x&DEV_%04x&SUBSYS_%s", vendor, device, std::string(subsys).c_str());
  for (const auto& name : subkeys(kEnumPci)) {
    if (!plat::istarts_with(name, want)) continue;
    const std::string key = std::string(kEnumPci) + "\\" + name;
    const auto instances = subkeys(key);
    if (instances.empty()) return {};
    return reg_text(key + "\\" + instances.front(), "Class", kEnumClassBytes);
  }
  return {};
}

// All matching keys are visited, so the last well-formed value stays when several revisions are
// registered. Subsystem and revision are checked separately; either can be replaced without the
// other.
void Device_Probe::ReadEnumSubsys(uint16_t vendor, uint16_t device, std::string& subsys, std::string& revision) const {
  const std::string want = fmt("VEN_%04X&DEV_%04X", vendor, device);
  for (const auto& name : subkeys(kEnumPci)) {
    if (!plat::istarts_with(name, want)) continue;
    // The fields by name; a key name of another form keeps what the configuration space said.
    const std::string ss = name_field(name, "SUBSYS"), rev = name_field(name, "REV");
    if (is_hex(ss, 8)) subsys = ss;
    if (is_hex(rev, 2)) revision = rev;
  }
}

int32_t Device_Probe::Devprobe(std::string_view access) {
  const Hw_Rules rules = Hw_Rules_Load(plat::win_join(folder_, kRulesFile));
  // An empty access text in the rules refuses every caller. Otherwise blanks around the given text
  // and its case do not matter.
  if (rules.access.empty() || !plat::iequals(plat::trim(access), rules.access)) return 0;
  const std::string ini = plat::win_join(plat::windows_dir(), kDeviceIni);
  if (plat::file_exists(ini)) {
    // A read-only file cannot be deleted, so its attributes are replaced first.
    plat::set_attributes(ini, plat::kAttrArchive);
    plat::delete_file(ini);
  }
  // A further walk follows only while nothing has been found, 100 ms after the last, and each walk
  // installs and removes the driver anew.
  for (int walk = 0; walk < kBusWalks; ++walk) {
    if (walk) sleep(kBusWalkRetryMs);
    ScanPciBus();
    if (found_ > 0) break;
  }
  // The file is built in memory in the private-profile line form and written once, whole.
  plat::IniLines lines(plat::read_file(ini).value_or(""));
  auto put = [&](const std::string& section, const std::string& key, const std::string& value) {
    lines.set(plat::to_ansi(section), plat::to_ansi(key), plat::to_ansi(value));
  };
  // Places 0 to 9 belong to no category, so the list starts at 10.
  for (int place = kBlockPlaces; place < kTablePlaces; ++place) {
    pump();
    const Probe_Device& d = table_[place];
    if (d.vendor == 0) continue;
    // Rounds the place down to its block: 67 / 10 * 10 = 60, "Chipset".
    const std::string section(Device_Category_Section(place / kBlockPlaces * kBlockPlaces));
    int n = 0;
    // Finds the first number in the section without a hardware ID. Counting in the INI lines
    // rather than by place keeps shared sections continuous: after HWID0 to HWID2 from places 60
    // to 62, a device at place 80 becomes HWID3.
    for (;; ++n) {
      pump();
      if (plat::trim(lines.get(plat::to_ansi(section), "HWID" + std::to_string(n)).value_or("")).empty()) break;
    }
    // A function in the sound block that Windows registers under the class "system" is left out.
    // Nothing has been written for it yet, so its number goes to the next device.
    if (plat::iequals(section, "Sound Card") && plat::iequals(ReadEnumClass(d.vendor, d.device, d.subsys), "system"))
      continue;
    const std::string k = std::to_string(n);
    std::string subsys = d.subsys, revision = fmt("%02x", d.revision);
    put(section, "HWID" + k,
        fmt("PCI\\VEN_%04X&DEV_%04X&SUBSYS_%s&REV_%02X", d.vendor, d.device, subsys.c_str(), d.revision));
    const bool chipset = plat::iequals(section, "Chipset");
    if (chipset || plat::iequals(section, "CardBus")) {
      // There is one such key for the whole list, so the last chipset device processed leaves its
      // subsystem here, as read from configuration space.
      if (chipset) put("SysInfo", "SubSysNo", d.subsys);
      ReadEnumSubsys(d.vendor, d.device, subsys, revision);
      // Replaces the ID written above with the one built from the registry's subsystem and
      // revision; ReadDriverInfo then searches with these same values.
      put(section, "HWID" + k,
          fmt("PCI\\VEN_%04X&DEV_%04X&SUBSYS_%s&REV_%s", d.vendor, d.device, subsys.c_str(), revision.c_str()));
    }
    std::string description, version, date, provider;
    const int code = ReadDriverInfo(d.vendor, d.device, subsys, revision, description, version, date, provider);
    put(section, "Version" + k, version);
    put(section, "DriverDate" + k, date);
    put(section, "Provider" + k, provider);
    put(section, "BusNo" + k, std::to_string(d.bus));
    put(section, "DevNo" + k, std::to_string(d.dev));
    put(section, "FuncNo" + k, std::to_string(d.func));
    // The name list is asked with the subsystem from configuration space, even where the registry
    // gave another for the hardware ID.
    const std::string name = LookupDeviceName(d.vendor, d.device, d.subsys);
    // Turns the result of ReadDriverInfo into the status in the file: 0 becomes 99, 1 becomes 28,
    // 2 becomes 0, and other problem numbers stay as they are. A name from the list goes before
    // the description Windows gives.
    switch (code) {
      case 0:
        put(section, "Status" + k, "99");
        if (!name.empty()) put(section, "Provider" + k, "Norvik");
        put(section, "DeviceName" + k, name);
        put(section, "Version" + k, "");
        break;
      case 1:
      case 28:  // no driver: named devices are the maker's to supply
        put(section, "Status" + k, "28");
        if (!name.empty()) put(section, "Provider" + k, "Norvik");
        put(section, "DeviceName" + k, name.empty() ? description : name);
        break;
      case 2:
        put(section, "Status" + k, "0");
        put(section, "DeviceName" + k, name.empty() ? description : name);
        break;
      default:
        put(section, "Status" + k, std::to_string(code));
        put(section, "DeviceName" + k, name.empty() ? description : name);
        break;
    }
  }
  // The return value tells about the driver, not the file: when a walk reached the driver but
  // classified nothing, no list is written and the result is still 1.
  if (found_ > 0) plat::write_file(ini, lines.bytes());
  // A walk that never reached the driver is no scan: the caller keeps what it had.
  return driver_reached_ ? 1 : 0;
}

}  // namespace hwdetect
