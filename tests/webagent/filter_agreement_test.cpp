// The engine's filter and the agent's merges decide some of the same questions about the
// sample catalogue (data/server): which Windows updates fit this machine, and for which
// device a driver update applies (for the records the merges do not pass over by their patch
// mark). On the sample notebook and desktop both must give the same answers, from the same
// machine facts.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "../common/hw_fixture.h"
#include "agent_fixtures.h"
#include "engine/engine.h"
#include "engine/update_filter.h"
#include "platform/text.h"
#include "webagent/detect_jobs.h"

using namespace agenttest;

namespace {

std::string source_file(const std::string& rel) {
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replace_all(std::string s, const std::string& what, const std::string& with) {
  for (size_t p = 0; (p = s.find(what, p)) != std::string::npos; p += with.size()) s.replace(p, what.size(), with);
  return s;
}

// The notebook's device list as its hardware scan writes it (the devices of its profile).
constexpr const char* kNotebookDevices = R"XML(<?xml version="1.0" encoding="utf-8"?>
<DRIVER_LIST><OS>XP-HOME-SP2</OS><LANG>kor</LANG><HWTYPE>n</HWTYPE><INST_PATH>C:\Program Files\Norvik\update\</INST_PATH><MODEL>NT-R560</MODEL><MAKER>Norvik</MAKER><SUBMODEL>NT-R560</SUBMODEL><SUBSYSNO>C0371179</SUBSYSNO><CHIPSET><VER>8.3.0.1013</VER><DRIVERDATE>4-12-2007</DRIVERDATE><STATUS>0</STATUS><NAME>Mobile Intel(R) PM965 Express Processor to DRAM Controller</NAME><PROVIDER>Intel</PROVIDER><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_2A00&amp;SUBSYS_C0371179&amp;REV_0C</DETECT></DETECTS></CHIPSET><VIDEO><VER>6.14.10.4926</VER><DRIVERDATE>2-6-2008</DRIVERDATE><STATUS>0</STATUS><NAME>Mobile Intel(R) 965 Express Chipset Family</NAME><PROVIDER>Intel Corporation</PROVIDER><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_2A02&amp;SUBSYS_C0371179&amp;REV_0C</DETECT></DETECTS></VIDEO><LAN><VER>5.688.423.2007</VER><DRIVERDATE>4-23-2007</DRIVERDATE><STATUS>0</STATUS><NAME>Realtek RTL8102E Family PCI-E Fast Ethernet NIC</NAME><PROVIDER>Realtek</PROVIDER><DETECTS><DETECT>PCI\VEN_10EC&amp;DEV_8136&amp;SUBSYS_C0371179&amp;REV_02</DETECT></DETECTS></LAN></DRIVER_LIST>
)XML";

// The desktop's device list as its hardware scan would write it, with a Realtek LAN adapter.
constexpr const char* kDesktopDevices = R"XML(<?xml version="1.0" encoding="utf-8"?>
<DRIVER_LIST><OS>XP-PRO-SP2</OS><LANG>eng</LANG><HWTYPE>d</HWTYPE><INST_PATH>C:\Program Files\Norvik\update\</INST_PATH><MODEL>DM-Z40</MODEL><MAKER>Norvik</MAKER><SUBMODEL></SUBMODEL><SUBSYSNO>80F01043</SUBSYSNO><LAN><VER>8.0</VER><DRIVERDATE>1-2-2007</DRIVERDATE><STATUS>0</STATUS><NAME>Realtek LAN</NAME><PROVIDER>Realtek</PROVIDER><DETECTS><DETECT>PCI\VEN_10EC&amp;DEV_8136&amp;SUBSYS_80F81043&amp;REV_02</DETECT></DETECTS></LAN><VGA><VER>6.14.10.4926</VER><DRIVERDATE>2-6-2008</DRIVERDATE><STATUS>0</STATUS><NAME>Intel graphics</NAME><PROVIDER>Intel</PROVIDER><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_2A02&amp;SUBSYS_80F01043&amp;REV_0C</DETECT></DETECTS></VGA></DRIVER_LIST>
)XML";

struct Profile {
  const char* name;
  std::string devices;
  const char* ui_primary;
};

std::set<std::string> ids_of(const plat::XmlDoc& doc, const std::string& query, const char* attr) {
  std::set<std::string> out;
  for (const auto& n : doc.select_all(query)) out.insert(n.node().attribute(attr).value());
  return out;
}

}  // namespace

TEST(FilterAgreement, SampleCatalogueOnBothProfiles) {
  const std::vector<Profile> profiles = {
      {"korean-notebook", kNotebookDevices, "18"},
      {"english-desktop", kDesktopDevices, "9"},
  };
  // The sample records carry the serial of locally made records, which the merges never
  // write; the serial is not part of the questions compared here.
  const std::string catalogue = replace_all(source_file("data/server/catalogue.xml"), "up_sn=\"0000\"",
                                            "up_sn=\"0001\"");
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.name);
    Rig rig(source_file(std::string("data/profiles/") + p.name + "/machine.ini"));
    commontest::Write_Devices(rig.machine, source_file(std::string("data/profiles/") + p.name + "/devices/pnp.ini"));
    commontest::HwInstalled hw(rig.machine);
    rig.ini("OS", "UI_lang", p.ui_primary);
    rig.ini("OS", "lang", p.ui_primary);
    rig.write("driver.xml", p.devices);
    rig.write("up_temp.xml", catalogue);

    engine::Engine e;
    engine::Engine_Facts_Load(e);
    ASSERT_TRUE(engine::Update_List_Filter(e));
    plat::XmlDoc down;
    ASSERT_TRUE(down.load(Rig::path("up_down.xml")));

    // The driver job: its facts, and the machine's devices as entries of the list.
    webagent::Agent& d = rig.a;
    webagent::Agent_Init(d);
    webagent::Inst_Paths_Load(d);
    d.online_flag = true;
    webagent::Driver_List_Build(d);
    EXPECT_EQ(d.os_code, e.Os_Code);
    EXPECT_EQ(d.lang_code, e.Lang_Code);
    EXPECT_EQ(webagent::Ui_Lang_Code(), e.Ui_Lang);
    EXPECT_EQ(plat::ascii_upper(d.computer_type), e.Machine_Kind);
    plat::XmlDoc devices;
    devices.load_xml(p.devices);
    std::string list = "<DRIVER_LIST><OS>" + d.os_code + "</OS>";
    for (const auto& s : devices.select_all("//STATUS")) list += plat::xml_outer(s.node().parent());
    rig.write("driver_g.xml", list + "</DRIVER_LIST>");
    webagent::Driver_Web_Merge(d);
    const auto offered_drivers = ids_of(Load("driver_g.xml"), "//OS[@ID]", "ID");
    EXPECT_EQ(offered_drivers, ids_of(down, "//user_update[@up_type='D'][@up_patch!='2']", "up_listid"));
    // The notebook's graphics update is marked for the tray program only; the desktop's LAN
    // adapter gets its update from both.
    EXPECT_EQ(offered_drivers.size(), std::string(p.name) == "english-desktop" ? 1u : 0u);

    // The Windows-update job: the fitting records of the server catalogue.
    webagent::Agent w;
    webagent::Agent_Init(w);
    webagent::Inst_Paths_Load(w);
    w.online_flag = true;
    webagent::WinUpdate_List_Build(w);
    webagent::WinUpdate_Web_Merge(w);
    const auto offered_hotfixes = ids_of(Load("w_update.xml"), "//OS[@ID]", "ID");
    EXPECT_EQ(offered_hotfixes, ids_of(down, "//user_update[@up_type='W']", "up_listid"));
    EXPECT_FALSE(offered_hotfixes.empty());
  }
}
