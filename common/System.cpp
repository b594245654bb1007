/*
 * Gathers drive, memory, keyboard, user and version facts from the platform layer and turns them
 * into numbers or display texts. Full and Free first try Win95_Query, which relies on the platform
 * text WinVer produces, and fall back to Disk_Query. Disk_Query leaves its figures in the object's
 * fields, where Full, Free and Used pick them up at once, so an object shared between threads
 * would mix up drives. The texts passed to these three are changed in place.
 */
#include "common/System.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/ansi.h"
#include "platform/path.h"
#include "platform/sysinfo.h"

namespace common {

namespace {

// The setup kit's free-space measure of the current drive, as a 32-bit count.
int32_t setup_kit_disk_space_free() {
  // The first three characters of the current folder are its drive root, such as "C:\".
  const std::string cur = plat::current_dir();
  auto space = plat::get_disk_free_space_ex(cur.substr(0, 3));
  if (!space) return 0;
  // Larger values are capped because the result is a signed 32-bit count: 5 GB free is reported as
  // 2147483647.
  return space->free_to_caller > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(space->free_to_caller);
}

// "###.#0": no leading zero, always two decimals.
std::string format_percent(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // 0.5 prints as "0.50" and becomes ".50"; 45.678 becomes "45.68" and is left alone.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  // Here the zero stands at index 1, after the sign: "-0.25" becomes "-.25".
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

}  // namespace

std::string group_digits(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in wherever a multiple of three digits remains. For 1234567 that is at i = 1 (6
    // left) and i = 4 (3 left), giving "1,234,567". Testing i keeps 123456 from starting with a
    // comma.
    if (i && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void System::DriveInfo(const std::string&, int32_t& total, int32_t& free) {
  total = 0;
  free = 0;
}

void System::Drives(int16_t& removable, int16_t& fixed, int16_t& cdrom, int16_t& ramdisk, int16_t& network) {
  // Ask with a small buffer first and grow it to the size the call reports.
  std::string roots;
  // A root such as "C:\" takes four characters with its NUL, so ten characters hold two drives. A
  // result above 10 is the size needed, not a count of what was written.
  size_t len = plat::get_logical_drive_strings(10, roots);
  if (len > 10) len = plat::get_logical_drive_strings(len, roots);
  size_t start = 0;
  while (start < roots.size()) {
    const size_t end = roots.find('\0', start);
    const std::string root = roots.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The list ends with an extra NUL, which shows up here as an empty root.
    if (root.empty()) break;
    const std::string kind = DriveType(root);
    if (kind == "Removable drive")
      ++removable;
    else if (kind == "Fixed drive")
      ++fixed;
    else if (kind == "CD-ROM drive")
      ++cdrom;
    else if (kind == "RAM-disk")
      ++ramdisk;
    else if (kind == "Network drive")
      ++network;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string System::DriveType(const std::string& root) {
  switch (plat::get_drive_type(root)) {
    case plat::DRIVE_REMOVABLE: return "Removable drive";
    case plat::DRIVE_FIXED: return "Fixed drive";
    case plat::DRIVE_REMOTE: return "Network drive";
    case plat::DRIVE_CDROM: return "CD-ROM drive";
    case plat::DRIVE_RAMDISK: return "RAM-disk";
    default: return {};
  }
}

int32_t System::FastDiskSpace(const std::string& root) {
  const std::string remembered = plat::current_dir();
  auto restore = [&] {
    plat::set_current_drive(remembered[0]);
    plat::set_current_dir(remembered);
  };
  // The empty test must come before root[0] is used. Only the first character selects the drive,
  // so "D:\Data" measures drive D.
  if (root.empty() || !plat::set_current_drive(root[0])) {
    restore();
    return 0;
  }
  // The measure reads the current drive, so it has to run before restore.
  const int32_t free = setup_kit_disk_space_free();
  restore();
  return free;
}

void System::FreeMemory(uint8_t& percent_used, int32_t& total, int32_t& free) {
  const plat::MemoryStatus m = plat::global_memory_status();
  percent_used = static_cast<uint8_t>(m.memory_load);
  // The 1 is added before rounding: 512 MiB gives 513. In the default rounding mode halves go to
  // the even number, so 511.5 MiB becomes 512.5 and then 512.
  total = static_cast<int32_t>(std::nearbyint(m.total_phys / 1048576.0 + 1));
  free = static_cast<int32_t>(std::nearbyint(m.avail_phys / 1024.0));
}

// Query 2 asks for the number of function keys; KeyboardType uses query 0 for the type.
uint8_t System::FunctionKeys() { return static_cast<uint8_t>(plat::get_keyboard_type(2)); }

std::string System::KeyboardType() {
  switch (plat::get_keyboard_type(0)) {
    case 1: return "IBM PC/XT or compatible (83 key)";
    case 2: return "Olivetti \"ico\" (102 key)";
    case 3: return "IBM PC/AT or compatible (84 key)";
    case 4: return "IBM enhanced (101 or 102 key)";
    case 5: return "Nokia 1050 or compatible";
    case 6: return "Nokia 9140 or compatible";
    case 8: return "PC/AT 101키 호환 키보드";
    default: return {};
  }
}

// Without a NUL, find gives npos and substr returns the whole text.
std::string System::Null_Cut(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string System::UserName() {
  auto name = plat::user_name();
  // 50 characters of buffer hold 49 bytes of the ANSI name and its NUL.
  if (!name || plat::ansi_length(*name) + 1 > 50) return {};
  // Cutting at the NUL first lets the loop below trim blanks that stood before it.
  std::string s = Null_Cut(*name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string System::SerialNumber(const std::string& root) {
  auto v = plat::get_volume_information(root);
  if (!v) return "0000-0000";
  char buf[16];
  // The high and low 16 bits are printed apart: 0x1234ABCD gives "1234-ABCD".
  std::snprintf(buf, sizeof buf, "%04X-%04X", v->serial >> 16, v->serial & 0xFFFF);
  return buf;
}

std::string System::VolumeLabel(const std::string& root) {
  auto v = plat::get_volume_information(root);
  if (!v) return {};
  std::string label = Null_Cut(v->label);
  return label.empty() ? "NoName" : label;
}

std::string System::WinVer(int16_t& major, int16_t& minor, std::string& platform) {
  major = 0;
  minor = 0;
  platform.clear();
  auto v = plat::get_version();
  if (!v) return {};
  major = static_cast<int16_t>(v->major);
  minor = static_cast<int16_t>(v->minor);
  const std::string ver = std::to_string(v->major) + "." + std::to_string(v->minor);
  switch (v->platform_id) {
    case plat::VER_PLATFORM_WIN32s: platform = "Windows " + ver; break;
    case plat::VER_PLATFORM_WIN32_WINDOWS:
      // Versions other than 4.10 and 4.90 fall to "Windows 95", the exact text Win95_Query
      // compares with.
      platform = ver == "4.10" ? "Windows 98" : ver == "4.90" ? "Windows ME" : "Windows 95";
      break;
    case plat::VER_PLATFORM_WIN32_NT:
      // The order decides the name: 5.2 stops here as "Windows XP64", while 5.1 fails the minor
      // test and reaches its own branch. 6.1 gives "Windows LH", and 10.0 ends in "Windows NT".
      if (v->major == 5 && v->minor > 1)
        platform = "Windows XP64";
      else if (v->major == 6)
        platform = "Windows LH";
      else if (ver == "5.0")
        platform = "Windows 2000";
      else if (ver == "5.1")
        platform = "Windows XP";
      else
        platform = "Windows NT";
      break;
    default: break;
  }
  return {};
}

bool System::Disk_Query(std::string& drive_text) {
  const size_t blank = drive_text.find(' ');
  // The position is counted from 1, with 0 for no blank. "c: (System)" gives 3, is cut to "c:" and
  // becomes "c:\", with drive letter "C".
  blank_pos_ = blank == std::string::npos ? 0 : blank + 1;
  if (blank != std::string::npos) drive_text.erase(blank);
  if (drive_text.empty() || drive_text.back() != '\\') drive_text += '\\';
  drive_letter_ = drive_text.substr(0, 1);
  for (auto& c : drive_letter_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The call is not guarded: on failure the counts stay 0.
  auto s = plat::get_disk_free_space_ex(drive_text);
  // Storing 0 on failure keeps the figures of the previously queried drive from being reported for
  // this one.
  free_to_caller_ = s ? s->free_to_caller : 0;
  total_bytes_ = s ? s->total : 0;
  total_free_ = s ? s->total_free : 0;
  total_ = static_cast<double>(total_bytes_);
  // Used space is taken from the free space of the whole volume, not from the caller's share that
  // Free reports; the two can differ under disk quotas.
  used_ = static_cast<double>(total_bytes_ - total_free_);
  return s.has_value();
}

bool System::Win95_Query(std::string& drive_text, bool free_space, std::string& out) {
  int16_t major = 0, minor = 0;
  std::string platform;
  WinVer(major, minor, platform);
  // False tells the caller to go on to Disk_Query; drive_text and out are still untouched then.
  if (platform != "Windows 95") return false;
  if (drive_text.size() == 1)
    drive_text += ":\\";
  else if (drive_text.size() == 2)
    drive_text += "\\";
  auto c = plat::get_disk_free_space(drive_text);
  uint64_t bytes = 0;
  if (c) {
    // Widening the first factor makes the whole product 64-bit.
    const uint64_t cluster = uint64_t{c->sectors_per_cluster} * c->bytes_per_sector;
    bytes = cluster * (free_space ? c->free_clusters : c->total_clusters) / 1024;
  }
  out = group_digits(bytes) + " bytes";
  return true;
}

std::string System::Full(std::string& drive_text) {
  std::string out;
  if (Win95_Query(drive_text, false, out)) return out;
  Disk_Query(drive_text);
  return group_digits(total_bytes_) + " bytes";
}

std::string System::Free(std::string& drive_text) {
  std::string out;
  if (Win95_Query(drive_text, true, out)) return out;
  Disk_Query(drive_text);
  return group_digits(free_to_caller_) + " bytes";
}

std::string System::Used(std::string& drive_text) {
  Disk_Query(drive_text);
  // A failed query also ends here, because Disk_Query then stores a size of 0.
  if (total_ == 0) throw std::runtime_error("Used: the drive reports no size");
  // 30 units used of 120 give "25.00 %".
  return format_percent(used_ / total_ * 100) + " %";
}

}  // namespace common
