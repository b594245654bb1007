// Entries of the local detection lists merged into the expanded catalogue.

#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "engine/modSetup_PutTemp.h"
#include "engine_fixtures.h"
#include "forms/testing.h"
#include "local_lists_fixtures.h"

namespace {

using enginetest::Entry;
using enginetest::Record;
using enginetest::Rig;

// A catalogue with one server driver record for the LAN device.
std::string Server_Catalogue(const std::string& type = "D", const std::string& vds = "PCI\\VEN_10EC&DEV_8136",
                             const std::string& ver = "2.0") {
  // The type letter goes into the list id too, so S gives 070101_S_1. Tests that want the local
  // entry added without a version contest pass type S and an unrelated detect text.
  return enginetest::Catalogue_Xml(
      {Record({{"up_listid", "070101_" + type + "_1"}, {"up_type", type}, {"up_typevds", vds}, {"up_typever", ver}})});
}

// The path under test runs from a local list file through Local_Lists_Add into up_temp.xml. Each
// test writes the server's catalogue there first, then the local lists, and reads the file back
// through Records.
struct LocalLists : ::testing::Test {
  // Fixes the clock at 2008-03-09 14:05:07, which makes the date stamp of an added record
  // predictable.
  forms::VirtualSession session{{2008, 3, 9, 14, 5, 7}};
  Rig rig;
  void SetUp() override {
    // The two setup folders lie on different drives, so a test can tell by the file's size which
    // of them was used.
    common::Center_Ini_Write("autoplay", "setupdir", "D:\\");
    common::Center_Ini_Write("autoplay", "fullsetupdir", "C:\\full\\");
  }
  void Drivers(const std::vector<Entry>& entries) {
    rig.write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", entries));
  }
  // Returns the records in document order: the server's first, then those appended by the merge.
  std::vector<engine::Update_Values> Records() {
    std::vector<engine::Update_Values> out;
    plat::XmlDoc doc;
    // A missing or unreadable file gives an empty list, which the callers notice by their count
    // checks.
    if (!doc.load(rig.path("up_temp.xml"))) return out;
    for (const auto& x : doc.select_all("//user_update")) out.push_back(engine::Update_Record_Read(x.node()));
    return out;
  }
};

TEST_F(LocalLists, DriverEntryBecomesAFullRecord) {
  // The S record does not concern the LAN device, so the driver entry has nothing to compete with.
  rig.write("up_temp.xml", Server_Catalogue("S", "Other"));
  // Five bytes under the setup folder, the source of the up_filesize value 5 below.
  rig.machine.write("D:\\driver\\lan\\setup.exe", "12345");
  Entry en;
  en.tag = "LAN";
  // In the list id the underscore becomes a blank and the apostrophes go, giving Sound Driver
  // New_D_LAN. The description and the reason title keep the name as written.
  en.name = "Sound_Driver 'New'";
  en.detect = "PCI\\\\VEN_8086&DEV_27D8&SUBSYS_30871043&REV_02";
  // The blanks here and around the silent parameters must be trimmed on the way into the record.
  en.ver = " 2.1 ";
  en.setup_type = "3";
  // Paths in the lists have doubled backslashes. They come out single, here and in the setup path
  // and the uninstall condition.
  en.silent_par = " /s /f1%WINDIR%\\\\a.iss ";
  en.del_con = "file";
  en.del_text = "%root%,a\\\\b";
  Drivers({en});
  engine::Local_Lists_Add(rig.e);

  const auto recs = Records();
  ASSERT_EQ(recs.size(), 2u);
  const auto& r = recs[1];
  // up_install_value is 2.0 although the entry's version is 2.1: it comes from the install text
  // DriverVersion,2.0, cut at the comma. The setup path fills up_setupinf, up_exename, up_filename
  // and up_filepath alike, and up_excep takes the FIND name.
  const std::pair<engine::Up_Attr, std::string> want[] = {
      {engine::up_sn, "0000"},
      {engine::up_listid, "Sound Driver New_D_LAN"},
      {engine::up_model, "NT-R560"},
      {engine::up_model_sysid, "0"},
      {engine::up_modelver, "0.0"},
      {engine::up_type, "D"},
      {engine::up_typemodel, "LAN"},
      {engine::up_typedesc, "Sound_Driver 'New'"},
      {engine::up_typever, "2.1"},
      {engine::up_typevds, "PCI\\VEN_8086&DEV_27D8"},
      {engine::up_priority, "2"},
      {engine::up_condition, "0"},
      {engine::up_os, "XP-PRO-SP2"},
      {engine::up_lang, "0009"},
      {engine::up_comtype, "N"},
      {engine::up_setuptype, "3"},
      {engine::up_setupinf, "driver\\lan\\setup.exe"},
      {engine::up_silent, "1"},
      {engine::up_silent_par, "/s /f1%WINDIR%\\a.iss"},
      {engine::up_silent_uppar, "/s /u"},
      {engine::up_exename, "driver\\lan\\setup.exe"},
      {engine::up_filename, "driver\\lan\\setup.exe"},
      {engine::up_filepath, "driver\\lan\\setup.exe"},
      {engine::up_filesize, "5"},
      {engine::up_reasontitle, "Sound_Driver 'New'"},
      {engine::up_reasondesc, "desc"},
      {engine::up_reasondesc_up, ""},
      {engine::up_reboot, "0"},
      {engine::up_install_con, "reg"},
      {engine::up_install_str, "DriverVersion"},
      {engine::up_install_value, "2.0"},
      {engine::up_uninstall_con, "file"},
      {engine::up_uninstall_str, "%root%,a\\b"},
      {engine::up_excep, "setup.exe"},
      {engine::up_patch, "0"},
      {engine::up_devlang, "0"},
  };
  for (const auto& [attr, value] : want) EXPECT_EQ(r[attr], value) << engine::kUpdateAttrs[attr];
  // Two digits each for year, month, day, hour, minute and second of the session's clock.
  EXPECT_EQ(r[engine::up_date], "080309140507");
}

TEST_F(LocalLists, WhichEntriesAreAdded) {
  struct Case {
    const char* what;
    std::string catalogue;
    std::vector<Entry> entries;
    std::vector<std::string> added;  // list ids of the records added
  };
  // The detect text stays at the LAN device of the default server record, so version, existence
  // and location alone separate the rows.
  auto entry = [](std::string name, std::string ver, std::string exists = "1", std::string location = "CD") {
    Entry en;
    en.name = std::move(name);
    en.ver = std::move(ver);
    en.exists = std::move(exists);
    en.location = std::move(location);
    return en;
  };
  // Well formed, but its one record has an empty list id. Nothing may be merged into such a
  // catalogue, not even version 9.0.
  const std::string no_ids =
      "<?xml version='1.0' encoding='utf-8'?><root><user_update up_listid='' up_type='D'/></root>";
  // An entry must be newer than what the catalogue already has for its device, and records added
  // in the same run count. A with 2.1 beats the server's 2.0, then B with 2.1 is no newer than A
  // and stays out. In the last row B has version 2 against A's 1, so both get in.
  Case cases[] = {
      {"catalogue without list ids", no_ids, {entry("A", "9.0")}, {}},
      {"older than the server's", Server_Catalogue(), {entry("A", "1.5")}, {}},
      {"same as the server's", Server_Catalogue(), {entry("A", "2.0")}, {}},
      {"newer, then the same device again", Server_Catalogue(), {entry("A", "2.1"), entry("B", "2.1")}, {"A_D_LAN"}},
      {"1.10 is newer than 1.9",
       Server_Catalogue("D", "PCI\\VEN_10EC&DEV_8136", "1.9"),
       {entry("A", "1.10")},
       {"A_D_LAN"}},
      {"network only",
       Server_Catalogue("S", "x"),
       {entry("A", "1", "1", "NETWORK"), entry("B", "1", "1", " network ")},
       {}},
      {"not found locally", Server_Catalogue("S", "x"), {entry("A", "1", "0"), entry("B", "1", "1", "")}, {}},
      {"hdd places",
       Server_Catalogue("S", "x"),
       {entry("A", "1", "1", "hdd2"), entry("B", "2", "1", "HDD")},
       {"A_D_LAN", "B_D_LAN"}},
  };
  for (auto& c : cases) {
    // The merge appends to this file, so it is written anew for each row; otherwise an earlier
    // row's record would compete with the next entry.
    rig.write("up_temp.xml", c.catalogue);
    Drivers(c.entries);
    const size_t before = Records().size();
    engine::Local_Lists_Add(rig.e);
    std::vector<std::string> added;
    const auto recs = Records();
    // Added records follow the old ones, so the ids from index before onwards are the new ones.
    for (size_t i = before; i < recs.size(); ++i) added.push_back(recs[i][engine::up_listid]);
    EXPECT_EQ(added, c.added) << c.what;
  }
}

TEST_F(LocalLists, WindowsUpdatesAndSoftwareMatchTheDetectWhole) {
  // The lower-case type and the blanks around KB123 must not hinder the comparison with the local
  // kb123.
  rig.write("up_temp.xml",
            enginetest::Catalogue_Xml(
                {Record({{"up_listid", "1_W_1"}, {"up_type", "w"}, {"up_typevds", " KB123 "}, {"up_typever", "1.0"}}),
                 Record({{"up_listid", "1_S_1"}, {"up_type", "S"}, {"up_typevds", "Tool"}, {"up_typever", "3.0"}})}));
  Entry w1, w2, s1, s2;
  w1.tag = w2.tag = "SUPP";
  w1.name = "Hotfix1";
  w1.detect = "kb123";
  w1.ver = "9.0";  // versions play no part for Windows updates
  w2.name = "Hotfix2";
  // KB12 is the beginning of KB123 but a different update, so it must be added. Its version is
  // recorded as 0.0, not taken from the entry.
  w2.detect = "KB12";
  s1.tag = s2.tag = "TOOL";
  s1.name = "Tool";
  // Matches the server's Tool despite the case, so the version decides: 3.1 against 3.0 gets in.
  s1.detect = "tool";
  s1.ver = "3.1";
  s2.name = "ToolBox";
  // Begins like Tool but is other software, so its low version 0.1 has nothing to lose against.
  s2.detect = "Tool Box";
  s2.ver = "0.1";
  // Written before software.xml, while its records come out last: the order belongs to the merge,
  // not to the files.
  rig.write("w_update.xml", enginetest::Local_List_Xml("XPSUPP_LIST", {w1, w2}));
  rig.write("software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {s1, s2}));
  engine::Local_Lists_Add(rig.e);
  std::vector<std::string> ids;
  for (const auto& r : Records())
    ids.push_back(r[engine::up_listid] + ":" + r[engine::up_typemodel] + ":" + r[engine::up_typever]);
  // Software first, then Windows updates; the detect string is the class of both.
  EXPECT_EQ(ids, (std::vector<std::string>{"1_W_1:LAN:1.0", "1_S_1:LAN:3.0", "Tool_S_TOOL:tool:3.1",
                                           "ToolBox_S_TOOL:Tool Box:0.1", "Hotfix2_W_SUPP:KB12:0.0"}));
}

// How the text is split depends on its form. A DriverVersion text yields name and version and
// drops a third part, a file text with ver is cut at its first comma, and other registry texts
// stay whole with the value 0. An empty or unknown condition kind keeps the entry out altogether.
TEST_F(LocalLists, InstallConditionForms) {
  struct Case {
    const char* con;
    const char* text;
    bool added;
    const char* str;
    const char* value;
  } cases[] = {
      {"reg", "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Tool", true, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool", "0"},
      {"REG", " driverversion,5.1,x ", true, "driverversion", "5.1"},
      {"reg", "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Tool\\\\Version,2.0", true,
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version,2.0", "0"},
      {"file", "find", true, "find", "0"},
      {"File", "ver,%programfiles%,\\\\Tool\\\\t.exe,1.0", true, "ver", "%programfiles%,\\Tool\\t.exe,1.0"},
      {"", "x", false, "", ""},
      {"wmi", "x", false, "", ""},
  };
  for (const auto& c : cases) {
    rig.write("up_temp.xml", Server_Catalogue("S", "x"));
    Entry en;
    en.install_con = c.con;
    en.install_text = c.text;
    Drivers({en});
    engine::Local_Lists_Add(rig.e);
    const auto recs = Records();
    // Must stop the test on a wrong count, because recs[1] is read below.
    ASSERT_EQ(recs.size(), c.added ? 2u : 1u) << c.con << c.text;
    if (!c.added) continue;
    EXPECT_EQ(recs[1][engine::up_install_str], c.str);
    EXPECT_EQ(recs[1][engine::up_install_value], c.value);
  }
}

TEST_F(LocalLists, DetectStringsAndFileSizes) {
  // The text is cut where the SUBSYS part begins, which takes a REV behind it along. Without
  // SUBSYS nothing is cut and REV_02 stays. The result is in upper case with single backslashes,
  // and a text that starts with SUBSYS leaves nothing.
  struct Case {
    const char* detect;
    const char* out;
  } cases[] = {
      {"PCI\\\\VEN_8086&DEV_27D8&SUBSYS_30871043&REV_02", "PCI\\VEN_8086&DEV_27D8"},
      {"pci\\\\ven_8086&dev_27d8&subsys_30871043", "PCI\\VEN_8086&DEV_27D8"},
      {"PCI\\\\VEN_8086&DEV_27D8&REV_02", "PCI\\VEN_8086&DEV_27D8&REV_02"},
      {"HDAUDIO\\\\FUNC_01&VEN_10EC&DEV_0880&SUBSYS_10431234&REV_1000", "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0880"},
      {"USB\\\\VID_0A5C&PID_2101", "USB\\VID_0A5C&PID_2101"},
      {"SUBSYS_1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Local_Detect_String(c.detect), c.out) << c.detect;

  // The setup folder is asked first, then the full-setup folder; a path that would leave
  // them counts as not found.
  rig.machine.write("D:\\a\\s.exe", "12");
  // The same name as on D: but four bytes long, so the expected size 2 proves which folder was
  // asked first.
  rig.machine.write("C:\\full\\a\\s.exe", "1234");
  rig.machine.write("C:\\full\\b\\s.exe", "123");
  // This is where ..\x.exe leads from the full-setup folder. The file exists, yet the size must
  // come out as 0.
  rig.machine.write("C:\\x.exe", "1");
  struct Size {
    const char* setup;
    const char* size;
  } sizes[] = {{"a\\\\s.exe", "2"}, {"b\\\\s.exe", "3"}, {"c\\\\s.exe", "0"}, {"..\\\\x.exe", "0"}};
  for (const auto& s : sizes) {
    rig.write("up_temp.xml", Server_Catalogue("S", "x"));
    Entry en;
    en.setup = s.setup;
    Drivers({en});
    engine::Local_Lists_Add(rig.e);
    const auto recs = Records();
    // Holds for the missing files too: a setup that can't be found gives size 0 but does not keep
    // the record out.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1][engine::up_filesize], s.size) << s.setup;
  }
}

TEST_F(LocalLists, RecordTextMustHoldFortyOneValues) {
  rig.write("up_temp.xml", Server_Catalogue());
  std::string text;
  // Forty values, each followed by a separator, make 41 fields with the last one empty. Adding x
  // and one more separator makes 42.
  for (int i = 0; i < 40; ++i) text += std::string(1, 'a') + engine::kLocalRecordSep;
  engine::Temp_Record_Write(rig.e, text);                                  // 41 values, the last empty
  engine::Temp_Record_Write(rig.e, text + "x" + engine::kLocalRecordSep);  // 42
  engine::Temp_Record_Write(rig.e, "a");
  // The server's record plus the one text with 41 values; the texts with 42 values and with one
  // must write nothing.
  EXPECT_EQ(Records().size(), 2u);
  // Uses an engine of its own with a folder that holds no list, so the rig's engine keeps its
  // path.
  EXPECT_FALSE(engine::Temp_List_Check([] {
    engine::Engine none;
    none.Inst_Path = "C:\\nowhere\\";
    return none;
  }()));
}

}  // namespace
