// The pool and live-list lookups: the model's list and its fallback, the hardware-id passes,
// the language test and the location of a setup.

#include "webagent/pools.h"

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "platform/registry.h"

using namespace agenttest;
using namespace webagent;

namespace {

// The literal is raw, so VENDOR's DETECT and SETUP really hold two backslashes while the other
// entries hold one; the lookups have to match a hardware ID written with single backslashes
// against both. Each entry serves one case: a DETECT too short to be specific, an excluded
// language, a missing XP section, and a setup path that climbs out of its folder. The second LIST
// can be reached only through the fallback name "n**".
constexpr const char* kPool = R"XML(<P>
 <LIST SYSNAME="NT-A,NT-B">
  <SHORT><DETECTS><DETECT>PCI</DETECT></DETECTS><OS_XP><SETUP>short.exe</SETUP></OS_XP></SHORT>
  <VENDOR><DETECTS><DETECT>PCI\\VEN_8086&amp;DEV_1229</DETECT></DETECTS><OS_XP><SETUP>vendor\\setup.exe</SETUP><VER>2.0</VER></OS_XP></VENDOR>
  <KOREANONLY><DETECTS><DETECT>PCI\VEN_1111</DETECT></DETECTS><OS_XP><SETUP EXCLUSIVE_LANG="ENG">k.exe</SETUP></OS_XP></KOREANONLY>
  <NOXP><DETECTS><DETECT>PCI\VEN_2222</DETECT></DETECTS><OS_2K><SETUP>2k.exe</SETUP></OS_2K></NOXP>
  <ESCAPE><DETECTS><DETECT>PCI\VEN_3333</DETECT></DETECTS><OS_XP><SETUP>..\..\WINDOWS\notepad.exe</SETUP></OS_XP></ESCAPE>
 </LIST>
 <LIST SYSNAME="n**"><GENERIC><DETECTS><DETECT>PCI\VEN_9999</DETECT></DETECTS><OS_XP><SETUP>generic.exe</SETUP></OS_XP></GENERIC></LIST>
</P>)XML";

// The pool and the live list get the same XML, so a different answer for one ID comes from the
// lookup and not from the data. NT-B is the second name in SYSNAME, which makes every lookup here
// also depend on the comma list being split.
struct PoolRig : Rig {
  PoolRig() {
    write("html\\pool\\eng\\DRIVERpool.xml", kPool);
    write("live.xml", kPool);
    a.list_sysname = "NT-B";
    a.os_lang = "eng";
  }
  // The lookups return the entry as XML text, so the root element's name tells which entry won;
  // text without a root gives an empty name.
  std::string name_of(const std::string& xml) {
    plat::XmlDoc d;
    d.load_xml(xml);
    return d.root() ? d.root().name() : "";
  }
};

}  // namespace

// The ID is an in/out argument: a lookup may shorten it, as the first call does by dropping
// "&REV_08". That is why hw is assigned again before each call, even when the next one asks for
// the same ID.
TEST(Pools, HardwareIdPasses) {
  PoolRig rig;
  std::string hw = "PCI\\VEN_8086&DEV_1229&SUBSYS_00000000&REV_08";
  EXPECT_EQ(rig.name_of(Pool_Driver_ByHwid(rig.a, hw)), "VENDOR");  // vendor and device prefix, second pass
  EXPECT_EQ(hw, "PCI\\VEN_8086&DEV_1229&SUBSYS_00000000");
  // A short DETECT without "&" or "\" wins only in the live lookups.
  hw = "PCI\\VEN_4444";
  EXPECT_EQ(Pool_Driver_ByHwid(rig.a, hw), "");
  hw = "PCI\\VEN_4444";
  EXPECT_EQ(rig.name_of(Live_Driver_ByHwid(rig.a, hw, Rig::path("live.xml"))), "SHORT");
  hw = "PCI\\VEN_4444";
  EXPECT_EQ(rig.name_of(Live_Entry_ByHwid(rig.a, hw, Rig::path("live.xml"))), "SHORT");
  hw = "";
  EXPECT_EQ(Live_Entry_ByHwid(rig.a, hw, Rig::path("live.xml")), "");
  // EXCLUSIVE_LANG names the language that is shut out, and its case does not matter: "ENG" hides
  // the entry from os_lang "eng", while the same ID finds it under "kor".
  hw = "PCI\\VEN_1111&DEV_1";
  EXPECT_EQ(Pool_Driver_ByHwid(rig.a, hw), "");  // excluded for the system language
  rig.a.os_lang = "kor";
  hw = "PCI\\VEN_1111&DEV_1";
  EXPECT_EQ(rig.name_of(Pool_Driver_ByHwid(rig.a, hw)), "KOREANONLY");
  hw = "PCI\\VEN_2222&DEV_1";
  EXPECT_EQ(Pool_Driver_ByHwid(rig.a, hw), "");  // no section for XP: the search stops there
  // The lookup by ID takes the detect text as the pool writes it, with doubled backslashes, and
  // ignores case.
  EXPECT_EQ(rig.name_of(Pool_Driver_ById(rig.a, "pci\\\\ven_8086&dev_1229")), "VENDOR");
}

// NT-Q is in no SYSNAME, so the lookup falls back to a generic name and writes it into
// list_sysname. The write lasts: the next search begins at "n**" and no longer sees VENDOR, which
// is only in the NT-A,NT-B list. A test that needs the model's own list must set list_sysname
// again.
TEST(Pools, ModelFallbackSticks) {
  PoolRig rig;
  rig.a.list_sysname = "NT-Q";
  std::string hw = "PCI\\VEN_9999&DEV_1";
  EXPECT_EQ(rig.name_of(Pool_Driver_ByHwid(rig.a, hw)), "GENERIC");
  EXPECT_EQ(rig.a.list_sysname, "n**");
  hw = "PCI\\VEN_8086&DEV_1229";
  EXPECT_EQ(Pool_Driver_ByHwid(rig.a, hw), "");  // starts from the fallback
  rig.a.list_sysname = "NT-Q";
  // Computer type "d" changes the fallback name to "d**". The pool has no such list, so nothing is
  // found, yet the name is still stored.
  rig.a.computer_type = "d";
  hw = "PCI\\VEN_9999&DEV_1";
  EXPECT_EQ(Pool_Driver_ByHwid(rig.a, hw), "");
  EXPECT_EQ(rig.a.list_sysname, "d**");
}

TEST(Pools, SetupLocations) {
  PoolRig rig;
  // Each call starts from a fresh ID and updates setup_found and setup_location in rig.a, which
  // the checks then read. The steps build on each other, since files written earlier stay in
  // place.
  auto locate = [&] {
    std::string hw = "PCI\\VEN_8086&DEV_1229";
    return Pool_Driver_ByHwid(rig.a, hw);
  };
  locate();
  EXPECT_FALSE(rig.a.setup_found);
  EXPECT_EQ(rig.a.setup_location, "");
  rig.machine.write(std::string(kSetup) + "vendor\\setup.exe", "x");
  locate();
  EXPECT_EQ(rig.a.setup_location, "CD");
  // The copy in the setup folder is still there, so "HDD" shows that the full-setup folder takes
  // precedence over it.
  rig.machine.write(std::string(kFullSetup) + "vendor\\setup.exe", "x");
  locate();
  EXPECT_EQ(rig.a.setup_location, "HDD");
  rig.ini("autoplay", "setupdir", kFullSetup);
  rig.load();
  locate();
  EXPECT_EQ(rig.a.setup_location, "CD");  // the full-setup folder is the CD
  EXPECT_TRUE(rig.a.setup_found);
  // The hard-disk copy counts when it is not older than the pool's setup.
  rig.ini("hdd", "path", "C:\\hdd");
  rig.load();
  rig.machine.write("C:\\hdd\\vendor\\setup.exe", "x");
  // The pool's VENDOR entry has VER 2.0. A hard-disk copy at 1.9 is older and loses to the CD; at
  // 2.0 it is equal and wins, and the lookup then returns the entry from ncuver.xml instead of the
  // pool's own.
  rig.machine.write("C:\\hdd\\vendor\\ncuver.xml", "<L><VENDOR_HDD><OS_XP><VER>1.9</VER></OS_XP></VENDOR_HDD></L>");
  locate();
  EXPECT_EQ(rig.a.setup_location, "CD");
  rig.machine.write("C:\\hdd\\vendor\\ncuver.xml", "<L><VENDOR_HDD><OS_XP><VER>2.0</VER></OS_XP></VENDOR_HDD></L>");
  EXPECT_EQ(rig.name_of(locate()), "VENDOR_HDD");
  EXPECT_EQ(rig.a.setup_location, "HDD2");
  // A setup path that leaves the setup folders names no file.
  rig.machine.write("C:\\WINDOWS\\notepad.exe", "x");
  rig.ini("autoplay", "setupdir", "C:\\x\\y\\");
  rig.load();
  std::string hw = "PCI\\VEN_3333";
  EXPECT_NE(Pool_Driver_ByHwid(rig.a, hw), "");
  EXPECT_FALSE(rig.a.setup_found);
}

TEST(Pools, SoftwareKeysAndPresenceTests) {
  Rig rig;
  rig.write("html\\pool\\eng\\softwarepool.xml",
            "<P><LIST SYSNAME='NT-A'><TOOLBAR><DETECTS><DETECT>TOOLBAR</DETECT></DETECTS><OS_XP><SETUP>t.exe</SETUP>"
            "<INSTALL_SW/></OS_XP></TOOLBAR></LIST></P>");
  rig.a.list_sysname = "NT-A";
  // Only the part after the comma is searched, and it is written back to key: "XYZ,tool" becomes
  // "tool", which matches the DETECT "TOOLBAR" without being equal to it.
  std::string key = "XYZ,tool";
  EXPECT_NE(Pool_Software_ByHwid(rig.a, key), "");
  EXPECT_EQ(key, "tool");
  key = "XYZ";
  EXPECT_EQ(Pool_Software_ByHwid(rig.a, key), "");

  EXPECT_EQ(Hwid_Present_Check(rig.a, "VEN_10EC&DEV_8136"), "not found");  // no device list
  rig.write("driver.xml", enginetest::Driver_Xml({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_00000000", "1", ""}}));
  EXPECT_EQ(Hwid_Present_Check(rig.a, "ven_10ec&dev_8136"), "ok");
  // One matching member is enough, and members are compared untrimmed: " VEN_10EC" with its
  // leading blank is not in the device's ID. The trailing comma adds an empty member, which
  // matches any device, but a wholly blank argument is refused.
  EXPECT_EQ(Hwid_Present_Check(rig.a, "PCI\\VEN_9,VEN_10EC"), "ok");
  EXPECT_EQ(Hwid_Present_Check(rig.a, "PCI\\VEN_9, VEN_10EC"), "not found");
  EXPECT_EQ(Hwid_Present_Check(rig.a, "PCI\\VEN_9,"), "ok");
  EXPECT_EQ(Hwid_Present_Check(rig.a, "  "), "not found");
  EXPECT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\U\\App]\n\"UninstallString\"=\"x\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\U\\Blank]\n\"UninstallString\"=\"  \"\n"));
  // The word before the comma and the hive name are matched without regard to case. A blank
  // UninstallString counts the same as a missing key, and a word other than "setup" is refused
  // even for App, which is installed.
  EXPECT_EQ(Setup_Installed_Check("SeTuP,hkey_local_machine\\SOFTWARE\\U\\App"), "ok");
  EXPECT_EQ(Setup_Installed_Check("setup,HKEY_LOCAL_MACHINE\\SOFTWARE\\U\\Blank"), "not found");
  EXPECT_EQ(Setup_Installed_Check("setup,HKEY_LOCAL_MACHINE\\SOFTWARE\\U\\None"), "not found");
  EXPECT_EQ(Setup_Installed_Check("reg,HKEY_LOCAL_MACHINE\\SOFTWARE\\U\\App"), "not found");
  EXPECT_EQ(Setup_Installed_Check("setup"), "not found");
}

TEST(Pools, DevicesOfOneType) {
  Rig rig;
  rig.write("driver.xml",
            "<DRIVER_LIST><LAN><NAME>a</NAME></LAN><USB><NAME>u</NAME></USB><LAN><NAME>b</NAME></LAN></DRIVER_LIST>");
  const std::string path = Rig::path("driver.xml");
  // "LAN" returns all LAN devices inside one LIST element. "WLAN" has no element of its own: it
  // stands for the second LAN device, returned without a wrapper, and so gives nothing when the
  // list holds just one.
  EXPECT_EQ(Lan_List_Get(path, "lan"), "<LIST><LAN><NAME>a</NAME></LAN><LAN><NAME>b</NAME></LAN></LIST>");
  EXPECT_EQ(Lan_List_Get(path, "Wlan"), "<LAN><NAME>b</NAME></LAN>");
  EXPECT_EQ(Lan_List_Get(path, "USB"), "<USB><NAME>u</NAME></USB>");
  EXPECT_EQ(Lan_List_Get(path, "VGA"), "");
  EXPECT_EQ(Lan_List_Get(path, "LAN|//USB"), "");  // a type is a name, never a query
  rig.write("driver.xml", "<DRIVER_LIST><LAN><NAME>a</NAME></LAN></DRIVER_LIST>");
  EXPECT_EQ(Lan_List_Get(path, "WLAN"), "");
  EXPECT_EQ(Lan_List_Get(Rig::path("none.xml"), "LAN"), "");
}
