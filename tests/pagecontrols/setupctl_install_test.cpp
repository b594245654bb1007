// The install start: what stops it, the tray program giving way, the server test with a
// fall-back to the local updates, and what the download-and-install window is handed.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "common/user_Msg.h"
#include "forms/dialogs.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "setupctl_fixture.h"
#include "update_server.h"

namespace {

using namespace setupctltest;

// The tray program of the machine: an idle stand-in under its exe name, ended by its id.
class Tray_Running {
 public:
  explicit Tray_Running(const ncutest::TempMachine& m) {
    const std::string exe = std::string(kInst) + "updcenter.exe";
    ncutest::install_program(m, "installer", exe);
    process_ = plat::start_process("\"" + exe + "\"", 0);
  }
  ~Tray_Running() {
    if (process_.valid() && process_.exit_code() == plat::STILL_ACTIVE) process_.terminate(1);
  }
  bool running() { return process_.valid() && process_.exit_code() == plat::STILL_ACTIVE; }

 private:
  plat::Process process_;
};

TEST(SetupctlInstall, NothingSelectedTellsTheUserAndWritesNothing) {
  Control_Machine t;
  t.list({{"1_D_a", "0"}});
  t.down({{"1_D_a", "A"}});
  auto c = t.control();
  forms::dialogs().answer(forms::vbOK);
  c->cmd_Setup_Total_Click();
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "No update is selected.\r\n\r\nSelect the updates to install.");
  EXPECT_TRUE(t.runs.empty());
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "1");
  EXPECT_TRUE(t.site.navigations.empty());
}

TEST(SetupctlInstall, RunIsHandedOverInPrerequisiteOrder) {
  Control_Machine t;
  common::Center_Ini_Write("userinfo", "batchsetup", "1");
  // c needs a, a needs b; d stands alone; e is not selected.
  t.list({{"1_D_a", "1", "HDD"},
          {"1_D_b", "1", "CD"},
          {"1_S_c", "1", "HDD"},
          {"1_S_d", "1", "HDD"},
          {"1_W_e", "0", "HDD"}});
  t.down({{"1_D_a", "A", "1_D_b"}, {"1_D_b", "B"}, {"1_S_c", "C", "1_D_a"}, {"1_S_d", "D"}, {"1_W_e", "E"}});
  auto c = t.control();
  c->cmd_Setup_Total_Click();
  ASSERT_EQ(t.runs.size(), 1u);
  const Handed_Run& run = t.runs[0];
  EXPECT_EQ(run.lists.List2, (std::vector<std::string>{"1_D_a", "1_D_b", "1_S_c", "1_S_d"}));
  EXPECT_EQ(run.lists.List3, (std::vector<std::string>{"1_D_b", "0", "1_D_a", "0"}));
  EXPECT_EQ(run.lists.List1, (std::vector<std::string>{"1_D_b", "1_S_d", "1_D_a", "1_S_c"}));
  // Every update is local: the run only installs, with the install captions.
  EXPECT_EQ(run.run_mode, "setup");
  EXPECT_EQ(run.elements.at("lbl_label").first, common::Lang_Msg_Get("web_down_ins_msg2"));
  EXPECT_FALSE(run.elements.at("lbl_Remain").second);
  EXPECT_EQ(run.elements.at("cmd_DownCancel").first, "Cancel");
  EXPECT_EQ(run.tessaly_job, "99");
  EXPECT_EQ(run.batchsetup, "");
  EXPECT_TRUE(run.run_busy);
  // During the run the last row index holds the run's; afterwards the list's again.
  EXPECT_EQ(t.m.Run.Run_Last, 3);
  EXPECT_EQ(t.m.Last_Row, 4);
  EXPECT_FALSE(t.m.Run.Run_Busy());
  EXPECT_EQ(t.site.navigations, (std::vector<std::string>{std::string(kInst) + "html\\update\\update_find.htm"}));
  EXPECT_FALSE(c->Picture1.Visible);
}

TEST(SetupctlInstall, PrerequisiteCycleIsHandedOverOnceEach) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "HDD"}, {"1_D_b", "1", "HDD"}, {"1_D_c", "1", "HDD"}});
  t.down({{"1_D_a", "A", "1_D_b"}, {"1_D_b", "B", "1_D_a"}, {"1_D_c", "C", "1_D_a"}});
  auto c = t.control();
  c->cmd_Setup_Total_Click();
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].lists.List1, (std::vector<std::string>{"1_D_b", "1_D_a", "1_D_c"}));
}

TEST(SetupctlInstall, CancelledRunStillRestartsThePage) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "HDD"}});
  t.down({{"1_D_a", "A"}});
  t.during_run = [](Setup_Module& m) { m.Run.User_Cancel = "yes"; };
  auto c = t.control();
  c->cmd_Setup_Total_Click();
  EXPECT_TRUE(t.m.Run.Down_Stop);
  EXPECT_EQ(t.site.navigations.size(), 1u);
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "99");
}

TEST(SetupctlInstall, SecondInstallDuringARunDoesNothing) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "HDD"}});
  t.down({{"1_D_a", "A"}});
  tessalyausetup* control = nullptr;
  t.during_run = [&control](Setup_Module&) { control->cmd_Setup_Total_Click(); };
  auto c = t.control();
  control = c.get();
  c->cmd_Setup_Total_Click();
  EXPECT_EQ(t.runs.size(), 1u);
}

// The hand-off is a member of the control as well as Install's last step. Whichever started
// the run, a second start that reaches the control while the run waits in its window (the
// page calls it again) is refused: it would take the running window and overlay over, and
// the first run would never end. Once the run is over, a start is taken again.
// Ends every wait of a run that has not ended after a (virtual) minute, and counts how often
// it had to: a run that hangs then fails its test instead of hanging it.
class Run_Watchdog {
 public:
  explicit Run_Watchdog(Setup_Module& m) {
    form_.Load();
    timer_.Interval = 60'000;
    timer_.Tick = [this, &m] {
      ++fired;
      m.Run.Window_Closed = m.Run.Popup_Done = true;
    };
    timer_.Enabled = true;
  }
  int fired = 0;

 private:
  forms::Form form_{"Run_Watchdog"};
  forms::Timer timer_{&form_, "Timer1"};
};

TEST(SetupctlInstall, NoSecondStartWhileARunWaits) {
  enum class Start { kInstall, kHandOff };
  const auto start = [](tessalyausetup& c, Start how) {
    if (how == Start::kInstall)
      c.cmd_Setup_Total_Click();
    else
      c.cmd_Setup_Total_Click_Check();
  };
  struct Case {
    const char* name;
    Start first, second;
  } cases[] = {
      {"install, then install", Start::kInstall, Start::kInstall},
      {"install, then the hand-off", Start::kInstall, Start::kHandOff},
      {"the hand-off, then install", Start::kHandOff, Start::kInstall},
      {"the hand-off, then the hand-off", Start::kHandOff, Start::kHandOff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Control_Machine t;
    t.list({{"1_D_a", "1", "HDD"}});
    t.down({{"1_D_a", "A"}});
    auto control = t.control();
    Run_Watchdog watchdog(t.m);
    bool second_tried = false, busy_meanwhile = false, overlay_kept = true;
    t.during_run = [&](Setup_Module& m) {
      if (second_tried) return;
      second_tried = true;
      busy_meanwhile = m.Run.Run_Busy();
      forms::Form* overlay = pagecontrols::Windows().Popup.get();
      forms::Post([&, overlay] {
        start(*control, c.second);
        overlay_kept = overlay == pagecontrols::Windows().Popup.get() && overlay->Loaded();
      });
    };
    start(*control, c.first);
    EXPECT_EQ(watchdog.fired, 0);
    EXPECT_TRUE(second_tried);
    EXPECT_TRUE(busy_meanwhile);
    EXPECT_TRUE(overlay_kept);
    EXPECT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.site.navigations.size(), 1u);
    EXPECT_FALSE(t.m.Run.Run_Busy());
    start(*control, c.second);
    EXPECT_EQ(t.runs.size(), 2u);
  }
}

// Install's own steps before the hand-off let messages run: the server test, the tray
// program's end. A second Install that arrives there (a page timer, a double click on a slow
// server) is refused, so no selection is handed over twice; a start that stops before its
// hand-off (the user keeps the tray program, no server and nothing local) leaves the control
// free for the next Install.
TEST(SetupctlInstall, ASecondInstallDuringTheStartIsRefused) {
  struct Case {
    const char* name;
    const char* filesrc;
    bool server_up;
    bool tray;
    int tray_answer;  // the answer to the tray question; 0: none asked
    bool second;      // a second Install comes while the first lets messages run
    size_t runs;      // runs handed over by the first Install
  } cases[] = {
      {"during the server test", "NETWORK", true, false, 0, true, 1},
      {"while the tray program gives way", "HDD", false, true, 0, true, 1},
      {"the server is down and nothing is local", "NETWORK", false, false, 0, true, 0},
      {"the user keeps the tray program", "HDD", false, true, forms::vbNo, false, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ncutest::UpdateServer server;
    server.put("/drvdata/check.dat", "ok");
    Control_Machine t;
    common::Center_Ini_Write("userinfo", "sitename", k.server_up ? server.url() : "http://127.0.0.1:1");
    common::Center_Ini_Write("userinfo", "ipname", "");
    std::optional<Tray_Running> tray;
    if (k.tray) {
      tray.emplace(t.machine);
      common::Center_Ini_Write("userinfo", "current", k.tray_answer ? "installing" : "start");
    }
    t.list({{"1_D_a", "1", k.filesrc}});
    t.down({{"1_D_a", "A"}});
    auto c = t.control();
    if (k.tray_answer) forms::dialogs().answer(k.tray_answer);
    if (!k.server_up) forms::dialogs().answer(forms::vbOK);
    // The second Install comes with the first message that the first one lets run.
    bool second_came = false, first_handed_by_then = false;
    if (k.second) {
      forms::Post([&] {
        second_came = true;
        first_handed_by_then = !t.runs.empty();
        c->cmd_Setup_Total_Click();
      });
    }
    c->cmd_Setup_Total_Click();
    EXPECT_EQ(second_came, k.second);
    EXPECT_FALSE(first_handed_by_then);
    EXPECT_EQ(t.runs.size(), k.runs);
    EXPECT_FALSE(t.m.Run.Run_Busy());
    // The next Install is taken.
    tray.reset();
    if (!k.server_up) t.list({{"1_D_a", "1", "HDD"}});
    c->cmd_Setup_Total_Click();
    EXPECT_EQ(t.runs.size(), k.runs + 1);
  }
}

TEST(SetupctlInstall, FailingWindowDoesNotLeaveTheControlBusy) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "HDD"}});
  t.down({{"1_D_a", "A"}});
  t.during_run = [](Setup_Module&) { throw std::runtime_error("window failed"); };
  auto c = t.control();
  EXPECT_THROW(c->cmd_Setup_Total_Click(), std::runtime_error);
  EXPECT_FALSE(t.m.Run.Run_Busy());
  EXPECT_EQ(t.m.Last_Row, 0);
  t.during_run = nullptr;
  c->cmd_Setup_Total_Click();
  EXPECT_EQ(t.runs.size(), 2u);
}

// The main program's window is locked (no minimise box) while the control's message or its
// run owns it, and unlocked on every way out, a run whose window fails included.
TEST(SetupctlInstall, TheMainWindowIsLockedWhileTheRunOwnsItAndUnlockedOnEveryWayOut) {
  struct Case {
    const char* name;
    const char* selected;
    bool fails;
  } cases[] = {{"nothing selected", "0", false}, {"a run", "1", false}, {"a failing run", "1", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Control_Machine t;
    forms::Form main("Main_Stand_In");
    main.Caption = common::Lang_Msg_Get("title_msg1") + " Main Program";
    main.Show();
    t.list({{"1_D_a", k.selected, "HDD"}});
    t.down({{"1_D_a", "A"}});
    std::optional<uint32_t> during;
    t.during_run = [&](Setup_Module&) {
      during = plat::get_window_style(main.hWnd());
      if (k.fails) throw std::runtime_error("window failed");
    };
    forms::dialogs().answer(forms::vbOK);
    auto c = t.control();
    if (k.fails)
      EXPECT_THROW(c->cmd_Setup_Total_Click(), std::runtime_error);
    else
      c->cmd_Setup_Total_Click();
    if (std::string(k.selected) == "1") {
      ASSERT_TRUE(during.has_value());
      EXPECT_EQ(*during & plat::WS_MINIMIZEBOX, 0u) << "locked while the run's window shows";
    }
    EXPECT_NE(plat::get_window_style(main.hWnd()) & plat::WS_MINIMIZEBOX, 0u) << "unlocked afterwards";
    const auto styles = ncutest::events_of("window_style");
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(plat::event_field(styles[0], "style"), "locked");
    EXPECT_EQ(plat::event_field(styles[1], "style"), "unlocked");
  }
}

TEST(SetupctlInstall, ServerDownKeepsOnlyTheLocalUpdates) {
  Control_Machine t;
  common::Center_Ini_Write("userinfo", "sitename", "http://127.0.0.1:1");
  common::Center_Ini_Write("userinfo", "ipname", "");
  t.list({{"1_D_net", "1", "NETWORK"}, {"1_D_hdd", "1", "HDD"}});
  t.down({{"1_D_net", "N"}, {"1_D_hdd", "H"}});
  auto c = t.control();
  c->cmd_Setup_Total_Click();
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].lists.List1, (std::vector<std::string>{"1_D_hdd"}));
  EXPECT_EQ(t.runs[0].run_mode, "setup");
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_net=0", "1_D_hdd=1"}));

  // Only network updates: the user is told, and nothing runs.
  Control_Machine u;
  common::Center_Ini_Write("userinfo", "sitename", "http://127.0.0.1:1");
  u.list({{"1_D_net", "1", "NETWORK"}});
  u.down({{"1_D_net", "N"}});
  auto d = u.control();
  forms::dialogs().answer(forms::vbOK);
  d->cmd_Setup_Total_Click();
  EXPECT_TRUE(u.runs.empty());
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt,
            "The update server cannot be reached.\r\n\r\nCheck the Internet connection and try again.");
  EXPECT_EQ(u.webselect(), (std::vector<std::string>{"1_D_net=0"}));
}

TEST(SetupctlInstall, ReachableServerRunsTheDownloadWithItsCaptions) {
  ncutest::UpdateServer server;
  server.put("/drvdata/check.dat", "ok");
  Control_Machine t;
  common::Center_Ini_Write("userinfo", "sitename", server.url());
  t.list({{"1_D_net", "1", "NETWORK"}, {"1_D_hdd", "1", "HDD"}});
  t.down({{"1_D_net", "N"}, {"1_D_hdd", "H"}});
  auto c = t.control();
  c->cmd_Setup_Total_Click();
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].lists.List1, (std::vector<std::string>{"1_D_hdd", "1_D_net"}));
  EXPECT_EQ(t.runs[0].run_mode, "down");
  EXPECT_TRUE(t.runs[0].elements.at("lbl_Remain").second);
  EXPECT_EQ(t.runs[0].elements.at("lbl_downPro").first, common::Lang_Msg_Get("web_down_ins_msg3"));
  EXPECT_EQ(server.requests("/drvdata/check.dat").size(), 1u);
}

TEST(SetupctlInstall, TrayProgramGivesWay) {
  struct Case {
    const char* current;
    const char* pri;
    const char* asked;  // the first key of the question, "" for none
    int answer;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"start", "0", "", 0, true},
      {"", "", "", 0, true},
      {"downloading", "0", "user_setup_msg2", forms::vbYes, true},
      {"start", "1", "user_setup_msg2", forms::vbYes, true},
      {"installing", "0", "user_setup_msg4", forms::vbYes, true},
      {"installing", "0", "user_setup_msg4", forms::vbNo, false},
  };
  for (const auto& k : cases) {
    Control_Machine t;
    Tray_Running tray(t.machine);
    common::Center_Ini_Write("userinfo", "current", k.current);
    common::Center_Ini_Write("userinfo", "pri", k.pri);
    t.list({{"1_D_a", "1", "HDD"}});
    t.down({{"1_D_a", "A"}});
    auto c = t.control();
    if (k.answer) forms::dialogs().answer(k.answer);
    c->cmd_Setup_Total_Click();
    const auto& shown = forms::dialogs().shown();
    if (*k.asked) {
      ASSERT_EQ(shown.size(), 1u) << k.current;
      EXPECT_EQ(shown[0].request.prompt.rfind(common::Lang_Msg_Get(k.asked), 0), 0u) << k.current;
    } else {
      EXPECT_TRUE(shown.empty()) << k.current;
    }
    EXPECT_EQ(t.runs.size(), k.runs ? 1u : 0u) << k.current;
    EXPECT_EQ(tray.running(), !k.runs) << k.current;
  }
}

}  // namespace
