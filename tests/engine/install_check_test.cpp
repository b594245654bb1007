/*
 * Checks the probes that tell whether a catalogue item is already on the machine: registry reads,
 * file versions and dates, IDE device types, hotfix lists and the install tests built on them.
 * ProbeRig sets up a temporary machine for a test, and tables of requests and expected answers are
 * then run against it. Several probes answer in strings, where "0" means no but also stands for a
 * value or file that could not be read. Some tests import more registry text or change facts
 * halfway, so the order of their steps counts. The last test goes from a record in up_down.xml to
 * the driver test.
 */
#include <gtest/gtest.h>

#include "engine/get_regpatch.h"
#include "engine/getversion.h"
#include "engine/mod_Device.h"
#include "engine/swinsdetect.h"
#include "engine/update.h"
#include "engine_fixtures.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/version_info.h"

using namespace engine;
using enginetest::Rig;

namespace {

// The raw string keeps backslashes as the registry text has them: single in key names, doubled
// inside quoted data. The secondary channel is listed first and leads to class key 0002, the
// primary one to 0001, so a check that took the first channel naming 27DF would read the wrong
// device types. The hotfix entries differ in where the id stands: in the key name, in the
// Description, under another service pack level or under another product.
constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool]
"Version"="2.0.1"
"Empty"=""
"Path"="C:\\Tools"
"Number"=dword:00000002
[HKEY_CURRENT_USER\Software\Vendor]
@="default text"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_8086&DEV_27DF&SUBSYS_30871043&REV_02]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCIIDE\IDEChannel\4&1&0&0]
"HardwareID"=multi:"Internal_IDE_Channel","PCI\\VEN_8086&DEV_27DF"
"LocationInformation"="Secondary Channel"
"Driver"="{4D36E96A-E325-11CE-BFC1-08002BE10318}\\0002"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCIIDE\IDEChannel\4&1&0&1]
"HardwareID"=multi:"Internal_IDE_Channel","PCI\\VEN_8086&DEV_27DF"
"LocationInformation"=" primary channel "
"Driver"="{4D36E96A-E325-11CE-BFC1-08002BE10318}\\0001"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E96A-E325-11CE-BFC1-08002BE10318}\0001]
"UserMasterDeviceType"=dword:00000003
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E96A-E325-11CE-BFC1-08002BE10318}\0002]
"MasterDeviceType"=dword:00000000
"SlaveDeviceType"=dword:00000002
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\KB896358]
"Description"="Security Update for Windows XP"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\Q000001]
"Description"="Hotfix for Windows XP (KB900001)"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP2\KB811111]
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Media Center 2005\SP3\KB925766]
)REG";

// The Rig base is built first, so the machine and Inst_Path exist before this constructor writes
// and loads anything. The setup steps use EXPECT because ASSERT returns from the function, which a
// constructor does not allow; a failed step is reported and the test still runs on.
struct ProbeRig : Rig {
  ProbeRig() {
    EXPECT_TRUE(plat::reg_import(kRegistry));
    write("driver.xml",
          enginetest::Driver_Xml({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "5.10.0.1", "6-14-2006"}}));
    Device_List_Load(e);
    machine.write("C:\\WINDOWS\\notepad.exe", "n");
    machine.write("C:\\WINDOWS\\system32\\drivers\\net.sys", "sys");
    // The build note after the numbers separates the two version readings: the string keeps it,
    // the fixed version gives 5.1.2600.2180 alone.
    EXPECT_TRUE(plat::embed_version_info("C:\\WINDOWS\\system32\\drivers\\net.sys",
                                         plat::VersionInfo::simple("5.1.2600.2180 (xpsp_sp2_rtm.040803-2158)")));
    machine.write("C:\\Program Files\\Tool\\tool.exe", "t");
    EXPECT_TRUE(plat::write_version_sidecar("C:\\Program Files\\Tool\\tool.exe", plat::VersionInfo::simple("3.1")));
    // The 59 seconds show that the date text stops at the minute without rounding up: 15:30:59
    // reads as 200701021530.
    EXPECT_TRUE(plat::set_file_write_time("C:\\Program Files\\Tool\\tool.exe", {2007, 1, 2, 15, 30, 59}));
    machine.write("C:\\Tools\\x.exe", "x");
    machine.write(std::string(enginetest::kInst) + "update\\A_S_1\\setup.exe", "s");
  }
};

TEST(InstallProbes, RegistryReadsByFullPath) {
  ProbeRig rig;
  // The part after the last backslash is the value name and the rest is the key, so a path that
  // ends in a backslash asks for the key's default value.
  EXPECT_EQ(Reg_Value_Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version"), "2.0.1");
  EXPECT_EQ(Reg_Value_Read("hkey_local_machine\\software\\vendor\\tool\\version"), "2.0.1");
  // An existing empty string reads as "", while a missing value or one of another type reads as
  // "0". Callers rely on this difference.
  EXPECT_EQ(Reg_Value_Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Empty"), "");
  EXPECT_EQ(Reg_Value_Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Number"), "0");  // not REG_SZ
  EXPECT_EQ(Reg_Value_Read("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Missing"), "0");
  EXPECT_EQ(Reg_Value_Read("HKEY_CURRENT_USER\\Software\\Vendor\\"), "default text");
  EXPECT_EQ(Reg_Value_Read("SOFTWARE\\Vendor\\Tool\\Version"), "0");
  EXPECT_TRUE(Reg_Key_Exists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool"));
  EXPECT_FALSE(Reg_Key_Exists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Other"));
  EXPECT_FALSE(Reg_Key_Exists("SOFTWARE\\Vendor\\Tool"));  // no root name: no key
}

TEST(InstallProbes, FileVersionsDatesAndPathTokens) {
  ProbeRig rig;
  EXPECT_EQ(File_Version_Get("C:\\WINDOWS\\system32\\drivers\\net.sys"), "5.1.2600.2180 (xpsp_sp2_rtm.040803-2158)");
  EXPECT_EQ(File_Fixed_Version_Get("C:\\WINDOWS\\system32\\drivers\\net.sys"), "5.1.2600.2180");
  EXPECT_EQ(File_Version_Get("C:\\Program Files\\Tool\\tool.exe"), "3.1");
  EXPECT_EQ(File_Version_Get("C:\\WINDOWS\\notepad.exe"), "0");  // no resource
  EXPECT_EQ(File_Version_Get("C:\\WINDOWS\\missing.exe"), "0");
  EXPECT_EQ(File_Date_Get("C:\\Program Files\\Tool\\tool.exe"), "200701021530");
  EXPECT_EQ(File_Date_Get("C:\\WINDOWS\\missing.exe"), "0");

  // Control characters of the FileVersion string go; the resource's first translation counts.
  plat::VersionInfo info = plat::VersionInfo::simple("1.0\t.2\x01", 0x0412, 0x04B0);
  // The string table's name joins language and code page in hex, 0409 and 04B0. A reader that took
  // this second translation would return 9.9.
  info.translations.emplace_back(0x0409, 0x04B0);
  info.set_string("040904B0", "FileVersion", "9.9");
  ASSERT_TRUE(plat::embed_version_info("C:\\WINDOWS\\notepad.exe", info));
  EXPECT_EQ(File_Version_Get("C:\\WINDOWS\\notepad.exe"), "1.0.2");
  // The resource stays but has no FileVersion string any more. That reads as "", unlike a file
  // with no resource, which reads as "0".
  info.strings.clear();
  ASSERT_TRUE(plat::embed_version_info("C:\\WINDOWS\\notepad.exe", info));
  EXPECT_EQ(File_Version_Get("C:\\WINDOWS\\notepad.exe"), "");

  rig.e.System64_Dir = "";
  struct Case {
    const char* word;
    const char* value;
    const char* path;
  };
  // The value is a folder token, a relative path and then operands. With "ver" the wanted version
  // comes third, which pushes the registry path of %reg% from third to fourth place. Folder and
  // relative part are joined as they stand, hence no leading backslash after %root%. An unknown
  // token or word gives an empty path.
  const Case cases[] = {
      {"find", "%SystemRoot%,\\notepad.exe", "C:\\WINDOWS\\notepad.exe"},
      {"ver", " %system32root% ,\\drivers\\net.sys,1.0", "C:\\WINDOWS\\system32\\drivers\\net.sys"},
      {"find", "%programfiles%,\\Tool\\tool.exe", "C:\\Program Files\\Tool\\tool.exe"},
      {"date", "%root%,Program Files\\Tool\\tool.exe,2007", "C:\\Program Files\\Tool\\tool.exe"},
      {"find", "%downpath%,\\setup.exe", "C:\\Program Files\\Norvik\\update\\update\\A_S_1\\setup.exe"},
      {"find", "%reg%,\\x.exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "C:\\Tools\\x.exe"},
      {"VER", "%reg%,\\x.exe,1.0,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "C:\\Tools\\x.exe"},
      {"find", "%system64root%,\\x.sys", "\\x.sys"},  // 32-bit Windows: only the relative part
      {"find", "%windir%,\\notepad.exe", ""},
      {"size", "%systemroot%,\\notepad.exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Install_File_Path(rig.e, "A_S_1", c.word, c.value), c.path) << c.value;

  // The changed folder shows in the next call, so the probe keeps no value from the loop above. No
  // t.exe was written: the path is built without asking whether the file exists.
  rig.machine.set_fact("environment", "ProgramFiles", "D:\\Apps");
  EXPECT_EQ(Install_File_Path(rig.e, "A_S_1", "find", "%programfiles%,\\t.exe"), "D:\\Apps\\t.exe");
}

TEST(InstallProbes, SoftwareAndDriverTests) {
  ProbeRig rig;
  // Names vendor and device without SUBSYS, so it matches the device whose id goes on with
  // SUBSYS_30871043.
  const std::string pci_lan = "PCI\\VEN_10EC&DEV_8136";
  struct Case {
    const char* kind;
    const char* str;
    const char* value;
    const char* software;  // Software_Install_Check with the first reading
    const char* driver;    // Driver_Install_Check, version source "0", first reading
  };
  const Case cases[] = {
      {"REG", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool", "", "1", "1"},
      {"reg", " HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Nothing ", "", "0", "0"},
      {"reg", "SOFTWARE\\Vendor\\Tool", "", "0", "0"},
      {"reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version, 2.0.1.0", "", "1", "1"},
      {"reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.1", "", "0", "0"},
      {"reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Missing,0", "", "1", "1"},
      {"reg", "DeviceType", " 27df ", "1", "1"},
      {"reg", "DeviceType", "2000", "0", "0"},
      {"reg", "DriverVersion", "5.10.0.1", "0", "1"},
      {"reg", "DriverVersion", "5.10.0.2", "0", "0"},
      {"reg", "Driverdate", "6-14-2006", "0", "1"},
      {"reg", "Driverdate", "6-14-06", "0", "0"},
      {"reg", "Something", "x", "0", "0"},
      {"file", "find", "%systemroot%,\\notepad.exe", "1", "1"},
      {"File", " FIND ", "%systemroot%,\\wordpad.exe", "0", "0"},
      {"file", "ver", "%system32root%,\\drivers\\net.sys,5.1.2600.2180", "0", "0"},  // the build note counts
      {"file", "ver", "%system32root%,\\drivers\\net.sys,5.1.2600.2180 (xpsp_sp2_rtm.040803-2158)", "1", "1"},
      {"file", "ver", "%programfiles%,\\Tool\\tool.exe,3.1.0", "1", "1"},
      {"file", "date", "%root%,Program Files\\Tool\\tool.exe,200701021530", "1", "1"},
      {"file", "date", "%root%,Program Files\\Tool\\gone.exe,0", "1", "1"},  // missing file: date "0"
      {"file", "size", "%systemroot%,\\notepad.exe", "0", "0"},
      {"msi", "find", "%systemroot%,\\notepad.exe", "0", "0"},
      {"", "", "", "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " | " + c.str + " | " + c.value);
    EXPECT_EQ(Software_Install_Check(rig.e, "A_S_1", c.kind, c.str, c.value, ""), c.software);
    EXPECT_EQ(Driver_Install_Check(rig.e, "A_D_1", pci_lan, c.kind, c.str, c.value, "0", "1"), c.driver);
  }

  // The wanted driver version or date from the install string (version source not "0").
  EXPECT_EQ(Driver_Install_Check(rig.e, "A_D_1", pci_lan, "reg", "DriverVersion, 5.10.0.1", "9", "1", "1"), "1");
  // With a version source other than "0" the value argument is ignored. It holds the right version
  // here, but the install string has no part after a comma, so the test fails.
  EXPECT_EQ(Driver_Install_Check(rig.e, "A_D_1", pci_lan, "reg", "DriverVersion", "5.10.0.1", "1", "1"), "0");
  EXPECT_EQ(Driver_Install_Check(rig.e, "A_D_1", pci_lan, "reg", "Driverdate,6-14-2006 ", "9", "1", "1"), "1");
  // A detect string that names no device reads the driver version "0".
  EXPECT_EQ(Driver_Install_Check(rig.e, "A_D_1", "USB\\VID_FFFF", "reg", "DriverVersion", "0", "0", "1"), "1");
}

TEST(InstallProbes, DeviceTypeReadings) {
  ProbeRig rig;
  EXPECT_EQ(Pci_Device_Present("27df"), "1");
  EXPECT_EQ(Pci_Device_Present("27C5"), "0");
  // The primary channel (location compared trimmed, without case) has UserMasterDeviceType 3;
  // the secondary one, which would pass the second reading, is not looked at.
  EXPECT_TRUE(DeviceType_Check("1", "27DF"));
  EXPECT_FALSE(DeviceType_Check("0", "27DF"));
  // The empty reading is not taken as "1" here, although Software_Install_Check given an empty
  // reading reports 27DF as installed in the table above.
  EXPECT_FALSE(DeviceType_Check("", "27DF"));
  EXPECT_EQ(Software_Install_Check(rig.e, "A_S_1", "reg", "DeviceType", "27DF", "0"), "0");

  // The import merges into the existing class key: UserMasterDeviceType goes from 3 to 1 and
  // SlaveDeviceType 2 is added. The answers of the two readings swap with it.
  ASSERT_TRUE(plat::reg_import(R"(
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E96A-E325-11CE-BFC1-08002BE10318}\0001]
"UserMasterDeviceType"=dword:00000001
"SlaveDeviceType"=dword:00000002
)"));
  EXPECT_TRUE(DeviceType_Check("0", "27DF"));
  EXPECT_FALSE(DeviceType_Check("1", "27DF"));

  // The channel passes, but the PCI enumeration lacks the device: the check fails at once.
  ASSERT_TRUE(plat::reg_import(R"(
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCIIDE\IDEChannel\5&1&0&0]
"HardwareID"=multi:"PCI\\VEN_1106&DEV_0571"
"LocationInformation"="Primary Channel"
"Driver"="{4D36E96A-E325-11CE-BFC1-08002BE10318}\\0001"
)"));
  // The new channel's Driver leads to class key 0001 too, so it passes on the values imported just
  // before. Without that earlier import this line would fail.
  EXPECT_EQ(Ide_DeviceType_Check("0571", "0"), "1");
  EXPECT_FALSE(DeviceType_Check("0", "0571"));
}

TEST(InstallProbes, HotfixKeysByOsCode) {
  // Hotfixes are filed under the service pack they will be part of, one above the installed level:
  // SP2 looks under SP3, and sp0 under SP1. A code that yields no key gives an empty string.
  const std::pair<const char*, const char*> keys[] = {
      {"XP-PRO-SP2", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3"},
      {"xp-home-sp0", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP1"},
      {"MCE-PRO-SP3", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP4"},
      {"XP-PRO-SP4", ""},
      {"XP-PRO64-SP1", ""},
      {"LH-PRO32-SP0", ""},
      {"2K", ""},
  };
  for (const auto& [code, key] : keys) EXPECT_EQ(Hotfix_Key_Get(code, "Windows XP"), key) << code;

  ProbeRig rig;
  struct Case {
    const char* os;
    const char* id;
    bool installed;
  };
  // The ids "6358security" and "xpq000" would be found if names and Descriptions were joined with
  // nothing between them, as in KB896358 followed by "Security Update". An empty id counts as
  // installed when the OS code leads to some hotfix text, and as not installed when it has no key.
  const Case cases[] = {
      {"XP-PRO-SP2", "KB896358", true},   // subkey name
      {"XP-PRO-SP2", "kb900001", true},   // only in the Description
      {"XP-PRO-SP2", "KB811111", false},  // listed under another level
      {"XP-PRO-SP1", "KB811111", true},
      {"XP-PRO-SP2", "KB925766", false},  // a Media Center hotfix on plain XP
      {"MCE-PRO-SP2", "KB925766", true},
      {"MCE-PRO-SP2", "KB896358", true},  // then the Windows XP key
      {"XP-PRO64-SP1", "KB896358", false},
      {"LH-PRO32-SP0", "KB896358", false},
      {"XP-PRO-SP2", "6358security", false},  // across a name and a Description
      {"XP-PRO-SP2", "xpq000", false},        // across two subkeys
      {"XP-PRO-SP2", "", true},
      {"XP-PRO64-SP1", "", false},  // an empty id lies in any text
  };
  for (const auto& c : cases) {
    // Set before both calls, as each takes the OS code from the engine. The index is built anew
    // for each case and must agree with the direct lookup.
    rig.e.Os_Code = c.os;
    EXPECT_EQ(Hotfix_Installed(rig.e, c.id), c.installed) << c.os << " " << c.id;
    EXPECT_EQ(Hotfix_Index(rig.e).installed(c.id), c.installed) << "index: " << c.os << " " << c.id;
  }
}

TEST(InstallProbes, ItemInstalledUsesTheDriverTestOnTheApplicableList) {
  ProbeRig rig;
  EXPECT_EQ(Item_Installed_Check(rig.e, "A_D_1"), "0");  // no list
  // Record supplies "reg" and "DriverVersion" as the install test, so A_D_1 needs just the wanted
  // value 5.10.0.1. The two S records replace the install string with a key path and differ only
  // in the root name.
  rig.write("up_down.xml",
            enginetest::Catalogue_Xml({
                enginetest::Record({{"up_listid", "A_D_1"},
                                    {"up_typevds", "PCI\\VEN_10EC&DEV_8136"},
                                    {"up_install_value", "5.10.0.1"}}),
                enginetest::Record(
                    {{"up_listid", "B_S_1"}, {"up_type", "S"}, {"up_install_str", "SOFTWARE\\Vendor\\Tool"}}),
                enginetest::Record({{"up_listid", "C_S_1"},
                                    {"up_type", "S"},
                                    {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool"}}),
            }));
  // The same id gave "0" before the list was written, so an absent list must not be remembered
  // between calls.
  EXPECT_EQ(Item_Installed_Check(rig.e, "A_D_1"), "1");
  EXPECT_EQ(Item_Installed_Check(rig.e, "B_S_1"), "0");  // a key without its root name
  EXPECT_EQ(Item_Installed_Check(rig.e, "C_S_1"), "1");
  // An id without a record in the list counts as not installed.
  EXPECT_EQ(Item_Installed_Check(rig.e, "D_D_1"), "0");
}

}  // namespace
