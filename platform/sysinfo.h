#pragma once
// System facts of the machine: the version record, 32/64-bit and the Windows, system and
// WOW64 folders, system metrics, locale ids, the user name, memory, keyboard, drives and
// volumes, and the WMI classes the programs ask for. Every fact comes from machine.ini and
// is read again when the file changes, so a test can switch a fact between two calls.
//
// machine.ini keys for system facts (every key optional; default in brackets):
//
// [system]
//   codepage        949 or 1252, the ANSI code page (platform/ansi.h) [1252]
//   platform_id     0 Win32s, 1 Windows 9x, 2 NT [2]
//   major, minor    version numbers [5, 1]
//   build           build number [2600]
//   service_pack    service-pack major number [0]; the plain record's text is
//                   "Service Pack <n>", empty for 0
//   suite_mask      suite mask, decimal or 0x hex; 0x200 = personal (Home) [0x100]
//   product_type    1 workstation, 2 domain controller, 3 server [1]
//   version_fails   1: the version query fails (plain and extended) [0]
//   version_ex_fails 1: only the extended version query fails [0]; it fails anyway on
//                   Windows 9x, Win32s and NT before version 5, which lack that record
//   bits            32 or 64 [32]
//   windows_dir     the Windows folder [C:\WINDOWS]; the system folder is its system32
//                   (SYSTEM on Windows 9x), the WOW64 folder its SysWOW64 on 64-bit
//   user_lcid       user default locale id [1033]
//   system_lcid     system default locale id [user_lcid]
//   ui_lang         system default UI language id [system_lcid]
//   thread_lcid     locale of the thread [user_lcid]
//   tablet_pc       1: GetSystemMetrics(SM_TABLETPC) gives 1 [0]
//   media_center    1: GetSystemMetrics(SM_MEDIACENTER) gives 1 [0]
//   screen_width, screen_height   SM_CXSCREEN, SM_CYSCREEN in pixels [1024, 768]
//   maximized_width, maximized_height   SM_CXMAXIMIZED, SM_CYMAXIMIZED in pixels: a
//                   maximised window overhangs the screen by its 4-pixel frame on each
//                   side and leaves a 30-pixel task bar free [screen_width + 8,
//                   screen_height - 30 + 8]
//   keyboard_type   GetKeyboardType(0) [4]
//   keyboard_subtype GetKeyboardType(1) [0]
//   function_keys   GetKeyboardType(2) [12]
// [user]
//   name            the logged-on user's name; empty makes the name query fail [User]
//   admin           1: member of the administrators group (read by the language probe)
// [memory]
//   total           physical memory in bytes [536870912]
//   available       available physical memory in bytes [total / 2]
// [drives]
//   <letter>=<type> a drive and its type: fixed, removable, cdrom, network, ramdisk.
//                   A folder drives/<letter> of the machine is a drive too (fixed when
//                   not listed); a listed drive without its folder has no media (an
//                   empty CD drive): it is reported but its volume and space queries fail.
// [drive_<letter>]  (e.g. [drive_c]) the volume of a drive that has media:
//   label           volume label [empty]
//   serial          volume serial number, decimal or 0x hex [0]
//   file_system     [NTFS fixed, CDFS cdrom, FAT32 others]
//   total           total bytes [80 GiB fixed, 650 MiB cdrom, 1 GiB others]
//   free            free bytes [half the total; 0 on a cdrom]
//   caller_free     free bytes available to the caller [free]
// [wmi]
//   available       0: WMI cannot be reached, every query fails [1]
// [Win32_ComputerSystem], [Win32_BIOS], [Win32_OperatingSystem]
//                   one instance each; its properties are the keys of the section (see
//                   wmi_instances for their types and the values derived when missing)
// [Win32_PhysicalMemory.0], [Win32_PhysicalMemory.1], ...
//                   one instance per memory module, numbered from 0 without gaps
//                   (any class may have numbered instances beside its plain section)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// ---- Version ----

constexpr uint32_t VER_PLATFORM_WIN32s = 0;
constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
constexpr uint16_t VER_SUITE_PERSONAL = 0x200;

// The plain version record (GetVersionEx with OSVERSIONINFO).
struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 0;
  std::string csd_version;  // "Service Pack 2", or empty
};

// The extended version record (GetVersionEx with OSVERSIONINFOEX).
struct OsVersionEx : OsVersion {
  uint16_t sp_major = 0;
  uint16_t sp_minor = 0;
  uint16_t suite_mask = 0;
  uint8_t product_type = 0;
};

// nullopt when the query fails.
std::optional<OsVersion> get_version();
std::optional<OsVersionEx> get_version_ex();

// ---- Folders and bitness ----

bool is_64bit_windows();

// GetWindowsDirectory / GetSystemDirectory: full paths without a trailing backslash.
std::string windows_dir();
std::string system_dir();

// GetSystemWow64Directory: the 32-bit system folder of a 64-bit Windows; nullopt on a
// 32-bit Windows, where the call fails.
std::optional<std::string> system_wow64_dir();

// ---- Metrics ----

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_TABLETPC = 86;
constexpr int SM_MEDIACENTER = 87;

// GetSystemMetrics: 0 for an index the machine does not describe.
int get_system_metrics(int index);

// ---- Locale ----

uint32_t user_default_lcid();
uint16_t user_default_langid();  // the language id of the user default locale
uint32_t system_default_lcid();
uint16_t system_default_ui_language();
uint32_t thread_locale();

// ---- User, memory, keyboard ----

// GetUserName: nullopt when the call fails.
std::optional<std::string> user_name();

// GlobalMemoryStatus. Counts above 4 GiB - 1 are reported as 4 GiB - 1, as the 32-bit
// record does.
struct MemoryStatus {
  uint32_t memory_load = 0;  // percent in use
  uint32_t total_phys = 0;
  uint32_t avail_phys = 0;
};
MemoryStatus global_memory_status();

// GetKeyboardType(0) type, (1) subtype, (2) number of function keys; 0 for another index.
int get_keyboard_type(int which);

// ---- Drives and volumes ----

constexpr uint32_t DRIVE_UNKNOWN = 0;
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_REMOVABLE = 2;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_REMOTE = 4;
constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t DRIVE_RAMDISK = 6;

// The roots of the machine's drives in letter order ("C:\", "D:\").
std::vector<std::string> logical_drives();

// GetLogicalDriveStrings: when the roots, each ended by a NUL, and the closing NUL fit into
// buffer_chars characters, fills out with them and returns their length without the closing
// NUL; otherwise leaves out alone and returns the size the buffer needs.
size_t get_logical_drive_strings(size_t buffer_chars, std::string& out);

// GetDriveType of a root ("C:\" or "C:"): DRIVE_NO_ROOT_DIR for anything that is not the
// root of an existing drive.
uint32_t get_drive_type(std::string_view root);

// GetVolumeInformation of a root: nullopt for no drive or no media.
struct VolumeInfo {
  std::string label;
  uint32_t serial = 0;
  std::string file_system;
};
std::optional<VolumeInfo> get_volume_information(std::string_view root);

// GetDiskFreeSpaceEx of any existing folder of a drive: nullopt for no drive, no media or
// a missing folder.
struct DiskSpace {
  uint64_t free_to_caller = 0;
  uint64_t total = 0;
  uint64_t total_free = 0;
};
std::optional<DiskSpace> get_disk_free_space_ex(std::string_view path);

// GetDiskFreeSpace of a root, with 512-byte sectors and 8 sectors per cluster; cluster
// counts above 0xFFFFFFFF are cut to it.
struct DiskClusters {
  uint32_t sectors_per_cluster = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
};
std::optional<DiskClusters> get_disk_free_space(std::string_view root);

// ---- WMI ----

// A property value as WMI scripting hands it over: null, a text, or a number. 64-bit
// counts (Capacity, TotalPhysicalMemory) are texts, as they are in scripting.
struct WmiValue {
  enum class Kind { Null, Text, Number };
  Kind kind = Kind::Null;
  std::string text;
  int64_t number = 0;

  bool is_null() const { return kind == Kind::Null; }
  bool is_text() const { return kind == Kind::Text; }
  bool is_number() const { return kind == Kind::Number; }
};

struct WmiObject {
  std::string class_name;
  std::string relpath;  // the relative path that wmi_get_object takes
  std::vector<std::pair<std::string, WmiValue>> properties;

  // The value of a property (name without regard to case); nullopt when the class has no
  // such property.
  std::optional<WmiValue> get(std::string_view name) const;
};

// False when machine.ini says WMI cannot be reached.
bool wmi_available();

// The instances of a class, in order; nullopt when WMI is not available or the class is
// not one of Win32_ComputerSystem, Win32_BIOS, Win32_OperatingSystem, Win32_PhysicalMemory.
// Properties of the class's schema are typed (a key of machine.ini that is missing is
// null); a key outside the schema is a text property. Derived when missing:
// Win32_OperatingSystem BuildNumber, Version, CSDVersion, ServicePackMajorVersion,
// ServicePackMinorVersion from [system]; TotalVisibleMemorySize and FreePhysicalMemory
// (KiB) and Win32_ComputerSystem TotalPhysicalMemory from [memory]; Win32_ComputerSystem
// UserName from [user].
std::optional<std::vector<WmiObject>> wmi_instances(std::string_view class_name);

// The instance with that relative path, or nullopt.
std::optional<WmiObject> wmi_get_object(std::string_view relpath);

}  // namespace plat
