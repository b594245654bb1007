// The software merge: up_os is not looked at, the location comes before the before-condition,
// and the install test runs with the record's list id.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "webagent/detect_jobs.h"
#include "webagent/web_options.h"

using namespace agenttest;
using enginetest::Record;

namespace {

// The three entries differ in what the merge compares. APP lists version 1.0 with its setup
// present, NOVER has no VER at all, and GONE lists 3.0 with EXISTS " 0 ", whose blanks must not
// hide the zero.
constexpr const char* kSoftware = R"XML(<?xml version="1.0" encoding="utf-8"?>
<SOFTWARE_LIST><OS>XP-PRO-SP2</OS><LANG>eng</LANG><IMGLANG>eng</IMGLANG><INST_PATH>x</INST_PATH>
<APP><NAME>App</NAME><DETECTS><DETECT>APPKEY</DETECT></DETECTS><OS><SETUP EXISTS="1">app\\setup.exe</SETUP><VER>1.0</VER></OS><SETUP_SW>2</SETUP_SW></APP>
<NOVER><NAME>No version</NAME><DETECTS><DETECT>NOVERKEY</DETECT></DETECTS><OS G_VER="0"><SETUP/></OS></NOVER>
<GONE><NAME>Gone</NAME><DESC>old</DESC><DETECTS><DETECT>GONEKEY</DETECT></DETECTS><OS><SETUP EXISTS=" 0 ">g.exe</SETUP><VER>3.0</VER></OS><SETUP_SW>0</SETUP_SW></GONE>
</SOFTWARE_LIST>
)XML";

// Builds one catalogue record. The fields in over are appended behind the defaults, not
// substituted for them, so pass names the defaults lack, as S3 does with up_before_con and
// up_before_str.
engine::Update_Values sw(const std::string& id, const std::string& key, const std::string& ver,
                         enginetest::Rec over = {}) {
  // up_os "2K" differs from the list's XP-PRO-SP2 on purpose: these records must be chosen all the
  // same.
  enginetest::Rec r = {{"up_type", "S"},
                       {"up_listid", id},
                       {"up_typevds", key},
                       {"up_typever", ver},
                       {"up_filename", "f.exe"},
                       {"up_filesize", "4"},
                       {"up_sn", "0001"},
                       {"up_os", "2K"},
                       {"up_exename", "setup.exe"},
                       {"up_install_con", "reg"},
                       {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Ver"},
                       {"up_install_value", "0"},
                       {"up_reasondesc", "why"},
                       {"up_reasondesc_up", "why newer"}};
  r.insert(r.end(), over.begin(), over.end());
  return Record(r);
}

}  // namespace

// Five records compete for three entries, first online, then offline. Each round builds a new rig
// because the merge rewrites software.xml.
TEST(SoftwareMerge, ChoosesByVersionLocationAndCondition) {
  for (const bool online : {true, false}) {
    Rig rig;
    rig.write("software.xml", kSoftware);
    // The one listed device is VEN_1, so S3, which asks for VEN_9, fails its hwkey condition
    // although its 3.0 is the highest version.
    rig.write("driver.xml", enginetest::Driver_Xml({{"PCI\\VEN_1&DEV_2", "1", ""}}));
    rig.write("up_temp.xml",
              enginetest::Catalogue_Xml({
                  sw("S1", "appkey", "1.5"),
                  sw("S2", "APPKEY", "2.0"),
                  sw("S3", "APPKEY", "3.0", {{"up_before_con", "hwkey"}, {"up_before_str", "PCI\\VEN_9"}}),
                  sw("S4", "NOVERKEY", "0.5"),
                  sw("S5", "GONEKEY", "1.0"),
              }));
    // S1 is the one record with a downloaded file, and its four bytes match up_filesize "4".
    // Online, S2 wins with 2.0 over 1.5 and comes from the network; offline, S1 is what remains.
    rig.write("update\\S1\\f.exe", "abcd");
    rig.a.online_flag = online;
    webagent::Software_Web_Merge(rig.a);
    const auto doc = Load("software.xml");
    const auto app = doc.root().child("APP");
    const auto os = app.child("OS");
    EXPECT_EQ(plat::xml_attr(os, "ID"), online ? "S2" : "S1");
    EXPECT_EQ(plat::xml_attr(os.child("SETUP"), "LOCATION"), online ? "NETWORK" : "HDD");
    // G_VER keeps the version the entry had before the merge, here 1.0, whichever record wins.
    EXPECT_EQ(plat::xml_attr(os, "G_VER"), "1.0");
    EXPECT_EQ(plat::xml_attr(os.child("SETUP"), "DATA_TYPE"), "2");
    EXPECT_EQ(plat::xml_text(os.child("INSTALL_SW")), "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\X\\\\Ver");
    EXPECT_EQ(plat::xml_text(app.child("DESC")), "why newer");
    // The entry came in with "2"; the install test is run again with the chosen record's registry
    // condition, and this test writes no such key.
    EXPECT_EQ(plat::xml_text(app.child("SETUP_SW")), "0");
    const auto nover = doc.root().child("NOVER").child("OS");
    EXPECT_EQ(plat::xml_attr(nover, "ID"), online ? "S4" : "");
    // Offline, S4 and S5 have no file on disk, so these results exist online alone. S5 is taken
    // with 1.0 although GONE lists 3.0.
    if (online) {
      EXPECT_EQ(plat::xml_attr(nover, "G_VER"), "0");
      const auto gone = doc.root().child("GONE");
      EXPECT_EQ(plat::xml_attr(gone.child("OS"), "G_VER"), "3.0");
      EXPECT_EQ(plat::xml_attr(gone.child("OS").child("SETUP"), "DATA_TYPE"), "1");
      EXPECT_EQ(plat::xml_text(gone.child("DESC")), "why");  // not installed: the plain reason
    }
  }
}

TEST(WebOptions, DetectFlagAndOption) {
  Rig rig;
  const std::string master = std::string(kInst) + "html\\norvikmaster.xml";
  rig.machine.write(master, "<?xml version=\"1.0\" encoding=\"utf-8\"?><PATHS><inst>x</inst></PATHS>");
  webagent::Master_WebDetect_Reset(rig.a);
  // The second reset must leave a single web_detect element, not add another.
  webagent::Master_WebDetect_Reset(rig.a);
  rig.ini("userinfo", "optdate", "2,10");
  webagent::Master_Value_Save(rig.a, "Opt", "3");
  webagent::Master_Value_Save(rig.a, "netuse", "1");
  // A blank value is stored nowhere, so "later" is missing from the three keys counted below.
  webagent::Master_Value_Save(rig.a, "later", " ");
  plat::XmlDoc doc;
  doc.load(master);
  EXPECT_EQ(plat::xml_outer(doc.root()),
            "<PATHS><inst>x</inst><web_detect>0</web_detect><USERINFO><OPT>3</OPT><OPTDATE>2,10</OPTDATE></USERINFO></"
            "PATHS>");
  EXPECT_EQ(webagent::Center_Ini_Read(rig.a, "userinfo", "opt"), "3");
  EXPECT_EQ(webagent::Center_Ini_Read(rig.a, "userinfo", "netuse"), "1");
  EXPECT_TRUE(plat::get_private_profile_keys("userinfo", kIni).size() == 3u);  // optdate, Opt, netuse
  // Writing the ini directly leaves the master file at 3 until Master_Opt_Copy carries the 1 over.
  rig.ini("userinfo", "opt", "1");
  webagent::Master_Opt_Copy(rig.a);
  doc.load(master);
  EXPECT_EQ(plat::xml_text(doc.select_single("/PATHS/USERINFO/OPT")), "1");
}
