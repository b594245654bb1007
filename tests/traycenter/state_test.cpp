// The tray program's decisions over the item list and the settings file: the state
// reconciliation, the popup's offer, the postponement and the schedule, the marking of
// installed items.

#include "common/user_Msg.h"
#include "engine/getversion.h"
#include "engine/item_list.h"
#include "forms/clock.h"
#include "platform/events.h"
#include "platform/registry.h"
#include "tray_fixture.h"
#include "traycenter/frmOption.h"
#include "traycenter/msgShow.h"

namespace {

using traytest::Tray;

constexpr const char* kA = "070101_W_KB900001";
constexpr const char* kB = "070103_W_KB900002";

// Loads the program's facts without starting its cycle.
void Facts(traycenter::Tray_Program& p) {
  p.e.Inst_Path = traytest::kInst;
  p.e.Lang_Code = "0012";
  p.st.Lang_Name = "Korean";
}

TEST_F(Tray, TheStateFollowsTheItemList) {
  Facts(*p);
  struct Case {
    const char* held;
    std::vector<std::vector<std::string>> rows;  // id, setup, download, downselect[, priority]
    const char* want;
  } cases[] = {
      // Nothing offerable with setup "0": empty, whatever was held.
      {"downloading", {{kA, "1", "1", "1"}}, ""},
      {"start", {{kA, "0", "0", "1", "0"}}, ""},
      // Held "" or "start": an item still to fetch gives "start"; all fetched: unchanged.
      {"", {{kA, "0", "0", "1"}}, "start"},
      {"", {{kA, "0", "1", "1"}}, ""},
      {"start", {{kA, "0", "1", "1"}, {kB, "1", "0", "1"}}, "start"},
      // After a download or install: only a selected item still to fetch gives "start".
      {"downloaded", {{kA, "0", "0", "1"}}, "start"},
      {"installed", {{kA, "0", "0", "0"}}, "installed"},
      {"installing", {{kA, "0", "1", "1"}}, "installing"},
      // "downloading" and unknown texts stay.
      {"downloading", {{kA, "0", "0", "1"}}, "downloading"},
      {"later?", {{kA, "0", "0", "1"}}, "later?"},
  };
  for (const auto& c : cases) {
    Items_Write(c.rows);
    p->st.Held_State = c.held;
    common::Center_Ini_Write("userinfo", "current", c.held);
    p->Main_Form.Tessaly_Link_Check();
    EXPECT_EQ(p->st.Held_State, c.want) << c.held << " " << c.rows.size();
    EXPECT_EQ(Ini("current"), c.want) << c.held;
  }
}

TEST_F(Tray, ThePopupOffersWhatTheListHolds) {
  Facts(*p);
  struct Case {
    const char* key;
    std::vector<std::vector<std::string>> rows;
    const char* kind;  // "" : the program ends
    const char* title_key;
    const char* current;  // [userinfo] current afterwards ("=" unchanged)
  } cases[] = {
      {"opt1_msg1", {{kA, "0", "0", "1"}}, "down_start", "opt1_msg1_title", "="},
      // Everything downloaded: the download offer becomes the install offer.
      {"opt1_msg1", {{kA, "0", "1", "1"}}, "down_end", "opt2_msg1_title", "="},
      {"opt2_msg1", {{kA, "0", "1", "1"}, {kB, "0", "0", "1"}}, "down_end", "opt2_msg1_title", "="},
      // No file arrived whole: never an install offer of nothing; the download is offered.
      {"opt2_msg1", {{kA, "0", "0", "1"}}, "down_start", "opt1_msg1_title", "="},
      // Offerable but all installed: current emptied, the program ends.
      {"opt2_msg1", {{kA, "1", "1", "1"}}, "", "", ""},
      // Nothing offerable at all: the program ends, current as it was.
      {"opt1_msg1", {{kA, "0", "0", "1", "0"}}, "", "", "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.kind);
    forms::reset_all();
    p = std::make_unique<traycenter::Tray_Program>();
    Facts(*p);
    ended = false;
    Items_Write(c.rows);
    common::Center_Ini_Write("userinfo", "current", "downloaded");
    Act([&] { traycenter::Update_Popup_Show(*p, c.key); });
    EXPECT_EQ(ended, std::string(c.kind).empty());
    if (!ended) {
      EXPECT_EQ(p->st.Popup_Kind, c.kind);
      EXPECT_EQ(p->Popup.Label2.Caption.get(), common::Lang_Msg_Get(c.title_key));
      EXPECT_TRUE(p->icon.Tray_Icon_Shown);
    }
    EXPECT_EQ(Ini("current"), std::string(c.current) == "=" ? "downloaded" : c.current);
  }
}

TEST_F(Tray, APostponementEndsAfterItsWaitOrWhenItCannotBeRead) {
  // The virtual clock starts on Monday 2008-01-07 09:00.
  struct Case {
    const char* later;
    int minutes_later;  // now, minutes after the clock's start
    bool over;
  } cases[] = {
      {"1,08/01/07 09:00", 59, false},
      {"1,08/01/07 09:00", 60, true},
      {"0,08/01/07 09:00", 29, false},
      {"0,08/01/07 09:00", 30, true},
      {"2,08/01/07 09:00", 119, false},
      {"3,08/01/07 09:00", 240, true},
      {"4,08/01/07 09:00", 479, false},
      {"5,08/01/07 09:00", 599, false},
      {"5,08/01/07 09:00", 600, true},
      // Any other choice waits not at all.
      {"9,08/01/07 09:00", 0, true},
      // Unreadable or in the future (a clock set back): over, never a cycle held for good.
      {"1", 0, true},
      {"1,yesterday", 0, true},
      {"1,08/13/07 09:00", 0, true},
      {"1,08/01/08 09:00", 0, true},
      {"1,08/01/07 09:01", 0, true},
  };
  for (const auto& c : cases) {
    forms::VirtualSession s;
    forms::advance(static_cast<int64_t>(c.minutes_later) * 60000);
    EXPECT_EQ(traycenter::Later_Wait_Over(c.later), c.over) << c.later << " at +" << c.minutes_later;
  }
}

TEST_F(Tray, TheScheduleIsDueFromItsHourOnItsDay) {
  struct Case {
    const char* optdate;
    plat::LocalTime now;
    bool due;
    const char* stored;  // optdate afterwards
  } cases[] = {
      {"0,3", {2008, 1, 7, 15, 20, 0}, true, "0,3"},
      {"0,3", {2008, 1, 7, 2, 59, 0}, false, "0,3"},
      // Monday (2) at 22:00, not at 21:59, not on Tuesday.
      {"2,22", {2008, 1, 7, 21, 59, 0}, false, "2,22"},
      {"2,22", {2008, 1, 7, 22, 0, 0}, true, "2,22"},
      {"2,22", {2008, 1, 8, 23, 0, 0}, false, "2,22"},
      // Empty: written as "0,3". Malformed: read as "0,3", so the offer still comes.
      {"", {2008, 1, 7, 3, 0, 0}, true, "0,3"},
      {"9,25", {2008, 1, 7, 3, 0, 0}, true, "9,25"},
      {"x", {2008, 1, 7, 2, 0, 0}, false, "x"},
  };
  for (const auto& c : cases) {
    forms::VirtualSession s(c.now);
    common::Center_Ini_Write("userinfo", "optdate", c.optdate);
    EXPECT_EQ(traycenter::Option_Time_Check(), c.due) << c.optdate << " " << c.now.hour << ":" << c.now.minute;
    EXPECT_EQ(Ini("optdate"), c.stored);
  }
}

// An item whose setup ran is recorded as installed only when the machine shows it
// installed; one without an install test keeps the old rule. A driver is recorded while its
// device is present: the device list still shows the driver of the last scan.
TEST_F(Tray, OnlyItemsThatTestAsInstalledAreRecorded) {
  Facts(*p);
  machine.write(std::string(traytest::kInst) + "driver.xml",
                enginetest::Driver_Xml(
                    {{"PCI\\VEN_8086&DEV_2A02&SUBSYS_C0371179&REV_0C", "6.14.10.4926", "", "VIDEO"}}));
  engine::Device_List_Load(p->e);
  const std::string list =
      "<?xml version='1.0' encoding='utf-8'?>\r\n<root>"
      "<item id='070101_W_KB900001' detect='KB900001' webselect='0' downselect='1' curselect='1' setupselect='1' "
      "download='1' runsetup='1' setup='0' setupsrc='0,' srvdate='' patch='2' fileupchk='0' filesrc='NETWORK'/>"
      "<item id='070102_S_Tool' detect='Tool' webselect='0' downselect='1' curselect='1' setupselect='1' "
      "download='1' runsetup='1' setup='0' setupsrc='0,' srvdate='' patch='2' fileupchk='0' filesrc='NETWORK'/>"
      "<item id='070103_S_Gone' detect='Gone' webselect='0' downselect='1' curselect='1' setupselect='1' "
      "download='1' runsetup='1' setup='0' setupsrc='1,' srvdate='' patch='2' fileupchk='0' filesrc='NETWORK'/>"
      "<item id='070104_D_VGA' detect='PCI\\VEN_8086&amp;DEV_2A02' webselect='0' downselect='1' curselect='1' "
      "setupselect='1' download='1' runsetup='1' setup='0' setupsrc='0,' srvdate='' patch='2' fileupchk='0' "
      "filesrc='NETWORK'/>"
      "<item id='070105_D_LAN' detect='PCI\\VEN_10EC&amp;DEV_8136' webselect='0' downselect='1' curselect='1' "
      "setupselect='1' download='1' runsetup='1' setup='0' setupsrc='0,' srvdate='' patch='2' fileupchk='0' "
      "filesrc='NETWORK'/>"
      "</root>";
  machine.write(std::string(traytest::kInst) + "up_list_1.xml", list);
  machine.write(std::string(traytest::kInst) + "up_his.xml", engine::kEmptyDataXml);
  // The hotfix has no test; the tool is installed (its key exists); the other never arrived.
  machine.write(std::string(traytest::kInst) + "up_down.xml",
                enginetest::Catalogue_Xml(
                    {enginetest::Record(
                         {{"up_listid", kA}, {"up_type", "W"}, {"up_install_con", ""}, {"up_install_str", ""}}),
                     enginetest::Record({{"up_listid", "070102_S_Tool"},
                                         {"up_type", "S"},
                                         {"up_install_con", "reg"},
                                         {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool"}}),
                     enginetest::Record({{"up_listid", "070103_S_Gone"},
                                         {"up_type", "S"},
                                         {"up_install_con", "reg"},
                                         {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone"}}),
                     // The graphics driver's device is present (its list still shows the old
                     // driver); the LAN card is gone from the machine.
                     enginetest::Record({{"up_listid", "070104_D_VGA"},
                                         {"up_type", "D"},
                                         {"up_typevds", "PCI\\VEN_8086&DEV_2A02"},
                                         {"up_typever", "6.14.10.5000"},
                                         {"up_install_con", "reg"},
                                         {"up_install_str", "DriverVersion"},
                                         {"up_install_value", "6.14.10.5000"}}),
                     enginetest::Record({{"up_listid", "070105_D_LAN"},
                                         {"up_type", "D"},
                                         {"up_typevds", "PCI\\VEN_10EC&DEV_8136"},
                                         {"up_typever", "9.0"}})}));
  // An administrator's machine: the install probe opens the key with write rights.
  machine.set_fact("user", "admin", "1");
  ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n"));
  traycenter::Installed_Items_Mark(*p);
  const auto items = Items();
  EXPECT_EQ(items.at(kA).at("setup"), "1");
  EXPECT_EQ(items.at("070102_S_Tool").at("setup"), "1");
  EXPECT_EQ(items.at("070103_S_Gone").at("setup"), "0");
  EXPECT_EQ(items.at("070104_D_VGA").at("setup"), "1");
  EXPECT_EQ(items.at("070105_D_LAN").at("setup"), "0");
  EXPECT_EQ(enginetest::List_Ids(std::string(traytest::kInst) + "up_his.xml"),
            (std::vector<std::string>{kA, "070102_S_Tool", "070104_D_VGA"}));
}

}  // namespace
