/*
 * Checks that the system queries (version, folders, metrics, memory, drives and WMI classes)
 * answer from the facts of a TempMachine, including defaults for facts that are not set. A test
 * sets facts, either as a whole ini text with set_facts or one by one with set_fact, and asks
 * again at once, so the queries have to follow each change. Within a test the order matters,
 * because facts set with set_fact stay in force for the checks after it.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(SysInfoVersion, RecordsFollowMachineFacts) {
  struct Case {
    const char* facts;
    // Whether the plain record exists; ex_ok says the same of the extended one, which can be
    // missing alone.
    bool plain_ok;
    bool ex_ok;
    uint32_t platform, major, minor;
    const char* csd;
    uint16_t suite;
  };
  // The suite mask is read in both notations: 0x300 as hex, and 512 as decimal, which is 0x200. NT
  // 4 with service pack 6 sets no mask and expects the default 0x100.
  const Case cases[] = {
      {"[system]\nplatform_id=2\nmajor=5\nminor=1\nbuild=2600\nservice_pack=2\nsuite_mask=0x300\n", true, true, 2, 5, 1,
       "Service Pack 2", 0x300},
      {"[system]\nplatform_id=2\nmajor=6\nminor=0\nservice_pack=0\nsuite_mask=512\n", true, true, 2, 6, 0, "", 0x200},
      // Windows 9x and NT 4 before service pack 6 have no extended record.
      {"[system]\nplatform_id=1\nmajor=4\nminor=90\n", true, false, 1, 4, 90, "", 0},
      {"[system]\nplatform_id=2\nmajor=4\nminor=0\nservice_pack=5\n", true, false, 2, 4, 0, "Service Pack 5", 0},
      {"[system]\nplatform_id=2\nmajor=4\nminor=0\nservice_pack=6\n", true, true, 2, 4, 0, "Service Pack 6", 0x100},
      {"[system]\nversion_fails=1\n", false, false, 0, 0, 0, "", 0},
      {"[system]\nmajor=5\nminor=1\nversion_ex_fails=1\n", true, false, 2, 5, 1, "", 0},
  };
  TempMachine m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts);
    // Replaces the former facts instead of adding to them: the last case follows one with
    // version_fails=1, does not mention that key, and still expects a plain record.
    m.set_facts(c.facts);
    auto v = plat::get_version();
    ASSERT_EQ(v.has_value(), c.plain_ok);
    auto x = plat::get_version_ex();
    ASSERT_EQ(x.has_value(), c.ex_ok);
    // With version_fails neither record exists, so there is nothing to compare and the zeros in
    // the table are not used.
    if (!v) continue;
    EXPECT_EQ(v->platform_id, c.platform);
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->csd_version, c.csd);
    if (x) {
      EXPECT_EQ(x->suite_mask, c.suite);
      EXPECT_EQ(x->major, c.major);
      EXPECT_EQ(x->product_type, 1);
    }
  }
}

TEST(SysInfoFolders, BitnessDecidesTheWow64Folder) {
  TempMachine m;
  EXPECT_EQ(plat::windows_dir(), "C:\\WINDOWS");
  EXPECT_EQ(plat::system_dir(), "C:\\WINDOWS\\system32");
  // Without a bits fact the machine counts as 32-bit and has no such folder at all, rather than an
  // empty path.
  EXPECT_FALSE(plat::system_wow64_dir());
  EXPECT_FALSE(plat::is_64bit_windows());

  // The folder is given with a closing backslash, which the answers must drop, or the joined paths
  // would hold two.
  m.set_facts("[system]\nbits=64\nwindows_dir=D:\\WinNT\\\n");
  EXPECT_TRUE(plat::is_64bit_windows());
  EXPECT_EQ(plat::windows_dir(), "D:\\WinNT");
  EXPECT_EQ(plat::system_dir(), "D:\\WinNT\\system32");
  EXPECT_EQ(plat::system_wow64_dir().value_or(""), "D:\\WinNT\\SysWOW64");

  // This text names neither bits nor windows_dir, so both fall back to their defaults; platform 1
  // then has SYSTEM in place of system32.
  m.set_facts("[system]\nplatform_id=1\n");
  EXPECT_EQ(plat::system_dir(), "C:\\WINDOWS\\SYSTEM");
}

TEST(SysInfoFacts, MetricsLocaleUserMemoryKeyboard) {
  TempMachine m(ncutest::kKoreanNotebook);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_TABLETPC), 0);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_MEDIACENTER), 0);
  m.set_fact("system", "tablet_pc", "1");
  m.set_fact("system", "media_center", "1");
  EXPECT_EQ(plat::get_system_metrics(plat::SM_TABLETPC), 1);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_MEDIACENTER), 1);
  // A maximised window: its frame beyond the screen, the task bar left free; or the facts.
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CXMAXIMIZED), 1032);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CYMAXIMIZED), 746);
  m.set_fact("system", "screen_width", "1280");
  m.set_fact("system", "screen_height", "800");
  // The width is the screen plus 8 and the height the screen less 22: 1280 + 8 = 1288 and 800 - 22
  // = 778. By the same offsets 1032 and 746 above belong to a screen of 1024 by 768.
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CXMAXIMIZED), 1288);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CYMAXIMIZED), 778);
  // Given sizes win over the computed ones, although the screen facts are still set.
  m.set_fact("system", "maximized_width", "1030");
  m.set_fact("system", "maximized_height", "700");
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CXMAXIMIZED), 1030);
  EXPECT_EQ(plat::get_system_metrics(plat::SM_CYMAXIMIZED), 700);

  EXPECT_EQ(plat::user_default_lcid(), 1042u);
  m.set_fact("system", "user_lcid", "0x10412");  // a sort id above the language id
  // The language id is the low 16 bits of the locale id: 0x10412 gives 0x0412.
  EXPECT_EQ(plat::user_default_langid(), 0x0412);
  m.set_fact("system", "ui_lang", "1033");
  m.set_fact("system", "thread_lcid", "3076");
  EXPECT_EQ(plat::system_default_ui_language(), 1033);
  EXPECT_EQ(plat::thread_locale(), 3076u);
  // Still 1042 after the user, interface and thread languages were changed: each has a fact of its
  // own.
  EXPECT_EQ(plat::system_default_lcid(), 1042u);

  EXPECT_EQ(plat::user_name().value_or(""), "Tester");
  m.set_fact("user", "name", "");
  EXPECT_FALSE(plat::user_name());

  m.set_fact("memory", "total", "1073741824");
  m.set_fact("memory", "available", "268435456");
  auto mem = plat::global_memory_status();
  EXPECT_EQ(mem.total_phys, 1073741824u);
  EXPECT_EQ(mem.avail_phys, 268435456u);
  // The load is the share in use, in percent: 256 MiB of 1 GiB are free, so 100 - 25 = 75.
  EXPECT_EQ(mem.memory_load, 75u);
  m.set_fact("memory", "total", "8589934592");  // 8 GiB does not fit the 32-bit record
  // The value is capped at the 32-bit maximum; plain truncation would give 0, since 8 GiB is a
  // multiple of 2^32.
  EXPECT_EQ(plat::global_memory_status().total_phys, 0xFFFFFFFFu);

  // The argument picks the answer: 0 the keyboard type, 2 the number of function keys; 3 is no
  // known query and gives 0.
  EXPECT_EQ(plat::get_keyboard_type(0), 4);
  EXPECT_EQ(plat::get_keyboard_type(2), 12);
  m.set_fact("system", "keyboard_type", "8");
  EXPECT_EQ(plat::get_keyboard_type(0), 8);
  EXPECT_EQ(plat::get_keyboard_type(3), 0);
}

TEST(SysInfoDrives, ListedDrivesFoldersAndMedia) {
  TempMachine m;
  // C: exists as a folder; D: is a CD drive without media; E: a network drive with media.
  m.set_fact("drives", "d", "cdrom");
  m.set_fact("drives", "e", "network");
  // A file on the drive is what counts as media; D: gets none until later in the test.
  m.write("E:\\share\\x.txt", "x");
  m.set_fact("drive_c", "label", "SYSTEM");
  m.set_fact("drive_c", "serial", "0x0012ABCD");
  m.set_fact("drive_c", "total", "1000000");
  m.set_fact("drive_c", "free", "400000");
  m.set_fact("drive_c", "caller_free", "300000");

  EXPECT_EQ(plat::logical_drives(), (std::vector<std::string>{"C:\\", "D:\\", "E:\\"}));
  std::string buf = "untouched";
  // A buffer of 10 is too small, so the call returns the size to ask for and leaves the buffer
  // alone.
  const size_t need = plat::get_logical_drive_strings(10, buf);
  EXPECT_EQ(need, 13u);  // three roots of four characters and the closing NUL
  EXPECT_EQ(buf, "untouched");
  // On success the count leaves out the closing NUL, hence 12 after a need of 13.
  EXPECT_EQ(plat::get_logical_drive_strings(need, buf), 12u);
  // The length is passed because the text holds NULs; without it the string would end after the
  // first root.
  EXPECT_EQ(buf, std::string("C:\\\0D:\\\0E:\\\0", 12));

  struct TypeCase {
    const char* root;
    uint32_t type;
  };
  // Letter case and a missing backslash do not matter, but only a root has a type: C:\WINDOWS
  // exists and still counts as no root.
  for (const auto& c :
       {TypeCase{"C:\\", plat::DRIVE_FIXED}, TypeCase{"c:", plat::DRIVE_FIXED}, TypeCase{"D:\\", plat::DRIVE_CDROM},
        TypeCase{"E:\\", plat::DRIVE_REMOTE}, TypeCase{"F:\\", plat::DRIVE_NO_ROOT_DIR},
        TypeCase{"C:\\WINDOWS", plat::DRIVE_NO_ROOT_DIR}, TypeCase{"", plat::DRIVE_NO_ROOT_DIR}}) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(plat::get_drive_type(c.root), c.type);
  }

  auto vol = plat::get_volume_information("C:\\");
  ASSERT_TRUE(vol);
  EXPECT_EQ(vol->label, "SYSTEM");
  EXPECT_EQ(vol->serial, 0x0012ABCDu);
  EXPECT_EQ(vol->file_system, "NTFS");
  EXPECT_FALSE(plat::get_volume_information("D:\\"));  // no media
  EXPECT_FALSE(plat::get_volume_information("F:\\"));

  // Unlike the drive type, this accepts a folder below the root, provided that it exists.
  auto space = plat::get_disk_free_space_ex("C:\\WINDOWS\\system32");
  ASSERT_TRUE(space);
  EXPECT_EQ(space->total, 1000000u);
  EXPECT_EQ(space->total_free, 400000u);
  // The caller's share is a fact of its own and may be less than the total free space.
  EXPECT_EQ(space->free_to_caller, 300000u);
  EXPECT_FALSE(plat::get_disk_free_space_ex("C:\\missing"));
  EXPECT_FALSE(plat::get_disk_free_space_ex("D:\\"));

  // A CD with media reports no free space by default.
  m.write("D:\\setup.exe", "");
  auto cd = plat::get_disk_free_space_ex("D:\\");
  ASSERT_TRUE(cd);
  EXPECT_EQ(cd->total_free, 0u);
  // value_or keeps a missing record from being dereferenced; the check then fails on an empty
  // name.
  EXPECT_EQ(plat::get_volume_information("D:\\").value_or(plat::VolumeInfo{}).file_system, "CDFS");

  auto clusters = plat::get_disk_free_space("C:\\");
  ASSERT_TRUE(clusters);
  // Space is counted in whole clusters: 1000000 / 4096 is 244, and 244 * 4096 = 999424, so the
  // remainder is lost. The first factor is widened to 64 bits so that the product cannot overflow
  // on a large drive.
  EXPECT_EQ(uint64_t{clusters->sectors_per_cluster} * clusters->bytes_per_sector * clusters->total_clusters,
            1000000u / 4096 * 4096);
}

TEST(SysInfoWmi, ClassesFromMachineSections) {
  TempMachine m;
  // The text holds odd values on purpose: spaces around the BIOS version, a minor version that is
  // no number, and memory sections 0, 1 and 3 with a gap at 2.
  m.set_facts(R"([system]
major=5
minor=1
build=2600
service_pack=2
[memory]
total=536870912
[Win32_ComputerSystem]
Manufacturer=Norvik
Model=NV-100
Name=PC-1
[Win32_BIOS]
SMBIOSBIOSVersion= R0123 
SMBIOSMajorVersion=2
SMBIOSMinorVersion=x3
[Win32_OperatingSystem]
Caption=Microsoft Windows XP Professional
[Win32_PhysicalMemory.0]
Capacity=268435456
[Win32_PhysicalMemory.1]
Capacity=268435456
Vendor=Acme
[Win32_PhysicalMemory.3]
Capacity=1
)");
  // Class and property names are matched without regard to case.
  auto cs = plat::wmi_instances("win32_computersystem");
  ASSERT_TRUE(cs);
  ASSERT_EQ(cs->size(), 1u);
  EXPECT_EQ(cs->front().get("model")->text, "NV-100");
  // Not in the class section: the value comes from total under [memory].
  EXPECT_EQ(cs->front().get("TotalPhysicalMemory")->text, "536870912");
  // A property that the class knows but nobody set is present and null, while an unknown name
  // gives no property at all.
  EXPECT_TRUE(cs->front().get("Domain")->is_null());
  EXPECT_FALSE(cs->front().get("NoSuchProperty"));

  auto bios = plat::wmi_instances("Win32_BIOS");
  ASSERT_TRUE(bios);
  // Refers into the list held by bios, which must stay alive until the last use of b at the end of
  // the test.
  const auto& b = bios->front();
  EXPECT_EQ(b.get("SMBIOSBIOSVersion")->text, "R0123");
  ASSERT_TRUE(b.get("SMBIOSMajorVersion")->is_number());
  EXPECT_EQ(b.get("SMBIOSMajorVersion")->number, 2);
  // The text x3 cannot be read as a number, so the property is null and not 0.
  EXPECT_TRUE(b.get("SMBIOSMinorVersion")->is_null());

  auto os = plat::wmi_instances("Win32_OperatingSystem");
  ASSERT_TRUE(os);
  EXPECT_EQ(os->front().get("Caption")->text, "Microsoft Windows XP Professional");
  // Built from service_pack under [system], as BuildNumber is taken from build.
  EXPECT_EQ(os->front().get("CSDVersion")->text, "Service Pack 2");
  EXPECT_EQ(os->front().get("BuildNumber")->text, "2600");

  // Numbered instances run from 0 without gaps; keys outside the schema are texts.
  auto mem = plat::wmi_instances("Win32_PhysicalMemory");
  ASSERT_TRUE(mem);
  // Counting stops at the gap, so section 3 is ignored.
  ASSERT_EQ(mem->size(), 2u);
  EXPECT_EQ((*mem)[1].get("Capacity")->text, "268435456");
  EXPECT_EQ((*mem)[1].get("Vendor")->text, "Acme");
  // The relpath of an instance must lead back to that same instance; only module 1 has this
  // Vendor.
  auto again = plat::wmi_get_object((*mem)[1].relpath);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get("Vendor")->text, "Acme");
  EXPECT_FALSE(plat::wmi_get_object("Win32_PhysicalMemory.Index=7"));

  // A class that is not offered gives no value, unlike an offered class without instances, which
  // gives an empty list.
  EXPECT_FALSE(plat::wmi_instances("Win32_Process"));
  m.set_fact("wmi", "available", "0");
  EXPECT_FALSE(plat::wmi_instances("Win32_BIOS"));
  // The path was valid a moment ago, but switching WMI off stops lookups by path as well as by
  // class.
  EXPECT_FALSE(plat::wmi_get_object(b.relpath));
}

TEST(SysInfoWmi, NoMemoryModulesWithoutSections) {
  TempMachine m;
  auto mem = plat::wmi_instances("Win32_PhysicalMemory");
  ASSERT_TRUE(mem);
  // The query itself succeeds; a machine without such sections simply has no modules to list.
  EXPECT_TRUE(mem->empty());
}

}  // namespace
