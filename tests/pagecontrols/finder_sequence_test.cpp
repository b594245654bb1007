// The finder's run by mode, page gate and network: what it writes into the settings file and
// the data files, whether it fetches the catalogue and whether it sends its page on to the
// update menu. The main program switching its page while the run works is a timer that
// rewrites [userinfo] dll_ocx once the catalogue cabinet has arrived: the run stops at its
// next page check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "finder_fixture.h"
#include "forms/form.h"
#include "forms/clock.h"
#include "forms/controls.h"

namespace {

using findertest::Finder_Rig;
using findertest::kCdItems;
using findertest::kNewItems;

enum class Server { On, Off };
enum class Switch { None, At_Catalogue };
// What up_temp.xml holds afterwards: the old catalogue, the fetched one, the fetched one with
// the local lists' records.
enum class Temp { Kept, Fetched, Fetched_Local };

struct Row {
  const char* name;
  const char* mode;
  const char* dll_ocx;
  const char* netuse;
  Server server;
  Switch page_switch;
  // What the run leaves.
  const char* iconnect;  // "-": untouched
  const char* web_detect;
  bool navigated;
  std::vector<std::string> items;
  bool fetched;
  const char* getsrv;  // "1" before the run; the finder fetches anyway
  Temp temp;
  bool filtered;  // up_down.xml rewritten
};

const std::vector<std::string> kOld = {findertest::kOldItem};

const Row kRows[] = {
    {"StartNetworkOff", "Start", "1", "0", Server::On, Switch::None, "-", "1", true, kCdItems, false, "1", Temp::Kept,
     false},
    {"StartServerOff", "Start", "1", "1", Server::Off, Switch::None, "0", "1", true, kCdItems, false, "1", Temp::Kept,
     false},
    {"StartOnline", "Start", "1", "1", Server::On, Switch::None, "1", "1", true, kNewItems, true, "1", Temp::Fetched,
     true},
    {"StartLowerCase", "start", "1", "1", Server::On, Switch::None, "1", "1", true, kNewItems, true, "1", Temp::Fetched,
     true},
    {"StartOnDriverPage", "Start", "20", "1", Server::On, Switch::None, "-", "0", false, kOld, false, "1", Temp::Kept,
     false},
    {"EmptyMode", "", "1", "1", Server::On, Switch::None, "-", "0", false, kOld, false, "1", Temp::Kept, false},
    {"UnknownMode", "X", "1", "1", Server::On, Switch::None, "-", "0", false, kOld, false, "1", Temp::Kept, false},
    {"DriversNetworkOff", "D_Start", "20", "0", Server::On, Switch::None, "-", "0", false, kOld, false, "1", Temp::Kept,
     false},
    {"DriversServerOff", "D_Start", "20", "1", Server::Off, Switch::None, "0", "0", false, kOld, false, "1", Temp::Kept,
     false},
    {"DriversOnline", "D_Start", "20", "1", Server::On, Switch::None, "1", "1", false, kOld, true, "1",
     Temp::Fetched_Local, false},
    {"SoftwareOnline", "S_Start", "21", "1", Server::On, Switch::None, "1", "1", false, kOld, true, "1",
     Temp::Fetched_Local, false},
    {"WindowsUpdateOnSoftwarePage", "W_Start", "21", "1", Server::On, Switch::None, "-", "0", false, kOld, false, "1",
     Temp::Kept, false},
    // The page switches while the catalogue is expanded: the Start run still adds the CD
    // items (no new item yet) and web_detect, but no flags, sources or update menu.
    {"StartPageSwitched", "Start", "1", "1", Server::On, Switch::At_Catalogue, "1", "1", false, kCdItems, true, "1",
     Temp::Fetched, false},
    // A check that fails inside the server part ends only that part: web_detect is still set.
    {"DriversPageSwitched", "D_Start", "20", "1", Server::On, Switch::At_Catalogue, "1", "1", false, kOld, true, "1",
     Temp::Fetched, false},
};

class FinderSequence : public ::testing::TestWithParam<Row> {};

TEST_P(FinderSequence, WritesWhatTheModeGateAndNetworkAllow) {
  const Row& row = GetParam();
  Finder_Rig rig;
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  common::Center_Ini_Write("userinfo", "dll_ocx", row.dll_ocx);
  common::Center_Ini_Write("userinfo", "netuse", row.netuse);
  if (row.server == Server::Off) rig.server.stop();

  // The main program: it leaves the page once the cabinet has landed in the data folder.
  forms::Form main_program("frmMainProgram");
  forms::Timer page_switch(&main_program, "Timer_PageSwitch");
  main_program.Load();
  page_switch.Interval = 1;
  page_switch.Enabled = row.page_switch == Switch::At_Catalogue;
  page_switch.Tick = [&] {
    if (!plat::file_exists(rig.path(rig.model + ".cab"))) return;
    common::Center_Ini_Write("userinfo", "dll_ocx", "0");
    page_switch.Enabled = false;
  };

  const auto urls = rig.run(row.mode);

  EXPECT_EQ(Finder_Rig::ini("tessaly_job"), "99");
  EXPECT_EQ(Finder_Rig::ini("iconnect"), row.iconnect);
  EXPECT_EQ(rig.web_detect(), row.web_detect);
  const std::vector<std::string> menu = {std::string(findertest::kInst) + "html\\update\\update_menu.htm"};
  EXPECT_EQ(urls, row.navigated ? menu : std::vector<std::string>{});
  EXPECT_EQ(rig.items(), row.items);
  if (row.server == Server::On) {
    EXPECT_EQ(rig.catalogue_requests(), row.fetched ? 1u : 0u);
  }
  EXPECT_EQ(Finder_Rig::ini("getsrv"), row.getsrv);

  const auto temp = enginetest::List_Ids(rig.path("up_temp.xml"));
  switch (row.temp) {
    case Temp::Kept: EXPECT_EQ(temp, std::vector<std::string>{findertest::kOldTemp}); break;
    case Temp::Fetched:
      EXPECT_EQ(temp, (std::vector<std::string>{"070101_W_KB900001", "070102_D_LAN", "070105_D_LAN"}));
      break;
    case Temp::Fetched_Local:
      // The catalogue, then the local lists' entries whose setup lies somewhere (the LAN
      // driver is older than the catalogue's, so only the audio driver and the tool).
      ASSERT_EQ(temp.size(), 5u);
      EXPECT_EQ(std::vector<std::string>(temp.begin(), temp.begin() + 3),
                (std::vector<std::string>{"070101_W_KB900001", "070102_D_LAN", "070105_D_LAN"}));
      break;
  }
  const auto down = enginetest::List_Ids(rig.path("up_down.xml"));
  EXPECT_EQ(down, row.filtered ? kNewItems : std::vector<std::string>{findertest::kOldDown});
  // A page left behind keeps the cabinet; a run that got to its end cleans up.
  if (row.fetched && row.page_switch == Switch::None) {
    EXPECT_FALSE(plat::file_exists(rig.path(rig.model + ".cab")));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FinderSequence, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// With the server reachable but nothing new in its catalogue, the Start run falls back on the
// CD items; the list's file sources say where each comes from.
TEST(FinderSequence, StartWithoutNewItemsListsTheCdItems) {
  Finder_Rig rig;
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  rig.catalogue(findertest::Foreign_Catalogue());
  common::Center_Ini_Write("userinfo", "dll_ocx", "1");
  common::Center_Ini_Write("userinfo", "netuse", "1");
  EXPECT_EQ(rig.run("Start").size(), 1u);
  EXPECT_EQ(rig.items(), kCdItems);
  EXPECT_TRUE(enginetest::List_Ids(rig.path("up_down.xml")).empty());
  plat::XmlDoc list;
  ASSERT_TRUE(list.load(rig.path("up_list.xml")));
  for (const auto& x : list.select_all("//item")) {
    // The entries' setups lie on the CD.
    EXPECT_EQ(plat::xml_attr(x.node(), "filesrc"), "CD") << plat::xml_attr(x.node(), "id");
    EXPECT_EQ(plat::xml_attr(x.node(), "download"), "1");
    EXPECT_FALSE(plat::xml_attr(x.node(), "fileupchk").empty());
  }
}

// A missing pages' settings file leaves web_detect unset; the run still reaches the menu.
TEST(FinderSequence, MissingPagesSettingsFileIsPassedOver) {
  Finder_Rig rig;
  plat::delete_file(rig.path("html\\norvikmaster.xml"));
  common::Center_Ini_Write("userinfo", "dll_ocx", "1");
  common::Center_Ini_Write("userinfo", "netuse", "0");
  EXPECT_EQ(rig.run("Start").size(), 1u);
  EXPECT_FALSE(plat::file_exists(rig.path("html\\norvikmaster.xml")));
  EXPECT_EQ(rig.items(), kCdItems);
}

// An install from the update menu leaves its items with runsetup "1": the next Start run
// records those whose update still applies in the install history before it makes the list
// afresh, with the network and without.
TEST(FinderSequence, StartRecordsWhatTheLastListInstalled) {
  for (const char* netuse : {"0", "1"}) {
    SCOPED_TRACE(std::string("netuse ") + netuse);
    Finder_Rig rig;
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    common::Center_Ini_Write("userinfo", "dll_ocx", "1");
    common::Center_Ini_Write("userinfo", "netuse", netuse);
    auto recs = findertest::Applicable_Catalogue();
    recs.push_back(enginetest::Record({{"up_listid", "070103_D_AUDIO"}, {"up_typevds", "HDAUDIO\\FUNC_01&VEN_1"}}));
    recs.push_back(enginetest::Record({{"up_listid", "070104_S_TOOL"}, {"up_type", "S"}}));
    rig.write("up_down.xml", enginetest::Catalogue_Xml(recs));
    auto item = [](const char* id, const char* runsetup, const char* setup, const char* src) {
      return std::string("<item id='") + id + "' detect='x' webselect='1' downselect='1' curselect='1' " +
             "setupselect='1' download='1' runsetup='" + runsetup + "' setup='" + setup + "' setupsrc='" + src +
             "' srvdate='070101000000' patch='0' filesrc='NETWORK' />";
    };
    rig.write("up_list.xml", "<?xml version='1.0' encoding='utf-8'?>\r\n<root>" +
                                 item("070102_D_LAN", "1", "0", "0") +          // ran: its device is here
                                 item("070101_W_KB900001", "1", "0", " 1,x") +  // ran from the CD
                                 item("070103_D_AUDIO", "1", "0", "0") +        // ran, but no such device
                                 item("070104_S_TOOL", "0", "0", "0") +         // not run
                                 item("070105_D_LAN", "1", "1", "0") +          // recorded before
                                 item("CD_S_Gone", "1", "0", "1") +             // not in the applicable list
                                 "</root>");
    rig.write("up_his.xml", "<?xml version='1.0' encoding='utf-8'?>\r\n<root/>");

    EXPECT_EQ(rig.run("Start").size(), 1u);

    const plat::LocalTime now = forms::Now();
    char today[8];
    std::snprintf(today, sizeof today, "%02d%02d%02d", now.year % 100, now.month, now.day);
    plat::XmlDoc his;
    ASSERT_TRUE(his.load(rig.path("up_his.xml")));
    std::map<std::string, std::string> recorded;
    for (const auto& x : his.select_all("//user_update"))
      recorded[plat::xml_attr(x.node(), "up_listid")] = plat::xml_attr(x.node(), "up_install_date") + " " +
                                                        plat::xml_attr(x.node(), "setupsrc");
    EXPECT_EQ(recorded, (std::map<std::string, std::string>{{"070102_D_LAN", std::string(today) + " 0,9.0"},
                                                            {"070101_W_KB900001", std::string(today) + " 1,1.0"}}));
    // The list itself is then made afresh as every Start run makes it.
    EXPECT_EQ(rig.items(), netuse == std::string("1") ? kNewItems : kCdItems);
  }
}

// A driver update that the catalogue offers whatever the device has (patch "2"), installed
// from the update menu: the next Start run records it in the history. While the device list
// still holds the driver of before the install (the update menu starts no hardware scan), the
// update is offered again; once a scan lists the new driver, the history keeps it out of the
// list made afresh, as does the tray program's list for an update its install ran. Not
// installed here, or recorded with another patch, it is offered though the device has its
// version already.
TEST(FinderSequence, UpdateOfferedWhateverTheDeviceHasIsNotOfferedAgainOnceInstalledHere) {
  struct Case {
    const char* name;
    const char* device_version;  // in driver.xml
    bool ran_here;               // the last list's item was run by the update menu
    const char* history_patch;   // a history record written before ("": none)
    const char* tray_item;       // the tray program's item: runsetup, setup and patch ("": none)
    bool listed;
  };
  const Case cases[] = {
      {"device list from before the install", "6.0.0", true, "", "", true},
      {"device list after a scan", "9.0", true, "", "", false},
      {"installed elsewhere", "9.0", false, "", "", true},
      {"recorded with another patch", "9.0", false, "0", "", true},
      {"run by the tray program's install", "9.0", false, "", "1 0 2", false},
      {"offered by the tray program, not run", "9.0", false, "", "0 0 2", true},
      {"run by the tray program with another patch", "9.0", false, "", "1 0 0", true},
  };
  const char* const kId = "070102_D_LAN";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finder_Rig rig;
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    common::Center_Ini_Write("userinfo", "dll_ocx", "1");
    common::Center_Ini_Write("userinfo", "netuse", "1");
    const auto rec = enginetest::Record({{"up_listid", kId},
                                         {"up_typevds", findertest::kLan},
                                         {"up_typever", "9.0"},
                                         {"up_install_value", "9.0"},
                                         {"up_patch", "2"}});
    rig.catalogue({rec});
    rig.write("up_down.xml", enginetest::Catalogue_Xml({rec}));
    rig.write("driver.xml", enginetest::Driver_Xml({{std::string(findertest::kLan) + "&SUBSYS_30871043&REV_02",
                                                     c.device_version, "1-1-2007"}},
                                                   rig.model));
    rig.write("up_list.xml", std::string("<?xml version='1.0' encoding='utf-8'?>\r\n<root><item id='") + kId +
                                 "' detect='x' webselect='1' downselect='1' curselect='1' setupselect='1' " +
                                 "download='1' runsetup='" + (c.ran_here ? "1" : "0") +
                                 "' setup='0' setupsrc='0' srvdate='070101000000' patch='2' /></root>");
    auto recorded = rec;
    recorded[engine::up_patch] = c.history_patch;
    rig.write("up_his.xml", *c.history_patch ? enginetest::Catalogue_Xml({recorded})
                                             : std::string("<?xml version='1.0' encoding='utf-8'?>\r\n<root/>"));
    std::string tray = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    if (*c.tray_item) {
      char runsetup = 0, setup = 0, patch = 0;
      ASSERT_EQ(std::sscanf(c.tray_item, "%c %c %c", &runsetup, &setup, &patch), 3);
      tray += std::string("<item id='") + kId + "' detect='x' webselect='1' downselect='1' curselect='1' " +
              "setupselect='1' download='1' runsetup='" + runsetup + "' setup='" + setup + "' setupsrc='0' " +
              "srvdate='070101000000' patch='" + patch + "' />";
    }
    rig.write("up_list_1.xml", tray + "</root>");

    EXPECT_EQ(rig.run("Start").size(), 1u);
    const auto items = rig.items();
    EXPECT_EQ(std::find(items.begin(), items.end(), kId) != items.end(), c.listed);
    plat::XmlDoc his;
    ASSERT_TRUE(his.load(rig.path("up_his.xml")));
    EXPECT_EQ(plat::xml_attr(his.select_single("//user_update"), "up_listid"),
              c.ran_here || *c.history_patch ? kId : "");
  }
}

}  // namespace
