/*
 * Answers system queries (version, folders, metrics, locale, user, memory, drives and WMI objects)
 * from the facts of the simulated machine, with defaults for what is not given. The functions hold
 * no state of their own beyond a constant table of WMI classes; facts are asked for anew on each
 * call, so answers follow a changed machine. Later answers build on earlier ones: the extended
 * version on the basic one, the system folder on the Windows folder, and WMI properties on the
 * same functions that serve the direct queries, which keeps both views consistent.
 */
#include "platform/sysinfo.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace plat {

namespace {

// Reads a fact as an unsigned 32-bit number by clamping instead of wrapping: -5 gives 0, not the
// default, and 5000000000 gives 4294967295.
uint32_t fact_u32(std::string_view section, std::string_view key, long long def) {
  const long long v = machine_fact_int(section, key, def);
  if (v < 0) return 0;
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

uint64_t fact_u64(std::string_view section, std::string_view key, uint64_t def) {
  // Here -1 is passed as the default to mean "not given", so a negative entry also ends in def.
  // This differs from fact_u32, which turns negative entries into 0.
  const long long v = machine_fact_int(section, key, -1);
  return v < 0 ? def : static_cast<uint64_t>(v);
}

uint32_t cap32(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

// ---- Drives ----

// The drive letter of a root text "C:\" or "C:"; 0 for anything else.
char root_letter(std::string_view root) {
  const char d = drive_letter(root);
  if (!d) return 0;
  // Three characters are accepted only with a slash of either kind at the end; "C:\WINDOWS" gives
  // 0, so get_drive_type reports DRIVE_NO_ROOT_DIR for it.
  if (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/'))) return d;
  return 0;
}

// Trimmed and lowercased, so " CDROM " in the facts compares equal to "cdrom". Empty means that
// the drive is not listed.
std::string drive_type_text(char letter) { return ascii_lower(trim(machine_fact("drives", std::string(1, letter)))); }

bool drive_listed(char letter) { return !drive_type_text(letter).empty(); }

// A drive has media when its root folder exists on the host. The error_code form makes a failed
// lookup count as no media instead of throwing.
bool drive_has_media(char letter) {
  std::error_code ec;
  return fs::is_directory(drive_root(letter), ec);
}

// Either sign is enough. A listed drive without a folder is like an empty CD drive: it has a
// letter and a type, but the volume and free space queries give nullopt.
bool drive_exists(char letter) { return drive_listed(letter) || drive_has_media(letter); }

uint32_t drive_type_of(char letter) {
  if (!drive_exists(letter)) return DRIVE_NO_ROOT_DIR;
  const std::string t = drive_type_text(letter);
  // An empty type can get here only through an existing root folder, and such an unlisted drive
  // counts as a fixed disk.
  if (t.empty() || t == "fixed") return DRIVE_FIXED;
  if (t == "removable") return DRIVE_REMOVABLE;
  if (t == "cdrom") return DRIVE_CDROM;
  if (t == "network") return DRIVE_REMOTE;
  if (t == "ramdisk") return DRIVE_RAMDISK;
  // The drive exists, but its listed type is a word not handled above.
  return DRIVE_UNKNOWN;
}

std::string volume_section(char letter) {
  // std::tolower needs a value in the range of unsigned char, hence the inner cast. Drive C has
  // its facts in section "drive_c".
  return "drive_" + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

DiskSpace volume_space(char letter) {
  const uint32_t type = drive_type_of(letter);
  const std::string sec = volume_section(letter);
  // The default size depends on the type: 80 GiB for a fixed disk, 650 MiB for a CD, 1 GiB for the
  // rest.
  uint64_t def_total = 1ull << 30;
  if (type == DRIVE_FIXED) def_total = 80ull << 30;
  if (type == DRIVE_CDROM) def_total = 650ull << 20;
  DiskSpace s;
  s.total = fact_u64(sec, "total", def_total);
  // Each default builds on the value before it: with only total = 1000 given for a fixed disk,
  // both free and caller_free are 500. A CD has nothing free unless the facts say so.
  s.total_free = fact_u64(sec, "free", type == DRIVE_CDROM ? 0 : s.total / 2);
  s.free_to_caller = fact_u64(sec, "caller_free", s.total_free);
  return s;
}

// ---- WMI ----

enum class PropKind { Text, Number };

struct PropSpec {
  const char* name;
  PropKind kind;
};

struct ClassSpec {
  const char* name;
  std::vector<PropSpec> props;
  bool singleton;  // one instance even when machine.ini has no section for it
};

// The table is built once on first use and not changed later, so the pointers find_class hands out
// stay valid. The order of the properties here is their order in each object.
const std::vector<ClassSpec>& wmi_schema() {
  using K = PropKind;
  static const std::vector<ClassSpec> schema = {
      {"Win32_ComputerSystem",
       {{"Name", K::Text},
        {"Manufacturer", K::Text},
        {"Model", K::Text},
        {"SystemType", K::Text},
        {"Domain", K::Text},
        {"UserName", K::Text},
        {"TotalPhysicalMemory", K::Text},
        {"NumberOfProcessors", K::Number}},
       true},
      {"Win32_BIOS",
       {{"Name", K::Text},
        {"Manufacturer", K::Text},
        {"Version", K::Text},
        {"SMBIOSBIOSVersion", K::Text},
        {"SMBIOSMajorVersion", K::Number},
        {"SMBIOSMinorVersion", K::Number},
        {"SerialNumber", K::Text},
        {"ReleaseDate", K::Text}},
       true},
      {"Win32_OperatingSystem",
       {{"Caption", K::Text},
        {"Name", K::Text},
        {"Manufacturer", K::Text},
        {"Version", K::Text},
        {"BuildNumber", K::Text},
        {"CSDVersion", K::Text},
        {"ServicePackMajorVersion", K::Number},
        {"ServicePackMinorVersion", K::Number},
        {"OSLanguage", K::Number},
        {"WindowsDirectory", K::Text},
        {"SystemDirectory", K::Text},
        {"TotalVisibleMemorySize", K::Text},
        {"FreePhysicalMemory", K::Text}},
       true},
      {"Win32_PhysicalMemory",
       {{"Tag", K::Text},
        {"Capacity", K::Text},
        {"Speed", K::Number},
        {"BankLabel", K::Text},
        {"DeviceLocator", K::Text},
        {"Manufacturer", K::Text},
        {"PartNumber", K::Text},
        {"FormFactor", K::Number},
        {"MemoryType", K::Number}},
       false},
  };
  return schema;
}

const ClassSpec* find_class(std::string_view name) {
  for (const auto& c : wmi_schema())
    if (iequals(c.name, name)) return &c;
  return nullptr;
}

WmiValue text_value(std::string s) {
  WmiValue v;
  v.kind = WmiValue::Kind::Text;
  v.text = std::move(s);
  return v;
}

WmiValue number_value(int64_t n) {
  WmiValue v;
  v.kind = WmiValue::Kind::Number;
  v.number = n;
  return v;
}

// Text is kept as written, while a number may be decimal or hexadecimal.
WmiValue typed_value(PropKind kind, const std::string& raw) {
  if (kind == PropKind::Text) return text_value(raw);
  if (auto n = parse_int(raw, IntForm::kDecimalOrHex)) return number_value(*n);
  return {};  // not a number: null, as WMI gives for a value it cannot hold
}

// The value of a property that machine.ini does not give.
WmiValue derived_value(const ClassSpec& cls, std::string_view prop) {
  // The plain == comparisons below work because make_object passes the name in the schema's own
  // spelling.
  const std::string c = cls.name;
  if (c == "Win32_OperatingSystem") {
    // The extended record is preferred, but the basic one will do when only the extended query
    // fails. When both fail, the version properties stay null while folders, language and memory
    // are still answered.
    if (auto v = get_version_ex(); v || get_version()) {
      const OsVersion base = v ? static_cast<OsVersion>(*v) : *get_version();
      // With the default facts the build is "2600" and the version "5.1.2600".
      if (prop == "BuildNumber") return text_value(std::to_string(base.build));
      if (prop == "Version")
        return text_value(std::to_string(base.major) + "." + std::to_string(base.minor) + "." +
                          std::to_string(base.build));
      if (prop == "CSDVersion") return base.csd_version.empty() ? WmiValue{} : text_value(base.csd_version);
      if (prop == "ServicePackMajorVersion") return number_value(machine_fact_int("system", "service_pack", 0));
      if (prop == "ServicePackMinorVersion") return number_value(0);
    }
    if (prop == "WindowsDirectory") return text_value(windows_dir());
    if (prop == "SystemDirectory") return text_value(system_dir());
    if (prop == "OSLanguage") return number_value(system_default_ui_language());
    // The facts count bytes and this property counts KiB: the default 512 MiB gives "524288".
    // TotalPhysicalMemory further down stays in bytes, "536870912".
    if (prop == "TotalVisibleMemorySize")
      return text_value(std::to_string(fact_u64("memory", "total", 512ull << 20) / 1024));
    if (prop == "FreePhysicalMemory") {
      const uint64_t total = fact_u64("memory", "total", 512ull << 20);
      return text_value(std::to_string(fact_u64("memory", "available", total / 2) / 1024));
    }
  }
  if (c == "Win32_ComputerSystem") {
    if (prop == "TotalPhysicalMemory") return text_value(std::to_string(fact_u64("memory", "total", 512ull << 20)));
    if (prop == "UserName") {
      if (auto u = user_name()) return text_value(*u);
    }
  }
  return {};
}

WmiObject make_object(const ClassSpec& cls, const IniLines& ini, const std::string& section, std::string relpath) {
  WmiObject o;
  o.class_name = cls.name;
  o.relpath = std::move(relpath);
  for (const auto& p : cls.props) {
    // An entry in the section wins over a derived value, even when it turns out not to be a number
    // and so becomes null.
    auto raw = ini.get(section, p.name);
    o.properties.emplace_back(p.name, raw ? typed_value(p.kind, *raw) : derived_value(cls, p.name));
  }
  // Entries the schema does not know are added after the known properties as text. Known names are
  // left out here, or they would appear twice.
  for (const auto& key : ini.keys(section)) {
    const bool known = std::any_of(cls.props.begin(), cls.props.end(),
                                   [&](const PropSpec& p) { return iequals(p.name, key); });
    if (!known) o.properties.emplace_back(key, text_value(ini.get(section, key).value_or("")));
  }
  return o;
}

std::vector<WmiObject> class_instances(const ClassSpec& cls) {
  // A machine.ini that cannot be read counts as empty: singleton classes then still give one
  // object with derived values.
  const IniLines ini(host_read(machine_root() / "machine.ini").value_or(""));
  std::vector<WmiObject> out;
  if (cls.singleton || ini.has_section(cls.name))
    out.push_back(make_object(cls, ini, cls.name, std::string(cls.name) + "=@"));
  // Numbered sections must run from 0 without a gap: with ".0" and ".2" present, the loop stops at
  // the missing ".1" and ".2" is not seen.
  for (int n = 0;; ++n) {
    const std::string sec = std::string(cls.name) + "." + std::to_string(n);
    if (!ini.has_section(sec)) break;
    out.push_back(make_object(cls, ini, sec, std::string(cls.name) + ".Index=" + std::to_string(n)));
  }
  return out;
}

}  // namespace

// ---- Version ----

std::optional<OsVersion> get_version() {
  // Lets the facts simulate a failed version query; get_version_ex fails along with it, since it
  // starts from this result.
  if (machine_fact_flag("system", "version_fails")) return std::nullopt;
  OsVersion v;
  v.platform_id = fact_u32("system", "platform_id", VER_PLATFORM_WIN32_NT);
  v.major = fact_u32("system", "major", 5);
  v.minor = fact_u32("system", "minor", 1);
  v.build = fact_u32("system", "build", 2600);
  const uint32_t sp = fact_u32("system", "service_pack", 0);
  // Without a service pack the text stays empty, which derived_value turns into a null CSDVersion.
  if (sp > 0) v.csd_version = "Service Pack " + std::to_string(sp);
  return v;
}

std::optional<OsVersionEx> get_version_ex() {
  auto base = get_version();
  if (!base || machine_fact_flag("system", "version_ex_fails")) return std::nullopt;
  // The extended record exists on NT from version 5 on (and NT 4 with service pack 6).
  const uint32_t sp = fact_u32("system", "service_pack", 0);
  if (base->platform_id != VER_PLATFORM_WIN32_NT) return std::nullopt;
  // Version 4 with service pack 5 is refused and with service pack 6 accepted; from version 5 on
  // the service pack does not matter.
  if (base->major < 4 || (base->major == 4 && sp < 6)) return std::nullopt;
  OsVersionEx v;
  // Copies the basic fields into the base part of the extended record; the fields below are set
  // separately.
  static_cast<OsVersion&>(v) = *base;
  v.sp_major = static_cast<uint16_t>(std::min<uint32_t>(sp, 0xFFFF));
  v.sp_minor = 0;
  v.suite_mask = static_cast<uint16_t>(fact_u32("system", "suite_mask", 0x100) & 0xFFFF);
  v.product_type = static_cast<uint8_t>(fact_u32("system", "product_type", 1) & 0xFF);
  return v;
}

// ---- Folders ----

bool is_64bit_windows() { return machine_fact_int("system", "bits", 32) == 64; }

std::string windows_dir() {
  // Trailing backslashes are removed below, except from a root of three characters such as "C:\",
  // which would otherwise turn into the bare drive "C:".
  std::string dir = trim(machine_fact("system", "windows_dir", "C:\\WINDOWS"));
  // An entry of blanks alone is empty after trimming and must not leave system_dir without a base.
  if (dir.empty()) dir = "C:\\WINDOWS";
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::string system_dir() {
  // Reads the platform fact directly, not through get_version, so the folder is right even when
  // the version query is set to fail.
  const bool nine_x = machine_fact_int("system", "platform_id", VER_PLATFORM_WIN32_NT) == VER_PLATFORM_WIN32_WINDOWS;
  return win_join(windows_dir(), nine_x ? "SYSTEM" : "system32");
}

std::optional<std::string> system_wow64_dir() {
  if (!is_64bit_windows()) return std::nullopt;
  return win_join(windows_dir(), "SysWOW64");
}

// ---- Metrics ----

int get_system_metrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return static_cast<int>(machine_fact_int("system", "screen_width", 1024));
    case SM_CYSCREEN: return static_cast<int>(machine_fact_int("system", "screen_height", 768));
    case SM_CXMAXIMIZED:
      // The default follows the configured screen width: 1024 gives 1032, and a width of 1280
      // gives 1288. The height below goes from 768 to 746 in the same way.
      return static_cast<int>(machine_fact_int("system", "maximized_width", get_system_metrics(SM_CXSCREEN) + 8));
    case SM_CYMAXIMIZED:
      return static_cast<int>(machine_fact_int("system", "maximized_height", get_system_metrics(SM_CYSCREEN) - 22));
    case SM_TABLETPC: return machine_fact_flag("system", "tablet_pc") ? 1 : 0;
    case SM_MEDIACENTER: return machine_fact_flag("system", "media_center") ? 1 : 0;
    default: return 0;
  }
}

// ---- Locale ----

uint32_t user_default_lcid() { return fact_u32("system", "user_lcid", 1033); }

// The language id is the low 16 bits of the locale id: 0x10407 gives 0x0407.
uint16_t user_default_langid() { return static_cast<uint16_t>(user_default_lcid() & 0xFFFF); }

// The locale defaults form a chain: user_lcid alone sets the system and thread locale too, and the
// interface language through the system locale, unless these have their own entries.
uint32_t system_default_lcid() { return fact_u32("system", "system_lcid", user_default_lcid()); }

uint16_t system_default_ui_language() {
  return static_cast<uint16_t>(fact_u32("system", "ui_lang", system_default_lcid() & 0xFFFF) & 0xFFFF);
}

uint32_t thread_locale() { return fact_u32("system", "thread_lcid", user_default_lcid()); }

// ---- User, memory, keyboard ----

std::optional<std::string> user_name() {
  std::string name = machine_fact("user", "name", "User");
  // An empty name means that nobody is logged on; UserName then has no derived value and
  // user_profile_dir has no name to build on.
  if (name.empty()) return std::nullopt;
  return name;
}

MemoryStatus global_memory_status() {
  const uint64_t total = fact_u64("memory", "total", 512ull << 20);
  // Available memory is held to the total, so that the subtraction for the load below cannot wrap
  // around.
  const uint64_t avail = std::min(total, fact_u64("memory", "available", total / 2));
  MemoryStatus m;
  m.total_phys = cap32(total);
  m.avail_phys = cap32(avail);
  // The load is taken from the uncapped values: 6 GiB with 3 GiB available gives 50, although
  // total_phys is capped at 4294967295. Zero total is caught to avoid dividing by it.
  m.memory_load = total ? static_cast<uint32_t>((total - avail) * 100 / total) : 0;
  return m;
}

int get_keyboard_type(int which) {
  switch (which) {
    case 0: return static_cast<int>(machine_fact_int("system", "keyboard_type", 4));
    case 1: return static_cast<int>(machine_fact_int("system", "keyboard_subtype", 0));
    case 2: return static_cast<int>(machine_fact_int("system", "function_keys", 12));
    default: return 0;
  }
}

// ---- Drives and volumes ----

std::vector<std::string> logical_drives() {
  std::vector<std::string> out;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (drive_exists(c)) out.push_back(std::string(1, c) + ":\\");
  return out;
}

size_t get_logical_drive_strings(size_t buffer_chars, std::string& out) {
  std::string all;
  for (const auto& r : logical_drives()) {
    all += r;
    all += '\0';
  }
  // Drives A and C take 8 characters with their NULs, and the list's final NUL makes 9. A buffer
  // of 8 gets 9 back and out stays untouched; a buffer of 9 gets 8. A result larger than
  // buffer_chars therefore means "too small".
  if (all.size() + 1 > buffer_chars) return all.size() + 1;
  out = all;
  return all.size();
}

uint32_t get_drive_type(std::string_view root) {
  const char d = root_letter(root);
  return d ? drive_type_of(d) : DRIVE_NO_ROOT_DIR;
}

std::optional<VolumeInfo> get_volume_information(std::string_view root) {
  const char d = root_letter(root);
  // Needs media as well as a valid root, unlike get_drive_type, which also answers for an empty
  // drive.
  if (!d || !drive_has_media(d)) return std::nullopt;
  const std::string sec = volume_section(d);
  const uint32_t type = drive_type_of(d);
  VolumeInfo v;
  v.label = machine_fact(sec, "label");
  v.serial = fact_u32(sec, "serial", 0);
  v.file_system = machine_fact(sec, "file_system",
                               type == DRIVE_FIXED   ? "NTFS"
                               : type == DRIVE_CDROM ? "CDFS"
                                                     : "FAT32");
  return v;
}

std::optional<DiskSpace> get_disk_free_space_ex(std::string_view path) {
  const std::string full = win_full_path(path);
  const char d = drive_letter(full);
  if (!d || !drive_has_media(d)) return std::nullopt;
  // A longer path must name an existing folder; a bare root was already proved by the media check.
  if (full.size() > 3 && !dir_exists(full)) return std::nullopt;
  return volume_space(d);
}

std::optional<DiskClusters> get_disk_free_space(std::string_view root) {
  const char d = root_letter(root);
  if (!d || !drive_has_media(d)) return std::nullopt;
  const DiskSpace s = volume_space(d);
  DiskClusters c;
  c.bytes_per_sector = 512;
  c.sectors_per_cluster = 8;
  const uint64_t cluster = 512 * 8;
  // A cluster is 4096 bytes, so the default 80 GiB give 20971520 clusters. Partial clusters are
  // dropped, and counts beyond 32 bits are capped.
  c.total_clusters = cap32(s.total / cluster);
  // Counts what the caller may use, which can be less than the volume's free space when
  // caller_free is given.
  c.free_clusters = cap32(s.free_to_caller / cluster);
  return c;
}

// ---- WMI ----

std::optional<WmiValue> WmiObject::get(std::string_view name) const {
  for (const auto& [k, v] : properties)
    if (iequals(k, name)) return v;
  return std::nullopt;
}

bool wmi_available() { return machine_fact_flag("wmi", "available", true); }

std::optional<std::vector<WmiObject>> wmi_instances(std::string_view class_name) {
  // Both WMI being off and an unknown class give nullopt, while a known class without instances
  // gives an empty list, as Win32_PhysicalMemory does without its sections.
  if (!wmi_available()) return std::nullopt;
  const ClassSpec* cls = find_class(class_name);
  if (!cls) return std::nullopt;
  return class_instances(*cls);
}

std::optional<WmiObject> wmi_get_object(std::string_view relpath) {
  if (!wmi_available()) return std::nullopt;
  // The class name ends at the first dot or equals sign: "Win32_BIOS=@" and
  // "Win32_PhysicalMemory.Index=0" both split there. A bare class name is found as a class but
  // matches no instance path, so the result is nullopt.
  const size_t cut = relpath.find_first_of(".=");
  const ClassSpec* cls = find_class(relpath.substr(0, cut));
  if (!cls) return std::nullopt;
  for (auto& o : class_instances(*cls))
    if (iequals(o.relpath, relpath)) return o;
  return std::nullopt;
}

}  // namespace plat
