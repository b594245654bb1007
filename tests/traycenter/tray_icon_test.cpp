// The tray icon's messages and menu during and outside a download: the tip, the progress
// window's place, the menu by state, pause and resume, cancel and exit; the urgent run's
// arming; the dispatcher's option bookkeeping of an interrupted download.

#include "platform/events.h"
#include "platform/sysinfo.h"
#include "tray_fixture.h"
#include "traycenter/msgShow.h"
#include "traycenter/user_Msg.h"

namespace {

using traytest::Tray;

// A timer of the test's own that acts while the program's download runs.
struct Probe {
  forms::Form form{"probe"};
  forms::Timer timer{&form, "timer"};
  explicit Probe(std::function<void()> tick, int interval = 1) {
    timer.Interval = interval;
    timer.Tick = std::move(tick);
    form.Load();
    timer.Enabled = true;
  }
};

std::vector<std::string> Visible_Items(const traycenter::frmMain& f) {
  std::vector<std::string> out;
  for (const forms::Menu* m : f.mnuMain.Items())
    if (m->Visible) out.push_back(m->Name());
  return out;
}

TEST_F(Tray, DuringADownloadTheIconShowsProgressPlacesTheWindowAndPauses) {
  server.set_fault("/drvdata/files/kb900001.exe", "slow=3");
  p->Main_Form.mnuMain.Visible = true;
  std::vector<std::string> menu_downloading, menu_after;
  std::string tip, paused_tip;
  int64_t paused_len = -1, paused_after_10_min = -1;
  bool window_shown = false;
  int window_left = 0, window_top = 0;
  forms::dialogs().on_popup = [&](forms::Form& f, forms::Menu&) {
    auto& m = static_cast<traycenter::frmMain&>(f);
    (p->st.Held_State == "downloading" ? menu_downloading : menu_after) = Visible_Items(m);
  };
  const std::string partial = Path(updates[0]);
  // The background download shows its icon after 30 s; these files take less, so the
  // delay is shortened to let the icon appear while the first file still arrives.
  p->Main_Form.Timer_Downtray.Interval = 1;
  int step = 0;
  int64_t probe_until = 0;
  Probe probe([&] {
    if (step == 0 && p->down.Down_Bytes > 4000 && p->icon.Tray_Icon_Shown) {
      ++step;
      forms::tray().send(forms::WM_MOUSEMOVE);
      tip = forms::tray().icons().front().tip;
      forms::tray().send(forms::WM_RBUTTONUP);
      forms::tray().send(forms::WM_LBUTTONUP);
      window_shown = p->DownTmp.Visible && p->Trans.Visible;
      window_left = p->DownTmp.Left;
      window_top = p->DownTmp.Top;
      p->DownTmp.img_Cancel.click();
      p->Main_Form.mnu_Pause.click();
      paused_tip = forms::tray().icons().front().tip;
      paused_len = plat::file_length(partial).value_or(-1);
      probe_until = session.now() + 10 * 60 * 1000;
    } else if (step == 1 && session.now() >= probe_until) {
      ++step;
      paused_after_10_min = plat::file_length(partial).value_or(-1);
      p->Main_Form.mnu_Pause.click();
    }
  });
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, 60 * 60 * 1000));
  EXPECT_EQ(step, 2);
  // The tip: "<downloading_msg2> NN% <downloading_msg1>".
  EXPECT_NE(tip.find("% "), std::string::npos) << tip;
  EXPECT_EQ(tip.rfind(common::Lang_Msg_Get("downloading_msg2"), 0), 0u) << tip;
  EXPECT_EQ(menu_downloading, (std::vector<std::string>{"mnu_Prg_Info", "mnu_Line", "mnu_Pause", "mnu_Cancel"}));
  // The progress window at the bottom right of a maximised window, with its backdrop.
  EXPECT_TRUE(window_shown);
  EXPECT_EQ(window_left, plat::get_system_metrics(plat::SM_CXMAXIMIZED) * 15 - 7080 - 210);
  EXPECT_EQ(window_top, plat::get_system_metrics(plat::SM_CYMAXIMIZED) * 15 - 4830 - 240);
  EXPECT_EQ(paused_tip, common::Lang_Msg_Get("downloading_pause_msg2"));
  EXPECT_GT(paused_len, 0);
  EXPECT_EQ(paused_after_10_min, paused_len);
  // Resumed, the files are whole.
  for (const auto& u : updates) EXPECT_TRUE(plat::read_file(Path(u)).value_or("") == u.bytes) << u.id;
  EXPECT_EQ(Ini("current"), "downloaded");
  Act([&] { forms::tray().send(forms::WM_RBUTTONUP); });
  EXPECT_EQ(menu_after,
            (std::vector<std::string>{"mnu_Prg_Info", "mnu_Line", "mnu_Tsl_Run", "mnu_Opt", "mnu_Line1", "mnu_Exit"}));
}

TEST_F(Tray, CancelEndsTheProgramKeepsThePartialFileAndTheNextStartResumesIt) {
  server.set_fault("/drvdata/files/kb900001.exe", "slow=3");
  Probe probe([&] {
    if (p->down.Down_Bytes > 4000) p->Main_Form.mnu_Cancel.click();
  });
  Start();
  Run_Until([] { return false; }, 60 * 60 * 1000);
  ASSERT_TRUE(ended);
  EXPECT_EQ(Ini("current"), "start");
  EXPECT_FALSE(p->icon.Tray_Icon_Shown);
  const int64_t kept = plat::file_length(Path(updates[0])).value_or(0);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, static_cast<int64_t>(updates[0].bytes.size()));

  // The next start: the partial file resumed with a range request.
  forms::reset_all();
  server.set_fault("/drvdata/files/kb900001.exe", "");
  server.clear_log();
  p = std::make_unique<traycenter::Tray_Program>();
  ended = false;
  probe.timer.Enabled = false;
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, 60 * 60 * 1000));
  bool ranged = false;
  for (const auto& r : server.requests("/drvdata/files/kb900001.exe"))
    ranged = ranged || r.header("Range") == "bytes=" + std::to_string(kept - 1) + "-";
  EXPECT_TRUE(ranged);
  EXPECT_TRUE(plat::read_file(Path(updates[0])).value_or("") == updates[0].bytes);
}

TEST_F(Tray, ExitOutsideADownloadEndsWithTheIconRemoved) {
  common::Center_Ini_Write("userinfo", "opt", "1");
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->icon.Tray_Icon_Shown; }, 60 * 60 * 1000));
  common::Center_Ini_Write("userinfo", "pri", "1");
  EXPECT_FALSE(Act([&] { p->Main_Form.mnu_Exit.click(); }));
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Ini("current"), "start");
  EXPECT_TRUE(forms::tray().icons().empty());
}

// The menu's program commands start the main program with their switch.
TEST_F(Tray, TheMenuStartsTheMainProgramWithItsSwitch) {
  ncutest::install_program(machine, "winprobe", std::string(traytest::kProg) + "\\tessaly.exe");
  for (auto [item, arg] : {std::pair{&p->Main_Form.mnu_Prg_Info, "-proinfo"},
                           std::pair{&p->Main_Form.mnu_Tsl_Run, "-tray"}, std::pair{&p->Main_Form.mnu_Opt, "-opt"}}) {
    item->click();
    EXPECT_TRUE(ncutest::wait_until([&] { return !ncutest::events_of("winprobe", "args", arg).empty(); })) << arg;
  }
}

TEST_F(Tray, AnUrgentItemArmsTheUrgentWindowAndTheLeftClickShowsIt) {
  updates[1].priority = "4";
  Serve();
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->st.Urgent_Run_Active; }, 60 * 60 * 1000));
  EXPECT_EQ(Ini("pri"), "1");
  EXPECT_TRUE(p->Pri.Timer3.Enabled);
  EXPECT_EQ(p->Pri.List1.ListCount(), 1);
  EXPECT_EQ(p->Pri.List1.List(0), updates[1].id);
  EXPECT_EQ(p->Pri.List2.ListCount(), 2);
  EXPECT_NE(p->Pri.RichTextBox1.Text().find("1. Title of " + updates[1].id), std::string::npos);
  ASSERT_FALSE(forms::tray().icons().empty());
  EXPECT_EQ(forms::tray().icons().front().tip, common::Lang_Msg_Get("pri_msg5"));
  // The dispatcher waits for the urgent run.
  EXPECT_FALSE(p->Main_Form.Timer1.Enabled);
  Act([&] { forms::tray().send(forms::WM_LBUTTONUP); });
  EXPECT_TRUE(p->Pri.Visible);
  EXPECT_TRUE(p->Trans.Visible);
  Run(1100);
  EXPECT_FALSE(p->Pri.Timer3.Enabled);
  EXPECT_EQ(ncutest::events_of("urgent_run").size(), 1u);
}

// A download interrupted under option 1: resumed at once when the option is unchanged;
// offered again when the option changed to 1 meanwhile.
TEST_F(Tray, AnInterruptedDownloadFollowsTheOptionItStartedWith) {
  struct Case {
    const char* opt_tmp;
    bool resumed;
    const char* popup;
  } cases[] = {{"1", true, "opt2_msg1"}, {"2", false, "opt1_msg1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opt_tmp);
    forms::reset_all();
    p = std::make_unique<traycenter::Tray_Program>();
    ended = false;
    std::filesystem::remove(machine.root() / "run" / "events.jsonl");
    Items_Write({{updates[0].id, "0", "0", "1"}});
    common::Center_Ini_Write("userinfo", "current", "downloading");
    common::Center_Ini_Write("userinfo", "opt", "1");
    common::Center_Ini_Write("userinfo", "opt_tmp", c.opt_tmp);
    server.clear_log();
    Start();
    ASSERT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, 60 * 60 * 1000));
    EXPECT_EQ(!server.requests("/drvdata/files/kb900001.exe").empty(), c.resumed);
    // (The resumed run's end offers the install, and the dispatcher, acting on "downloaded",
    // offers it again to the popup that is already there.)
    EXPECT_GE(ncutest::events_of("popup", "key", c.popup).size(), 1u);
    EXPECT_EQ(ncutest::events_of("popup").size(), ncutest::events_of("popup", "key", c.popup).size());
    EXPECT_EQ(Ini("opt_tmp"), "1");
    if (!c.resumed) {
      for (const auto& [id, attrs] : Items()) EXPECT_EQ(attrs.at("curselect"), "0") << id;
    }
  }
}

// The popup slides up to its rest; its text opens the offered window, its close mark leaves
// the offer to the icon's double click, which does nothing before either.
TEST_F(Tray, ThePopupSlidesUpAndItsClicksChooseWhatTheDoubleClickOpens) {
  p->e.Inst_Path = traytest::kInst;
  Items_Write({{updates[0].id, "0", "1", "1"}});
  Act([&] { traycenter::Update_Popup_Show(*p, "opt2_msg1"); });
  ASSERT_FALSE(ended);
  traycenter::msgShow& pop = p->Popup;
  EXPECT_EQ(pop.Top, pop.Rest_Top() + traycenter::msgShow::kHeight);
  EXPECT_EQ(pop.lbl_Msg.Font.Size, 9);
  Act([&] { forms::tray().send(forms::WM_LBUTTONDBLCLK); });
  EXPECT_FALSE(p->Update_Start.Loaded());
  Run(1000);
  EXPECT_EQ(pop.Top, pop.Rest_Top() + traycenter::msgShow::kHeight - 990);
  EXPECT_FALSE(pop.Visible);
  Run(1100);
  EXPECT_TRUE(pop.Visible);
  EXPECT_EQ(pop.Top, pop.Rest_Top());
  EXPECT_EQ(pop.Left, plat::get_system_metrics(plat::SM_CXMAXIMIZED) * 15 - traycenter::msgShow::kWidth - 210);
  EXPECT_EQ(pop.Alpha, traycenter::msgShow::kAlpha);
  EXPECT_TRUE(p->Trans.Visible);
  EXPECT_EQ(p->Trans.Left, pop.Left - 90);
  pop.ImgExit.click();
  EXPECT_FALSE(pop.Loaded());
  EXPECT_EQ(p->st.Dbl_Click_Target, "inst");
  Act([&] { forms::tray().send(forms::WM_LBUTTONDBLCLK); });
  EXPECT_TRUE(p->Update_Start.Loaded());
  Run(150);  // the window shows itself 100 ms after it loads
  EXPECT_TRUE(p->Update_Start.Visible);
  EXPECT_EQ(p->Update_Start.Label1.Caption.get(), common::Lang_Msg_Get("update_start_msg1"));

  // The download offer's text opens the download list.
  Items_Write({{updates[0].id, "0", "0", "1"}});
  p->Update_Start.Unload();
  Act([&] { traycenter::Update_Popup_Show(*p, "opt1_msg1"); });
  Run(2500);
  ASSERT_TRUE(pop.Visible);
  pop.lbl_Msg.click();
  EXPECT_FALSE(pop.Loaded());
  Run(150);
  EXPECT_TRUE(p->Down.Visible);
  EXPECT_EQ(p->st.Dbl_Click_Target, "down");
}

}  // namespace
