// The agent's install test over every condition kind, on a machine with a few keys, files and
// one device, and its failure values.

#include "webagent/detect_condition.h"

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "platform/registry.h"
#include "platform/version_info.h"

using agenttest::Rig;
using webagent::Detect_Condition_Check;

namespace {

// Runs Detect_Condition_Check over tables of condition texts on one prepared machine and compares
// its answer of 0, 1 or 2. EvalRig imports these keys and writes the files, run feeds the rows,
// and the later tests change a field of the agent first to show how the system name, system code
// or device reading alters the result. Several entries are near misses, such as a hotfix under the
// wrong service pack or a number where text is needed, so removing one can leave a row passing for
// the wrong reason.
constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool]
"Version"="2.0.1"
"Expand"=expand:"3.0"
"Number"=dword:00000002
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool\Plugins]
[HKEY_CURRENT_USER\Software\Vendor\Tool\Skins]
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\KB896358]
"Description"="Security Update for Windows XP"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\Q000001]
"Description"="Hotfix for Windows XP (KB900001)"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP2\KB811111]
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Media Center 2005\SP3\KB925766]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02\4&2a&0&00E1]
"Driver"="{4D36E972-E325-11CE-BFC1-08002BE10318}\\0003"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0003]
"DriverDate"="6-14-2006"
"DriverVersion"="5.10.0.1"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_8086&DEV_27DF&SUBSYS_30871043&REV_02]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCIIDE\IDEChannel\4&1&0&1]
"HardwareID"=multi:"Internal_IDE_Channel","PCI\\VEN_8086&DEV_27DF"
"LocationInformation"="Primary Channel"
"Driver"="{4D36E96A-E325-11CE-BFC1-08002BE10318}\\0001"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E96A-E325-11CE-BFC1-08002BE10318}\0001]
"UserMasterDeviceType"=dword:00000003
)REG";

// Equals a key name under Enum\PCI above. The date is reached in steps: the Driver value of the
// instance below that key names class key 0003, which holds DriverDate 6-14-2006.
constexpr const char* kLan = "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02";

// The two copies of net.sys differ in both version and date, so a result tells which folder was
// read. Their write times are set after the version data is embedded, so that embedding cannot
// disturb them.
struct EvalRig : Rig {
  EvalRig() {
    EXPECT_TRUE(plat::reg_import(kRegistry));
    machine.write("C:\\WINDOWS\\notepad.exe", "n");
    machine.write("C:\\WINDOWS\\system32\\drivers\\net.sys", "sys");
    EXPECT_TRUE(plat::embed_version_info("C:\\WINDOWS\\system32\\drivers\\net.sys",
                                         plat::VersionInfo::simple("5.1.2600.2180")));
    machine.write("C:\\WINDOWS\\syswow64\\drivers\\net.sys", "sys");
    EXPECT_TRUE(plat::embed_version_info("C:\\WINDOWS\\syswow64\\drivers\\net.sys",
                                         plat::VersionInfo::simple("5.1.2600.1000")));
    EXPECT_TRUE(plat::set_file_write_time("C:\\WINDOWS\\system32\\drivers\\net.sys", {2007, 1, 2, 15, 30, 0}));
    EXPECT_TRUE(plat::set_file_write_time("C:\\WINDOWS\\syswow64\\drivers\\net.sys", {2005, 1, 2, 15, 30, 0}));
    machine.write("C:\\WINDOWS\\plain.dll", "no version");
    machine.write("C:\\Program Files\\Tool\\tool.exe", "t");
    EXPECT_TRUE(plat::embed_version_info("C:\\Program Files\\Tool\\tool.exe", plat::VersionInfo::simple("3.1")));
    machine.write("D:\\setup\\ie\\ie6.exe", "x");
    // The folder name matches the item key A_S_1, which is how %downpath% finds the file; the row
    // with A_S_2 gets 0.
    write("update\\A_S_1\\setup.exe", "s");
    a.sp_major = 2;
  }
};

// A want of 2 means present and new enough, 1 means present but older than asked, and 0 means
// absent or a condition that cannot be read. The item key matters to the hotfix and %downpath%
// rows, and the device id to the Driverdate rows.
struct Case {
  const char* item_key;
  const char* condition;
  const char* device;
  int want;
};

// Uses EXPECT, so one wrong row does not hide the rest, and prints the row's three inputs because
// the rows have no names.
void run(EvalRig& rig, const std::vector<Case>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(Detect_Condition_Check(rig.a, c.item_key, c.condition, c.device), c.want)
        << c.item_key << " | " << c.condition << " | " << c.device;
}

}  // namespace

TEST(DetectCondition, RegistryForms) {
  EvalRig rig;
  run(rig, {
               // Hotfixes of an SP2 system are listed under sp3, by name or description.
               {"xpup", "REG=KB896358", "", 2},
               {"xpup", "reg= kb900001 ", "", 2},
               {"xpup", "REG=KB811111", "", 0},
               {"xpup", "REG=KB925766", "", 0},  // Media Center key only on a Media Center code
               {"IE6", "REG=KB896358", "", 0},   // no hive in the text
                                                 // Driver date and version of the device's class key.
               {"", "REG=Driverdate,6-14-2006", kLan, 2},
               {"", "REG=Driverdate,2006-06-15", kLan, 1},
               {"", "REG=Driverdate,1/2/2005", kLan, 2},
               {"", "REG=Driverdate,6-15-2006", "PCI\\VEN_10EC&DEV_9999", 0},  // no such device
               {"", "REG=Driverdate,not a date", kLan, 0},
               {"", "REG=Driverdate,", kLan, 0},
               {"", "REG=DriverVersion,5.10.0.1=5.10.0.1", "", 2},
               {"", "REG=DriverVersion,5.10.0.1=5.9", "", 1},
               {"", "REG=DriverVersion,5.10.0.1=5.10.0.2", "", 2},
               {"", "REG=DriverVersion,5.10.0.1=0", "", 0},
               {"", "REG=DriverVersion,5.10.0.1=", "", 0},
               {"", "REG=DriverVersion,5.10.0.1", "", 0},
               {"", "REG=DriverVersion,=5.1", "", 0},
               // Registry value against a version (string values only).
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.0.1", "", 2},
               {"", "REG=HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Vendor\\\\Tool\\\\Version,1.9", "", 2},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.0.10", "", 1},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Expand,3.0", "", 2},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Number,1", "", 0},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Missing,1.0", "", 0},
               {"", "REG=SOFTWARE\\Vendor\\Tool\\Version,1.0", "", 0},
               // Subkey present, in the root the path names.
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\plugins", "", 2},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Skins", "", 0},
               {"", "REG=HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Skins", "", 2},
               {"", "REG=HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\\Tool", "", 0},
           });
}

TEST(DetectCondition, DeviceTypeNeedsTheReadingOfTheBeforeConditions) {
  EvalRig rig;
  // Has to come before the assignment below, as the reading is kept on the agent and the same
  // condition then answers 1.
  EXPECT_EQ(Detect_Condition_Check(rig.a, "", "REG=DeviceType,27df", ""), 0);  // no reading yet
  rig.a.device_type_text = "1";
  EXPECT_EQ(Detect_Condition_Check(rig.a, "", "REG=DeviceType,27df", ""), 1);
  // With the reading in place the id still has to match: 27df appears in the seeded hardware ids
  // in upper case, 2000 in none of them.
  EXPECT_EQ(Detect_Condition_Check(rig.a, "", "REG=DeviceType,2000", ""), 0);
}

TEST(DetectCondition, FileForms) {
  EvalRig rig;
  // A find row gives 2 or 0, since there is no version to fall short of. The date form writes the
  // file time as year, month, day, hour and minute: 2 January 2007 15:30 becomes 200701021530, and
  // asking for one minute later gives 1.
  run(rig, {
               {"", "file=find,%systemroot%,\\notepad.exe", "", 2},
               {"", "FILE=FIND,%SystemRoot%, \\notepad.exe ", "", 2},
               {"", "file=find,%systemroot%,\\\\notepad.exe", "", 2},
               {"", "file=find,%systemroot%,\\wordpad.exe", "", 0},
               {"", "file=find,%root%,\\WINDOWS\\notepad.exe", "", 2},
               {"", "file=find,%SRCPATH%,ie\\ie6.exe", "", 2},
               {"A_S_1", "file=find,%downpath%,setup.exe", "", 2},
               {"A_S_2", "file=find,%downpath%,setup.exe", "", 0},
               {"", "file=ver,%system32root%,\\drivers\\net.sys,5.1.2600.2180", "", 2},
               {"", "file=ver,%system32root%,\\drivers\\net.sys,5.1.2600.3000", "", 1},
               {"", "file=ver,%programfiles%,\\Tool\\tool.exe,3.1", "", 2},
               {"", "file=ver,%systemroot%,\\plain.dll,0.1", "", 1},  // no version reads "0"
               {"", "file=ver,%systemroot%,\\missing.dll,0.1", "", 0},
               {"", "file=date,%system32root%,\\drivers\\net.sys,200701021530", "", 2},
               {"", "file=date,%system32root%,\\drivers\\net.sys,200701021531", "", 1},
               {"", "file=find,%temp%,\\notepad.exe", "", 0},
               {"", "file=copy,%systemroot%,\\notepad.exe", "", 0},
               {"", "file=find,%systemroot%", "", 0},
               {"", "path=find,%systemroot%,\\notepad.exe", "", 0},
               {"", "", "", 0},
               {"", "REG", "", 0},
           });
}

TEST(DetectCondition, System32OnXp64IsTheWowFolderForFindAndVersionOnly) {
  EvalRig rig;
  // With the rig's own system name, the first condition below gives 2 in the test above. Here the
  // 32-bit folder's copy, 5.1.2600.1000, is read and gives 1. The date row still gives 2, which
  // the copy from 2005 could not.
  rig.a.os_name = "Windows XP64";
  run(rig, {
               {"", "file=ver,%system32root%,\\drivers\\net.sys,5.1.2600.2180", "", 1},  // syswow64 copy is older
               {"", "file=ver,%system32root%,\\drivers\\net.sys,5.1.2600.1000", "", 2},
               {"", "file=date,%system32root%,\\drivers\\net.sys,200701021530", "", 2},  // system32 copy
           });
}

TEST(DetectCondition, MediaCenterHotfixesAfterTheXpKey) {
  EvalRig rig;
  // The system code alone opens the Media Center key: the same KB925766 condition gives 0 in the
  // registry test, where the code is left as the rig sets it.
  rig.a.os_code = "MCE-PRO-SP2";
  EXPECT_EQ(Detect_Condition_Check(rig.a, "xpup", "REG=KB925766", ""), 2);
  // The plain XP key is still searched on such a system, so the Media Center key is an addition
  // and not a replacement.
  EXPECT_EQ(Detect_Condition_Check(rig.a, "xpup", "REG=KB896358", ""), 2);
  // An unknown root name is answered with text, not with a number or an error.
  EXPECT_EQ(webagent::Reg_SubKey_Check("HKEY_BOGUS", "SOFTWARE", "Vendor"), "not found");
}
