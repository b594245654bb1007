// The item list lifecycle and the install history.

#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "engine/item_list.h"
#include "engine_fixtures.h"
#include "local_lists_fixtures.h"
#include "platform/registry.h"

namespace {

using enginetest::Pool_List;
using enginetest::Pool_Os;
using enginetest::Record;
using enginetest::Rig;

// The id stops before SUBSYS, while SetUp lists the installed device as this text plus
// &SUBSYS_30871043&REV_02. A record made with it therefore has to match by the leading part of the
// hardware id.
constexpr const char* kLan = "PCI\\VEN_10EC&DEV_8136";

// One row of the item list in a form that is easy to compare. The flags are joined in the order
// given, so 11110000 means webselect, downselect, curselect and setupselect are 1, and download,
// runsetup, setup and setupsrc are 0. A missing attribute adds no character and shifts the ones
// after it.
struct Item {
  std::string id, detect, patch,
      flags;  // flags: webselect downselect curselect setupselect download runsetup setup setupsrc
};

struct ItemList : ::testing::Test {
  Rig rig;
  // Refers into rig, so rig must stay declared above it: members are initialised in the order of
  // declaration.
  engine::Engine& e = rig.e;
  void SetUp() override {
    rig.write("driver.xml",
              enginetest::Driver_Xml({{std::string(kLan) + "&SUBSYS_30871043&REV_02", "1.0", "6-14-2006"}}));
    // Has to come after the write of driver.xml, which gives the device driver version 1.0. The
    // version cases below are measured against that number.
    engine::Device_List_Load(e);
    // An item list must be there before a pass can add to it; kTrayItems selects this file.
    rig.write("up_list_1.xml", engine::kEmptyDataXml);
    common::Center_Ini_Write("autoplay", "fullsetupdir", "D:\\full\\");
    common::Center_Ini_Write("autoplay", "setupdir", "D:\\");
  }
  // Replaces the list of applicable updates as a whole, so a record from an earlier call is gone
  // afterwards.
  void Down(const std::vector<engine::Update_Values>& recs) {
    rig.write("up_down.xml", enginetest::Catalogue_Xml(recs));
  }
  // Gives the driver pool and the software pool the same model and version, so a case can use a D
  // or an S record without a pool of its own.
  void Pool(const std::string& sysname, const std::string& ver) {
    Pool_Os os;
    os.ver = ver;
    // The pool text carries doubled backslashes and the catalogue single ones, so a match depends
    // on the lookup evening them out.
    rig.write("html\\pool\\eng\\DRIVERpool.xml",
              enginetest::Pool_Xml({{sysname, {{{"PCI\\\\VEN_10EC&DEV_8136"}, {os}}}}}));
    rig.write("html\\pool\\eng\\softwarepool.xml", enginetest::Pool_Xml({{sysname, {{{"Tool"}, {os}}}}}));
  }
  std::vector<Item> Items() {
    std::vector<Item> out;
    plat::XmlDoc doc;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(doc.load(rig.path("up_list_1.xml")));
    for (const auto& x : doc.select_all("//item")) {
      const auto n = x.node();
      std::string flags;
      for (const char* a :
           {"webselect", "downselect", "curselect", "setupselect", "download", "runsetup", "setup", "setupsrc"})
        flags += plat::xml_attr(n, a);
      out.push_back({plat::xml_attr(n, "id"), plat::xml_attr(n, "detect"), plat::xml_attr(n, "patch"), flags});
    }
    return out;
  }
  // Gives id/patch in document order, for example 070101_D_LAN/2. An item without a patch
  // attribute ends in the bare slash.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& i : Items()) ids.push_back(i.id + "/" + i.patch);
    return ids;
  }
};

// A driver record for the LAN device (installed driver 1.0); its install test asks for the
// driver version installed_ver.
engine::Update_Values Lan(const std::string& id = "070101_D_LAN", const std::string& ver = "2.0",
                          const std::string& patch = "0", const std::string& installed_ver = "9.9") {
  // The default 9.9 does not match the installed 1.0, so the update counts as not yet installed.
  // Passing 1.0 makes the install test succeed.
  return Record({{"up_listid", id},
                 {"up_typevds", kLan},
                 {"up_typever", ver},
                 {"up_patch", patch},
                 {"up_install_str", "DriverVersion"},
                 {"up_install_value", installed_ver}});
}

// The record's 2.0 is newer than the installed 1.0, and the pool's 2.0 is not newer than the
// record, so the update becomes an item.
TEST_F(ItemList, NewDriverItemWhenThePoolHoldsNothingNewer) {
  Pool("NT-R560", "2.0");
  Down({Lan()});
  engine::New_Item_Check(e, engine::kTrayItems);
  const auto items = Items();
  // Stops the test here if the list is empty, since items[0] is read next.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "070101_D_LAN");
  EXPECT_EQ(items[0].detect, kLan);
  EXPECT_EQ(items[0].patch, "0");
  EXPECT_EQ(items[0].flags, "11110000");
  // A second pass adds nothing: the same id with the same patch is listed.
  engine::New_Item_Check(e, engine::kTrayItems);
  EXPECT_EQ(Items().size(), 1u);
}

TEST_F(ItemList, WhichUpdatesBecomeItems) {
  // The install string names a registry value and, after the comma, the version wanted there. The
  // same version goes into up_typever, so one argument sets both.
  auto sw = [](const std::string& id, const std::string& ver, const std::string& patch = "0") {
    return Record({{"up_listid", id},
                   {"up_type", "S"},
                   {"up_typevds", "Tool"},
                   {"up_typever", ver},
                   {"up_patch", patch},
                   {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version," + ver}});
  };
  // Stands for an installed Tool 1.9, which the software rows at the end of the table are measured
  // against.
  ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n\"Version\"=\"1.9\"\n"));
  // Each row sets the pool's model and version and the offered records, then names the items
  // expected as id/patch. The patch decides how strict the check is: with 0 the update must be
  // newer than what is installed and needs a pool list for the model without a newer setup; the
  // rows with 2 pass without such a list and with an equal version, but not with 0.9 against the
  // installed 1.0.
  struct Case {
    const char* what;
    std::string pool_model, pool_ver;
    std::vector<engine::Update_Values> down;
    std::vector<std::string> items;
  } cases[] = {
      {"pool holds a newer setup", "NT-R560", "3.0", {Lan()}, {}},
      {"no pool list names the model", "NT-X10", "2.0", {Lan()}, {}},
      {"patch 2 needs no pool", "NT-X10", "2.0", {Lan("070101_D_LAN", "2.0", "2")}, {"070101_D_LAN/2"}},
      {"same version, patch 0", "NT-R560", "1.0", {Lan("070101_D_LAN", "1.0")}, {}},
      {"same version, patch 1", "NT-R560", "1.0", {Lan("070101_D_LAN", "1.0", "1")}, {"070101_D_LAN/1"}},
      {"same version, patch 1, installed", "NT-R560", "1.0", {Lan("070101_D_LAN", "1.0", "1", "1.0")}, {}},
      {"older than the installed driver", "NT-R560", "0.5", {Lan("070101_D_LAN", "0.9", "2")}, {}},
      {"Windows update whatever the pool",
       "NT-X10",
       "9.0",
       {Record({{"up_listid", "070101_W_KB1"}, {"up_type", "W"}, {"up_typevds", "KB1"}, {"up_install_str", ""}})},
       {"070101_W_KB1/0"}},
      {"no class",
       "NT-R560",
       "2.0",
       {Record({{"up_listid", "x_D_1"}, {"up_typevds", kLan}, {"up_typever", "2.0"}, {"up_typemodel", ""}})},
       {}},
      // The registry value 1.9 against the wanted 1.10: newer, compared as versions.
      {"1.10 over 1.9", "NT-R560", "1.0", {sw("070101_S_TOOL", "1.10")}, {"070101_S_TOOL/0"}},
      {"1.9 over 1.9", "NT-R560", "1.0", {sw("070101_S_TOOL", "1.9")}, {}},
      {"1.9 over 1.9, patch 2", "NT-R560", "1.0", {sw("070101_S_TOOL", "1.9", "2")}, {"070101_S_TOOL/2"}},
      {"before-condition fails",
       "NT-R560",
       "2.0",
       {Record({{"up_listid", "070101_D_LAN"},
                {"up_typevds", kLan},
                {"up_typever", "2.0"},
                {"up_before_con", "hwkey"},
                {"up_before_str", "PCI\\VEN_FFFF"}})},
       {}},
  };
  for (const auto& c : cases) {
    // Without this reset an item left by an earlier row would stay in the list, and an update with
    // the same id and patch would be skipped as already listed.
    rig.write("up_list_1.xml", engine::kEmptyDataXml);
    Pool(c.pool_model, c.pool_ver);
    Down(c.down);
    engine::New_Item_Check(e, engine::kTrayItems);
    EXPECT_EQ(Ids(), c.items) << c.what;
  }
}

// An item is told apart by id and patch together. The listed patch 0 does not stop patch 2 of the
// same id from being added, and the old row stays first.
TEST_F(ItemList, SameIdWithAnotherPatchIsAddedBeside) {
  Pool("NT-R560", "2.0");
  Down({Lan("070101_D_LAN", "2.0", "2")});
  rig.write("up_list_1.xml", "<root><item id='070101_d_lan' detect='x' patch='0'/></root>");
  engine::New_Item_Check(e, engine::kTrayItems);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"070101_d_lan/0", "070101_D_LAN/2"}));
  // The id is compared without regard to case, the patch exactly: patch 1 is in neither row and is
  // not found.
  EXPECT_TRUE(engine::Item_Patch_Find(e, engine::kTrayItems, "070101_D_LAN", "2"));
  EXPECT_TRUE(engine::Item_Patch_Find(e, engine::kTrayItems, "070101_d_LAN", "0"));
  EXPECT_FALSE(engine::Item_Patch_Find(e, engine::kTrayItems, "070101_D_LAN", "1"));
}

TEST_F(ItemList, DownloadFlagsFollowTheFilesOnDisk) {
  // The name in the last record leads from update\T_D_1 back up to up_down.xml, a file that does
  // exist, so existence alone must not set the flag.
  Down({Record({{"up_listid", "A_D_1"}, {"up_filename", "a.exe"}, {"up_filesize", "4"}}),
        Record({{"up_listid", "B_D_1"}, {"up_filename", "b.exe"}, {"up_filesize", "4"}}),
        Record({{"up_listid", "C_D_1"}, {"up_filename", "c.exe"}, {"up_filesize", "4"}}),
        Record({{"up_listid", "P_D_1"}, {"up_filename", "p.exe"}, {"up_filesize", "4"}, {"up_priority", "0"}}),
        Record({{"up_listid", "T_D_1"}, {"up_filename", "..\\..\\up_down.xml"}, {"up_filesize", "1"}})});
  // Downloads lie in update, in a folder named after the list id, under the record's up_filename.
  // Four bytes match up_filesize 4, three fall short.
  rig.write("update\\A_D_1\\a.exe", "1234");
  rig.write("update\\B_D_1\\b.exe", "123");
  rig.write("update\\C_D_1\\c.exe", "123");
  rig.write("update\\P_D_1\\p.exe", "1234");
  // A, B and T start with the opposite of the flag expected for them, so they show that the check
  // writes. C, P, X and E start with the expected value and show which items it leaves alone.
  rig.write("up_list_1.xml",
            "<root><item id='A_D_1' detect='d' download='0' setup='0'/>"
            "<item id='B_D_1' detect='d' download='1' setup='0'/>"
            "<item id='C_D_1' detect='d' download='1' setup='1'/>"
            "<item id='P_D_1' detect='d' download='0' setup='0'/>"
            "<item id='X_D_1' detect='d' download='1' setup='0'/>"
            "<item id='E_D_1' detect='' download='1' setup='0'/>"
            "<item id='T_D_1' detect='d' download='1' setup='0'/></root>");
  engine::Download_State_Check(e, engine::kTrayItems);
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(rig.path("up_list_1.xml")));
  std::string flags;
  for (const auto& x : doc.select_all("//item")) flags += plat::xml_attr(x.node(), "download");
  // In full; one byte short; short but installed; not offered; not listed; no detect; a
  // file name that leaves the download folder.
  EXPECT_EQ(flags, "1010110");
}

// KEEP_D_1 has an applicable record. GONE_D_1 has none, and BLOCK_D_1 asks for hardware that is
// not present. The row keep_d_1 goes too, because this lookup respects case, unlike
// Item_Patch_Find.
TEST_F(ItemList, CleanUpDropsItemsOfDroppedOrBlockedUpdates) {
  Down({Record({{"up_listid", "KEEP_D_1"}}),
        Record({{"up_listid", "BLOCK_D_1"}, {"up_before_con", "hwkey"}, {"up_before_str", "PCI\\VEN_FFFF"}})});
  rig.write("up_list_1.xml",
            "<root><item id='KEEP_D_1'/><item id='GONE_D_1'/><item id='BLOCK_D_1'/><item id='keep_d_1'/></root>");
  // Set as if an earlier check had failed. KEEP_D_1 must survive all the same, so the old value
  // must not decide about the next item.
  e.Before_Condition_Failed = true;
  engine::Item_List_Clean(e, engine::kTrayItems);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"KEEP_D_1/"}));
  EXPECT_TRUE(engine::Update_Entry_Exists(e, "KEEP_D_1"));
  EXPECT_FALSE(engine::Update_Entry_Exists(e, "keep_d_1"));
}

TEST_F(ItemList, HistoryRecordsResultAndSource) {
  // The first key marks hotfix KB1 as installed, the second gives Tool version 3.0. Both must be
  // there before the saves, which test the install conditions at that moment.
  ASSERT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB1]\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n\"Version\"=\"3.0\"\n"));
  Pool("NT-R560", "1.0");
  // D_D_1 asks for driver 1.0, which is installed, and D_D_2 for 2.0, which is not. The blanks
  // around KB1 must not keep it from matching the registry key.
  Down({Lan("D_D_1", "1.0", "0", "1.0"), Lan("D_D_2", "2.0", "0", "2.0"),
        Record({{"up_listid", "W_W_1"}, {"up_type", "W"}, {"up_typevds", " KB1 "}, {"up_typever", "5"}}),
        Record({{"up_listid", "S_S_1"},
                {"up_type", "S"},
                {"up_typevds", "Tool"},
                {"up_typever", "3.0"},
                {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version,3.0"}}),
        Record({{"up_listid", "N_D_1"}, {"up_typevds", "PCI\\VEN_9999"}, {"up_typever", "4.0"}})});
  // The setupsrc text is the source, a comma and the version recorded. D_D_1 gives 0,1.0 with
  // result 1 from its own record. From the pool the version is again 1.0, but the pool's condition
  // asks for a registry key that was not imported, so the result turns 0.
  struct Case {
    const char *id, *source, *result, *setupsrc;
  } cases[] = {
      {"D_D_1", "0", "1", "0,1.0"},                              // the installed driver has the record's version
      {"D_D_2", "0", "0", "0,2.0"}, {"W_W_1", "0", "1", "0,5"},  // the hotfix is listed
      {"W_W_1", "1", "1", "1,5"},   {"S_S_1", "0", "1", "0,3.0"},
      {"D_D_1", "1", "0", "1,1.0"},  // from the pool: the pool's version and condition
      {"N_D_1", "1", "0", "1,"},     // the pool does not list the device
  };
  for (const auto& c : cases) {
    // The saves build on one another in the same up_his.xml. W_W_1 and D_D_1 are saved twice, and
    // the checks below must see the later save.
    engine::Install_History_Save(e, engine::kTrayItems, c.id, "080115", c.source);
    plat::XmlDoc his;
    ASSERT_TRUE(his.load(rig.path("up_his.xml")));
    const auto rec = engine::Update_Record_Find(his.doc(), c.id);
    ASSERT_TRUE(rec) << c.id;
    EXPECT_EQ(plat::xml_attr(rec, "up_install_date"), "080115");
    EXPECT_EQ(plat::xml_attr(rec, "up_install_result"), c.result) << c.id << " " << c.source;
    EXPECT_EQ(plat::xml_attr(rec, "setupsrc"), c.setupsrc) << c.id << " " << c.source;
    // The three history attributes follow the 41 of the record.
    std::vector<std::string> last;
    for (auto a : rec.attributes()) last.push_back(a.name());
    // 41 record attributes and 3 history ones make 44, so the history part takes the indexes 41 to
    // 43.
    ASSERT_EQ(last.size(), 44u);
    EXPECT_EQ(last[41], "up_install_date");
    EXPECT_EQ(last[43], "setupsrc");
  }
  // One record per update id, the newest install in the first one's place.
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_his.xml")),
            (std::vector<std::string>{"D_D_1", "D_D_2", "W_W_1", "S_S_1", "N_D_1"}));
  EXPECT_EQ(e.Items.Recorded_Version, "");

  // An id no longer in the applicable list keeps its old record and the recorded version.
  e.Items.Recorded_Version = "kept";
  engine::Install_History_Save(e, engine::kTrayItems, "GONE_D_1", "080116", "0");
  EXPECT_EQ(e.Items.Recorded_Version, "kept");
}

// Driver_Ver_Same answers with the text 1 or 0. It compares the installed 1.0 with the version of
// the latest save: D_D_1 gives 1, D_D_2 with 2.0 gives 0.
TEST_F(ItemList, InstalledDriverVersionAgainstTheHistory) {
  Pool("NT-R560", "2.0");
  Down({Lan("D_D_1", "1.0", "0", "1.0"), Lan("D_D_2", "2.0", "0", "2.0")});
  engine::Install_History_Save(e, engine::kTrayItems, "D_D_1", "080115", "0");
  EXPECT_EQ(engine::Driver_Ver_Same(e, "0"), "1");
  engine::Install_History_Save(e, engine::kTrayItems, "D_D_2", "080115", "0");
  EXPECT_EQ(engine::Driver_Ver_Same(e, "0"), "0");
  engine::Install_History_Save(e, engine::kTrayItems, "D_D_1", "080115", "1");  // recorded: the pool's 2.0
  EXPECT_EQ(engine::Driver_Ver_Same(e, "1"), "0");
  // After a save from the pool the argument matters: 1 compares the pool's 2.0 and gives 0, while
  // 0 compares the record's own 1.0 and gives 1.
  EXPECT_EQ(engine::Driver_Ver_Same(e, "0"), "1");
}

// One item must be both selected and sourced from the network. In the first list a is selected but
// on HDD, and b is on the network but not selected, so the two halves must not be added up across
// items.
TEST_F(ItemList, NetworkSelection) {
  rig.write("up_list_1.xml",
            "<root><item id='a' webselect='1' filesrc='HDD'/><item id='b' webselect='0' filesrc='NETWORK'/></root>");
  EXPECT_FALSE(engine::WebSelect_Network_Set(e, engine::kTrayItems));
  // Lower case on purpose: the source name is compared without regard to case.
  rig.write("up_list_1.xml", "<root><item id='a' webselect='1' filesrc='network'/></root>");
  EXPECT_TRUE(engine::WebSelect_Network_Set(e, engine::kTrayItems));
}

}  // namespace
