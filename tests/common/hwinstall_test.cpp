/*
 * Tests the calls into the device-install library: finding a present device by ID, installing a
 * driver from an INF, and writing the device report. Each test sets up a temporary machine with a
 * device list and, except where its absence is the point, the library in the program folder.
 * Results are checked at three places: the return values and output arguments, the device list or
 * report file afterwards, and the events that the library logs. The library reads the device list
 * written for the test, so the list must be in place before the call.
 */
#include "common/hwinstall.h"

#include <gtest/gtest.h>

#include "hw_fixture.h"
#include "platform/devices.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// A notebook: a working network card, a display adapter without a driver, a USB root hub, a
// Bluetooth module that no class claims, a network card that is not present, a battery.
constexpr const char* kDevices = R"([PCI\VEN_8086&DEV_1229&SUBSYS_00011179&REV_08\3&61AAA01&0&40]
hardware_ids=PCI\VEN_8086&DEV_1229&SUBSYS_00011179&REV_08, PCI\VEN_8086&DEV_1229&SUBSYS_00011179
compatible_ids=PCI\VEN_8086&DEV_1229&REV_08,PCI\VEN_8086&DEV_1229,PCI\VEN_8086&CC_020000,PCI\CC_0200
class=Net
description=PRO/100 VE Network Connection
provider=Intel
driver_version=8.0.15.0
driver_date=7-1-2004
bus=2
device=8
function=0

[PCI\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\3&61AAA01&0&10]
hardware_ids=PCI\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01,PCI\VEN_8086&DEV_2562&SUBSYS_00021179
compatible_ids=PCI\VEN_8086&DEV_2562&REV_01,PCI\VEN_8086&DEV_2562,PCI\VEN_8086&CC_030000,PCI\CC_0300
class=Display
description=Video Controller (VGA Compatible)
problem=28
bus=0
device=2
function=0

[USB\ROOT_HUB\4&1D1A6D2&0]
hardware_ids=USB\ROOT_HUB&VID8086&PID24C2&REV0001,USB\ROOT_HUB&VID8086&PID24C2,USB\ROOT_HUB
class=USB
description=USB Root Hub
provider=Microsoft
driver_version=5.1.2600.0
driver_date=7-1-2001

[USB\VID_0A5C&PID_2110\5&2B3C&0&1]
hardware_ids=USB\VID_0A5C&PID_2110&REV_0100,USB\VID_0A5C&PID_2110
description=Bluetooth Module
problem=28

[PCI\VEN_10EC&DEV_8139&SUBSYS_813910EC&REV_10\3&61AAA01&0&48]
hardware_ids=PCI\VEN_10EC&DEV_8139&SUBSYS_813910EC&REV_10
class=Net
present=0

[ACPI\PNP0C0A\1]
hardware_ids=ACPI\PNP0C0A
class=Battery
description=ACPI Control Method Battery
)";

// Following this INF takes several steps: %Mfg% and %Desc% come from [Strings], the NTx86 suffix
// leads to [Models.NTx86], and Video_Inst is found as [Video_Inst.NT]. The Reboot line there is
// what sets the restart flag.
constexpr const char* kVideoInf = R"(; display driver
[Version]
Signature="$WINDOWS NT$"
Class=Display
Provider=%Mfg%
DriverVer=07/01/2004,6.14.10.4332

[Manufacturer]
%Mfg%=Models,NTx86

[Models.NTx86]
%Desc% = Video_Inst, PCI\VEN_8086&DEV_2562   ; any revision

[Video_Inst.NT]
CopyFiles=Video.Copy
Reboot

[Strings]
Mfg="Intel Corporation"
Desc="Mobile Graphics Controller"
)";

// A readable INF for a device that none of the machines here has, used to show that a folder is
// searched past it or that the install fails.
constexpr const char* kOtherInf = R"([Version]
Provider=Other
DriverVer=01/02/2003,1.0
[Manufacturer]
Other=Devs
[Devs]
Some device = Inst, PCI\VEN_1234&DEV_5678
)";

// Has no Reboot line and names a class, while the matching device in the list has none.
constexpr const char* kBluetoothInf = R"([Version]
Class=Bluetooth
Provider=%P%
DriverVer=11/20/2005,5.0.1.800
[Manufacturer]
%P%=M
[M]
%D%=BT, USB\VID_0A5C&PID_2110
[BT]
CopyFiles=x
[Strings]
P="Widcomm"
D="Bluetooth Radio"
)";

// Finds the first device whose instance ID begins with prefix, or null. The pointer goes into the
// caller's vector, so that vector must outlive it and must not be a temporary.
const plat::PnpDevice* Device(const std::vector<plat::PnpDevice>& all, std::string_view prefix) {
  for (const auto& d : all)
    if (d.instance_id.starts_with(prefix)) return &d;
  return nullptr;
}

// Keeps only the library's own events, in the order they were logged.
std::vector<plat::EventFields> Hw_Events() {
  std::vector<plat::EventFields> out;
  for (auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "hwinstall") out.push_back(e);
  return out;
}

// m_ is declared before lib_ because the library is copied into the machine. The device list is
// written last, and a test may overwrite it before its first call.
class HwInstallTest : public ::testing::Test {
 protected:
  HwInstallTest() : lib_(m_) { commontest::Write_Devices(m_, kDevices); }
  TempMachine m_;
  commontest::HwInstalled lib_;
};

TEST_F(HwInstallTest, FindCompHardwareIdNamesPresentDevices) {
  struct Case {
    const char* id;
    const char* id2;
    int32_t result;
    const char* found;
  };
  // An ID matches by whole parts between the "&" signs, ignoring case and outer blanks: DEV_2562
  // names the display adapter, DEV_25 does not. A match on a hardware ID returns the device's
  // first and fullest one, while a match on a compatible ID returns that ID itself.
  const Case cases[] = {
      {"PCI\\VEN_8086&DEV_1229&SUBSYS_00011179&REV_08", nullptr, 1, "PCI\\VEN_8086&DEV_1229&SUBSYS_00011179&REV_08"},
      // A less specific form gives the device's most specific ID that it names.
      {"PCI\\VEN_8086&DEV_2562", nullptr, 1, "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01"},
      {"pci\\ven_8086&dev_2562&subsys_00021179", nullptr, 1, "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01"},
      {"  USB\\VID_0A5C&PID_2110  ", nullptr, 1, "USB\\VID_0A5C&PID_2110&REV_0100"},
      {"PCI\\CC_0300", nullptr, 1, "PCI\\CC_0300"},  // a compatible ID
      {"PCI\\VEN_8086&DEV_25", nullptr, 0, ""},      // not a whole part
      {"PCI\\VEN_10EC&DEV_8139", nullptr, 0, ""},    // known but not present
      {"", nullptr, 0, ""},
      {"   ", nullptr, 0, ""},
      {"PCI\\VEN_FFFF", "ACPI\\PNP0C0A", 1, "ACPI\\PNP0C0A"},  // the second ID is tried too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The caller hands over a buffer of fixed length filled with blanks. The library writes text
    // ended by a NUL into it and does not change its size.
    std::string buffer(256, ' ');
    // Without a second ID the first is passed twice, so a failing case is not rescued by some
    // other device.
    EXPECT_EQ(common::FindCompHardwareId(c.id, c.id2 ? c.id2 : c.id, buffer), c.result);
    ASSERT_EQ(buffer.size(), 256u);
    if (c.result) {
      EXPECT_EQ(buffer.substr(0, buffer.find('\0')), c.found);
    } else {
      EXPECT_EQ(buffer, std::string(256, ' '));  // untouched
    }
  }
  // Each call logs one event, including those that found nothing or got an empty ID.
  EXPECT_EQ(Hw_Events().size(), std::size(cases));
}

TEST_F(HwInstallTest, FindCompHardwareIdNeverWritesPastTheBuffer) {
  // 22 + 400 = 422 characters, well beyond the buffer.
  const std::string longid = "PCI\\VEN_ABCD&DEV_0001&" + std::string(400, 'X');
  commontest::Write_Devices(m_, "[LONG\\1]\nhardware_ids=" + longid + "\n");
  std::string buffer(256, ' ');
  ASSERT_EQ(common::FindCompHardwareId("PCI\\VEN_ABCD&DEV_0001", "", buffer), 1);
  EXPECT_EQ(buffer.size(), 256u);
  // The last of the 256 places holds the NUL, which leaves 255 for the ID.
  EXPECT_EQ(buffer.find('\0'), 255u);
  EXPECT_EQ(buffer.substr(0, 255), longid.substr(0, 255));
}

TEST_F(HwInstallTest, UpdateDrvInstallsFromTheInfThatNamesTheDevice) {
  // By name this INF comes before the fitting one, so the search must go on after a file that does
  // not name the device.
  m_.write("C:\\drivers\\video\\a_other.inf", kOtherInf);
  m_.write("C:\\drivers\\video\\b_video.inf", kVideoInf);
  m_.write("C:\\drivers\\video\\readme.txt", "not an inf");
  // Starts at a value the library does not give, so the 1 below is known to have been written.
  int32_t restart = 7;
  EXPECT_NE(common::UpdateDrv4PNPDevices(42, "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01", "none",
                                         "C:\\drivers\\video", 1, 0, restart),
            0);
  EXPECT_EQ(restart, 1);  // the install section asks for a restart

  const auto all = plat::pnp_devices();
  const auto* video = Device(all, "PCI\\VEN_8086&DEV_2562");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->problem, 0);
  // The provider and description are the texts from [Strings], not the %Mfg% and %Desc% tokens.
  EXPECT_EQ(video->provider, "Intel Corporation");
  EXPECT_EQ(video->driver_version, "6.14.10.4332");
  // DriverVer has 07/01/2004; the device list keeps dates with dashes and without leading zeros.
  EXPECT_EQ(video->driver_date, "7-1-2004");
  EXPECT_EQ(video->description, "Mobile Graphics Controller");
  EXPECT_EQ(video->driver_inf, "C:\\drivers\\video\\b_video.inf");
  // The install changes the driver fields and leaves the device's place on the bus as it was.
  EXPECT_EQ(video->bus, 0);
  // The other devices are as they were.
  EXPECT_EQ(Device(all, "USB\\VID_0A5C")->problem, 28);
  EXPECT_EQ(Device(all, "PCI\\VEN_8086&DEV_1229")->driver_version, "8.0.15.0");

  const auto events = Hw_Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(plat::event_field(events[0], "op"), "UpdateDrv4PNPDevices");
  // The remaining arguments are only followed into the log, which shows that each arrived in its
  // right position.
  EXPECT_EQ(plat::event_field(events[0], "text"), "none");
  EXPECT_EQ(plat::event_field(events[0], "mode"), "1");
  EXPECT_EQ(plat::event_field(events[0], "flags"), "0");
  EXPECT_EQ(plat::event_field(events[0], "owner"), "42");
  EXPECT_EQ(plat::event_field(events[0], "result"), "1");
  EXPECT_EQ(plat::event_field(events[0], "restart"), "1");
}

TEST_F(HwInstallTest, UpdateDrvTakesAnInfFileAndLeavesTheRestartFlagWithoutReboot) {
  m_.write("C:\\drv\\bt\\bt.inf", kBluetoothInf);
  int32_t restart = 0;
  // The path may name a single INF file instead of a folder.
  EXPECT_NE(common::UpdateDrv4PNPDevices(1, "USB\\VID_0A5C&PID_2110", "none", "C:\\drv\\bt\\bt.inf", 1, 0, restart), 0);
  EXPECT_EQ(restart, 0);
  const auto all = plat::pnp_devices();
  const auto* bt = Device(all, "USB\\VID_0A5C");
  ASSERT_TRUE(bt);
  // The device had no class before; it takes the one from the INF's [Version] section.
  EXPECT_EQ(bt->class_name, "Bluetooth");
  EXPECT_EQ(bt->problem, 0);
  EXPECT_EQ(bt->driver_date, "11-20-2005");
}

TEST_F(HwInstallTest, UpdateDrvFailsWithoutDeviceOrFittingInf) {
  m_.write("C:\\drivers\\video\\b_video.inf", kVideoInf);
  m_.write("C:\\drivers\\other\\other.inf", kOtherInf);
  // This INF does name the network card, so the only reason left for the failure is that the card
  // is not present.
  m_.write("C:\\drivers\\net\\n.inf", "[Version]\n[Manufacturer]\nX=N\n[N]\nNet=I, PCI\\VEN_10EC&DEV_8139\n");
  const auto before = plat::pnp_devices();
  struct Case {
    const char* id;
    const char* inf;
  };
  const Case cases[] = {
      {"PCI\\VEN_8086&DEV_2562", "C:\\drivers\\other"},    // no INF names the device
      {"PCI\\VEN_8086&DEV_2562", "C:\\drivers\\missing"},  // no such folder
      {"PCI\\VEN_8086&DEV_2562", ""},
      {"PCI\\VEN_10EC&DEV_8139", "C:\\drivers\\net"},  // the device is not present
      {"not found", "C:\\drivers\\video"},
      {"", "C:\\drivers\\video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.inf);
    // A failed call must also clear the restart flag, or a caller could restart on a value left
    // from before.
    int32_t restart = 5;
    EXPECT_EQ(common::UpdateDrv4PNPDevices(1, c.id, "none", c.inf, 1, 0, restart), 0);
    EXPECT_EQ(restart, 0);
  }
  const auto after = plat::pnp_devices();
  ASSERT_EQ(after.size(), before.size());
  // None of the failed attempts may mark a device as repaired, or break one that worked.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].problem, before[i].problem);
}

TEST_F(HwInstallTest, GetPresentAddsTypeAndClassSectionsAfterTheProbe) {
  const std::string ini = "C:\\WINDOWS\\norvik_up.ini";
  // What the device probe wrote before: a USB controller and the chipset's subsystem.
  m_.write(ini,
           "[USB]\r\nHWID0=PCI\\VEN_8086&DEV_24C2&SUBSYS_00011179&REV_01\r\nStatus0=0\r\n"
           "[SysInfo]\r\nSubSysNo=00011179\r\n");
  // The report is added to the file the probe left behind. [USB] already holds entry 0, so the
  // root hub becomes entry 1, and the existing SubSysNo must stay.
  common::Get_Present("");

  // A missing key reads as empty text, so comparing with "" checks that nothing was written.
  auto get = [&](const char* sec, const std::string& key) {
    std::string v;
    plat::get_private_profile_string(sec, key, "", v, 128, ini);
    return v;
  };
  // The battery in the device list makes this machine a notebook.
  EXPECT_EQ(get("SysInfo", "hwtype"), "n");
  EXPECT_EQ(get("SysInfo", "SubSysNo"), "00011179");
  EXPECT_EQ(get("USB", "HWID0"), "PCI\\VEN_8086&DEV_24C2&SUBSYS_00011179&REV_01");
  EXPECT_EQ(get("USB", "HWID1"), "USB\\ROOT_HUB&VID8086&PID24C2&REV0001");
  EXPECT_EQ(get("USB", "Provider1"), "Microsoft");
  EXPECT_EQ(get("USB", "Version1"), "5.1.2600.0");
  EXPECT_EQ(get("USB", "DriverDate1"), "7-1-2001");
  EXPECT_EQ(get("USB", "Status1"), "0");
  // The hub has no bus in the device list, and no number is made up for it.
  EXPECT_EQ(get("USB", "BusNo1"), "");
  // A device without a class goes into the section "unknown".
  EXPECT_EQ(get("unknown", "HWID0"), "USB\\VID_0A5C&PID_2110&REV_0100");
  EXPECT_EQ(get("unknown", "Status0"), "28");
  EXPECT_EQ(get("unknown", "DeviceName0"), "Bluetooth Module");
  EXPECT_EQ(get("Display", "HWID0"), "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01");
  EXPECT_EQ(get("Display", "Status0"), "28");
  EXPECT_EQ(get("Display", "BusNo0"), "0");
  EXPECT_EQ(get("Display", "DevNo0"), "2");
  EXPECT_EQ(get("Display", "FuncNo0"), "0");
  EXPECT_EQ(get("Net", "HWID0"), "PCI\\VEN_8086&DEV_1229&SUBSYS_00011179&REV_08");
  EXPECT_EQ(get("Net", "HWID1"), "");  // the absent card is left out
  EXPECT_EQ(get("Battery", "HWID0"), "ACPI\\PNP0C0A");

  const auto events = Hw_Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(plat::event_field(events[0], "op"), "Get_Present");
  // The list has six devices; the network card that is not present is not counted.
  EXPECT_EQ(plat::event_field(events[0], "devices"), "5");
}

// The battery decides first: without one the machine is a desktop even if the tablet fact is set.
// With one, the tablet fact chooses between "t" and "n", and Is_Notebook gives 1 for both.
TEST(HwInstallType, HwtypeOfDesktopNotebookTablet) {
  struct Case {
    bool battery;
    bool tablet;
    const char* hwtype;
    int32_t notebook;
  };
  for (const auto& c :
       {Case{false, false, "d", 0}, Case{true, false, "n", 1}, Case{true, true, "t", 1}, Case{false, true, "d", 0}}) {
    TempMachine m;
    commontest::HwInstalled lib(m);
    commontest::Write_Devices(m, c.battery ? "[ACPI\\PNP0C0A\\1]\nclass=Battery\n" : "");
    if (c.tablet) m.set_fact("system", "tablet_pc", "1");
    // A second Windows folder shows that the report goes where the facts say.
    m.set_fact("system", "windows_dir", "C:\\WINNT");
    // Writing any file there creates the folder before the report needs it.
    m.write("C:\\WINNT\\x", "");
    common::Get_Present("");
    std::string v;
    plat::get_private_profile_string("SysInfo", "hwtype", "", v, 128, "C:\\WINNT\\norvik_up.ini");
    EXPECT_EQ(v, c.hwtype);
    EXPECT_EQ(common::Is_Notebook(), c.notebook);
  }
}

// Devices of the classes vfd and DMBFW get a status and a version but no hardware ID. A device
// without a problem entry has status 0, and one that is not present writes nothing.
TEST(HwInstallPresence, PartsWriteStateAndVersionOnly) {
  struct Case {
    const char* devices;
    const char* section;
    const char* status;
    const char* version;
  };
  const Case cases[] = {
      {"[NVK\\VFD\\1]\nclass=vfd\nproblem=1\ndriver_version=1.2\n", "vfd", "1", "1.2"},
      {"[NVK\\DMB\\1]\nclass=DMBFW\ndriver_version=2.0\n", "DMBFW", "0", "2.0"},
      {"[NVK\\DMB\\1]\nclass=DMBFW\npresent=0\n", "DMBFW", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    TempMachine m;
    commontest::HwInstalled lib(m);
    commontest::Write_Devices(m, c.devices);
    common::Get_Present("");
    std::string v;
    const std::string ini = "C:\\WINDOWS\\norvik_up.ini";
    // Key names are matched without regard to case, so "status0" and "VERSION0" find the same keys
    // as Status0 and Version0.
    plat::get_private_profile_string(c.section, "status0", "", v, 128, ini);
    EXPECT_EQ(v, c.status);
    plat::get_private_profile_string(c.section, "VERSION0", "", v, 128, ini);
    EXPECT_EQ(v, c.version);
    plat::get_private_profile_string(c.section, "HWID0", "", v, 128, ini);
    EXPECT_EQ(v, "");
  }
}

// The program folder is set but holds no library. The calls then return 0 and leave the buffer as
// it was, and no report file or event appears.
TEST(HwInstallMissing, EveryCallFailsQuietly) {
  TempMachine m;
  commontest::Write_Devices(m, kDevices);
  commontest::HwInstalled lib(m, /*with_library=*/false);
  std::string buffer(256, ' ');
  EXPECT_EQ(common::FindCompHardwareId("ACPI\\PNP0C0A", "ACPI\\PNP0C0A", buffer), 0);
  EXPECT_EQ(buffer, std::string(256, ' '));
  int32_t restart = 0;
  EXPECT_EQ(common::UpdateDrv4PNPDevices(1, "ACPI\\PNP0C0A", "none", "C:\\", 1, 0, restart), 0);
  // The device list does contain a battery, so the 0 comes from the missing library and not from
  // the machine.
  EXPECT_EQ(common::Is_Notebook(), 0);
  common::Get_Present("");
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\norvik_up.ini"));
  EXPECT_TRUE(Hw_Events().empty());
}

}  // namespace

namespace {

// The sample machines' device lists: the notebook is a notebook, the desktop is not.
TEST(HwInstallProfiles, SampleDeviceLists) {
  for (const auto& [profile, notebook] : {std::pair{"korean-notebook", 1}, std::pair{"english-desktop", 0}}) {
    SCOPED_TRACE(profile);
    TempMachine m;
    commontest::HwInstalled lib(m);
    std::filesystem::copy_file(std::filesystem::path(NCU_SOURCE_DIR) / "data" / "profiles" / profile / "devices" /
                                   "pnp.ini",
                               m.root() / "devices" / "pnp.ini");
    // Guards the next check: with an empty or unreadable list the desktop would pass as "no
    // notebook" without proving anything.
    EXPECT_GT(plat::pnp_devices().size(), 5u);
    EXPECT_EQ(common::Is_Notebook(), notebook);
  }
}

}  // namespace
