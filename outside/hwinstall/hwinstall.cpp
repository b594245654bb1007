/*
 * Turns INF files into driver facts and keeps them on the devices of the platform layer's device
 * list. An install looks up a present device by ID, walks the INF files that the path names,
 * changes a copy of the device record and writes it back with pnp_device_update; a removal does
 * the same with the driver fields emptied. No state is held between calls: the device list and the
 * INF files are read anew each time. The exported functions other than Is_Notebook first take over
 * the caller's current folder, since relative paths depend on it.
 */
#include "hwinstall.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi.h"
#include "platform/devices.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/ini_lines.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

// Keeps a function visible to lookups by name even when the library is built with hidden symbols.
#define HWINSTALL_EXPORT __attribute__((visibility("default")))

namespace {

using plat::ascii_lower;
using plat::iequals;
using plat::trim;

// A null pointer becomes an empty text, so the exported functions can pass on their text arguments
// unchecked.
std::string utf8_of(const char* ansi) { return ansi ? plat::from_ansi(ansi) : std::string(); }

// The library keeps its own copy of the platform layer: take the calling program's current
// drive and folder (which the process environment carries) before relative paths are used.
void sync_current_dir() {
  // When the variable is unset, or drive_letter finds no drive in it, the library stays in the
  // folder it already has.
  const char* cwd = std::getenv("NCU_CWD");
  if (!cwd || !plat::drive_letter(cwd)) return;
  plat::set_current_drive(cwd[0]);
  plat::set_current_dir(cwd);
}

// ---- INF files ----

// The lines of an INF file by section (lower-case names), comments removed.
struct Inf {
  std::string path;
  // Lines stand in file order; a section name that occurs twice collects the lines of both places.
  std::map<std::string, std::vector<std::string>> sections;
  std::map<std::string, std::string> strings;  // [Strings], lower-case keys

  // The pointer leads into the map, so it is good only as long as this Inf is. Null means that the
  // section is absent; a section without lines gives an empty list instead.
  const std::vector<std::string>* section(std::string_view name) const {
    auto it = sections.find(ascii_lower(name));
    return it == sections.end() ? nullptr : &it->second;
  }

  // A value with its %key% tokens replaced from [Strings] and enclosing quotes removed.
  std::string resolve(std::string_view value) const {
    std::string v = trim(value);
    // The length test leaves a single quote character as it is, since it cannot be both the
    // opening and the closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string out;
    for (size_t i = 0; i < v.size();) {
      if (v[i] == '%') {
        const size_t end = v.find('%', i + 1);
        if (end != std::string::npos) {
          // The replacement goes out as it stands and is not searched for further tokens. When the
          // key is unknown, only the percent sign is copied and the search resumes right behind
          // it, so a closing sign can still open the next token: with x = Y in [Strings], "%a%x%"
          // gives "%aY".
          auto it = strings.find(ascii_lower(v.substr(i + 1, end - i - 1)));
          if (it != strings.end()) {
            out += it->second;
            i = end + 1;
            continue;
          }
        }
      }
      out += v[i++];
    }
    return out;
  }

  // The first line with that key wins. A missing section or key gives an empty text, which callers
  // cannot tell from an empty value.
  std::string version_value(std::string_view key) const {
    if (const auto* lines = section("Version"))
      for (const auto& l : *lines) {
        const size_t eq = l.find('=');
        if (eq != std::string::npos && iequals(trim(l.substr(0, eq)), key)) return resolve(l.substr(eq + 1));
      }
    return {};
  }
};

// Cuts at the first semicolon outside quotes: the line "a;b";c with its quotes keeps "a;b" and
// loses ;c. A quote that is never closed protects the rest of the line.
std::string strip_comment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// Gives nothing only when the file cannot be read. Text without any section header gives an Inf
// with no sections, which later simply names no device.
std::optional<Inf> load_inf(const std::string& win_path) {
  auto bytes = plat::read_file(win_path);
  if (!bytes) return std::nullopt;
  Inf inf;
  inf.path = win_path;
  std::string current;
  for (auto& raw : plat::split(plat::from_ansi(*bytes), '\n')) {
    const std::string line = trim(strip_comment(raw));
    if (line.empty()) continue;
    if (auto name = plat::ini_section_name(line)) {
      current = ascii_lower(*name);
      // The bare lookup creates the entry, so a section with no lines still counts as present.
      inf.sections[current];
      continue;
    }
    // Lines ahead of the first section header belong nowhere and are dropped.
    if (current.empty()) continue;
    inf.sections[current].push_back(line);
  }
  // The strings are collected after the whole file is read, so [Strings] may stand behind the
  // sections that use its tokens. Here the last line with a key wins.
  if (const auto* s = inf.section("Strings"))
    for (const auto& l : *s) {
      const size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      std::string v = trim(l.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      inf.strings[ascii_lower(trim(l.substr(0, eq)))] = v;
    }
  return inf;
}

// One device line of a models section: "%desc% = install-section, hwid[, hwid...]".
struct InfModel {
  std::string description;
  // Kept in the spelling of the file; inf_asks_restart lowers it to compare with the section
  // names.
  std::string install_section;
  // In the order of the line, without empty entries; the list can end up empty, and then the model
  // fits no device.
  std::vector<std::string> ids;
};

// Works in two steps: the [Manufacturer] lines give the names of the models sections, then the
// device lines of those sections are read. The result keeps that order, which matters because
// UpdateDrv4PNPDevices takes the first model that fits.
std::vector<InfModel> inf_models(const Inf& inf) {
  std::vector<std::string> model_sections;
  if (const auto* m = inf.section("Manufacturer"))
    for (const auto& l : *m) {
      const size_t eq = l.find('=');
      // A line without an equals sign is itself the list, so its first part names the section.
      auto parts = plat::split(eq == std::string::npos ? l : l.substr(eq + 1), ',');
      if (parts.empty()) continue;
      const std::string base = inf.resolve(parts[0]);
      model_sections.push_back(base);
      // Each further part is a decoration of the same name: "%M% = Acme,NTx86" asks for the
      // sections "Acme" and "Acme.NTx86". Those that the file does not hold are skipped below.
      for (size_t i = 1; i < parts.size(); ++i) model_sections.push_back(base + "." + trim(parts[i]));
    }
  std::vector<InfModel> out;
  for (const auto& name : model_sections) {
    const auto* lines = inf.section(name);
    if (!lines) continue;
    for (const auto& l : *lines) {
      const size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      auto parts = plat::split(l.substr(eq + 1), ',');
      // A device line needs an install section and at least one ID field behind it.
      if (parts.size() < 2) continue;
      InfModel m;
      m.description = inf.resolve(l.substr(0, eq));
      m.install_section = trim(parts[0]);
      for (size_t i = 1; i < parts.size(); ++i)
        if (auto id = trim(parts[i]); !id.empty()) m.ids.push_back(id);
      out.push_back(std::move(m));
    }
  }
  return out;
}

// True when the install section (or one of its decorated forms) holds Reboot or Restart.
bool inf_asks_restart(const Inf& inf, const std::string& install_section) {
  const std::string base = ascii_lower(install_section);
  for (const auto& [name, lines] : inf.sections) {
    // For the install section "Inst" this takes "inst", "inst.nt" and "inst.ntx86" but not
    // "inst2". The names in the map are already lower case, hence the lowered base.
    if (name != base && !name.starts_with(base + ".nt")) continue;
    for (const auto& l : lines)
      if (iequals(l, "Reboot") || iequals(l, "Restart")) return true;
  }
  return false;
}

// "07/01/2004,5.1.2600.0" -> date "7-1-2004", version "5.1.2600.0".
void driver_ver(const std::string& text, std::string& date, std::string& version) {
  // Date and version are independent: a date without exactly three parts stays empty while the
  // version is still filled, and a text without a comma has no version.
  auto parts = plat::split(text, ',');
  date.clear();
  version = parts.size() > 1 ? trim(parts[1]) : std::string();
  if (parts.empty()) return;
  auto mdy = plat::split(trim(parts[0]), '/');
  if (mdy.size() != 3) return;
  // Drops leading zeros but keeps the last character, so "07" becomes "7" and "00" becomes "0".
  auto strip = [](std::string s) {
    s = trim(s);
    while (s.size() > 1 && s.front() == '0') s.erase(0, 1);
    return s;
  };
  date = strip(mdy[0]) + "-" + strip(mdy[1]) + "-" + trim(mdy[2]);
}

// INF files that a path names: the file itself, or the *.inf files of a folder in name order.
std::vector<std::string> inf_files(const std::string& path) {
  std::string p = trim(path);
  if (p.empty()) return {};
  // A path to a single file is taken whatever its extension; the second test makes sure that a
  // folder is never handed on as an INF file.
  if (plat::file_exists(p) && !plat::dir_exists(p)) return {p};
  if (!plat::dir_exists(p)) return {};
  std::vector<std::string> out;
  for (const auto& e : plat::find_files(plat::win_join(p, "*.inf")))
    if (!e.is_dir) out.push_back(plat::win_join(p, e.name));
  // The caller installs from the first file that fits, so a fixed order, blind to case, keeps that
  // choice independent of the order in which the folder is listed.
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return ascii_lower(a) < ascii_lower(b); });
  return out;
}

// ---- Devices ----

std::optional<plat::PnpDevice> present_device_named(const std::string& id, std::string* matched = nullptr) {
  // A blank ID names no device, so matching_id is not asked about it.
  if (trim(id).empty()) return std::nullopt;
  // The first present device in list order wins and is returned as a copy; changes to it reach the
  // list only through pnp_device_update.
  for (auto& d : plat::pnp_devices()) {
    if (!d.present) continue;
    std::string m = d.matching_id(id);
    if (m.empty()) continue;
    // Receives the ID text that matching_id gave for the device, which can differ from the ID
    // asked for. It is written only on a hit.
    if (matched) *matched = m;
    return d;
  }
  return std::nullopt;
}

// Is_Notebook and Get_Present both decide by this test, so their answers agree for the same device
// list.
bool has_battery() {
  for (const auto& d : plat::pnp_devices())
    if (d.present && iequals(d.class_name, "Battery")) return true;
  return false;
}

}  // namespace

extern "C" {

// Stops at the first INF file, in name order, with a model that fits the device. Driver dates and
// versions are not compared, so an older driver replaces a newer one when its file comes first.
HWINSTALL_EXPORT int32_t UpdateDrv4PNPDevices(uint32_t owner, const char* hardware_id, const char* text,
                                              const char* inf_path, int32_t mode, int32_t flags, int32_t* restart) {
  sync_current_dir();
  // Cleared before anything can fail, so a caller that passes a pointer gets a defined value on
  // each way out. A null pointer is allowed.
  if (restart) *restart = 0;
  const std::string hwid = utf8_of(hardware_id);
  const std::string path = utf8_of(inf_path);
  plat::EventFields ev = {{"op", "UpdateDrv4PNPDevices"},
                          {"owner", std::to_string(owner)},
                          {"hardware_id", hwid},
                          {"text", utf8_of(text)},
                          {"inf_path", path},
                          {"mode", std::to_string(mode)},
                          {"flags", std::to_string(flags)}};
  // Each return goes through here so that the call is logged with its outcome. It reads *restart
  // at that moment, so the value has to be set before finish is called.
  auto finish = [&](int32_t result, std::string_view why) {
    ev.emplace_back("result", std::to_string(result));
    ev.emplace_back("restart", restart && *restart ? "1" : "0");
    if (!why.empty()) ev.emplace_back("reason", std::string(why));
    plat::log_event("hwinstall", ev);
    return result;
  };

  auto device = present_device_named(hwid);
  if (!device) return finish(0, "no present device");
  ev.emplace_back("device", device->instance_id);

  for (const auto& file : inf_files(path)) {
    auto inf = load_inf(file);
    // An unreadable file does not end the search; the next one may still name the device.
    if (!inf) continue;
    for (const auto& model : inf_models(*inf)) {
      // One fitting ID of the model line is enough, and it may match a hardware or a compatible ID
      // of the device.
      const bool fits = std::any_of(model.ids.begin(), model.ids.end(),
                                    [&](const std::string& id) { return !device->matching_id(id).empty(); });
      if (!fits) continue;
      // Starts from the full record so that the IDs, the bus position and the other fields not set
      // below are carried over.
      plat::PnpDevice d = *device;
      driver_ver(inf->version_value("DriverVer"), d.driver_date, d.driver_version);
      d.provider = inf->version_value("Provider");
      // Class and description keep their old values when the INF gives none, while date, version
      // and provider are replaced even by empty texts, since they describe the new driver.
      if (auto cls = inf->version_value("Class"); !cls.empty()) d.class_name = cls;
      if (!model.description.empty()) d.description = model.description;
      d.driver_inf = file;
      // Clears the mark that RemoveDevice leaves on a device without a driver.
      d.problem = 0;
      if (!plat::pnp_device_update(d)) return finish(0, "device list not writable");
      // Set only after the device list was written, so a failed install never asks for a restart.
      if (restart && inf_asks_restart(*inf, model.install_section)) *restart = 1;
      ev.emplace_back("inf", file);
      ev.emplace_back("driver_version", d.driver_version);
      return finish(1, "");
    }
  }
  return finish(0, "no INF file names the device");
}

HWINSTALL_EXPORT int32_t FindCompHardwareId(const char* hardware_id, const char* compatible_id, char* buffer) {
  sync_current_dir();
  const std::string first = utf8_of(hardware_id);
  const std::string second = utf8_of(compatible_id);
  std::string matched;
  auto device = present_device_named(first, &matched);
  // The compatible ID is a fallback, tried only when the hardware ID found nothing and the two
  // differ; the same ID would only repeat the search.
  if (!device && !iequals(trim(first), trim(second))) device = present_device_named(second, &matched);
  int32_t result = 0;
  // Without a buffer the result is 0 even when a device was found, and the log then shows no ID.
  if (device && buffer) {
    // At most 255 bytes are copied, which leaves the last byte of a 256-byte buffer for the NUL.
    // The caller has to provide that much room.
    const std::string ansi(plat::ansi_prefix(plat::to_ansi(matched), 255));
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = '\0';
    result = 1;
  }
  plat::log_event("hwinstall", {{"op", "FindCompHardwareId"},
                                {"hardware_id", first},
                                {"compatible_id", second},
                                {"result", std::to_string(result)},
                                {"found", result ? matched : std::string()}});
  return result;
}

// Reads the driver key first, then updates the device list, then cleans the registry. When the
// list cannot be written the call ends before the registry is changed.
HWINSTALL_EXPORT int32_t RemoveDevice(const char* text, const char* hardware_id, int32_t flags) {
  sync_current_dir();
  const std::string hwid = utf8_of(hardware_id);
  plat::EventFields ev = {{"op", "RemoveDevice"},
                          {"text", utf8_of(text)},
                          {"hardware_id", hwid},
                          {"flags", std::to_string(flags)}};
  auto finish = [&](int32_t result, std::string_view why) {
    ev.emplace_back("result", std::to_string(result));
    if (!why.empty()) ev.emplace_back("reason", std::string(why));
    plat::log_event("hwinstall", ev);
    return result;
  };
  auto device = present_device_named(hwid);
  if (!device) return finish(0, "no present device");
  ev.emplace_back("device", device->instance_id);
  // The driver key the registry's view of the device names, before the device loses it.
  const std::string enum_key = "SYSTEM\\CurrentControlSet\\Enum\\" + device->instance_id;
  std::string driver_key;
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, enum_key, plat::KEY_READ, k) == plat::ERROR_SUCCESS) {
    // The first query passes no data pointer and only fetches type and size; the second fills a
    // buffer of that size.
    uint32_t type = 0, size = 0;
    if (plat::reg_query_value(k, "Driver", &type, nullptr, &size) == plat::ERROR_SUCCESS && type == plat::REG_SZ) {
      std::string buf(size, '\0');
      // The stored size of a REG_SZ value normally counts its terminator, so the text is cut at
      // the first NUL before it becomes part of a key path.
      if (plat::reg_query_value(k, "Driver", &type, buf.data(), &size) == plat::ERROR_SUCCESS)
        driver_key = plat::from_ansi(buf.substr(0, buf.find('\0')));
    }
    plat::reg_close_key(k);
  }
  plat::PnpDevice d = *device;
  // Only the driver's fields are emptied. The IDs, class and description stay, so that a later
  // install can find the device again.
  d.problem = 28;
  d.provider.clear();
  d.driver_version.clear();
  d.driver_date.clear();
  d.driver_inf.clear();
  if (!plat::pnp_device_update(d)) return finish(0, "device list not writable");
  // With an empty name the path below would end at Control\Class itself, the parent of all driver
  // keys.
  if (!driver_key.empty()) {
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, enum_key, plat::KEY_ALL_ACCESS, k) == plat::ERROR_SUCCESS) {
      plat::reg_delete_value(k, "Driver");
      plat::reg_close_key(k);
    }
    plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver_key);
    ev.emplace_back("driver_key", driver_key);
  }
  return finish(1, "");
}

HWINSTALL_EXPORT int32_t Is_Notebook() {
  const int32_t result = has_battery() ? 1 : 0;
  plat::log_event("hwinstall", {{"op", "Is_Notebook"}, {"result", std::to_string(result)}});
  return result;
}

HWINSTALL_EXPORT void Get_Present(const char* text) {
  sync_current_dir();
  const std::string ini = plat::win_join(plat::windows_dir(), "norvik_up.ini");
  const bool notebook = has_battery();
  // The tablet test counts only together with a battery: a machine without one is "d" whatever the
  // metric says.
  const char* hwtype = !notebook ? "d" : plat::get_system_metrics(plat::SM_TABLETPC) ? "t" : "n";
  plat::write_private_profile_string("SysInfo", "hwtype", hwtype, ini);
  int written = 0;
  for (const auto& d : plat::pnp_devices()) {
    if (!d.present) continue;
    const std::string section = trim(d.class_name).empty() ? "unknown" : trim(d.class_name);
    // The front-panel display and the DMB receiver firmware are parts, not devices of their
    // own: their sections hold only the state and the firmware version.
    if (iequals(section, "vfd") || iequals(section, "DMBFW")) {
      // The index is fixed at 0, so a new scan, or a second device of the class, overwrites these
      // values instead of adding an entry.
      plat::write_private_profile_string(section, "status0", std::to_string(d.problem), ini);
      plat::write_private_profile_string(section, "VERSION0", d.driver_version, ini);
      ++written;
      continue;
    }
    // Counts up to the first index whose HWID is empty: with HWID0 and HWID1 in the section, n
    // ends at 2. Two devices of one class in the same scan get neighbouring numbers because the
    // first is written before the second searches.
    int n = 0;
    for (std::string v;; ++n) {
      plat::get_private_profile_string(section, "HWID" + std::to_string(n), "", v, 256, ini);
      if (v.empty()) break;
    }
    const std::string k = std::to_string(n);
    auto put = [&](const char* key, const std::string& value) {
      plat::write_private_profile_string(section, key + k, value, ini);
    };
    // The HWID marks an index as taken for the search above, so a device without hardware IDs
    // writes its instance ID there.
    put("HWID", d.hardware_ids.empty() ? d.instance_id : d.hardware_ids.front());
    put("Version", d.driver_version);
    put("DriverDate", d.driver_date);
    put("Provider", d.provider);
    put("Status", std::to_string(d.problem));
    put("DeviceName", d.description);
    // The position is written only when all three parts are known, never in part.
    if (d.bus && d.device && d.function) {
      put("BusNo", std::to_string(*d.bus));
      put("DevNo", std::to_string(*d.device));
      put("FuncNo", std::to_string(*d.function));
    }
    ++written;
  }
  plat::log_event("hwinstall", {{"op", "Get_Present"},
                                {"text", utf8_of(text)},
                                {"file", ini},
                                {"hwtype", hwtype},
                                {"devices", std::to_string(written)}});
}

}  // extern "C"
