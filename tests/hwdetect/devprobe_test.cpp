// The device probe over a machine with a PCI function for each classification row.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "hw_fixture.h"
#include "hwdetect/devprobe/Devprobe_Scan.h"
#include "platform/events.h"
#include "platform/library.h"
#include "platform/pci.h"
#include "platform/profile.h"
#include "platform/scm.h"
#include "platform/text.h"

namespace {

using hwdetect::Device_Probe;
using hwtest::prog;

// Four upper-case hex digits with leading zeros, so 0x2A00 gives 2A00. Case and width matter
// because where() looks for the text DEV_2A00& exactly. Four digits and the terminator take five
// of the eight bytes, which holds for IDs up to FFFF.
std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

// A simulated PCI function and the INI section its record should land in. An empty section equals
// what where() returns for a device it cannot find, so one comparison serves recorded and skipped
// functions alike.
struct Fn {
  int bus, dev, func;
  unsigned device_id;
  unsigned cls, sub;
  const char* section;  // "" not recorded
};

// One function per classification row, plus the further rows the cases below need.
const Fn kFunctions[] = {
    {0, 0, 0, 0x2A00, 0x06, 0x00, "Chipset"},
    {0, 1, 0, 0x2A01, 0x06, 0x04, "Chipset AGP Device"},
    {0, 2, 0, 0x2A02, 0x03, 0x00, "Video Card"},
    {0, 3, 0, 0x1003, 0x00, 0x01, "Video Card"},
    {0, 4, 0, 0x1004, 0x00, 0x00, "Etc Devices"},
    {0, 5, 0, 0x1005, 0x00, 0x05, ""},
    {0, 6, 0, 0x1006, 0x01, 0x00, "Mass SCSI Device"},
    {0, 7, 0, 0x1007, 0x01, 0x01, "Mass IDE Device"},
    {0, 8, 0, 0x1008, 0x01, 0x04, ""},                 // RAID
    {0, 9, 0, 0x1009, 0x01, 0x06, "Mass IDE Device"},  // SATA
    {0, 10, 0, 0x100A, 0x01, 0x80, "Mass IDE Device"},
    {0, 11, 0, 0x100B, 0x01, 0x05, ""},
    {0, 12, 0, 0x100C, 0x02, 0x00, "Network Card"},
    {0, 13, 0, 0x100D, 0x04, 0x00, "TV Card"},
    {0, 14, 0, 0x100E, 0x04, 0x01, "Sound Card"},
    {0, 14, 1, 0x100F, 0x04, 0x03, ""},  // audio whose Windows class is System
    {0, 15, 0, 0x1010, 0x05, 0x00, "Memory"},
    {0, 16, 0, 0x1011, 0x06, 0x05, "PCMCIA"},
    {0, 17, 0, 0x1012, 0x06, 0x07, "CardBus"},
    {0, 18, 0, 0x1013, 0x06, 0x80, "Chipset"},
    {0, 19, 0, 0x1014, 0x07, 0x03, "Modem Card"},
    {0, 20, 0, 0x1015, 0x08, 0x00, "Chipset"},
    {0, 21, 0, 0x1016, 0x09, 0x00, "Input Devices"},
    {0, 22, 0, 0x1017, 0x0A, 0x00, "Docking Station"},
    {0, 23, 0, 0x1018, 0x0B, 0x00, "Processor"},
    {0, 24, 0, 0x1019, 0x0C, 0x03, "USB"},
    {0, 25, 0, 0x101A, 0x0C, 0x05, "Chipset"},
    {0, 26, 0, 0x101B, 0x0C, 0x00, "Input Devices"},
    {0, 27, 0, 0x101C, 0x0D, 0x00, "Etc Devices"},
    {0, 28, 0, 0x101D, 0xFF, 0x00, "Etc Devices"},
};

// Builds the configuration-space side of the machine. Vendor and subsystem vendor are the same for
// each function, so the device ID is what where() goes by. A new row needs an ID of its own, or
// the first match hides the second.
std::string pci_ini() {
  std::string out;
  auto add = [&](int bus, int dev, int func, unsigned id, unsigned cls, unsigned sub, unsigned rev, unsigned ssid) {
    char b[256];
    // The address is decimal and the other fields are hex: device 14, function 1 becomes section
    // [0:14.1] with device=100F.
    std::snprintf(b, sizeof b,
                  "[%d:%d.%d]\nvendor=8086\ndevice=%04X\nrevision=%02X\nclass=%02X\nsubclass=%02X\nsubsys_vendor=1179\n"
                  "subsys_id=%04X\n",
                  bus, dev, func, id, rev, cls, sub, ssid);
    out += b;
  };
  // The host bridge gets revision 0D here while pnp_ini() gives it 0C. The expected HWID ends in
  // REV_0C, so the two must keep differing for the test to show which source the ID was taken
  // from.
  for (const auto& f : kFunctions)
    // The host bridge's configuration space names no subsystem; Windows' enumeration does.
    add(f.bus, f.dev, f.func, f.device_id, f.cls, f.sub, f.device_id == 0x2A00 ? 0x0D : 0x01,
        f.device_id == 0x2A00 ? 0 : 0xC037);
  // Eleven more network functions on bus 1: with the one on bus 0, two are too many.
  for (int d = 0; d < 11; ++d) add(1, d, 0, 0x1100 + d, 0x02, 0x00, 0x01, 0xC037);
  return out;
}

// The ID is written twice, in the key and as the hardware ID, while the instance stands only in
// the key. Two entries can therefore share an ID, as those of 1100 do, and still be separate
// sections. The extra text is copied as it is and must consist of complete key=value lines.
std::string pnp_device(const std::string& id, const std::string& instance, const char* cls, const char* extra) {
  return "[PCI\\" + id + "\\" + instance + "]\nhardware_ids=PCI\\" + id + "\nclass=" + cls + "\n" + extra + "\n";
}

// Covers only some of the functions in pci_ini(). Of those left out, 2A01 and 1004 are expected
// with status 99 further down.
std::string pnp_ini() {
  std::string out;
  out += pnp_device("VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C", "3&1&0&00", "System",
                    "description=Host bridge\nprovider=Intel\ndriver_version=8.3.0.1013\ndriver_date=4-12-2007");
  out += pnp_device("VEN_8086&DEV_2A02&SUBSYS_C0371179&REV_01", "3&1&0&10", "Display",
                    "description=Graphics\nproblem=22\nprovider=Intel Corporation\ndriver_version=6.14.10.4926");
  // There is no provider or driver version here, so the name and provider expected for 100C have
  // to come from hw_list.ini, and its version stays empty.
  out += pnp_device("VEN_8086&DEV_100C&SUBSYS_C0371179&REV_01", "3&1&0&60", "Net",
                    "description=Network Controller\nproblem=28");
  out += pnp_device("VEN_8086&DEV_100E&SUBSYS_C0371179&REV_01", "3&1&0&70", "MEDIA",
                    "description=HD Audio\nprovider=Realtek\ndriver_version=5.10.0.5618");
  out += pnp_device("VEN_8086&DEV_100F&SUBSYS_C0371179&REV_01", "3&1&0&71", "System",
                    "description=Audio bus\nprovider=Microsoft\ndriver_version=5.10.0.5010");
  // The same card seen earlier in another slot, not present now, listed before the present one.
  out += pnp_device("VEN_8086&DEV_1100&SUBSYS_C0371179&REV_01", "4&0&0&00", "Net", "description=Old slot\npresent=0");
  // Same ID as the entry above under another instance. A lookup that stopped at the first matching
  // ID would report the old slot's description.
  out += pnp_device("VEN_8086&DEV_1100&SUBSYS_C0371179&REV_01", "4&1&0&00", "Net",
                    "description=Wireless\nprovider=Intel\ndriver_version=11.1.0.86\ndriver_date=5-1-2008");
  return out;
}

// The base class is constructed first, so root() can be used in the constructor body. Both device
// files are written before the registry sync, and a test that replaces pnp.ini afterwards has to
// sync again.
struct ProbeMachine : ncutest::TempMachine {
  explicit ProbeMachine(std::string_view facts = ncutest::kEnglishDesktop) : TempMachine(facts) {
    hwtest::write_host(root() / "devices" / "pci.ini", pci_ini());
    hwtest::write_host(root() / "devices" / "pnp.ini", pnp_ini());
    plat::pnp_registry_sync();
    // The two driver files offer the same device name and differ only in their bits. Both have to
    // be present for the bitness test to offer a real choice.
    write(prog("UserIO.sys"), "NCU-KERNEL-DRIVER\ndevice=UserIO\nbits=32\n");
    write(prog("UserIO64.sys"), "NCU-KERNEL-DRIVER\ndevice=UserIO\nbits=64\n");
    write(prog("hwrules.ini"), std::string("[probe]\naccess=") + hwtest::kAccess + "\n");
    // One entry names its device by vendor and device ID alone, the other by subsystem as well.
    // Both are expected to match, with the first word taken as provider and the whole text as
    // device name.
    write(prog("hw_list.ini"),
          "[hw_list]\nPCI\\VEN_8086&DEV_2A01=Norvik PCI Bridge\nPCI\\VEN_8086&DEV_100C&SUBSYS_C0371179=Norvik "
          "Wireless\n");
  }
};

// The callback receives the milliseconds the probe wants to wait and returns at once, so retries
// cost the tests no time. The test of a driver that fails to start passes one that adds the waits
// up instead.
Device_Probe quick_probe() {
  return Device_Probe(hwtest::kProgDir, {nullptr, [](int) {}});
}

const std::string kIni = "C:\\WINDOWS\\norvik_up.ini";

// The section and index of the device with that ID in norvik_up.ini.
std::pair<std::string, int> where(const std::string& device_hex) {
  // A missing file reads as empty text, so the search ends in the not-found answer instead of
  // failing here.
  const auto bytes = plat::read_file(kIni).value_or("");
  const plat::IniLines ini(bytes);
  std::string section;
  for (const auto& line : plat::split(bytes, '\n')) {
    const std::string t = plat::trim(line);
    // A header sets the section for the lines after it. The size test keeps out a bare pair of
    // brackets; for [USB] the substring starts at 1 and is 3 long.
    if (t.size() > 2 && t.front() == '[') {
      section = t.substr(1, t.size() - 2);
      continue;
    }
    // The & after the ID ties the match to the full ID. In a line starting HWID12= the equals sign
    // is at position 6, so two characters are taken from position 4 and the index is 12.
    if (t.rfind("HWID", 0) == 0 && t.find("DEV_" + device_hex + "&") != std::string::npos)
      return {section, std::atoi(t.substr(4, t.find('=') - 4).c_str())};
  }
  // No stored place has index -1, so a caller can test for it before building key names.
  return {"", -1};
}

TEST(Devprobe, ClassifiesEveryFunctionByItsClassCode) {
  ProbeMachine m;
  Device_Probe probe = quick_probe();
  // Without a scan the lookups would come back empty, and the rows that expect an empty section
  // would pass for the wrong reason. The test therefore stops here on failure.
  ASSERT_EQ(probe.Devprobe(hwtest::kAccess), 1);
  for (const auto& f : kFunctions) {
    SCOPED_TRACE(hex4(f.device_id));
    EXPECT_EQ(where(hex4(f.device_id)).first, f.section);
  }
  // Ten network places: the bus-0 function and nine of bus 1; the last two are not stored.
  EXPECT_EQ(where("1108").first, "Network Card");
  EXPECT_EQ(where("1109").first, "");
  EXPECT_EQ(where("110A").first, "");
  // Place 0 holds the card on bus 0, so place 1 is device 1100, the first one on bus 1.
  EXPECT_EQ(hwtest::ini_value(kIni, "Network Card", "BusNo1"), "1");
  // No driver service or device is left behind.
  EXPECT_FALSE(plat::service_exists("UserIO"));
}

// The host bridge has subsystem ID 0000 in pci.ini, so the SubSysNo expected below cannot be its
// own. The value is the ID C037 followed by the vendor 1179, as the other chipset rows have it.
TEST(Devprobe, StatesNamesAndTheChipsetSubsystem) {
  ProbeMachine m;
  Device_Probe probe = quick_probe();
  ASSERT_EQ(probe.Devprobe(hwtest::kAccess), 1);
  struct Case {
    const char* device;
    const char* status;
    const char* provider;
    const char* name;
    const char* version;
  };
  const Case cases[] = {
      {"2A00", "0", "Intel", "Host bridge", "8.3.0.1013"},              // working, driver from its class key
      {"2A01", "99", "Norvik", "Norvik PCI Bridge", ""},                // Windows lists no such device
      {"2A02", "22", "Intel Corporation", "Graphics", "6.14.10.4926"},  // its problem number
      {"100C", "28", "Norvik", "Norvik Wireless", ""},                  // no driver, named by the list
      {"1100", "0", "Intel", "Wireless", "11.1.0.86"},                  // the present one, not its twin
      {"1004", "99", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const auto [section, n] = where(c.device);
    // With index -1 the keys below would not exist and would read as empty text, which some rows
    // expect.
    ASSERT_GE(n, 0);
    const std::string k = std::to_string(n);
    EXPECT_EQ(hwtest::ini_value(kIni, section, "Status" + k), c.status);
    EXPECT_EQ(hwtest::ini_value(kIni, section, "Provider" + k), c.provider);
    EXPECT_EQ(hwtest::ini_value(kIni, section, "DeviceName" + k), c.name);
    EXPECT_EQ(hwtest::ini_value(kIni, section, "Version" + k), c.version);
  }
  // The host bridge: the subsystem of its configuration space, and the ID in Windows' form.
  // SubSysNo is the last Chipset device's, from its configuration space.
  EXPECT_EQ(hwtest::ini_value(kIni, "SysInfo", "SubSysNo"), "C0371179");
  const auto [section, n] = where("2A00");
  EXPECT_EQ(hwtest::ini_value(kIni, section, "HWID" + std::to_string(n)),
            "PCI\\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C");
  // Two functions belong in this section, 2A02 and 1003; place 0 goes to the one with the lower
  // device number.
  EXPECT_EQ(hwtest::ini_value(kIni, "Video Card", "HWID0"), "PCI\\VEN_8086&DEV_2A02&SUBSYS_C0371179&REV_01");
}

TEST(Devprobe, OddEnumKeysAndLongDescriptions) {
  ProbeMachine m(ncutest::kKoreanNotebook);
  m.set_fact("user", "admin", "1");
  std::string korean;
  for (int i = 0; i < 50; ++i) korean += "\xEC\x9E\xA5";  // 50 Hangul syllables, 100 bytes in CP949
  // A CardBus bridge whose enumeration key holds no subsystem field, and a long Korean name.
  hwtest::write_host(m.root() / "devices" / "pnp.ini",
                     pnp_ini() +
                         "[PCI\\VEN_8086&DEV_1012&CC_0607\\1]\nhardware_ids=PCI\\VEN_8086&DEV_1012\nclass=PCMCIA\n" +
                         pnp_device("VEN_8086&DEV_1010&SUBSYS_C0371179&REV_01", "3&1&0&78", "System",
                                    ("description=" + korean + "\nprovider=Acme\ndriver_version=1.0").c_str()));
  // pnp.ini has been replaced since the constructor's sync, so the registry side has to be brought
  // up to date before the probe runs.
  plat::pnp_registry_sync();
  Device_Probe probe = quick_probe();
  ASSERT_EQ(probe.Devprobe(hwtest::kAccess), 1);
  // The enumeration key has CC_0607 where the subsystem would stand. The expected ID carries the
  // subsystem and revision that pci.ini gives device 1012.
  EXPECT_EQ(hwtest::ini_value(kIni, "CardBus", "HWID0"), "PCI\\VEN_8086&DEV_1012&SUBSYS_C0371179&REV_01");
  const auto [section, n] = where("1010");
  std::string name;
  plat::get_private_profile_string(section, "DeviceName" + std::to_string(n), "", name, 256, kIni);
  std::string expect;
  // 39 syllables are 78 bytes in CP949 and 117 in the UTF-8 compared here. The long name has to be
  // cut between two characters, not inside one.
  for (int i = 0; i < 39; ++i) expect += "\xEC\x9E\xA5";
  EXPECT_EQ(name, expect);
}

TEST(Devprobe, AccessStringGatesTheScan) {
  struct Case {
    const char* access;
    int32_t result;
  };
  // Upper case is accepted, so case does not count; a string one character short, an empty one and
  // a different one are refused. Each row has its own machine.
  for (const Case& c : {Case{"NVK4SCAN", 1}, Case{"nvk4sca", 0}, Case{"", 0}, Case{"other123", 0}}) {
    SCOPED_TRACE(c.access);
    ProbeMachine m;
    // The file is put there beforehand so that a refused call can be shown to leave its bytes as
    // they were.
    m.write(kIni, "[SysInfo]\r\nhwtype=n\r\n");
    const auto before = plat::read_file(kIni);
    Device_Probe probe = quick_probe();
    EXPECT_EQ(probe.Devprobe(c.access), c.result);
    if (c.result == 0) {
      EXPECT_EQ(plat::read_file(kIni), before);
      EXPECT_TRUE(ncutest::events_of("scm").empty());
    }
  }
}

TEST(Devprobe, DriverThatNeverStartsGivesNoScan) {
  ProbeMachine m;
  m.set_fact("scm", "start_fails", "18");  // three walks of six tries
  int sleeps = 0;
  Device_Probe probe(hwtest::kProgDir, {nullptr, [&](int ms) { sleeps += ms; }});
  EXPECT_EQ(probe.Devprobe(hwtest::kAccess), 0);
  EXPECT_EQ(probe.found(), 0);
  EXPECT_EQ(ncutest::events_of("scm", "op", "start").size(), 18u);
  // Six tries have five gaps of 500 ms, and three walks have two gaps of 100 ms between them: 7500
  // + 200 = 7700 ms.
  EXPECT_EQ(sleeps, 3 * 5 * 500 + 2 * 100);
  EXPECT_FALSE(plat::service_exists("UserIO"));
  // This machine had no such file to begin with, so its absence shows that the failed probe wrote
  // nothing.
  EXPECT_FALSE(plat::file_exists(kIni));
}

TEST(Devprobe, LoadsTheDriverOfTheMachinesBitness) {
  ProbeMachine m;
  m.set_fact("system", "bits", "64");
  Device_Probe probe = quick_probe();
  ASSERT_EQ(probe.Devprobe(hwtest::kAccess), 1);
  EXPECT_GT(probe.found(), 0);
  // A retry after a failed start, then the walk: the first start took the 64-bit file.
  const auto starts = ncutest::events_of("scm", "op", "start");
  // front() on an empty vector is undefined, so the test must stop here if no start was recorded.
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(plat::event_field(starts.front(), "result"), "0");
}

TEST(Devprobe, LibraryExportByFullPath) {
  ProbeMachine m;
  ncutest::install_program(m, "devprobe.dll", prog("devprobe.dll"));
  using Fn = int32_t (*)(const char*);
  const auto fn = plat::bind_library_export<Fn>(prog("devprobe.dll"), "Devprobe");
  ASSERT_NE(fn, nullptr);
  // The refused call goes first, so the record looked up at the end can only come from the second
  // call.
  EXPECT_EQ(fn("wrong"), 0);
  EXPECT_EQ(fn(hwtest::kAccess), 1);
  EXPECT_EQ(where("2A02").first, "Video Card");
}

}  // namespace
