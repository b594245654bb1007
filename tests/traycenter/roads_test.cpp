// The tray program's roads on the virtual clock against the local update server: the start
// paths, the start sequence, the dispatcher by state and option, the hourly retries, the
// close from another program, pause and cancel.

#include "../objhost/page_host.h"
#include "platform/events.h"
#include "tray_fixture.h"

namespace {

using traytest::Tray;

TEST_F(Tray, OptionOffEndsAtOnceAfterDroppingThePendingInstallMode) {
  common::Center_Ini_Write("userinfo", "opt", "4");
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  Start();
  EXPECT_TRUE(ended);
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_FALSE(plat::file_exists(std::string(traytest::kInst) + "up_down.xml"));
  EXPECT_FALSE(p->Main_Form.Loaded());
  EXPECT_TRUE(ncutest::events_of("tray").empty());
}

TEST_F(Tray, TheOptionRoadShowsTheDialogAloneAndLeavesThePendingInstallMode) {
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  Start("-opt");
  EXPECT_FALSE(ended);
  EXPECT_FALSE(p->Main_Form.Loaded());
  EXPECT_TRUE(p->Option.Loaded());
  EXPECT_FALSE(p->Option.Visible);
  Run(100);
  EXPECT_TRUE(p->Option.Visible);
  // Only a normal start drops a pending batch install.
  EXPECT_EQ(Ini("batchsetup"), "7");
  EXPECT_FALSE(Act([&] { p->Option.cmd_Cancle.click(); }));
}

TEST_F(Tray, ALogonStartWithOptionTwoFetchesDownloadsAndOffersTheInstall) {
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  common::Center_Ini_Write("userinfo", "tessaly_job", "33");
  Start();
  ASSERT_FALSE(ended);
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(p->Main_Form.Caption.get(), "Tessaly Main Tray");
  for (const char* f : {"up_down.xml", "up_list_1.xml", "up_temp.xml", "up_his.xml", "html\\down\\down_down.xml",
                        "html\\down\\down_list.xml"})
    EXPECT_TRUE(plat::file_exists(std::string(traytest::kInst) + f)) << f;
  EXPECT_TRUE(p->Main_Form.Timer_FStart.Enabled);
  // The start sequence, the dispatcher and the background download, then the popup's slide.
  ASSERT_TRUE(Run_Until([&] { return p->Popup.Visible.get(); }, 10 * 60 * 1000));
  EXPECT_FALSE(ended);
  EXPECT_EQ(Count(traytest::kCab), 1u);
  EXPECT_EQ(Ini("tessaly_job"), "33");
  EXPECT_EQ(Ini("current"), "downloaded");
  EXPECT_EQ(Ini("opt_tmp"), "2");
  const auto items = Items();
  for (const auto& u : updates) {
    EXPECT_EQ(items.at(u.id).at("download"), "1") << u.id;
    EXPECT_TRUE(plat::read_file(Path(u)).value_or("") == u.bytes) << u.id;
  }
  const auto popups = ncutest::events_of("popup");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(plat::event_field(popups[0], "key"), "opt2_msg1");
  EXPECT_EQ(p->st.Popup_Kind, "down_end");
  EXPECT_TRUE(p->icon.Tray_Icon_Shown);
  EXPECT_TRUE(p->Popup.Visible);
  EXPECT_EQ(p->Popup.Top, p->Popup.Rest_Top());
}

// Offline at logon with new updates known: no test before the hour is full, one at minute
// 60, and a successful one fetches the catalogue once before the dispatcher runs.
TEST_F(Tray, OfflineTheServerIsTestedOnceAnHour) {
  server.set_fault(traytest::kCheck, "404");
  common::Center_Ini_Write("userinfo", "opt", "1");
  Items_Write({{"070101_W_KB900001", "0", "0", "1"}});
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->Main_Form.Timer_Start.Enabled.get(); }, 5 * 60 * 1000));
  EXPECT_EQ(Ini("current"), "start");
  EXPECT_EQ(Count(traytest::kCab), 0u);
  server.clear_log();
  // The 60th minute tick of the retry timer tests the server.
  const int64_t hour = p->Main_Form.Timer_Start.due() + 59 * 60 * 1000;
  Run_To(hour - 1);
  EXPECT_EQ(Count(traytest::kCheck), 0u);
  Run_To(hour);
  EXPECT_EQ(Count(traytest::kCheck), 1u);
  EXPECT_EQ(Count(traytest::kCab), 0u);
  // Still offline: the next test an hour later; then online.
  server.set_fault(traytest::kCheck, "");
  const int64_t next = p->Main_Form.Timer_Start.due() + 59 * 60 * 1000;
  Run_To(next - 1);
  EXPECT_EQ(Count(traytest::kCheck), 1u);
  Run_To(next + 500);
  EXPECT_EQ(Count(traytest::kCheck), 2u);
  EXPECT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, 5 * 60 * 1000));
  EXPECT_EQ(Count(traytest::kCab), 1u);
  EXPECT_EQ(ncutest::events_of("popup", "key", "opt1_msg1").size(), 1u);
}

// Another program closes the main window in the middle of a download: the program ends
// there, no later file request reaches the server, and the state stays "downloading" so
// that the next start resumes.
TEST_F(Tray, WmCloseDuringADownloadEndsTheProgramCleanly) {
  server.set_fault("/drvdata/files/kb900001.exe", "slow=5");
  Start();
  forms::Form probe("probe");
  forms::Timer closer(&probe, "closer");
  closer.Interval = 1;
  closer.Tick = [&] {
    if (p->down.Down_Bytes > 5000) {
      closer.Enabled = false;
      p->Main_Form.close();
    }
  };
  probe.Load();
  closer.Enabled = true;
  common::Center_Ini_Write("userinfo", "pri", "1");
  Run(10 * 60 * 1000);
  EXPECT_TRUE(ended);
  const size_t requests = server.requests().size();
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Ini("current"), "downloading");
  EXPECT_FALSE(p->icon.Tray_Icon_Shown);
  EXPECT_TRUE(server.requests("/drvdata/files/kb900002.exe").empty());
  EXPECT_EQ(server.requests().size(), requests);
}

// A hidden page that never reports its load holds the start sequence only up to its bound.
TEST_F(Tray, APageThatNeverLoadsHoldsTheStartForItsBoundOnly) {
  p->Pool.WB.DocumentComplete = [](bool, const std::string&) {};
  Start();
  ASSERT_TRUE(Run_Until([&] { return Count(traytest::kCab) == 1; }, 10 * 60 * 1000));
  EXPECT_GE(session.now(), traycenter::kPageWaitLimitMs);
}

// The update-find page is one of ours: the program lets it create its objects (the page root
// is the install folder's html\ folder before the first page loads).
TEST_F(Tray, TheFindPageCreatesItsObjects) {
  pagetest::install_fixture(machine);
  machine.set_fact("user", "admin", "1");  // the install registers as an administrator
  ASSERT_EQ(pagetest::call_registration(machine, "DllRegisterServer"), objhost::S_OK);
  machine.set_fact("user", "admin", "0");
  machine.write(std::string(traytest::kInst) + "html\\update\\update_find_tot.htm",
                "<html><body><object id='fx' classid='clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001'/></body></html>");
  Start();
  ASSERT_TRUE(Run_Until([&] { return Count(traytest::kCab) == 1; }, 10 * 60 * 1000));
  objhost::set_page_root("");
  EXPECT_EQ(pagetest::fixture_events(), (std::vector<std::string>{"created:Args", "released:Args"}));
  EXPECT_TRUE(ncutest::events_of("objhost").empty());
}

// Urgent items while the server is silent: the cycle waits for the hourly test; once the
// server answers, the urgent check runs (from the catalogue already known).
TEST_F(Tray, UrgentItemsOfflineWaitForTheHourlyTest) {
  server.set_fault(traytest::kCheck, "404");
  Items_Write({{updates[0].id, "0", "0", "1", "4"}});
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->Main_Form.Timer_Pri.Enabled.get(); }, 5 * 60 * 1000));
  EXPECT_FALSE(p->Main_Form.Timer1.Enabled);
  EXPECT_FALSE(p->st.Urgent_Run_Active);
  server.set_fault(traytest::kCheck, "");
  const int64_t hour = p->Main_Form.Timer_Pri.due() + 59 * 60 * 1000;
  ASSERT_TRUE(Run_Until([&] { return p->st.Urgent_Run_Active; }, hour + 60 * 1000 - session.now()));
  EXPECT_GE(session.now(), hour);
  EXPECT_EQ(Ini("pri"), "1");
  EXPECT_EQ(Count(traytest::kCab), 0u);
}

// The dispatcher after the start's reconciliation: an unknown option offers nothing and the
// program waits without an icon; a state left by an install turns to "start" when the
// catalogue brings new updates, which option 2 downloads and option 1 offers.
TEST_F(Tray, TheDispatcherActsOnTheHeldStateAndOption) {
  struct Case {
    const char* current;
    const char* opt;
    bool offered;  // a popup was shown
    const char* after;
  } cases[] = {
      {"start", "5", false, "start"},
      {"installed", "2", true, "downloaded"},
      {"", "1", true, "start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " opt " + c.opt);
    forms::reset_all();
    std::filesystem::remove(machine.root() / "run" / "events.jsonl");
    p = std::make_unique<traycenter::Tray_Program>();
    ended = false;
    Items_Write({{updates[0].id, "0", "0", "1"}});
    common::Center_Ini_Write("userinfo", "current", c.current);
    common::Center_Ini_Write("userinfo", "opt", c.opt);
    Start();
    Run_Until([&] { return p->Popup.Loaded(); }, 10 * 60 * 1000);
    EXPECT_FALSE(ended);
    EXPECT_EQ(p->Popup.Loaded(), c.offered);
    EXPECT_EQ(p->icon.Tray_Icon_Shown, c.offered);
    EXPECT_EQ(Ini("current"), c.after);
  }
}

// A postponement set at logon holds the dispatcher back: until its wait is over the minute
// checks do nothing; at the first check after it the postponement is emptied, the catalogue
// is checked again when the server answers (fetched, as its mark was cleared meanwhile), and
// the dispatcher offers the updates (or, with the server gone, waits for the hourly test).
TEST_F(Tray, APostponementHoldsTheCycleUntilItsWaitIsOver) {
  struct Case {
    const char* name;
    bool online_at_the_end;
  } cases[] = {{"the server answers at the end", true}, {"the server is gone at the end", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::reset_all();
    std::filesystem::remove(machine.root() / "run" / "events.jsonl");
    server.set_fault(traytest::kCheck, "");
    server.clear_log();
    p = std::make_unique<traycenter::Tray_Program>();
    ended = false;
    common::Center_Ini_Write("userinfo", "opt", "1");
    common::Center_Ini_Write("userinfo", "current", "");
    common::Center_Ini_Write("userinfo", "getsrv", "");
    Items_Write({{updates[0].id, "0", "0", "1"}});
    // Postponed for 60 minutes from now.
    const plat::LocalTime now = forms::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "1,%02d/%02d/%02d %02d:%02d", now.year % 100, now.month, now.day, now.hour,
                  now.minute);
    common::Center_Ini_Write("userinfo", "later", stamp);
    const int64_t postponed = session.now() - now.second * 1000;
    Start();
    ASSERT_TRUE(Run_Until([&] { return p->Main_Form.Timer_Later.Enabled.get(); }, 5 * 60 * 1000));
    EXPECT_FALSE(p->Main_Form.Timer1.Enabled);
    EXPECT_EQ(Count(traytest::kCab), 1u);
    // Nothing until the wait is over.
    Run_To(postponed + 59 * 60 * 1000);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(p->Popup.Loaded());
    EXPECT_EQ(Ini("later"), stamp);
    EXPECT_EQ(Count(traytest::kCab), 1u);
    // The catalogue is to be fetched again (the main program cleared the mark meanwhile).
    common::Center_Ini_Write("userinfo", "getsrv", "");
    if (!c.online_at_the_end) server.set_fault(traytest::kCheck, "404");
    // The first minute check at 60 minutes or later ends it.
    ASSERT_TRUE(Run_Until([&] { return Ini("later").empty(); }, 2 * 60 * 1000 + 1000));
    EXPECT_GE(session.now(), postponed + 60 * 60 * 1000);
    EXPECT_FALSE(p->Main_Form.Timer_Later.Enabled);
    if (c.online_at_the_end) {
      EXPECT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, 5 * 60 * 1000));
      EXPECT_EQ(Count(traytest::kCab), 2u);
      EXPECT_EQ(ncutest::events_of("popup", "key", "opt1_msg1").size(), 1u);
    } else {
      EXPECT_TRUE(Run_Until([&] { return p->Main_Form.Timer_Start.Enabled.get(); }, 5 * 60 * 1000));
      EXPECT_EQ(Count(traytest::kCab), 1u);
      EXPECT_FALSE(p->Popup.Loaded());
    }
    EXPECT_FALSE(ended);
  }
}

// Option 3 offers the install of what was downloaded at the scheduled weekday and hour: the
// schedule is checked every second from the dispatch; the offer comes at the first check in
// the hour (at once when the hour has passed that day), and the checks stop then.
TEST_F(Tray, OptionThreeOffersTheInstallAtTheScheduledHour) {
  // One update, downloaded already.
  updates.resize(1);
  Serve();
  // The virtual clock starts on Monday 09:00.
  struct Case {
    const char* optdate;
    int due_minutes;  // after 09:00; -1: not this morning
  } cases[] = {{"2,10", 60}, {"0,3", 0}, {"", 0}, {"3,10", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.optdate);
    forms::reset_all();
    std::filesystem::remove(machine.root() / "run" / "events.jsonl");
    p = std::make_unique<traycenter::Tray_Program>();
    ended = false;
    common::Center_Ini_Write("userinfo", "opt", "3");
    common::Center_Ini_Write("userinfo", "optdate", c.optdate);
    common::Center_Ini_Write("userinfo", "current", "downloaded");
    Items_Write({{updates[0].id, "0", "1", "1"}});
    machine.write(Path(updates[0]), updates[0].bytes);
    const plat::LocalTime now = forms::Now();
    const int64_t nine = session.now() - ((now.hour - 9) * 3600LL + now.minute * 60LL + now.second) * 1000;
    Start();
    ASSERT_TRUE(
        Run_Until([&] { return p->Main_Form.Timer_Option.Enabled.get() || p->Popup.Loaded(); }, 10 * 60 * 1000));
    EXPECT_TRUE(p->icon.Tray_Icon_Shown);
    if (c.due_minutes >= 0) {
      const int64_t due = nine + c.due_minutes * 60000LL;
      if (session.now() < due - 1000) {
        Run_To(due - 1000);
        EXPECT_FALSE(p->Popup.Loaded());
        EXPECT_TRUE(p->Main_Form.Timer_Option.Enabled);
      }
      const int64_t from = std::max(due, session.now());
      ASSERT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, from + 1500 - session.now()));
      EXPECT_FALSE(p->Main_Form.Timer_Option.Enabled);
      EXPECT_EQ(ncutest::events_of("popup", "key", "opt2_msg1").size(), 1u);
      EXPECT_EQ(p->st.Popup_Kind, "down_end");
    } else {
      Run_To(nine + 3 * 3600000LL);
      EXPECT_FALSE(p->Popup.Loaded());
      EXPECT_TRUE(p->Main_Form.Timer_Option.Enabled);
    }
    EXPECT_EQ(Ini("optdate"), *c.optdate ? c.optdate : "0,3");
    EXPECT_EQ(Ini("current"), "downloaded");
    EXPECT_FALSE(ended);
  }
}

}  // namespace
