// Where each item's install file comes from, and the lookups in the local lists and pools.

#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modcdfile.h"
#include "engine_fixtures.h"
#include "forms/testing.h"
#include "local_lists_fixtures.h"

namespace {

using enginetest::Entry;
using enginetest::Pool_Entry;
using enginetest::Pool_List;
using enginetest::Pool_Os;
using enginetest::Record;
using enginetest::Rig;

// Sources are looked up in up to four places: the download folder, the pools, the local lists and
// the setup folders named in the settings. The tests place files in some of them and check which
// one answers. Lookups leave their details in e.Items.Local_Setup, which the next lookup
// overwrites.
struct LocalSources : ::testing::Test {
  forms::VirtualSession session;
  Rig rig;
  engine::Engine& e = rig.e;
  void SetUp() override {
    Settings("D:\\fullsetup\\", "D:\\");
    // The folder in which entries with the location HDD2 are looked for.
    common::Center_Ini_Write("hdd", "path", "C:\\hddcopy\\");
  }
  // Takes the full-setup folder first and the setup folder second. Tests call it again halfway to
  // move the folders without touching the lists.
  static void Settings(const char* full, const char* setup) {
    common::Center_Ini_Write("autoplay", "fullsetupdir", full);
    common::Center_Ini_Write("autoplay", "setupdir", setup);
  }
  // Takes finished item elements, so a test controls the attributes and their absence. The order
  // matters where the first match decides.
  void Items(const std::vector<std::string>& items) {
    std::string x = "<?xml version='1.0' encoding='utf-8'?><root>";
    for (const auto& i : items) x += i;
    rig.write("up_list_1.xml", x + "</root>");
  }
  // Returns filesrc and download. A missing filesrc is reported as (none), which keeps it apart
  // from an empty one, the result expected for CD_D_Gone.
  std::pair<std::string, std::string> Source_Of(const std::string& id) {
    plat::XmlDoc doc;
    EXPECT_TRUE(doc.load(rig.path("up_list_1.xml")));
    // Compares the id exactly and puts it between apostrophes, so ids passed here must not contain
    // one.
    const auto item = doc.select_single("//item[@id='" + id + "']");
    return {item.attribute("filesrc") ? plat::xml_attr(item, "filesrc") : "(none)", plat::xml_attr(item, "download")};
  }
  void Pool(const std::vector<Pool_List>& lists, bool driver = true) {
    rig.write(driver ? "html\\pool\\eng\\DRIVERpool.xml" : "html\\pool\\eng\\softwarepool.xml",
              enginetest::Pool_Xml(lists));
  }
};

// One list serves two models, so the machine's NT-R560 has to be found as a member of the
// comma-separated SYSNAME, not as the whole text.
Pool_List Lan_Pool(const std::string& ver = "2.0") {
  Pool_Os os;
  os.ver = ver;
  return {"NT-R560, NT-X10", {{{"PCI\\\\VEN_10EC&DEV_8136"}, {os}}}};
}

// A complete download comes first, then the pool, then the local lists. An id starting with CD_
// names a local entry directly by type letter and name, while Tool_S_TOOL is traced back to the
// entry Tool.
TEST_F(LocalSources, FileSourcesOfTheItems) {
  rig.write("up_down.xml", enginetest::Catalogue_Xml({
                               Record({{"up_listid", "1_D_HDD"},
                                       {"up_filename", "x.exe"},
                                       {"up_filesize", "3"},
                                       {"up_typevds", "PCI\\VEN_10EC&DEV_8136"},
                                       {"up_typever", "2.0"}}),
                               Record({{"up_listid", "1_D_SHORT"},
                                       {"up_filename", "x.exe"},
                                       {"up_filesize", "3"},
                                       {"up_typevds", "PCI\\VEN_1111&DEV_2222"}}),
                               Record({{"up_listid", "1_D_POOL"},
                                       {"up_filename", "y.exe"},
                                       {"up_filesize", "3"},
                                       {"up_typevds", "PCI\\VEN_10EC&DEV_8136&SUBSYS_1"},
                                       {"up_typever", "1.5"}}),
                           }));
  // Three bytes match up_filesize and count as complete. The next file has two of three bytes and
  // does not.
  rig.write("update\\1_D_HDD\\x.exe", "abc");
  rig.write("update\\1_D_SHORT\\x.exe", "ab");
  Pool({Lan_Pool()});
  // The setup that the pool and the local entries name, found under the full-setup folder.
  rig.machine.write("D:\\fullsetup\\driver\\lan\\setup.exe", "s");
  Entry lan, tool, gone;
  lan.name = "Lan";
  lan.location = "hdd2";
  tool.tag = "TOOL";
  tool.name = "Tool";
  tool.location = "cd";
  rig.write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {lan}));
  rig.write("software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {tool}));
  // The value old stands in filesrc beforehand, so an item passed over by the check would show up
  // in the comparison.
  auto item = [](const std::string& id, const std::string& download = "0") {
    return "<item id='" + id + "' detect='d' download='" + download + "' filesrc='old'/>";
  };
  // 1_D_SHORT2 has no record in up_down.xml and starts with download 1, CD_D_Gone has no entry in
  // the local lists.
  Items({item("1_D_HDD"), item("1_D_SHORT"), item("1_D_SHORT2", "1"), item("1_D_POOL"), item("CD_D_Lan"),
         item("CD_D_Gone"), item("CD_S_Tool"), item("Tool_S_TOOL")});
  engine::File_Source_Set(e, engine::kTrayItems);
  EXPECT_EQ(session.now(), 100);

  struct Case {
    const char* id;
    const char* filesrc;
    const char* download;
  } cases[] = {
      {"1_D_HDD", "HDD", "1"},  // downloaded in full, though the pool has it too
      {"1_D_SHORT", "NETWORK", "0"}, {"1_D_SHORT2", "NETWORK", "1"},
      {"1_D_POOL", "CD", "1"},   // the pool's setup in a full-setup folder outside the install folder
      {"CD_D_Lan", "HDD", "1"},  // the entry's location, HDD2 read as HDD
      {"CD_D_Gone", "", "0"},        {"CD_S_Tool", "CD", "1"},
      {"Tool_S_TOOL", "CD", "1"},  // a local record found by its name
  };
  for (const auto& c : cases) {
    const auto [src, down] = Source_Of(c.id);
    EXPECT_EQ(src, c.filesrc) << c.id;
    EXPECT_EQ(down, c.download) << c.id;
  }

  // Full-setup data kept under the install folder counts as the hard disk.
  Settings("C:\\Program Files\\Norvik\\update\\fullsetup\\", "D:\\");
  // Written relative to the install folder, which puts it into the full-setup folder just set.
  rig.write("fullsetup\\driver\\lan\\setup.exe", "s");
  EXPECT_EQ(engine::File_Source_Get(e, engine::kTrayItems, "1_D_POOL"), "HDD");
  EXPECT_EQ(engine::File_Source_Get(e, engine::kTrayItems, "Tool_S_TOOL"), "HDD");
  // The setup lies in D:\fullsetup, which neither setting names now: the lookup tries
  // C:\empty\driver\lan and D:\driver\lan.
  Settings("C:\\empty\\", "D:\\");
  EXPECT_EQ(engine::File_Source_Get(e, engine::kTrayItems, "Tool_S_TOOL"),
            "NETWORK");  // its setup is in neither folder
}

TEST_F(LocalSources, LocalEntriesByLocation) {
  Entry pkg, copy, cd;
  pkg.name = "Pkg";
  pkg.location = "HDD";
  // ID and FILENAME make the entry a package, stored as update\PKG1\pkg.cab. Its setup path is
  // taken relative to that package folder.
  pkg.os_attrs = " ID='PKG1' FILENAME='pkg.cab'";
  pkg.setup = "drv\\\\setup.exe";
  copy.name = "Copy";
  copy.location = "HDD2";
  cd.name = "Cd";
  cd.location = "CD";
  cd.setup = "cd\\\\setup.exe";
  Entry bad = cd;
  bad.name = "Bad";
  bad.setup = "..\\\\..\\\\WINDOWS\\\\evil.exe";
  Entry badpkg = pkg;
  badpkg.name = "BadPkg";
  // As a folder name this ID leads out of update to the folder above it.
  badpkg.os_attrs = " ID='..' FILENAME='pkg.cab'";
  rig.write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {pkg, copy, cd, bad, badpkg}));
  rig.machine.write("C:\\WINDOWS\\evil.exe", "x");
  // Puts a file at the very place the .. in the ID leads to, so the refusal expected below can't
  // come from a missing file.
  rig.machine.write("C:\\Program Files\\Norvik\\update\\..\\pkg.cab", "x");
  rig.machine.write("D:\\cd\\setup.exe", "x");  // the setup folder only

  // The entry is in the list, but its package is not on the disk yet, and that alone makes the
  // lookup fail.
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D_Pkg", ""));
  rig.write("update\\PKG1\\pkg.cab", "cab");
  ASSERT_TRUE(engine::Local_Item_Find(e, "CD_D_Pkg", ""));
  // The setup itself does not exist here. For a package the presence of the cab is enough, and the
  // path tells where the setup will be after unpacking.
  EXPECT_EQ(e.Items.Local_Setup.Setup_Path, rig.path("update\\PKG1\\drv\\setup.exe"));
  EXPECT_EQ(e.Items.Local_Setup.Unpack_File, rig.path("update\\PKG1\\pkg.cab"));  // unpacked before the setup
  EXPECT_EQ(e.Items.Local_Setup.Detect, "PCI\\VEN_10EC&DEV_8136");

  // Its setup name is driver\lan\setup.exe, which is not in the copy folder until the next line
  // writes it.
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D_Copy", ""));
  rig.machine.write("C:\\hddcopy\\driver\\lan\\setup.exe", "x");
  // The id has copy and the entry Copy, so names are compared without regard to case.
  ASSERT_TRUE(engine::Local_Item_Find(e, "CD_D_copy", "1"));
  EXPECT_EQ(e.Items.Local_Setup.Setup_Path, "C:\\hddcopy\\driver\\lan\\setup.exe");
  EXPECT_EQ(e.Items.Local_Setup.Unpack_File, "");  // a lookup after a package leaves none behind

  // The last argument selects the folder: empty asks the full-setup folder, 1 the setup folder,
  // where this file lies.
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D_Cd", ""));
  EXPECT_TRUE(engine::Local_Item_Find(e, "CD_D_Cd", "1"));
  EXPECT_TRUE(
      engine::CD_Item_Exists(e, engine::kTrayItems, "CD_D_Cd"));  // the full-setup folder, then the setup folder
  EXPECT_EQ(e.Items.Local_Setup.Setup_Path, "D:\\cd\\setup.exe");
  EXPECT_EQ(engine::Local_Location_Get(e, "CD_D_cd"), "CD");
  // X is not one of the list types D, S and W, so there is no list to search and the location
  // comes back empty.
  EXPECT_EQ(engine::Local_Location_Get(e, "CD_X_Cd"), "");

  // Names from the list that would reach outside their folder are treated as missing.
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D_Bad", "1"));
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D_BadPkg", ""));
  EXPECT_FALSE(engine::Local_Item_Find(e, "CD_D", ""));  // no name part
}

// The item's fileupchk chooses between two parameter sets: 1 takes the upgrade parameters, 0 the
// fresh ones. An entry without upgrade parameters falls back to the fresh ones even when marked,
// as NoUp does.
TEST_F(LocalSources, RecordTakesTheUpgradeParametersOfMarkedItems) {
  Entry up, noup;
  up.name = "Up";
  up.silent_par = "/fresh";
  up.silent_uppar = "/upgrade";
  noup.name = "NoUp";
  noup.silent_par = "/fresh";
  noup.silent_uppar = "";
  rig.write("software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {up, noup}));
  rig.machine.write("D:\\fullsetup\\driver\\lan\\setup.exe", "s");
  struct Case {
    const char* id;
    const char* fileupchk;
    const char* params;
  } cases[] = {{"CD_S_Up", "1", "/upgrade"}, {"CD_S_Up", "0", "/fresh"}, {"CD_S_NoUp", "1", "/fresh"}};
  for (const auto& c : cases) {
    Items({std::string("<item id='") + c.id + "' fileupchk='" + c.fileupchk + "'/>"});
    // Fills Local_Setup as a side effect, so it has to run before the fields below are read.
    ASSERT_TRUE(engine::CD_Item_Exists(e, engine::kTrayItems, c.id)) << c.id;
    const auto& r = e.Items.Local_Setup;
    EXPECT_EQ(r.Upgrade_Mark, c.fileupchk);
    EXPECT_EQ(r.Silent_Par, c.params) << c.id << c.fileupchk;
    EXPECT_EQ(r.Silent, "1");
    // Comes from the FIND attribute of the entry's SETUP element.
    EXPECT_EQ(r.Wait_Process, "setup.exe");
    EXPECT_EQ(r.Setup_Type, "1");
  }
}

TEST_F(LocalSources, PoolOsSections) {
  // LH is recognised anywhere in the name and gives OS_LH32 when 32 is in it, otherwise OS_LH64,
  // as for MCE-LH-HOME-SP0 without a number. XP with 64 has a section of its own, 2K matches in
  // either case, and the remaining names here fall to OS_XP.
  struct Case {
    const char* os;
    const char* section;
  } cases[] = {{"2K", "OS_2K"},
               {"2k", "OS_2K"},
               {"LH-PRO32-SP0", "OS_LH32"},
               {"LH-HOME64-SP1", "OS_LH64"},
               {"MCE-LH-HOME-SP0", "OS_LH64"},
               {"XP-PRO64-SP1", "OS_XP64"},
               {"XP-PRO-SP2", "OS_XP"},
               {"MCE-PRO-SP2", "OS_XP"},
               {"ME", "OS_XP"},
               {"98", "OS_XP"}};
  for (const auto& c : cases) EXPECT_EQ(engine::Pool_Os_Section(c.os), c.section) << c.os;
}

TEST_F(LocalSources, PoolAnswersByMode) {
  using engine::Pool_Mode;
  // Lets the File_Source and Download rows succeed on the file, so a false answer there comes from
  // the pool data.
  rig.machine.write("D:\\fullsetup\\driver\\lan\\setup.exe", "s");
  // Longer than the pool's DETECT texts, which need to match its beginning only; PCI\VEN_10EC is
  // enough in some rows.
  const std::string lan = "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043";
  // Three gaps in a pool entry: no version, no setup type, and a section for another system than
  // the rig's.
  Pool_Os no_ver, no_setup_type, other_os;
  no_ver.ver = "";
  no_setup_type.setup_type = "";
  other_os.section = "OS_2K";
  // No_Newer asks whether the pool has nothing better, so a missing version or section answers
  // true, but a missing list for the model or a list without a DETECT answers false. File_Source
  // and Download ask for a usable setup: the pool's version must not be below the item's, and
  // File_Source also fails without a setup type. Versions are compared part by part, so 2.10 is
  // newer than 2.9.
  struct Case {
    const char* what;
    std::vector<Pool_List> pool;
    std::string detect, version;
    engine::Pool_Mode mode;
    bool answer;
  } cases[] = {
      {"no newer: pool not newer", {Lan_Pool("2.0")}, lan, "2.0", Pool_Mode::No_Newer, true},
      {"no newer: pool newer", {Lan_Pool("2.10")}, lan, "2.9", Pool_Mode::No_Newer, false},
      {"no newer: other model", {{"NT-X10", Lan_Pool().entries}}, lan, "1.0", Pool_Mode::No_Newer, false},
      {"no newer: other device passed over",
       {{"NT-R560", {{{"PCI\\\\VEN_1111"}, {Pool_Os{}}}}}},
       lan,
       "1.0",
       Pool_Mode::No_Newer,
       true},
      {"no newer: no DETECT at all", {{"NT-R560", {}}}, lan, "1.0", Pool_Mode::No_Newer, false},
      {"no newer: no VER for this OS",
       {{"NT-R560", {{{"PCI\\\\VEN_10EC"}, {no_ver}}}}},
       lan,
       "1.0",
       Pool_Mode::No_Newer,
       true},
      {"no newer: no section for this OS",
       {{"NT-R560", {{{"PCI\\\\VEN_10EC"}, {other_os}}}}},
       lan,
       "1.0",
       Pool_Mode::No_Newer,
       true},
      {"file source: found in the full-setup folder", {Lan_Pool("2.0")}, lan, "2.0", Pool_Mode::File_Source, true},
      {"file source: item newer than the pool", {Lan_Pool("2.0")}, lan, "2.1", Pool_Mode::File_Source, false},
      {"download: older item", {Lan_Pool("2.0")}, lan, "1.9", Pool_Mode::Download, true},
      {"file source: no setup type",
       {{"NT-R560", {{{"PCI\\\\VEN_10EC"}, {no_setup_type}}}}},
       lan,
       "1.0",
       Pool_Mode::File_Source,
       false},
      {"file source: other model", {{"NT-X10", Lan_Pool().entries}}, lan, "1.0", Pool_Mode::File_Source, false},
      {"install condition answers false", {Lan_Pool("2.0")}, lan, "2.0", Pool_Mode::Install_Condition, false},
  };
  for (const auto& c : cases) {
    // Both pools get the same lists, so the D and S lookups below must give the same answer for a
    // row.
    Pool(c.pool);
    Pool(c.pool, false);
    EXPECT_EQ(engine::Pool_Item_Find(e, engine::kTrayItems, c.detect, "D", c.version, c.mode), c.answer) << c.what;
    EXPECT_EQ(engine::Pool_Item_Find(e, engine::kTrayItems, c.detect, "S", c.version, c.mode), c.answer)
        << c.what << " (software)";
  }

  Pool({Lan_Pool("2.0")});
  // The type letter is accepted in lower case as well.
  ASSERT_TRUE(engine::Pool_Item_Find(e, engine::kTrayItems, lan, "d", "1.0", engine::Pool_Mode::File_Source));
  // A reference to the engine's own record, so the checks after the later lookups see the new
  // contents without fetching it again.
  const auto& r = e.Items.Local_Setup;
  EXPECT_EQ(r.Setup_Path, "D:\\fullsetup\\driver\\lan\\setup.exe");
  // Holds the id that was asked for, not the shorter text of the pool entry.
  EXPECT_EQ(r.Detect, lan);
  EXPECT_EQ(r.Silent_Par, "/p");
  // Found in the setup folder when the full-setup folder lacks it.
  Settings("C:\\empty\\", "D:\\fullsetup\\");
  ASSERT_TRUE(engine::Pool_Item_Find(e, engine::kTrayItems, lan, "D", "1.0", engine::Pool_Mode::Download));
  EXPECT_EQ(r.Setup_Path, "D:\\fullsetup\\driver\\lan\\setup.exe");
  // A failed lookup clears the path and type.
  EXPECT_FALSE(engine::Pool_Item_Find(e, engine::kTrayItems, "PCI\\VEN_9999", "D", "1.0", engine::Pool_Mode::Download));
  EXPECT_EQ(r.Setup_Path, "");
  EXPECT_EQ(r.Setup_Type, "");
}

// Install_Condition returns false even when the entry is found. Its result is what it leaves in
// Pool_Condition: the version, the kind, and the install text split into Str and Value.
TEST_F(LocalSources, PoolInstallConditionForTheHistory) {
  Pool_Os reg, file, plain;
  // The blanks must be gone in the recorded version, which is expected as 3.0.
  reg.ver = " 3.0 ";
  file.install_con = "file";
  file.install_text = "ver,%programfiles%,\\\\Lan\\\\lan.exe,3.0";
  plain.install_con = "file";
  plain.install_text = "find";
  struct Case {
    Pool_Os os;
    const char *version, *kind, *str, *value;
  } cases[] = {
      {reg, "3.0", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lan", "0"},
      {file, "2.0", "file", "ver", "%programfiles%,\\Lan\\lan.exe,3.0"},
      {plain, "2.0", "file", "", ""},
  };
  for (const auto& c : cases) {
    Pool({{"NT-R560", {{{"PCI\\\\VEN_10EC"}, {c.os}}}}});
    // Fills the four fields with a marker, so one that the lookup fails to set would show.
    e.Items.Pool_Condition = {"x", "x", "x", "x"};
    EXPECT_FALSE(engine::Pool_Item_Find(e, engine::kTrayItems, "PCI\\VEN_10EC&DEV_8136", "D", "",
                                        engine::Pool_Mode::Install_Condition));
    const auto& p = e.Items.Pool_Condition;
    EXPECT_EQ(p.Version, c.version);
    EXPECT_EQ(p.Kind, c.kind);
    EXPECT_EQ(p.Str, c.str);
    EXPECT_EQ(p.Value, c.value);
  }
}

// For type W the pools play no part. The first item whose detect matches, in either case, names
// the local entry in w_update.xml, and the answer depends on whether that entry's setup is found.
TEST_F(LocalSources, WindowsUpdatesAskTheItemList) {
  Entry fix;
  fix.tag = "SUPP";
  fix.name = "Fix";
  fix.setup = "hotfix\\\\kb1.exe";
  rig.write("w_update.xml", enginetest::Local_List_Xml("XPSUPP_LIST", {fix}));
  // CD_W_Other has no entry in w_update.xml. It comes first, so the good second item must not be
  // tried.
  Items({"<item id='CD_W_Other' detect='KB1'/>", "<item id='CD_W_Fix' detect='kb1'/>"});
  // Lies in the setup folder, as the full-setup folder has no hotfix folder.
  rig.machine.write("D:\\hotfix\\kb1.exe", "x");
  // Only the first item with that detect decides.
  EXPECT_FALSE(engine::Pool_Item_Find(e, engine::kTrayItems, "kb1", "W", "", engine::Pool_Mode::File_Source));
  Items({"<item id='CD_W_Fix' detect='kb1'/>", "<item id='CD_W_Other' detect='KB1'/>"});
  // The same answer in No_Newer mode and with lower-case w: for Windows updates this mode does not
  // compare versions either.
  EXPECT_TRUE(engine::Pool_Item_Find(e, engine::kTrayItems, "KB1", "w", "", engine::Pool_Mode::No_Newer));
  EXPECT_TRUE(engine::Detect_Item_Check(e, engine::kTrayItems, "KB1"));
  EXPECT_FALSE(engine::Detect_Item_Check(e, engine::kTrayItems, "KB2"));
  // The pages ask their own list: there the first KB1 item is the one not found.
  rig.write("up_list.xml", "<?xml version='1.0'?><root><item id='CD_W_Other' detect='KB1'/></root>");
  // kPageItems reads up_list.xml. The tray's up_list_1.xml still has CD_W_Fix first and would
  // answer true, so a mix-up of the two lists would show here.
  EXPECT_FALSE(engine::Pool_Item_Find(e, engine::kPageItems, "KB1", "W", "", engine::Pool_Mode::File_Source));
}

}  // namespace
