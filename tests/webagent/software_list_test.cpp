// Job 2 on a small product CD: the offer rules, the software pool and its locations, the live
// software list, and the file the job writes.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "list_fixtures.h"
#include "platform/registry.h"
#include "webagent/detect_jobs.h"

using namespace agenttest;

namespace {

constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool]
"Version"="2.0.1"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\App]
"UninstallString"="C:\\App\\remove.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Nothing]
"UninstallString"="  "
)REG";

struct ListRig : Rig {
  ListRig() {
    EXPECT_TRUE(plat::reg_import(kRegistry));
    ini("OS", "lang", "9");
    ini("OS", "UI_lang", "9");
    write("swlist.xml", kSwList);
    write("driver.xml", kDriverXml);
    write("html\\pool\\eng\\softwarepool.xml", kSoftwarePool);
    write("html\\pool\\eng\\DRIVERpool.xml", kDriverPool);
    write("html\\pool\\eng\\loc_strings.xml", kLocStrings);
    write("html\\pool\\eng\\xpup_update.xml", kXpupUpdate);
    machine.write("D:\\setup\\tool\\setup.exe", "x");
    machine.write(std::string(kFullSetup) + "lantool\\setup.exe", "x");
    machine.write(std::string(kFullSetup) + "live\\only.exe", "x");
    a.img_lang = "eng";
  }
};

std::vector<std::string> child_names(const pugi::xml_node& n) {
  std::vector<std::string> out;
  for (auto c : n.children())
    if (c.type() == pugi::node_element) out.push_back(c.name());
  return out;
}

std::vector<std::string> attr_names(const pugi::xml_node& n) {
  std::vector<std::string> out;
  for (auto at : n.attributes()) out.push_back(at.name());
  return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(SoftwareList, OfferRulesPoolAndLocations) {
  ListRig rig;
  webagent::Software_List_Build(rig.a);
  const auto doc = Load("software.xml");
  const auto root = doc.root();
  ASSERT_EQ(std::string(root.name()), "SOFTWARE_LIST");
  EXPECT_EQ(child_names(root), (Names{"OS", "LANG", "IMGLANG", "INST_PATH", "TOOL", "LANTOOL", "APPHW"}));
  EXPECT_EQ(plat::xml_text(root.child("OS")), "XP-PRO-SP2");
  EXPECT_EQ(plat::xml_text(root.child("LANG")), "eng");
  EXPECT_EQ(plat::xml_text(root.child("INST_PATH")), kInst);

  const auto tool = root.child("TOOL");
  // A pool entry without DESC gets the localized one, here none.
  EXPECT_EQ(child_names(tool), (Names{"NAME", "DETECTS", "DESC", "OS", "SETUP_SW"}));
  EXPECT_EQ(plat::xml_text(tool.child("DESC")), "");
  EXPECT_EQ(child_names(tool.child("OS")), (Names{"SETUP", "VER", "INSTALL_SW"}));
  const auto setup = tool.child("OS").child("SETUP");
  EXPECT_EQ(attr_names(setup), (Names{"EXISTS", "FIND", "LOCATION"}));
  EXPECT_EQ(plat::xml_attr(setup, "EXISTS"), "1");
  EXPECT_EQ(plat::xml_attr(setup, "LOCATION"), "CD");
  EXPECT_EQ(plat::xml_text(tool.child("SETUP_SW")), "2");  // 2.0.1 installed, 2.0 offered

  const auto lan = root.child("LANTOOL");
  EXPECT_EQ(child_names(lan), (Names{"NAME", "DETECTS", "DESC", "OS", "SETUP_SW"}));
  EXPECT_EQ(plat::xml_text(lan.child("DESC")), "Tool for the network adapter");
  EXPECT_EQ(plat::xml_attr(lan.child("OS").child("SETUP"), "LOCATION"), "HDD");
  EXPECT_EQ(plat::xml_text(lan.child("SETUP_SW")), "0");

  const auto app = root.child("APPHW");
  EXPECT_EQ(child_names(app), (Names{"NAME", "DESC", "DETECTS", "OS", "SETUP_SW"}));
  EXPECT_EQ(plat::xml_attr(app.child("OS").child("SETUP"), "EXISTS"), "0");
  EXPECT_EQ(plat::xml_attr(app.child("OS").child("SETUP"), "LOCATION"), "");
  // The pool's localized texts came along to the install folder.
  EXPECT_EQ(Rig::read("loc_strings.xml"), kLocStrings);
}

TEST(SoftwareList, LiveListAddsOnlyWhatIsNotListed) {
  ListRig rig;
  rig.write("livesoftware.xml", kLiveSoftware);
  webagent::Software_List_Build(rig.a);
  webagent::Live_Software_Merge(rig.a);
  const auto doc = Load("software.xml");
  const auto root = doc.root();
  EXPECT_EQ(child_names(root), (Names{"OS", "LANG", "IMGLANG", "INST_PATH", "TOOL", "LANTOOL", "APPHW", "LIVEONLY"}));
  const auto setup = root.child("LIVEONLY").child("OS").child("SETUP");
  EXPECT_EQ(plat::xml_attr(setup, "EXISTS"), "1");
  EXPECT_EQ(plat::xml_attr(setup, "LOCATION"), "CD");  // found in the full-setup folder, shown as the CD
  EXPECT_EQ(plat::xml_text(root.child("TOOL").child("NAME")), "Vendor tool");
}

TEST(SoftwareList, RunTwiceGivesTheSameFileAndNoModelGivesTheHeader) {
  ListRig rig;
  webagent::Software_List_Build(rig.a);
  const std::string first = Rig::read("software.xml");
  webagent::Software_List_Build(rig.a);
  EXPECT_EQ(Rig::read("software.xml"), first);

  rig.write("driver.xml", "<DRIVER_LIST><HWTYPE>n</HWTYPE></DRIVER_LIST>");
  webagent::Software_List_Build(rig.a);
  EXPECT_EQ(child_names(Load("software.xml").root()), (Names{"OS", "LANG", "IMGLANG", "INST_PATH"}));
}

// A model missing from the software pool falls back to the pool's list for the computer type
// the device list names, which the job keeps in the agent with the model and the system id.
TEST(SoftwareList, ModelMissingFromThePoolTakesTheComputerTypesList) {
  struct Case {
    const char* pool_sysname;
    Names entries;
  };
  const std::vector<Case> cases = {{"n**", {"TOOL", "LANTOOL", "APPHW"}}, {"d**", {}}};
  for (const auto& c : cases) {
    ListRig rig;
    std::string pool = kSoftwarePool;
    pool.replace(pool.find("SYSNAME=\"NT-R560\""), 17, "SYSNAME=\"" + std::string(c.pool_sysname) + "\"");
    rig.write("html\\pool\\eng\\softwarepool.xml", pool);
    rig.a.computer_type.clear();  // a job 2 of its own, no driver job before it
    webagent::Software_List_Build(rig.a);
    Names entries = child_names(Load("software.xml").root());
    entries.erase(entries.begin(), entries.begin() + 4);  // the header
    EXPECT_EQ(entries, c.entries) << c.pool_sysname;
    EXPECT_EQ(rig.a.computer_type, "n");
    EXPECT_EQ(rig.a.subsys_no, "30871043");
    EXPECT_EQ(rig.a.list_sysname, "n**");
  }
}

// On 64-bit XP the live lookup needs the entry's OS_XP64 setup while the live list takes the
// entry's OS_XP: an entry without it ends the live step, and nothing after it is added.
TEST(SoftwareList, LiveEntryWithoutTheWrappedSectionEndsTheStep) {
  ListRig rig;
  rig.a.os_name = "Windows XP64";
  rig.write("livesoftware.xml", R"XML(<LIVE><LIST SYSNAME="NT-R560 series">
 <TOOL><NAME>Live tool</NAME><DETECTS><DETECT>TOOL</DETECT></DETECTS>
  <OS_XP64><SETUP>live\tool.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\t.dll</INSTALL_SW></OS_XP64></TOOL>
 <LIVEONLY><NAME>Live only</NAME><DETECTS><DETECT>LIVEONLY</DETECT></DETECTS>
  <OS_XP64><SETUP>live\only.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\o.dll</INSTALL_SW></OS_XP64>
  <OS_XP><SETUP>live\only.exe</SETUP><VER>1.0</VER><INSTALL_SW CONDITION="file">find,%systemroot%,\o.dll</INSTALL_SW></OS_XP></LIVEONLY>
</LIST></LIVE>)XML");
  webagent::Software_List_Build(rig.a);
  const std::string before = Rig::read("software.xml");
  webagent::Live_Software_Merge(rig.a);
  EXPECT_EQ(Rig::read("software.xml"), before);
  EXPECT_FALSE(Load("software.xml").root().child("TOOL"));
}
