/*
 * Runs the update filter from end to end on small catalogues. A test sets up the devices, registry
 * and files of a simulated machine, writes the candidate records to up_temp.xml, calls
 * Update_List_Filter and reads the surviving ids from up_down.xml. The device list lives in the
 * engine state and stays in force across filter runs, so it has to be loaded before the run that
 * depends on it. Most tables change a single aspect of a record that would otherwise apply, so a
 * wrong result points to one rule. The later tests cover how the list file is replaced and how
 * records are copied into it.
 */
#include "engine/update_filter.h"

#include <gtest/gtest.h>

#include "engine/getversion.h"
#include "engine_fixtures.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/version_info.h"

using namespace engine;
using enginetest::kAbsent;
using enginetest::List_Ids;
using enginetest::Rec;
using enginetest::Record;
using enginetest::Rig;

namespace {

using Ids = std::vector<std::string>;

struct FilterRig : Rig {
  explicit FilterRig(std::string_view facts = ncutest::kEnglishDesktop) : Rig(facts) {
    // This device matches the detect string that lan gives its records, although that string stops
    // before SUBSYS and REV: a record may name just the leading part of a device id.
    set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "6.0.0", "1-1-2007"}});
  }
  void set_devices(const std::vector<enginetest::Dev>& devs) {
    write("driver.xml", enginetest::Driver_Xml(devs));
    Device_List_Load(e);
  }
  // Filters a catalogue; the up_listids of the applicable list.
  Ids filter(const std::vector<Update_Values>& recs) {
    write("up_temp.xml", enginetest::Catalogue_Xml(recs));
    // EXPECT is needed here because the ASSERT macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(Update_List_Filter(e));
    return List_Ids(path("up_down.xml"));
  }
};

// The overrides go after the defaults, and the later pair of the same name is the one that counts.
// A test that passes up_typever 6.0.1 therefore gets 6.0.1 and not 9.0.
Update_Values lan(const Rec& over) {
  Rec all = {{"up_typevds", "PCI\\VEN_10EC&DEV_8136"}, {"up_typever", "9.0"}};
  all.insert(all.end(), over.begin(), over.end());
  return Record(all);
}

TEST(UpdateFilter, DriverVersionsAndTheReinstallRule) {
  FilterRig rig;
  struct Case {
    const char* installed;
    const char* patch;
    bool applies;
  };
  // Against an offered 6.0.1, an installed 6.0.0 is older and the record applies with patch 0 as
  // well as 7. At an equal version the patch kind decides: 0, 1 and 2 allow a reinstall, while 3
  // and an empty value do not. A newer installed version is refused even with patch 0.
  const Case cases[] =
      {
          {"6.0.0", "0", true},   {"6.0.0", "7", true},  {"6.0.1", "0", true}, {"6.0.1", "1", true},
          {"6.0.1", "2", true},   {"6.0.1", "3", false}, {"6.0.1", "", false}, {"6.0.2", "0", false},
          {"6.0.10", "0", false},  // versions compare part by part: 6.0.10 is newer than 6.0.1
      };
  for (const auto& c : cases) {
    rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", c.installed, ""}});
    const Ids got = rig.filter({lan({{"up_listid", "A_D_1"}, {"up_typever", "6.0.1"}, {"up_patch", c.patch}})});
    EXPECT_EQ(got, c.applies ? Ids{"A_D_1"} : Ids{}) << c.installed << " patch " << c.patch;
  }
}

TEST(UpdateFilter, VersionFieldTest) {
  FilterRig rig;
  struct Case {
    const char* installed;
    bool applies;
  };
  for (const Case c : {Case{"5.10.0.1", true}, Case{"", true}, Case{"5.10.0.3", false}, Case{"5.10.0", true}}) {
    rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", c.installed, ""}});
    const Ids got = rig.filter(
        {lan({{"up_listid", "A_D_1"}, {"up_typever", "6.0"}, {"up_typever_field", "5.10.0.1,5.10.0.2"}})});
    EXPECT_EQ(got, c.applies ? Ids{"A_D_1"} : Ids{}) << c.installed;
  }
}

TEST(UpdateFilter, EveryMatchingDeviceIsTriedAndTheOneThatAppliesGivesTheKey) {
  FilterRig rig;
  // The first device already has 3.0, newer than the offered 2.0, so the search has to go on to
  // the second, which has 1.0.
  rig.set_devices({{"USB\\VID_0A5C&PID_2110", "3.0", ""}, {"USB\\VID_0A5C&PID_2111", "1.0", ""}});
  plat::XmlDoc doc;
  ASSERT_TRUE(
      doc.load_xml("<root>" +
                   enginetest::Record_Markup(Record(
                       {{"up_typevds", "usb\\vid_0a5c&pid_2110,usb\\vid_0a5c&pid_2111"}, {"up_typever", "2.0"}})) +
                   "</root>"));
  std::string key;
  EXPECT_TRUE(Update_Record_Applies(rig.e, doc.root().first_child(), &key));
  EXPECT_EQ(key, "USB\\VID_0A5C&PID_2111");

  // The key ties later records to the same device: a record for the second device alone
  // finds the first record as the same thing.
  const Ids got = rig.filter({
      Record({{"up_listid", "A_D_1"}, {"up_typevds", "USB\\VID_0A5C&PID_2111"}, {"up_typever", "2.0"}}),
      Record({{"up_listid", "B_D_1"}, {"up_typevds", "usb\\vid_0a5c&pid_2111,X"}, {"up_typever", "2.5"}}),
      Record({{"up_listid", "C_D_1"}, {"up_typevds", "USB\\VID_0A5C&PID_2110"}, {"up_typever", "3.5"}}),
  });
  // B replaces A although their detect strings differ, because both resolve to the device ending
  // in 2111 and 2.5 is newer than 2.0. C belongs to the other device, where 3.5 beats the
  // installed 3.0, so it gets a place of its own.
  EXPECT_EQ(got, (Ids{"B_D_1", "C_D_1"}));
}

TEST(UpdateFilter, DuplicatesKeepOneRecordPerDeviceInTheFirstPlace) {
  FilterRig rig;
  rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "1.0", ""}, {"USB\\VID_0A5C&PID_2110", "1.0", ""}});
  // This record stands between the two rivals in the catalogue. If the winner were appended
  // instead of taking over the first place, U_D_1 would come out first.
  const auto usb = Record({{"up_listid", "U_D_1"}, {"up_typevds", "USB\\VID_0A5C"}, {"up_typever", "2.0"}});
  // 2.0 then 3.0, and 3.0 then 2.0: the 3.0 record ends in the first record's place.
  EXPECT_EQ(rig.filter({lan({{"up_listid", "A_D_20"}, {"up_typever", "2.0"}}), usb,
                        lan({{"up_listid", "A_D_30"}, {"up_typever", "3.0"}})}),
            (Ids{"A_D_30", "U_D_1"}));
  EXPECT_EQ(rig.filter({lan({{"up_listid", "A_D_30"}, {"up_typever", "3.0"}}), usb,
                        lan({{"up_listid", "A_D_20"}, {"up_typever", "2.0"}})}),
            (Ids{"A_D_30", "U_D_1"}));

  // R's patch kind, E's patch kind, R's version against E's 2.0.
  struct Case {
    const char* r_patch;
    const char* e_patch;
    const char* r_ver;
    bool replaced;
  };
  // An older R never wins here: 1.5 and 1.9 both lose to 2.0. At equal versions the pair of patch
  // kinds decides, written as R/E: 0/2, 0/1, 1/0 and 2/1 replace, while 0/0 and 2/0 keep E. The
  // order of the pair matters, as 0/2 and 2/0 show. A kind of 5 on either side keeps E, even when
  // R offers 9.0.
  const Case cases[] = {
      {"0", "0", "3.0", true},  {"0", "0", "2.0", false}, {"0", "2", "2.0", true},  {"0", "1", "2.0", true},
      {"0", "1", "1.5", false}, {"1", "0", "2.0", true},  {"1", "2", "1.9", false}, {"2", "0", "2.0", false},
      {"2", "2", "3.0", true},  {"2", "1", "2.0", true},  {"0", "5", "9.0", false}, {"5", "0", "9.0", false},
  };
  // The installed 1.0 is below every version in the table, so both records pass the device test
  // and the duplicate rule alone decides which one stays.
  rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "1.0", ""}});
  for (const auto& c : cases) {
    const Ids got = rig.filter({lan({{"up_listid", "E_D_1"}, {"up_typever", "2.0"}, {"up_patch", c.e_patch}}),
                                lan({{"up_listid", "R_D_1"}, {"up_typever", c.r_ver}, {"up_patch", c.r_patch}})});
    EXPECT_EQ(got, Ids{c.replaced ? "R_D_1" : "E_D_1"}) << c.r_patch << "/" << c.e_patch << " " << c.r_ver;
  }
}

TEST(UpdateFilter, SoftwareAndHotfixDuplicates) {
  FilterRig rig;
  auto hotfix = [](const char* id, const char* kb) {
    return Record({{"up_listid", id},
                   {"up_type", "W"},
                   {"up_typevds", kb},
                   {"up_install_con", ""},
                   {"up_install_str", ""},
                   {"up_devlang", kAbsent}});
  };
  // Two hotfix records with the same KB number both stay as long as their ids differ. The third
  // differs from the first in letter case alone, in id and number, and is dropped as a duplicate.
  EXPECT_EQ(rig.filter({hotfix("A_W_1", "KB896358"), hotfix("B_W_1", "KB896358"), hotfix("a_w_1", "kb896358")}),
            (Ids{"A_W_1", "B_W_1"}));

  auto tool = [](const char* id, const char* ver) {
    return Record({{"up_listid", id},
                   {"up_type", "S"},
                   {"up_typevds", "TOOL"},
                   {"up_typever", ver},
                   {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool"}});
  };
  // Unlike hotfixes, software records with one detect string compete by version: 1.1 replaces 1.0,
  // and 0.9 then fails to replace 1.1.
  EXPECT_EQ(rig.filter({tool("A_S_1", "1.0"), tool("B_S_1", "1.1"), tool("C_S_1", "0.9")}), (Ids{"B_S_1"}));
}

// A driver record that replaces another with a different detect string takes the list's
// record of that string away from its place: a later software record of the same string is
// the same thing as the next record holding it (a hotfix here), not as the driver.
TEST(UpdateFilter, AReplacedDetectStringLeadsToItsNextHolder) {
  FilterRig rig;
  rig.set_devices({{"KB1", "1.0", ""}});
  // A takes the first place as the driver for KB1, and B takes the second as a hotfix with the
  // same string. C finds the same device through "KB1,X" and replaces A, so the string KB1 now
  // leads to B. D is therefore matched with B and takes its place. Matched with the driver
  // instead, its 2.0 would have lost to C's 3.0.
  const Ids got = rig.filter({
      Record({{"up_listid", "A_D_1"}, {"up_typevds", "KB1"}, {"up_typever", "2.0"}, {"up_patch", "0"}}),
      Record({{"up_listid", "B_W_1"},
              {"up_type", "W"},
              {"up_typevds", "KB1"},
              {"up_install_con", ""},
              {"up_install_str", ""},
              {"up_patch", "0"}}),
      Record({{"up_listid", "C_D_1"}, {"up_typevds", "KB1,X"}, {"up_typever", "3.0"}, {"up_patch", "0"}}),
      Record({{"up_listid", "D_S_1"},
              {"up_type", "S"},
              {"up_typevds", "KB1"},
              {"up_typever", "2.0"},
              {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Absent"},
              {"up_patch", "0"}}),
  });
  EXPECT_EQ(got, (Ids{"C_D_1", "D_S_1"}));
}

TEST(UpdateFilter, BaseAndSystemTests) {
  FilterRig rig;
  struct Case {
    Rec over;
    bool applies;
  };
  // Each row changes one field of a record that otherwise applies. In the lists separated by
  // commas one fitting entry is enough, as in 11111111,30871043, and letter case does not matter
  // for the model, the system or the type. A system id of 0 and the model all put no limit on the
  // machine, whereas an empty up_typemodel or up_listid rules the record out.
  const Case cases[] = {
      {{{"up_model", "all"}}, true},
      {{{"up_model", "NT-R560X,nt-r560"}}, true},
      {{{"up_model", "NT-R999"}}, false},
      {{{"up_model_sysid", "0"}}, true},
      {{{"up_model_sysid", "11111111,30871043"}}, true},
      {{{"up_model_sysid", "11111111"}}, false},
      {{{"up_typemodel", ""}}, false},
      {{{"up_os", "xp-pro-sp2"}}, true},
      {{{"up_os", "XP-PRO-SP1"}}, false},
      {{{"up_lang", "0012"}}, false},
      {{{"up_comtype", "d,t"}}, false},
      {{{"up_comtype", "n"}}, true},
      {{{"up_type", "d"}}, true},
      {{{"up_type", "X"}}, false},
      {{{"up_listid", ""}}, false},
  };
  for (const auto& c : cases) {
    // The changed field is added last so that it overrides the default id as well, which the row
    // with an empty up_listid needs.
    Rec over = {{"up_listid", "A_D_1"}};
    over.insert(over.end(), c.over.begin(), c.over.end());
    const Ids got = rig.filter({lan(over)});
    const Ids want = c.applies ? Ids{"A_D_1"} : Ids{};
    EXPECT_EQ(got, want) << c.over[0].first << "=" << c.over[0].second;
  }
}

TEST(UpdateFilter, LanguageOfEachRecord) {
  FilterRig rig;  // a Korean user account on an English Windows
  rig.set_devices({{"USB\\VID_0001", "1.0", ""}, {"USB\\VID_0002", "1.0", ""}, {"USB\\VID_0003", "1.0", ""}});
  // The two codes differ so that the result shows which one a record was compared with. Records
  // that pass the display rule, such as W without up_devlang or any of the three types with 1,
  // must match Ui_Lang. The others must match Lang_Code. So W_W_1 with 0009 stays, while W_W_5,
  // also 0009 but with up_devlang 0, is dropped.
  rig.e.Lang_Code = "0012";
  rig.e.Ui_Lang = "0009";
  auto rec = [](const char* id, const char* type, const char* lang, const std::string& devlang) {
    // The fifth character of the id picks the device, so D_D_2 gets USB\VID_0002, and the other
    // types use their id as detect string. No two records then share a device or string, and none
    // is lost as a duplicate.
    return Record({{"up_listid", id},
                   {"up_type", type},
                   {"up_lang", lang},
                   {"up_devlang", devlang},
                   {"up_typevds", type == std::string("D") ? std::string("USB\\VID_000") + id[4] : std::string(id)},
                   {"up_typever", "2.0"},
                   {"up_install_str", ""},
                   {"up_install_con", type == std::string("S") ? "reg" : ""}});
  };
  const Ids got = rig.filter({
      rec("W_W_1", "W", "0009", kAbsent),
      rec("W_W_2", "W", "0012", kAbsent),
      rec("W_W_3", "W", "0009", " 1 "),
      rec("W_W_4", "W", "0012", "0"),
      rec("W_W_5", "W", "0009", "0"),
      rec("D_D_1", "D", "0012", kAbsent),
      rec("D_D_2", "D", "0009", "1"),
      rec("D_D_3", "D", "0009", kAbsent),
      rec("S_S_1", "S", "0009", "1"),
      rec("S_S_2", "S", "0012", "2"),
  });
  EXPECT_EQ(got, (Ids{"W_W_1", "W_W_3", "W_W_4", "D_D_1", "D_D_2", "S_S_1", "S_S_2"}));
}

TEST(UpdateFilter, SoftwareRulesOnTheInstallCondition) {
  FilterRig rig;
  ASSERT_TRUE(plat::reg_import(R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool]
"Version"="2.0"
"Path"="C:\\Tools"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_8086&DEV_27DF&SUBSYS_0]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCIIDE\IDEChannel\4&1&0&0]
"HardwareID"=multi:"PCI\\VEN_8086&DEV_27DF"
"LocationInformation"="Primary Channel"
"Driver"="{4D36E96A}\\0001"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{4D36E96A}\0001]
"UserMasterDeviceType"=dword:00000003
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\KB896358]
)"));
  rig.machine.write("C:\\Tools\\tool.exe", "t");
  rig.machine.write("C:\\Tools\\sub\\inside.txt", "t");
  // The version goes into the file itself, so the file has to be written first. The rows of kind
  // ver compare against this 2.0.
  ASSERT_TRUE(plat::embed_version_info("C:\\Tools\\tool.exe", plat::VersionInfo::simple("2.0")));
  struct Case {
    const char* type;
    const char* con;
    const char* str;
    const char* value;
    const char* ver;
    const char* patch;
    const char* field;
    bool applies;
  };
  // In the reg rows a missing key or value means not installed, so the record applies. With a
  // version after the comma the stored 2.0 is compared: 2.1 applies, 2.0 applies with patch 0 but
  // not with 4, and 2.10 is held back by the field 1.9. In the file rows a missing file or an
  // unknown folder variable also counts as not installed, and a folder does not count as the file.
  // The kinds size and msi never apply here. A W record without a condition looks for the
  // installed hotfix; with one, the condition decides.
  const Case cases[] = {
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Other", "", "1.0", "0", "0", true},
      {"S", "REG", " HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool ", "", "1.0", "0", "0", false},
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.1", "", "", "9", "0", true},
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.0", "", "", "0", "0", true},
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.0", "", "", "4", "0", false},
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,2.10", "", "", "9", "1.9", false},
      {"S", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Missing,0.1", "", "", "9", "1.9", true},
      {"S", "reg", "DeviceType", "27DF", "", "0", "0", false},
      {"S", "reg", "DeviceType", "27C5", "", "0", "0", true},
      {"S", "file", "find", "%reg%,\\tool.exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "0", "0", true},
      {"S", "file", "find", "%reg%,\\tool.exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "3", "0", false},
      {"S", "file", " Find ", "%reg%,\\gone.exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "3", "0", true},
      {"S", "file", "find", "%nowhere%,\\tool.exe", "", "3", "0", true},
      // file names are found without regard to case, and by wildcards
      {"S", "file", "find", "%reg%,\\TOOL.Exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "3", "0", false},
      {"S", "file", "find", "%reg%,\\to?l.*,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "3", "0", false},
      {"S", "file", "find", "%reg%,\\sub,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "3", "0",
       true},  // a folder
      {"S", "file", "ver", "%reg%,\\tool.exe,2.0.1,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "9", "0",
       true},
      {"S", "file", "ver", "%reg%,\\tool.exe,2.0,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "9", "0",
       false},
      {"S", "file", "ver", "%reg%,\\gone.exe,0.1,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "9", "1.0",
       true},
      {"S", "file", "date", "%reg%,\\gone.exe,200701011200,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "9",
       "0", true},
      {"S", "file", "size", "%reg%,\\tool.exe,HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Path", "", "0", "0", false},
      {"S", "msi", "x", "", "", "0", "0", false},
      {"W", "", "", "", "", "0", "0", false},  // the hotfix is installed
      {"W", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Other", "", "1.0", "0", "0", true},
  };
  for (const auto& c : cases) {
    // The padded KB number matters to the W rows, which must find the hotfix key despite the
    // spaces. up_devlang is left out because a W record is judged by another language when the
    // attribute is there.
    const Ids got = rig.filter({Record({{"up_listid", "A_S_1"},
                                        {"up_type", c.type},
                                        {"up_typevds", " KB896358 "},
                                        {"up_install_con", c.con},
                                        {"up_install_str", c.str},
                                        {"up_install_value", c.value},
                                        {"up_typever", c.ver},
                                        {"up_patch", c.patch},
                                        {"up_typever_field", c.field},
                                        {"up_devlang", kAbsent}})});
    EXPECT_EQ(got, c.applies ? Ids{"A_S_1"} : Ids{}) << c.con << " | " << c.str << " | " << c.value;
  }
}

TEST(UpdateFilter, BeforeConditionGate) {
  FilterRig rig;
  rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "1.0", ""}, {"USB\\VID_0A5C&PID_2110", "1.0", ""}});
  // A passes because the device its condition names is present. B's own device is present too, but
  // its condition asks for one that is not, so B is dropped before it can claim the place that C
  // then takes.
  const Ids got = rig.filter({
      lan({{"up_listid", "A_D_1"}, {"up_before_con", "hwkey"}, {"up_before_str", "USB\\VID_0A5C"}}),
      lan({{"up_listid", "B_D_1"},
           {"up_typevds", "USB\\VID_0A5C"},
           {"up_before_con", "hwkey"},
           {"up_before_str", "USB\\VID_FFFF"}}),
      // The failed condition left no record in its place, so this one is placed.
      lan({{"up_listid", "C_D_1"}, {"up_typevds", "USB\\VID_0A5C"}}),
  });
  EXPECT_EQ(got, (Ids{"A_D_1", "C_D_1"}));
  // The run also leaves a mark in the engine state, so a caller can tell that a record was held
  // back by its condition and not by the device or version tests.
  EXPECT_TRUE(rig.e.Before_Condition_Failed);

  // The condition of an id is the one of the first catalogue record with that id.
  EXPECT_EQ(rig.filter({Record({{"up_listid", "X_D_1"},
                                {"up_typevds", "USB\\VID_FFFF"},
                                {"up_before_con", "hwkey"},
                                {"up_before_str", "USB\\VID_FFFF"}}),
                        lan({{"up_listid", "X_D_1"}})}),
            Ids{});
}

TEST(UpdateFilter, AMalformedBeforeConditionLeavesOutOnlyItsRecord) {
  FilterRig rig;
  rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "1.0", ""}, {"USB\\VID_0A5C&PID_2110", "1.0", ""}});
  // A list from an earlier run is put in place so that a filter that gave up halfway would show:
  // OLD_D_1 would still be there.
  rig.write("up_down.xml", enginetest::Catalogue_Xml({lan({{"up_listid", "OLD_D_1"}})}));
  // B names hwkey twice but supplies one string, and C's verfield string is malformed. Both are
  // left out without ending the run, and D, for the same device, still gets its place.
  const Ids got = rig.filter({
      lan({{"up_listid", "A_D_1"}}),
      lan({{"up_listid", "B_D_1"},
           {"up_typevds", "USB\\VID_0A5C"},
           {"up_before_con", "hwkey&&hwkey"},
           {"up_before_str", "USB\\VID_0A5C"}}),
      lan({{"up_listid", "C_D_1"},
           {"up_typevds", "USB\\VID_0A5C"},
           {"up_before_con", "verfield"},
           {"up_before_str", "-,0.5"}}),
      lan({{"up_listid", "D_D_1"}, {"up_typevds", "USB\\VID_0A5C"}}),
  });
  EXPECT_EQ(got, (Ids{"A_D_1", "D_D_1"}));
}

TEST(UpdateFilter, TheListIsReplacedWholeOrNotAtAll) {
  FilterRig rig;
  const auto old_list = enginetest::Catalogue_Xml({lan({{"up_listid", "OLD_D_1"}})});
  rig.write("up_down.xml", old_list);

  // No catalogue: an empty list, and a read-only hidden list left over is replaced too.
  ASSERT_TRUE(plat::set_attributes(rig.path("up_down.xml"), plat::kAttrReadOnly | plat::kAttrHidden));
  rig.write("up_down_tmp.xml", "left over");
  ASSERT_TRUE(plat::set_attributes(rig.path("up_down_tmp.xml"), plat::kAttrReadOnly));
  EXPECT_TRUE(Update_List_Filter(rig.e));
  EXPECT_EQ(List_Ids(rig.path("up_down.xml")), Ids{});
  EXPECT_TRUE(plat::file_exists(rig.path("up_down.xml")));
  EXPECT_FALSE(plat::file_exists(rig.path("up_down_tmp.xml")));

  // The temporary list cannot be written: the run fails and the list stays as it was.
  rig.write("up_down.xml", old_list);
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({lan({{"up_listid", "A_D_1"}})}));
  // A folder with the name of the temporary file makes writing it impossible. Because the new list
  // is built there first, the failure comes before up_down.xml is touched, and the comparison
  // below finds its old text.
  ASSERT_TRUE(plat::make_dir(rig.path("up_down_tmp.xml")));
  EXPECT_FALSE(Update_List_Filter(rig.e));
  EXPECT_EQ(plat::read_file(rig.path("up_down.xml")), old_list);

  // A catalogue that does not parse holds no record.
  ASSERT_TRUE(plat::remove_dir(rig.path("up_down_tmp.xml")));
  // Such a catalogue is not a failure: the run returns true and the old list gives way to an empty
  // one.
  rig.write("up_temp.xml", "<root><user_update up_listid='A_D_1'");
  EXPECT_TRUE(Update_List_Filter(rig.e));
  EXPECT_EQ(List_Ids(rig.path("up_down.xml")), Ids{});
}

// Records at any depth of the catalogue count, in document order.
TEST(UpdateFilter, RecordsAtAnyDepthInDocumentOrder) {
  FilterRig rig;
  // Three separate devices keep the records from competing as duplicates, so the nested B has to
  // appear between A and C.
  rig.set_devices({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "6.0.0", ""},
                   {"USB\\VID_0A5C&PID_2110", "1.0", ""},
                   {"USB\\VID_1111&PID_2222", "1.0", ""}});
  const auto rec = [](const char* id, const char* vds) {
    return enginetest::Record_Markup(lan({{"up_listid", id}, {"up_typevds", vds}}));
  };
  rig.write("up_temp.xml", "<?xml version='1.0' encoding='utf-8'?>\r\n<root>" + rec("A_D_1", "PCI\\VEN_10EC&DEV_8136") +
                               "<group><more>" + rec("B_D_1", "USB\\VID_0A5C&PID_2110") + "</more></group>" +
                               rec("C_D_1", "USB\\VID_1111&PID_2222") + "</root>\r\n");
  ASSERT_TRUE(Update_List_Filter(rig.e));
  EXPECT_EQ(List_Ids(rig.path("up_down.xml")), (Ids{"A_D_1", "B_D_1", "C_D_1"}));
}

TEST(UpdateFilter, RecordsAreCopiedUnchanged) {
  FilterRig rig;
  const auto rec = lan(
      {{"up_listid", "A_D_1"}, {"up_reasontitle", "Ein \"neuer\" Treiber & mehr"}, {"up_reasondesc", "x@@@y"}});
  rig.filter({rec});
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(rig.path("up_down.xml")));
  const auto node = doc.select_single("//user_update");
  EXPECT_EQ(Update_Record_Read(node), rec);
  // Comparing values alone would miss attributes written in another order, so the names are
  // compared as a sequence.
  std::vector<std::string> names;
  for (auto a : node.attributes()) names.push_back(a.name());
  EXPECT_EQ(names, std::vector<std::string>(kUpdateAttrs.begin(), kUpdateAttrs.end()));
}

}  // namespace
