#pragma once
// Drive, memory, keyboard, user and version facts of the machine. Of these, the programs
// use WinVer; the rest belong to the class and answer as documented.

#include <cstdint>
#include <string>

namespace common {

class System {
 public:
  // Sets both to 0; asks nothing.
  void DriveInfo(const std::string& root, int32_t& total, int32_t& free);

  // Adds one to the counter of each drive's kind; other kinds count nowhere and the
  // counters are not reset first.
  void Drives(int16_t& removable, int16_t& fixed, int16_t& cdrom, int16_t& ramdisk, int16_t& network);

  // "Removable drive", "Fixed drive", "Network drive", "CD-ROM drive", "RAM-disk", or empty.
  std::string DriveType(const std::string& root);

  // Free bytes of the drive as the setup kit measures the current drive: the drive is made
  // current for the measure and the current drive and folder are restored afterwards; 0 on
  // any error.
  int32_t FastDiskSpace(const std::string& root);

  // Memory load in percent, total physical memory in MiB (+ 1, rounded) and available
  // memory in KiB (rounded).
  void FreeMemory(uint8_t& percent_used, int32_t& total, int32_t& free);

  uint8_t FunctionKeys();
  std::string KeyboardType();

 private:
  static std::string Null_Cut(const std::string& text);

 public:
  // The user name; empty when the call fails (a name that needs more than 50 characters).
  std::string UserName();

  // The volume serial number as "XXXX-XXXX"; "0000-0000" when the call fails.
  std::string SerialNumber(const std::string& root);

  // The volume label; "NoName" when it is empty; empty on any error.
  std::string VolumeLabel(const std::string& root);

  // Sets major, minor and the platform text ("Windows XP", "Windows LH", ...; major and
  // minor 0 and the empty text when the version query fails). Its own result is empty.
  std::string WinVer(int16_t& major, int16_t& minor, std::string& platform);

  // Total size, bytes available to the caller, and used share of the drive in drive_text
  // (cut at its first blank and given a trailing "\" in place). Full and Free give
  // "###,###,###,##0 bytes", Used "###.#0 %". Used throws std::runtime_error when the
  // drive reports no size (the division has no result).
  std::string Full(std::string& drive_text);
  std::string Free(std::string& drive_text);
  std::string Used(std::string& drive_text);

 private:
  bool Disk_Query(std::string& drive_text);
  bool Win95_Query(std::string& drive_text, bool free_space, std::string& out);

  // Of the drive last asked about by Full, Free or Used.
  uint64_t free_to_caller_ = 0;
  uint64_t total_bytes_ = 0;
  uint64_t total_free_ = 0;
  double total_ = 0;
  double used_ = 0;
  std::string drive_letter_;
  size_t blank_pos_ = 0;
};

// The text of a count formatted "###,###,###,##0" (groups of three digits).
std::string group_digits(uint64_t value);

}  // namespace common
