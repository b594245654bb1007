// The item list routines in the list control's own form: webselect of up_list.xml, the
// download folders, and where a setup comes from (which differs from the engine's answer for
// an entry that lies on the hard disk).

#include <gtest/gtest.h>

#include "engine/modSetup_FileSrc.h"
#include "pagecontrols/setupctl/mod_WSelect.h"
#include "setupctl_fixture.h"

namespace {

using namespace setupctltest;
using pagecontrols::Web_Select_Get;
using pagecontrols::Web_Select_Save;

Setup_Module& Prepared(Control_Machine& t) {
  t.m.Data_Folder = kInst;
  t.m.Engine.Inst_Path = kInst;
  return t.m;
}

TEST(SetupctlEngineVariants, WebSelectGet) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  t.list({{"1_D_on", "1"}, {"1_D_off", "0"}, {"1_D_inst", "1", "HDD", "1"}, {"1_D_odd", "2"}});
  const std::vector<std::pair<const char*, const char*>> cases = {{"1_D_on", "1"},  {"1_D_off", "0"}, {"1_D_inst", ""},
                                                                  {"1_D_odd", "0"}, {"1_D_none", ""}, {"1_d_on", ""}};
  for (const auto& [id, want] : cases) EXPECT_EQ(Web_Select_Get(m, id), want) << id;
  t.machine.write(std::string(kInst) + "up_list.xml", "not xml");
  EXPECT_EQ(Web_Select_Get(m, "1_D_on"), "");
}

TEST(SetupctlEngineVariants, WebSelectSaveMatchesTheIdExactly) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  t.list({{"1_D_a", "0"}, {"1_D_b", "0"}});
  Web_Select_Save(m, "1_d_A", "1");
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_D_b=0"}));
  Web_Select_Save(m, "1_D_b", "1");
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_D_b=1"}));
  // The downselect of the tray program's flag stays as it was.
  EXPECT_NE(t.list_text().find("downselect=\"0\""), std::string::npos);
  // A list that does not load is left as it is.
  t.machine.write(std::string(kInst) + "up_list.xml", "<root>");
  Web_Select_Save(m, "1_D_b", "0");
  EXPECT_EQ(t.list_text(), "<root>");
}

TEST(SetupctlEngineVariants, UpdateFolderMake) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  const std::string update = std::string(kInst) + "update";
  // An item's folder needs the update folder; CD items and empty names get none.
  pagecontrols::Update_Folder_Make(m, "1_D_a");
  EXPECT_FALSE(plat::dir_exists(update));
  for (const char* name : {"", "cd_D_x", "CD_S_y"}) pagecontrols::Update_Folder_Make(m, name);
  EXPECT_FALSE(plat::dir_exists(update));
  pagecontrols::Update_Folder_Make(m, "update");
  EXPECT_TRUE(plat::dir_exists(update));
  pagecontrols::Update_Folder_Make(m, "1_D_a");
  EXPECT_TRUE(plat::dir_exists(update + "\\1_D_a"));
  pagecontrols::Update_Folder_Make(m, "..");
  pagecontrols::Update_Folder_Make(m, "cdrom");
  EXPECT_FALSE(plat::dir_exists(update + "\\cdrom"));
}

TEST(SetupctlEngineVariants, FileSourceOfAnEntryOnTheHardDisk) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  // The entry's setup lies below [hdd] path (LOCATION HDD2); the full-setup folder is elsewhere.
  common::Center_Ini_Write("hdd", "path", "C:\\hddsetup\\");
  common::Center_Ini_Write("autoplay", "fullsetupdir", "E:\\setup\\");
  m.Full_Setup_Dir = "E:\\setup\\";
  t.machine.write("C:\\hddsetup\\lan\\setup.exe", "x");
  t.machine.write(std::string(kInst) + "driver_g.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><DRIVER_LIST><ENTRY><NAME>LAN</NAME>"
                  "<OS><SETUP LOCATION=\"HDD2\">lan\\setup.exe</SETUP></OS><SETUP_SW>1</SETUP_SW></ENTRY>"
                  "</DRIVER_LIST></root>");
  t.down({});
  EXPECT_EQ(pagecontrols::File_Source_Get(m, "CD_D_LAN"), "HDD");
  // The engine's form has no hard-disk test and answers CD.
  EXPECT_EQ(engine::File_Source_Get(m.Engine, engine::kTrayItems, "CD_D_LAN"), "CD");
  // Nothing local: the network.
  EXPECT_EQ(pagecontrols::File_Source_Get(m, "CD_D_WLAN"), "NETWORK");
}

TEST(SetupctlEngineVariants, DownloadedItemIsOnTheHardDisk) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  t.down({{"1_D_a", "A", "0", "1", "4"}});
  t.machine.write(std::string(kInst) + "update\\1_D_a\\setup.exe", "four");
  EXPECT_EQ(pagecontrols::File_Source_Get(m, "1_D_a"), "HDD");
  t.machine.write(std::string(kInst) + "update\\1_D_a\\setup.exe", "short");
  EXPECT_EQ(pagecontrols::File_Source_Get(m, "1_D_a"), "NETWORK");
}

TEST(SetupctlEngineVariants, NetworkItemCheckAndLocalKeep) {
  Control_Machine t;
  Setup_Module& m = Prepared(t);
  t.down({});
  t.list({{"1_D_hdd", "1", "HDD"}, {"1_D_cd", "1", "cd"}, {"1_D_off", "0", "NETWORK"}});
  EXPECT_FALSE(pagecontrols::Network_Item_Check(m));
  // An item without a source is asked where its setup comes from.
  t.list({{"1_D_hdd", "1", "HDD"}, {"1_D_new", "1", ""}});
  EXPECT_TRUE(pagecontrols::Network_Item_Check(m));
  EXPECT_TRUE(pagecontrols::WebSelect_Local_Keep(m));
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_hdd=1", "1_D_new=0"}));
  t.list({{"1_D_net", "1", "NETWORK"}, {"1_D_off", "0", "HDD"}});
  EXPECT_FALSE(pagecontrols::WebSelect_Local_Keep(m));
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_net=0", "1_D_off=0"}));
}

}  // namespace
