/*
 * Checks drive, volume, keyboard, user and memory queries by setting facts of a temporary machine
 * and comparing the texts and numbers that System derives from them. Facts are changed between
 * calls on the same System object, so each answer must come from the machine's present state.
 * Several methods also write to their arguments: counters are added to, sizes are overwritten, and
 * a drive text is turned into a root path that the next call then uses.
 */
#include "common/System.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/path.h"
#include "temp_machine.h"

namespace {

using common::System;
using ncutest::TempMachine;

// Drive C is not set here; the one fixed drive counted below comes from the machine's default
// facts.
TEST(SystemDrives, KindsCountedOntoTheCallersCounters) {
  TempMachine m;
  m.set_fact("drives", "a", "removable");
  m.set_fact("drives", "d", "cdrom");
  m.set_fact("drives", "e", "cdrom");
  m.set_fact("drives", "r", "ramdisk");
  m.set_fact("drives", "z", "network");
  m.set_fact("drives", "q", "tape");  // a kind of its own counts nowhere
  // removable starts at 1, so the expected 2 shows that the method adds to the caller's value.
  int16_t removable = 1, fixed = 0, cdrom = 0, ramdisk = 0, network = 0;
  System s;
  s.Drives(removable, fixed, cdrom, ramdisk, network);
  EXPECT_EQ(removable, 2);  // not reset first
  EXPECT_EQ(fixed, 1);
  EXPECT_EQ(cdrom, 2);
  EXPECT_EQ(ramdisk, 1);
  EXPECT_EQ(network, 1);

  const std::pair<const char*, const char*> types[] = {
      {"A:\\", "Removable drive"},
      {"C:\\", "Fixed drive"},
      {"D:\\", "CD-ROM drive"},
      {"R:\\", "RAM-disk"},
      {"Z:\\", "Network drive"},
      {"Q:\\", ""},
      {"K:\\", ""},
  };
  for (const auto& [root, text] : types) EXPECT_EQ(s.DriveType(root), text) << root;

  // Both start at 5 so that the zeros below are known to have been written by DriveInfo.
  int32_t total = 5, free = 5;
  s.DriveInfo("C:\\", total, free);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(free, 0);
}

TEST(SystemVolume, SerialAndLabel) {
  TempMachine m;
  m.set_fact("drives", "d", "cdrom");  // no media
  System s;
  EXPECT_EQ(s.SerialNumber("C:\\"), "0000-0000");
  // The serial is padded to eight hexadecimal digits and split in the middle: 12ABCD becomes
  // 0012ABCD, then 0012-ABCD.
  m.set_fact("drive_c", "serial", "0x12ABCD");
  EXPECT_EQ(s.SerialNumber("C:\\"), "0012-ABCD");
  m.set_fact("drive_c", "serial", "0xDEADBEEF");
  EXPECT_EQ(s.SerialNumber("C:\\"), "DEAD-BEEF");
  EXPECT_EQ(s.SerialNumber("D:\\"), "0000-0000");

  // A readable volume without a label gives "NoName", while the drive without media further down
  // gives empty text.
  EXPECT_EQ(s.VolumeLabel("C:\\"), "NoName");
  m.set_fact("drive_c", "label", "NORVIK");
  EXPECT_EQ(s.VolumeLabel("C:\\"), "NORVIK");
  EXPECT_EQ(s.VolumeLabel("D:\\"), "");
}

TEST(SystemKeyboardUserMemory, Texts) {
  TempMachine m;
  System s;
  const std::pair<int, const char*> kinds[] = {
      {1, "IBM PC/XT or compatible (83 key)"},
      {2, "Olivetti \"ico\" (102 key)"},
      {3, "IBM PC/AT or compatible (84 key)"},
      {4, "IBM enhanced (101 or 102 key)"},
      {5, "Nokia 1050 or compatible"},
      {6, "Nokia 9140 or compatible"},
      {7, ""},
      {8, "PC/AT 101키 호환 키보드"},
      {9, ""},
  };
  for (const auto& [type, text] : kinds) {
    m.set_fact("system", "keyboard_type", std::to_string(type));
    EXPECT_EQ(s.KeyboardType(), text) << type;
  }
  m.set_fact("system", "function_keys", "10");
  EXPECT_EQ(s.FunctionKeys(), 10);

  EXPECT_EQ(s.UserName(), "Tester");
  m.set_fact("user", "name", std::string(49, 'u'));
  EXPECT_EQ(s.UserName(), std::string(49, 'u'));
  m.set_fact("user", "name", std::string(50, 'u'));  // does not fit the 50-character buffer
  EXPECT_EQ(s.UserName(), "");

  m.set_fact("memory", "total", "536870912");
  m.set_fact("memory", "available", "134218240");  // 131,072.5 KiB
  uint8_t percent = 0;
  int32_t total = 0, free = 0;
  s.FreeMemory(percent, total, free);
  // Used memory is 402,652,672 of 536,870,912 bytes, 74.9999 %, and the fraction is dropped, not
  // rounded.
  EXPECT_EQ(percent, 74);
  // Total is in MiB plus one, 512 + 1, whereas free is in KiB.
  EXPECT_EQ(total, 513);
  EXPECT_EQ(free, 131072);  // halves to even
}

TEST(SystemSpace, FullFreeUsedAndTheWindows95Form) {
  TempMachine m;
  m.set_fact("drive_c", "total", "1234567890");
  m.set_fact("drive_c", "free", "308641972");
  // The caller's free space differs from the drive's, so the results show which one a method uses:
  // Free gives the caller's figure, Used works from the drive's.
  m.set_fact("drive_c", "caller_free", "300000000");
  System s;
  std::string drive = "c: (System)";
  EXPECT_EQ(s.Full(drive), "1,234,567,890 bytes");
  EXPECT_EQ(drive, "c:\\");  // cut at its first blank, backslash added in place
  drive = "C:\\";
  EXPECT_EQ(s.Free(drive), "300,000,000 bytes");
  // (1,234,567,890 - 308,641,972) / 1,234,567,890 is 75.00 %. With the caller's figure it would be
  // 75.70 %.
  EXPECT_EQ(s.Used(drive), "75.00 %");
  m.set_fact("drive_c", "free", "1228395050");
  // 6,172,840 bytes are used, half a percent; the format writes no zero before the point.
  EXPECT_EQ(s.Used(drive), ".50 %");

  // A drive that reports nothing: Full gives 0, Used has no result.
  drive = "K:";
  EXPECT_EQ(s.Full(drive), "0 bytes");
  EXPECT_EQ(drive, "K:\\");
  EXPECT_THROW(s.Used(drive), std::runtime_error);

  // Windows 95: clusters of 4,096 bytes, counted in KiB, the drive text made a root.
  m.set_fact("system", "platform_id", "1");
  m.set_fact("system", "major", "4");
  m.set_fact("system", "minor", "0");
  drive = "C";
  // 1,234,567,890 / 4,096 gives 301,408 whole clusters, and at 4 KiB each that makes 1,205,632.
  EXPECT_EQ(s.Full(drive), "1,205,632 bytes");
  EXPECT_EQ(drive, "C:\\");
  drive = "C:";
  // The caller's 300,000,000 bytes make 73,242 whole clusters, or 292,968 KiB.
  EXPECT_EQ(s.Free(drive), "292,968 bytes");
}

TEST(SystemSpace, FastDiskSpaceRestoresTheCurrentFolder) {
  TempMachine m;
  m.write("D:\\setup\\x", "");
  m.set_fact("drive_d", "caller_free", "5000000000");  // above the 32-bit count
  m.set_fact("drive_c", "caller_free", "1000");
  ASSERT_TRUE(plat::set_current_dir("C:\\WINDOWS"));
  System s;
  // The result is a signed 32-bit number, so 5,000,000,000 is held at the largest value,
  // 2,147,483,647, and does not wrap round.
  EXPECT_EQ(s.FastDiskSpace("D:\\"), 0x7FFFFFFF);
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS");
  // A bare lower-case letter is accepted as a drive too.
  EXPECT_EQ(s.FastDiskSpace("c"), 1000);
  EXPECT_EQ(s.FastDiskSpace("K:\\"), 0);
  // The current folder must also survive a query for a drive that does not exist.
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS");
}

}  // namespace
