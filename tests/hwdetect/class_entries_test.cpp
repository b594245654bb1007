// Device class entries: which entries of norvik_up.ini become device elements.
#include <gtest/gtest.h>

#include "hw_fixture.h"
#include "hwdetect/mod_Class.h"
#include "hwdetect/mod_DriverXml.h"
#include "platform/registry.h"

namespace {

using namespace hwdetect;

// Writes a device scan as an INI file, lets Class_Devices_Add work through chosen classes and
// compares the elements it puts into the driver list. section() builds the numbered keys of one
// class, and ClassMachine places them on a temporary machine with a small name list and a filled
// Hw_Scan. run() then adds the classes in the given order and reads the list back from disk as
// TAG:STATUS. The list is created once per machine and grows with each class, so independent cases
// build a machine of their own.
const char* const kIni = "C:\\WINDOWS\\norvik_up.ini";
const char* const kList = "C:\\WINDOWS\\driver.xml";

struct Entry {
  std::string hwid, status, provider, name, version = "1.0", bus = "", dev = "";
};

std::string section(const std::string& name, const std::vector<Entry>& entries) {
  std::string out = "[" + name + "]\r\n";
  for (size_t n = 0; n < entries.size(); ++n) {
    const auto& e = entries[n];
    const std::string k = std::to_string(n);
    out += "HWID" + k + "=" + e.hwid + "\r\nStatus" + k + "=" + e.status + "\r\nProvider" + k + "=" + e.provider +
           "\r\nDeviceName" + k + "=" + e.name + "\r\nVersion" + k + "=" + e.version + "\r\nDriverDate" + k +
           "=1-1-2008\r\n";
    // The place is written as a pair or not at all: an entry without a bus lacks both keys instead
    // of having empty ones, and its dev is ignored.
    if (!e.bus.empty()) out += "BusNo" + k + "=" + e.bus + "\r\nDevNo" + k + "=" + e.dev + "\r\n";
  }
  return out;
}

struct ClassMachine : ncutest::TempMachine {
  Hw_Scan s;
  explicit ClassMachine(const std::string& ini, const char* platform = "Windows XP") {
    write(kIni, ini);
    write(hwtest::prog("hw_list.ini"),
          "[hw_list]\r\nPCI\\VEN_8086&DEV_2850=IDE controller\r\nPCI\\VEN_8086&DEV_2571&SUBSYS_11111111=AGP bridge\r\n"
          "ACPI\\NVK0001=Hotkey\r\n");
    s.Windows_Dir = "C:\\WINDOWS";
    s.Program_Dir = hwtest::kProgDir;
    s.Platform = platform;
    s.Lang_Folder = "eng";
    // Comes last because it is handed the scan, whose folders, platform and language are set just
    // above.
    Driver_Xml_Create(s, kList);
  }
  // The tags of the list's device elements, in order, with their STATUS.
  std::vector<std::string> run(std::initializer_list<std::string_view> classes) {
    for (auto c : classes) Class_Devices_Add(s, c, 1);
    plat::XmlDoc d;
    d.load(kList);
    std::vector<std::string> out;
    for (pugi::xml_node e : d.root().children()) out.push_back(std::string(e.name()) + ":" + e.child_value("STATUS"));
    return out;
  }
  std::string text(const char* xpath) const {
    plat::XmlDoc d;
    d.load(kList);
    return plat::xml_text(d.select_single(xpath));
  }
};

using Tags = std::vector<std::string>;

TEST(ClassEntries, ChipsetRules) {
  {
    ClassMachine m(
        section("Chipset", {{"PCI\\VEN_8086&DEV_2A00&SUBSYS_C0371179&REV_0C", "0", "Intel", "Processor to DRAM"},
                            {"PCI\\VEN_8086&DEV_2A10&SUBSYS_C0371179&REV_0C", "0", "Intel", "Bridge"},
                            {"PCI\\VEN_8086&DEV_2A03&SUBSYS_C0371179&REV_0C", "28", "Microsoft", "PCI bus"}}));
    // The chipset's version is taken from this key, not from the entries, which all say 1.0.
    plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\INTEL\\InfInst]\n\"version\"=\"8.9.9\"\n");
    EXPECT_EQ(m.run({"chipset"}), (Tags{"CHIPSET:28"}));
    EXPECT_EQ(m.text("//CHIPSET/VER"), "8.9.9");
  }
  {
    // A part in trouble with another maker's driver ends the class at once.
    ClassMachine m(section("Chipset", {{"PCI\\VEN_1106&DEV_3188&SUBSYS_1&REV_01", "28", "Acme", "Host CPU bridge"},
                                       {"PCI\\VEN_1106&DEV_3189&SUBSYS_1&REV_01", "0", "Acme", "Other"}}));
    // The second entry gets no element, although it would get one if the first were working, as
    // the next case shows.
    EXPECT_EQ(m.run({"chipset"}), (Tags{"CHIPSET:28"}));
  }
  {
    // Another maker's part that is no processor: DRIVER from there on.
    ClassMachine m(section("Chipset", {{"PCI\\VEN_1106&DEV_3188&SUBSYS_1&REV_01", "0", "Acme", "Bridge"},
                                       {"PCI\\VEN_1106&DEV_3189&SUBSYS_1&REV_01", "3", "Acme", "Other"}}));
    EXPECT_EQ(m.run({"chipset"}), (Tags{"DRIVER:0", "DRIVER:3"}));
  }
}

TEST(ClassEntries, FunctionsOfOnePciDevice) {
  // The last two values are bus and device. Two sound functions share 0/27, the HDMI sound shares
  // 1/13 with the TV card, and the three disk functions share 0/31. Sharing a place merges the
  // sound entries but not the disk ones; of those, DEV_2828 is missing from hw_list.ini.
  ClassMachine m(
      section("Sound Card", {{"PCI\\VEN_8086&DEV_284B&SUBSYS_1&REV_03", "0", "Realtek", "Audio", "1", "0", "27"},
                             {"PCI\\VEN_8086&DEV_284C&SUBSYS_1&REV_03", "0", "Realtek", "Audio 2", "1", "0", "27"},
                             {"PCI\\VEN_1002&DEV_AA01&SUBSYS_1&REV_00", "0", "ATI", "HDMI", "1", "1", "13"},
                             {"HDAUDIO\\FUNC_01", "0", "Realtek", "Codec"}}) +
      section("Mass IDE Device", {{"PCI\\VEN_8086&DEV_2850&SUBSYS_1&REV_03", "0", "Intel", "IDE", "1", "0", "31"},
                                  {"PCI\\VEN_8086&DEV_2850&SUBSYS_1&REV_03", "0", "Intel", "IDE", "1", "0", "31"},
                                  {"PCI\\VEN_8086&DEV_2828&SUBSYS_1&REV_03", "0", "Intel", "SATA", "1", "0", "31"}}) +
      section("TV Card", {{"PCI\\VEN_1002&DEV_AA00&SUBSYS_1&REV_00", "0", "ATI", "TV", "1", "1", "13"}}));
  // One SOUND for two functions; none on the TV card's place; none without VEN_. Two IDE
  // functions of one controller both count; an ID the name list does not know does not.
  EXPECT_EQ(m.run({"sound", "disk"}), (Tags{"SOUND:0", "IDE:0", "IDE:0"}));
}

TEST(ClassEntries, UsbTouchpadAndDriverRules) {
  // The same root hub appears twice to show that its status matters: working it gives no element,
  // with 22 it gives USB:22. The hotkey, named in hw_list.ini, stands in two classes to show that
  // each class judges it for itself.
  ClassMachine m(
      section("USB", {{"USB\\ROOT_HUB&VID8086", "0", "Microsoft", "Root hub"},
                      {"USB\\ROOT_HUB&VID8086", "22", "Microsoft", "Root hub off"},
                      {"PCI\\VEN_8086&DEV_2834&SUBSYS_1&REV_03", "0", "Acme", "Host controller"},
                      {"USB\\VID_0A5C&PID_2110", "0", "Acme", "Reader"}}) +
      section("Mouse", {{"ACPI\\SYN0100", "0", "Microsoft", "Touchpad"}, {"PS2\\MOUSE", "0", "Microsoft", "Mouse"}}) +
      section("HIDClass", {{"HID\\VID_1", "0", "Microsoft", "Keys"},
                           {"ACPI\\NVK0001", "0", "Norvik", "Hotkey"},
                           {"HID\\VID_2", "10", "Acme", "Broken"}}) +
      section("System", {{"ACPI\\NVK0001", "0", "Norvik", "Hotkey"}, {"ACPI\\PNP0C02", "0", "Microsoft", "Board"}}));
  EXPECT_EQ(m.run({"usb", "mouse", "hidclass", "system"}),
            (Tags{"USB:22", "USB:0", "TPAD:0", "DRIVER:0", "DRIVER:10", "DRIVER:0"}));
  EXPECT_EQ(m.text("//TPAD/VER"), "0");  // a driver of the operating system's maker
}

TEST(ClassEntries, GenericNamesOnWidePlatforms) {
  // A platform name without 64 leaves each entry a plain DRIVER. On the wide one the names choose
  // the tag, and the one that says nothing gets TVCARD, like the entry before it.
  const std::string ini = section("unknown", {{"PCI\\VEN_1", "28", "", "Multimedia Video Controller"},
                                              {"PCI\\VEN_2", "28", "", "Some device"},
                                              {"PCI\\VEN_3", "28", "", "Ethernet Controller (Microsoft Corporation)"}});
  ClassMachine narrow(ini);
  EXPECT_EQ(narrow.run({"unknown"}), (Tags{"DRIVER:28", "DRIVER:28", "DRIVER:28"}));
  ClassMachine wide(ini, "Windows XP64");
  EXPECT_EQ(wide.run({"unknown"}), (Tags{"TVCARD:28", "TVCARD:28", "LAN:28"}));
  // The entry has version 1.0 and an empty provider; Microsoft stands only in its name, and the
  // version still becomes 0.
  EXPECT_EQ(wide.text("//LAN/VER"), "0");
}

TEST(ClassEntries, HundredEntriesAtMost) {
  std::vector<Entry> many;
  // One entry more than the limit, each with its own device number, so none can drop out as a
  // duplicate.
  for (int i = 0; i < 101; ++i)
    many.push_back({"PCI\\VEN_10DE&DEV_" + std::to_string(1000 + i), i == 0 ? "0" : "5", "Acme", "GPU"});
  ClassMachine m(section("Video Card", many));
  const Tags tags = m.run({"video"});
  EXPECT_EQ(tags.size(), 100u);
  EXPECT_EQ(tags.front(), "VIDEO:0");  // the end of the class did not run

  std::vector<Entry> few = {{"PCI\\VEN_10DE&DEV_1", "0", "Acme", "GPU"}, {"PCI\\VEN_10DE&DEV_2", "5", "Acme", "GPU2"}};
  ClassMachine m2(section("Video Card", few));
  // Here the class reaches its end, which gives the working first adapter the status of the
  // second: 0 and 5 become 5 and 5. In the full list above the first one kept its 0.
  EXPECT_EQ(m2.run({"video"}), (Tags{"VIDEO:5", "VIDEO:5"}));
}

std::string dmb_version() {
  plat::HKey k = 0;
  // A nonzero result means the key could not be opened. The marker keeps that apart from a key
  // whose version is an empty string, and the cases below expect both.
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\NvDmbFw\\Parameters",
                         plat::KEY_READ, k))
    return "<none>";
  char buf[64];
  uint32_t size = sizeof buf, type = 0;
  plat::reg_query_value(k, "Version", &type, buf, &size);
  plat::reg_close_key(k);
  // Registry strings are normally stored with their NUL; strnlen cuts it off and stays within size
  // if there is none.
  return std::string(buf, strnlen(buf, size));
}

// The VFD and DMB firmware elements follow the part's state; a machine whose presence scan
// wrote no section for the part reads an empty state, which is not "0", so the element is
// added (the firmware's version value then empty).
TEST(ClassEntries, FixedEntriesFollowThePartsState) {
  struct Case {
    const char* name;
    std::string ini;
    const char* model;
    const char* lang;
    Tags tags;
    const char* reg;
  };
  // VFD is listed with status 0 even when the part's state is 1, while DMBFW carries the state
  // itself. Adding the firmware element leaves its version in the registry, here 2.1. The receiver
  // is added as DRIVER:0 for its model in Korean only and leaves 0; where the firmware follows it
  // without a section, the value ends up empty.
  const Case cases[] = {
      {"no sections", "", "DM-Z40", "eng", {"VFD:0", "DMBFW:"}, ""},
      {"receiver model, no sections", "", "NT-R560MC", "kor", {"VFD:0", "DRIVER:0", "DMBFW:"}, ""},
      {"VFD working", "[vfd]\r\nstatus0=0\r\n", "DM-Z40", "eng", {"DMBFW:"}, ""},
      {"VFD to update", "[vfd]\r\nstatus0=1\r\n", "DM-Z40", "eng", {"VFD:0", "DMBFW:"}, ""},
      {"VFD of the exempt model", "[vfd]\r\nstatus0=0\r\n", "DM-Z40MC", "eng", {"VFD:0", "DMBFW:"}, ""},
      {"DMB firmware current", "[DMBFW]\r\nstatus0=0\r\nVERSION0=2.1\r\n", "NT-R560", "kor", {"VFD:0"}, "<none>"},
      {"DMB firmware to update",
       "[DMBFW]\r\nstatus0=1\r\nVERSION0=2.1\r\n",
       "NT-R560",
       "kor",
       {"VFD:0", "DMBFW:1"},
       "2.1"},
      {"receiver model", "[DMBFW]\r\nstatus0=0\r\nVERSION0=2.1\r\n", "NT-R560MC", "kor", {"VFD:0", "DRIVER:0"}, "0"},
      {"receiver model, English", "[DMBFW]\r\nstatus0=0\r\nVERSION0=2.1\r\n", "NT-R560MC", "eng", {"VFD:0"}, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClassMachine m(c.ini);
    m.s.Rules.vfd_exempt_model = "DM-Z40MC";
    m.s.Rules.dmb_model = "NT-R560MC";
    m.s.Rules.dmb_name = "Receiver";
    m.s.Rules.dmb_provider = "Norvik";
    m.s.Rules.dmb_hwid = "USB\\VID_1D19&PID_0100";
    m.s.Rules.dmb_service = "NvDmbFw";
    m.s.Model_Code = c.model;
    m.s.Lang_Folder = c.lang;
    // Has to run before dmb_version(), since adding the classes is what writes the registry value.
    EXPECT_EQ(m.run({"vfd", "DMBFW"}), c.tags);
    EXPECT_EQ(dmb_version(), c.reg);
  }
}

}  // namespace
