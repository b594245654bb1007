/*
 * Describes made-up Windows machines as fact text and checks what the system queries conclude from
 * them: version names, folders, the kind of machine and the model. Version_Facts writes the text,
 * TempMachine takes it over, and the function under test then reads it. Output fields are often
 * filled with a marker value beforehand, so that a field which was cleared can be told from one
 * which was left alone. The model test reads a driver.xml file from the program folder instead of
 * version facts.
 */
#include "common/modOS_Info.h"

#include <gtest/gtest.h>

#include "common/System.h"
#include "hw_fixture.h"
#include "platform/path.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// Builds one [system] section. The suite mask is passed as text so that it can stay in hex, and
// extra comes last, so its lines belong to the same section and must be whole key=value lines,
// such as "media_center=1\n".
std::string Version_Facts(int platform, int major, int minor, int sp, const char* suite, int bits = 32,
                          const char* extra = "") {
  return "[system]\nplatform_id=" + std::to_string(platform) + "\nmajor=" + std::to_string(major) +
         "\nminor=" + std::to_string(minor) + "\nservice_pack=" + std::to_string(sp) + "\nsuite_mask=" + suite +
         "\nbits=" + std::to_string(bits) + "\n" + extra;
}

// Bit 0x200 of the suite mask selects HOME: 0x200 and 0x300 give HOME, 0x100 gives PRO. Version
// 5.1 codes have no bit count and 5.2 codes end in 64, while LH codes name 32 or 64.
TEST(OsShortCode, EveryCodeOfTheTable) {
  struct Case {
    std::string facts;
    const char* code;
  };
  const Case cases[] = {
      {Version_Facts(2, 5, 1, 2, "0x100"), "XP-PRO-SP2"},
      {Version_Facts(2, 5, 1, 2, "0x100", 32, "media_center=1\n"), "MCE-PRO-SP2"},
      {Version_Facts(2, 5, 1, 0, "0x300"), "XP-HOME-SP0"},
      {Version_Facts(2, 5, 1, 2, "0x300", 32, "media_center=1\n"), "MCE-HOME-SP2"},
      {Version_Facts(2, 5, 2, 1, "0x100", 64), "XP-PRO64-SP1"},
      {Version_Facts(2, 5, 2, 0, "0x200", 64), "XP-HOME64-SP0"},
      {Version_Facts(2, 5, 2, 1, "0x100", 64, "media_center=1\n"), "MCE-PRO64-SP1"},
      {Version_Facts(2, 5, 2, 2, "0x200", 64, "media_center=1\n"), "MCE-HOME64-SP2"},
      {Version_Facts(2, 6, 0, 0, "0x200", 64), "LH-HOME64-SP0"},
      {Version_Facts(2, 6, 0, 0, "0x200", 64, "media_center=1\n"), "MCE-LH-HOME64-SP0"},
      {Version_Facts(2, 6, 0, 1, "0x100", 32), "LH-PRO32-SP1"},
      {Version_Facts(2, 6, 0, 0, "0x300", 32), "LH-HOME32-SP0"},
      {Version_Facts(2, 6, 0, 2, "0x100", 64), "LH-PRO64-SP2"},
      {Version_Facts(2, 6, 0, 0, "0x100", 32, "media_center=1\n"), "MCE-LH-PRO32-SP0"},
      // No service-pack part, and Media Center plays no part.
      {Version_Facts(2, 5, 0, 4, "0x100", 32, "media_center=1\n"), "2K"},
      {Version_Facts(1, 4, 90, 0, "0"), "ME"},
      {Version_Facts(1, 4, 10, 0, "0"), "98"},
      // Windows 95, NT 4, Win32s and a failed version query all give "XP".
      {Version_Facts(1, 4, 0, 0, "0"), "XP"},
      {Version_Facts(2, 4, 0, 6, "0x100"), "XP"},
      {Version_Facts(0, 3, 11, 0, "0"), "XP"},
      {"[system]\nversion_fails=1\n", "XP"},
      // Without the extended record the edition and the service pack stay empty.
      {Version_Facts(2, 5, 1, 2, "0x300", 32, "version_ex_fails=1\n"), "XP-PRO-SP0"},
      // Media Center counts only when the metric is exactly 1.
      {Version_Facts(2, 5, 1, 2, "0x100", 32, "media_center=0\n"), "XP-PRO-SP2"},
  };
  TempMachine m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts);
    // The rows share one machine, so the facts of a row must not outlive it: the second row sets
    // media_center=1, yet the third expects a code starting with XP.
    m.set_facts(c.facts);
    common::Sys_Facts f;
    // Old values must not leak into the code. When the extended record fails, the expected code is
    // XP-PRO-SP0, where a leftover "9" would give SP9.
    f.Os_Edition = "stale";
    f.Os_SP = "9";
    EXPECT_EQ(common::Os_Short_Code(f), c.code);
  }
}

// Unlike the short code, this call leaves both fields as they were when it has nothing to say.
// Version 5.3 lies between the two cases: the edition is blanked, but the service pack is still
// written.
TEST(OsEditionText, EditionAndServicePack) {
  struct Case {
    std::string facts;
    const char* edition;
    const char* sp;
  };
  const Case cases[] = {
      {Version_Facts(2, 5, 0, 4, "0x100"), "Windows 2000", "4"},
      {Version_Facts(2, 5, 1, 2, "0x300"), "Windows XP Home Edition", "2"},
      {Version_Facts(2, 5, 1, 1, "0x100"), "Windows XP Professional Edition", "1"},
      {Version_Facts(2, 5, 2, 0, "0x200", 64), "Windows XP Home 64 Edition", "0"},
      {Version_Facts(2, 5, 2, 1, "0x000", 64), "Windows XP Professional 64 Edition", "1"},
      {Version_Facts(2, 5, 3, 1, "0x100"), "", "1"},
      {Version_Facts(2, 6, 0, 0, "0x200", 32), "Windows LH Home 32 Edition", "0"},
      {Version_Facts(2, 6, 0, 1, "0x100", 64), "Windows LH Pro 64 Edition", "1"},
      // Nothing changes for another major version or a failed query.
      {Version_Facts(2, 4, 0, 6, "0x100"), "keep", "keep"},
      {"[system]\nversion_fails=1\n", "keep", "keep"},
      {Version_Facts(2, 5, 1, 2, "0x300", 32, "version_ex_fails=1\n"), "keep", "keep"},
  };
  TempMachine m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts);
    m.set_facts(c.facts);
    common::Sys_Facts f;
    f.Os_Edition = "keep";
    f.Os_SP = "keep";
    common::Os_Edition_Text(f);
    EXPECT_EQ(f.Os_Edition, c.edition);
    EXPECT_EQ(f.Os_SP, c.sp);
  }
}

// The platform id decides first: 4.0 is Windows 95 on platform 1 and Windows NT on platform 2. On
// platform 1 the minor numbers 10 and 90 have names of their own, while 0 and 1 share Windows 95.
// These rows keep bits at 32, so Windows XP64 follows from the version number alone. Platform 2
// with major 7 falls back to Windows NT.
TEST(WinVerTest, PlatformTextOfEveryVersion) {
  struct Case {
    std::string facts;
    int16_t major, minor;
    const char* text;
  };
  const Case cases[] = {
      {Version_Facts(0, 3, 11, 0, "0"), 3, 11, "Windows 3.11"}, {Version_Facts(1, 4, 10, 0, "0"), 4, 10, "Windows 98"},
      {Version_Facts(1, 4, 90, 0, "0"), 4, 90, "Windows ME"},   {Version_Facts(1, 4, 0, 0, "0"), 4, 0, "Windows 95"},
      {Version_Facts(1, 4, 1, 0, "0"), 4, 1, "Windows 95"},     {Version_Facts(2, 5, 2, 0, "0"), 5, 2, "Windows XP64"},
      {Version_Facts(2, 5, 3, 0, "0"), 5, 3, "Windows XP64"},   {Version_Facts(2, 6, 0, 0, "0"), 6, 0, "Windows LH"},
      {Version_Facts(2, 6, 1, 0, "0"), 6, 1, "Windows LH"},     {Version_Facts(2, 5, 0, 0, "0"), 5, 0, "Windows 2000"},
      {Version_Facts(2, 5, 1, 0, "0"), 5, 1, "Windows XP"},     {Version_Facts(2, 4, 0, 0, "0"), 4, 0, "Windows NT"},
      {Version_Facts(2, 7, 0, 0, "0"), 7, 0, "Windows NT"},     {"[system]\nversion_fails=1\n", 0, 0, ""},
  };
  TempMachine m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.facts);
    m.set_facts(c.facts);
    // A failed query must overwrite these start values with 0, 0 and an empty text. The return
    // value is empty in that case too, so a caller can't use it to notice the failure.
    int16_t major = -1, minor = -1;
    std::string text = "stale";
    EXPECT_EQ(common::System().WinVer(major, minor, text), "");
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(text, c.text);
  }
}

TEST(WinFolders, FoldersAndWow64) {
  TempMachine m;
  common::Sys_Facts f;
  common::Win_Folders_Load(f);
  EXPECT_EQ(f.Windows_Dir, "C:\\WINDOWS");
  EXPECT_EQ(f.System_Dir, "C:\\WINDOWS\\system32");
  EXPECT_EQ(common::Info_Version_Get(), "1.0");
  EXPECT_EQ(common::Low_Word(0x12345678), 0x5678);
  // The low word comes back unsigned: -1 gives 65535, not -1.
  EXPECT_EQ(common::Low_Word(-1), 0xFFFF);
  // The length 12 is given because a string built from the bare literal would end at the zero
  // byte. The text is cut there first and trimmed afterwards, so the space before the zero byte
  // goes as well.
  EXPECT_EQ(common::Null_Cut_Trim(std::string("  name \0rest", 12)), "name");
  EXPECT_EQ(common::Null_Cut_Trim("  plain  "), "plain");
}

// The tablet fact wins over a battery. Without it, a battery makes a notebook only if the device
// is present and the library is installed; kGone differs from kBattery just by present=0 and gives
// D.
TEST(MachineKind, TabletBeforeNotebookBeforeDesktop) {
  constexpr const char* kBattery = "[ACPI\\PNP0C0A\\1]\nhardware_ids=ACPI\\PNP0C0A\nclass=Battery\n";
  constexpr const char* kGone = "[ACPI\\PNP0C0A\\1]\nhardware_ids=ACPI\\PNP0C0A\nclass=Battery\npresent=0\n";
  struct Case {
    const char* devices;
    bool tablet;
    bool library;
    const char* kind;
  };
  const Case cases[] = {
      {kBattery, true, true, "T"},  // a tablet that also reports itself as a notebook
      {"", true, true, "T"},       {kBattery, false, true, "N"},  {kGone, false, true, "D"},
      {"", false, true, "D"},      {kBattery, false, false, "D"},  // no library: not a notebook
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.devices) + (c.tablet ? " tablet" : "") + (c.library ? "" : " no library"));
    // A new machine for each row keeps the tablet fact and the devices of one row out of the next.
    // It is declared before lib, so it is destroyed after it.
    TempMachine m;
    if (c.tablet) m.set_fact("system", "tablet_pc", "1");
    commontest::Write_Devices(m, c.devices);
    commontest::HwInstalled lib(m, c.library);
    EXPECT_EQ(common::Machine_Kind_Get(), c.kind);
    // The current directory must be the program folder after the call, with or without the
    // library.
    EXPECT_EQ(plat::current_dir(), commontest::kProgramFolder);
  }
}

// The model is the return value, while the sub-model and the subsystem number are written into f.
// Without a driver.xml the result is empty and both fields are cleared, so values from an earlier
// load can't survive.
TEST(ModelInfo, ModelFactsOfTheDeviceList) {
  TempMachine m;
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  common::Sys_Facts f;
  f.Model_Name = f.Sub_Model = f.SubSys_No = "stale";
  EXPECT_EQ(common::Model_Info_Load(f, inst), "");
  EXPECT_EQ(f.Sub_Model, "");
  EXPECT_EQ(f.SubSys_No, "");

  // A list written with "-model": rows 5 to 10 only.
  m.write(inst + "driver.xml",
          "<?xml version='1.0' encoding='utf-8'?>\r\n<DRIVER_LIST><MODEL>NT-R560</MODEL><MAKER>Norvik</MAKER>"
          "<SUBMODEL>R560 Plus</SUBMODEL><SUBSYSNO>30871043</SUBSYSNO><SMBIOS><STATUS/><VER>R01</VER>"
          "<DRIVERDATE/><NAME>SM BIOS</NAME><PROVIDER/><DETECTS><DETECT>SMBIOS</DETECT></DETECTS></SMBIOS>"
          "</DRIVER_LIST>\r\n");
  EXPECT_EQ(common::Model_Info_Load(f, inst), "NT-R560");
  EXPECT_EQ(f.Sub_Model, "R560 Plus");
  EXPECT_EQ(f.SubSys_No, "30871043");

  // A list without a sub-model element leaves that text empty.
  m.write(inst + "driver.xml", "<DRIVER_LIST><MODEL>NT-X</MODEL></DRIVER_LIST>");
  // f still holds the values of the previous list, so these checks also show that a missing
  // element overwrites them. The file has no XML declaration this time and must still be read.
  EXPECT_EQ(common::Model_Info_Load(f, inst), "NT-X");
  EXPECT_EQ(f.Sub_Model, "");
  EXPECT_EQ(f.SubSys_No, "");
}

}  // namespace
