// The CD items: which entries of the local lists become items of up_list.xml and how they
// read back; and where their rule differs from the one by which the engine adds the same
// lists to the catalogue.

#include <gtest/gtest.h>

#include "engine/modSetup_PutTemp.h"
#include "finder_fixture.h"
#include "forms/clock.h"
#include "pagecontrols/updatectl/frmMain.h"
#include "pagecontrols/updatectl/modFinder.h"

namespace {

using enginetest::Entry;
using enginetest::Local_List_Xml;

struct Cd_Rig {
  enginetest::Rig rig;
  forms::VirtualSession session;
  pagecontrols::frmMain main;
  pagecontrols::Finder finder{main, [](const std::string&) {}, ""};
  Cd_Rig() {
    finder.e = rig.e;
    rig.write("up_list.xml", engine::kEmptyDataXml);
  }
  std::vector<std::string> items() const {
    std::vector<std::string> ids;
    plat::XmlDoc doc;
    EXPECT_TRUE(doc.load(rig.path("up_list.xml")));
    for (const auto& x : doc.select_all("//item")) ids.push_back(plat::xml_attr(x.node(), "id"));
    return ids;
  }
};

Entry Named(std::string name, std::string setup_sw = "1", std::string exists = "1", std::string location = "CD") {
  Entry e;
  e.name = std::move(name);
  e.setup_sw = std::move(setup_sw);
  e.exists = std::move(exists);
  e.location = std::move(location);
  return e;
}

TEST(FinderCdItems, UsableEntriesOfEachListBecomeItemsOnce) {
  Cd_Rig r;
  r.rig.write("driver_g.xml",
              Local_List_Xml("DRIVER_LIST", {Named("Lan"), Named("Lan"), Named("Flag2", "2"), Named("FlagEmpty", ""),
                                             Named("Absent", "1", "0"), Named("Net", "0", "1", "NETWORK")}));
  r.rig.write("software.xml", Local_List_Xml("SOFTWARE_LIST", {Named("Lan")}));
  r.rig.write("w_update.xml", Local_List_Xml("XPSUPP_LIST", {Named("KB1")}));
  r.finder.CD_Items_Add();
  // A name twice in one list gives one item, the same name in two lists two; the setup flag
  // must be "0" or "1" and the setup present, wherever it lies.
  EXPECT_EQ(r.items(), (std::vector<std::string>{"CD_D_Lan", "CD_D_Net", "CD_S_Lan", "CD_W_KB1"}));
}

TEST(FinderCdItems, ItemReadsBackWithTheEntrysDetectStringAndTheRunsDate) {
  Cd_Rig r;
  forms::VirtualClock& clock = r.session.clock();
  clock.set_local({2008, 3, 9, 7, 5, 2});
  Entry lan = Named("Lan");
  lan.detect = "PCI\\\\VEN_10EC&DEV_8136&SUBSYS_30871043";
  r.rig.write("driver_g.xml", Local_List_Xml("DRIVER_LIST", {lan, Named("Second")}));
  r.finder.CD_Items_Add();
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(r.rig.path("up_list.xml")));
  const auto items = doc.select_all("//item");
  ASSERT_EQ(items.size(), 2u);
  const auto item = items[0].node();
  EXPECT_EQ(plat::xml_attr(item, "detect"), "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043");
  for (auto [name, value] :
       {std::pair{"webselect", "1"}, std::pair{"downselect", "1"}, std::pair{"curselect", "1"},
        std::pair{"setupselect", "1"}, std::pair{"download", "0"}, std::pair{"runsetup", "0"}, std::pair{"setup", "0"},
        std::pair{"setupsrc", "0"}, std::pair{"patch", "0"}, std::pair{"srvdate", "080309070502"}})
    EXPECT_EQ(plat::xml_attr(item, name), value) << name;
  // Items added within the same second carry the same date.
  EXPECT_EQ(plat::xml_attr(items[1].node(), "srvdate"), "080309070502");
}

TEST(FinderCdItems, AnIdListedInAnyCaseAndAnyPatchIsNotAddedAgain) {
  Cd_Rig r;
  r.rig.write("up_list.xml", findertest::One_Item_List("cd_d_LAN"));
  r.rig.write("driver_g.xml", Local_List_Xml("DRIVER_LIST", {Named("Lan"), Named("Other")}));
  r.finder.CD_Items_Add();
  EXPECT_EQ(r.items(), (std::vector<std::string>{"cd_d_LAN", "CD_D_Other"}));
}

// A name is the item's id and nothing else, whatever quotes or markup it holds: an
// apostrophe keeps its item, and text that reads like further attributes adds none (a CD
// item with a source of its choosing); the other items stay as they are.
TEST(FinderCdItems, ANameWithQuotesOrMarkupIsOnlyTheId) {
  Cd_Rig r;
  const std::vector<std::string> names = {"Kim's Pad",         "x' filesrc='HDD",
                                          "y\" filesrc=\"HDD", "z' setup='1' webselect='0",
                                          "<b>bold</b> & co",  "After"};
  std::vector<Entry> entries;
  for (const auto& n : names) entries.push_back(Named(n));
  r.rig.write("driver_g.xml", Local_List_Xml("DRIVER_LIST", entries));
  r.finder.CD_Items_Add();
  std::vector<std::string> ids;
  for (const auto& n : names) ids.push_back("CD_D_" + n);
  EXPECT_EQ(r.items(), ids);
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(r.rig.path("up_list.xml")));
  for (const auto& x : doc.select_all("//item")) {
    const pugi::xml_node item = x.node();
    SCOPED_TRACE(plat::xml_attr(item, "id"));
    std::vector<std::string> attrs;
    for (const auto& a : item.attributes()) attrs.emplace_back(a.name());
    EXPECT_EQ(attrs, (std::vector<std::string>{"id", "detect", "webselect", "downselect", "curselect", "setupselect",
                                               "download", "runsetup", "setup", "setupsrc", "srvdate", "patch"}));
    EXPECT_EQ(plat::xml_attr(item, "setup"), "0");
    EXPECT_EQ(plat::xml_attr(item, "webselect"), "1");
  }
}

// A missing list is passed over and a list that does not parse gives nothing.
TEST(FinderCdItems, MissingOrBrokenListsGiveNoItems) {
  Cd_Rig r;
  r.rig.write("software.xml", "<SOFTWARE_LIST><SW>");
  r.rig.write("w_update.xml", Local_List_Xml("XPSUPP_LIST", {Named("KB1")}));
  r.finder.CD_Items_Add();
  EXPECT_EQ(r.items(), std::vector<std::string>{"CD_W_KB1"});
}

// The catalogue takes the local entries by where their setup lies, whatever the setup flag;
// the CD items by the setup flag, wherever the setup lies.
TEST(FinderCdItems, RuleDiffersFromTheCataloguesLocalRecords) {
  Cd_Rig r;
  Entry flag_on_network = Named("OnNetwork", "1", "1", "NETWORK");
  flag_on_network.detect = "PCI\\\\VEN_1111&DEV_0001";
  Entry no_flag_on_disk = Named("OnDisk", "2", "1", "HDD");
  no_flag_on_disk.detect = "PCI\\\\VEN_2222&DEV_0002";
  r.rig.write("driver_g.xml", Local_List_Xml("DRIVER_LIST", {flag_on_network, no_flag_on_disk}));
  r.rig.write("up_temp.xml", enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "070101_D_X"}})}));
  r.finder.CD_Items_Add();
  engine::Local_Lists_Add(r.finder.e);
  EXPECT_EQ(r.items(), std::vector<std::string>{"CD_D_OnNetwork"});
  plat::XmlDoc temp;
  ASSERT_TRUE(temp.load(r.rig.path("up_temp.xml")));
  std::vector<std::string> detects;
  for (const auto& x : temp.select_all("//user_update")) detects.push_back(plat::xml_attr(x.node(), "up_typevds"));
  EXPECT_EQ(detects, (std::vector<std::string>{"", "PCI\\VEN_2222&DEV_0002"}));
}

}  // namespace
