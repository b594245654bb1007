// The urgent run: the urgent items fetched with resume while the other items wait
// unselected, the install phase without a question, the end that gives the other items their
// selection back and hands over to the cycle; the stops (the window's close, Alt+F4, a
// server gone for good) and what each of them leaves behind.

#include <gtest/gtest.h>

#include "engine/filedown.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/path.h"
#include "tray_fixture.h"

namespace {

using traytest::Tray;

constexpr int64_t kHour = 60 * 60 * 1000;

struct Urgent : Tray {
  // A second program folder, so that the run list's place shows which folder it went to.
  const std::string prog = "C:\\Program Files\\Norvik\\prog";
  forms::Form probe{"probe"};
  forms::Timer watcher{&probe, "watcher"};

  void SetUp() override {
    Tray::SetUp();
    if (IsSkipped()) return;
    const auto table = plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml");
    machine.write(prog + "\\msg_lang.xml", *table);
    common::App_Path_Set(prog);
    updates[1].priority = "4";
    Serve();
  }

  // Runs f at every millisecond of the virtual clock, also inside the run's waits.
  void Watch(std::function<void()> f) {
    watcher.Interval = 1;
    watcher.Tick = std::move(f);
    probe.Load();
    watcher.Enabled = true;
  }

  // Starts the program and runs it until the urgent run has ended (or the program did).
  void Start_Urgent() {
    Start();
    ASSERT_TRUE(Run_Until([&] { return p->st.Urgent_Run_Active; }, kHour));
    Run_Until([&] { return !p->st.Urgent_Run_Active; }, kHour);
  }

  std::string Run_List() const { return plat::read_file(prog + "\\batchsetup.xml").value_or(""); }
  std::string History() const { return plat::read_file(std::string(traytest::kInst) + "up_his.xml").value_or(""); }

  // The catalogue with plain setups: each update's file is an installer that lingers a
  // little; the first update needs the second.
  void Serve_Setups() {
    std::vector<engine::Update_Values> recs;
    for (size_t i = 0; i < updates.size(); ++i) {
      auto& u = updates[i];
      u.bytes = ncutest::Installer().linger(50).exit(0).bytes();
      recs.push_back(enginetest::Record({{"up_listid", u.id},
                                         {"up_type", "W"},
                                         {"up_typevds", u.id.substr(9)},
                                         {"up_install_con", ""},
                                         {"up_install_str", ""},
                                         {"up_devlang", enginetest::kAbsent},
                                         {"up_priority", u.priority},
                                         {"up_reasontitle", "Title of " + u.id},
                                         {"up_setuptype", "1"},
                                         {"up_exename", "0"},
                                         {"up_silent", "0"},
                                         {"up_excep", "0"},
                                         {"up_condition", i == 0 ? updates[1].id : ""},
                                         {"up_filepath", "files"},
                                         {"up_filename", u.filename},
                                         {"up_filesize", std::to_string(u.bytes.size())}}));
      server.put("/drvdata/files/" + u.filename, u.bytes);
    }
    ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src"));
  }
  // The ids whose setups started, in order.
  static std::vector<std::string> Setups_Started(const std::vector<traytest::Update>& of) {
    std::vector<std::string> out;
    for (const auto& e : ncutest::events_of("process_start"))
      for (const auto& u : of)
        if (plat::event_field(e, "command").find(u.filename) != std::string::npos) out.push_back(u.id);
    return out;
  }
};

// The urgent item is fetched while the other item waits unselected, the transfer neither
// pauses nor claims the tray's state; at the end the other item has its selection back, the
// run list lies in the program folder, and the cycle goes on to fetch the other item.
TEST_F(Urgent, TheUrgentItemIsFetchedAloneAndTheCycleGoesOn) {
  const auto& urgent = updates[1];
  const auto& other = updates[0];
  server.set_fault("/drvdata/files/" + urgent.filename, "slow=2");
  std::map<std::string, std::string> other_during;
  std::string current_during = "?";
  Watch([&] {
    if (p->st.Pri_Phase == traycenter::kPhaseDown && p->down.Down_Bytes > 2000 && current_during == "?") {
      other_during = Items()[other.id];
      current_during = Ini("current");
      p->down.Down_Pause_Flag = true;  // the tray's pause does not hold the urgent transfer
    }
  });
  Start_Urgent();
  ASSERT_FALSE(ended);
  watcher.Enabled = false;
  EXPECT_EQ(other_during["downselect"], "0");
  EXPECT_EQ(other_during["curselect"], "0");
  EXPECT_EQ(other_during["setupselect"], "0");
  EXPECT_EQ(current_during, "start");
  EXPECT_EQ(p->down.Down_Total, static_cast<int64_t>(urgent.bytes.size()));
  EXPECT_EQ(plat::read_file(Path(urgent)).value_or(""), urgent.bytes);
  auto items = Items();
  EXPECT_EQ(items[urgent.id]["download"], "1");
  for (const char* flag : {"downselect", "curselect", "setupselect"}) EXPECT_EQ(items[other.id][flag], "1") << flag;
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_TRUE(p->st.Urgent_Run_Done);
  EXPECT_FALSE(p->Pri.Loaded());
  EXPECT_NE(Run_List().find(urgent.id), std::string::npos);
  EXPECT_FALSE(plat::file_exists(std::string(traytest::kInst) + "batchsetup.xml"));
  EXPECT_EQ(p->st.Pri_Phase, traycenter::kPhaseSetup);
  EXPECT_EQ(server.requests("/drvdata/files/" + other.filename).size(), 0u);

  // The cycle: option 2 fetches the other item and offers the install.
  p->down.Down_Pause_Flag = false;
  ASSERT_TRUE(Run_Until([&] { return p->Popup.Loaded(); }, kHour));
  EXPECT_EQ(plat::read_file(Path(other)).value_or(""), other.bytes);
}

// Two urgent items whose catalogue sizes add up beyond the largest byte count: the run says
// why and goes on without a total, instead of overflowing it.
TEST_F(Urgent, SizesBeyondAnyRealDownloadLeaveTheRunWithoutATotal) {
  for (auto& u : updates) u.priority = "4";
  std::vector<engine::Update_Values> recs;
  for (const auto& u : updates) {
    recs.push_back(enginetest::Record({{"up_listid", u.id},
                                       {"up_type", "W"},
                                       {"up_typevds", u.id.substr(9)},
                                       {"up_install_con", ""},
                                       {"up_install_str", ""},
                                       {"up_devlang", enginetest::kAbsent},
                                       {"up_priority", u.priority},
                                       {"up_reasontitle", "Title of " + u.id},
                                       {"up_filepath", "files"},
                                       {"up_filename", u.filename},
                                       {"up_filesize", "9223372036854775000"}}));
  }
  ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src2"));
  Start_Urgent();
  const auto failed = ncutest::events_of("download_failed", "reason", std::string(engine::kSizeSumFailure));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(p->down.Down_Total, 0);
}

// With a postponement set the end of the run arms the postponement check, not the
// dispatcher: nothing else is fetched.
TEST_F(Urgent, APostponementHoldsTheCycleAfterTheRun) {
  // The virtual clock starts on Monday 2008-01-07 09:00: a wait of 600 minutes from then.
  common::Center_Ini_Write("userinfo", "later", "5,08/01/07 09:00");
  Start_Urgent();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(p->Main_Form.Timer_Later.Enabled);
  EXPECT_FALSE(p->Main_Form.Timer1.Enabled);
  Run(10 * 60 * 1000);
  EXPECT_EQ(server.requests("/drvdata/files/" + updates[0].filename).size(), 0u);
}

// A file already whole in its folder is not fetched again, and counts nothing to fetch.
TEST_F(Urgent, AFileAlreadyOnDiskIsNotFetchedAgain) {
  const auto& urgent = updates[1];
  plat::make_dirs(std::string(traytest::kInst) + "update\\" + urgent.id);
  machine.write(Path(urgent), urgent.bytes);
  Items_Write({{updates[0].id, "0", "0", "1", "1"}, {urgent.id, "0", "1", "1", "4"}});
  Start_Urgent();
  EXPECT_EQ(server.requests("/drvdata/files/" + urgent.filename).size(), 0u);
  EXPECT_EQ(p->down.Down_Total, 0);
  EXPECT_NE(Run_List().find("usersetup=\"1\""), std::string::npos);
}

// An urgent item whose file already lies whole in its folder has the hard disk as its source:
// it is not fetched, and is installed from that file.
TEST_F(Urgent, AnItemFromALocalSourceIsInstalledFromItsFile) {
  Serve_Setups();
  const auto& urgent = updates[1];
  plat::make_dirs(std::string(traytest::kInst) + "update\\" + urgent.id);
  machine.write(Path(urgent), urgent.bytes);
  Start_Urgent();
  ASSERT_FALSE(ended);
  EXPECT_EQ(server.requests("/drvdata/files/" + urgent.filename).size(), 0u);
  EXPECT_EQ(p->down.Down_Total, 0);
  EXPECT_EQ(Setups_Started({urgent}), std::vector<std::string>{urgent.id});
  auto items = Items();
  EXPECT_EQ(items[urgent.id]["filesrc"], "HDD");
  EXPECT_EQ(items[urgent.id]["runsetup"], "1");
  EXPECT_NE(History().find(urgent.id), std::string::npos);
}

// Only a whole file goes on to its install: a file the server does not have, or one whose
// length is not the catalogue's, is left out, stays not downloaded and is not marked run.
TEST_F(Urgent, OnlyAWholeFileIsTakenToItsInstall) {
  struct Case {
    const char* name;
    const char* fault;
    bool other_length;
  } cases[] = {{"404", "404", false}, {"length not the catalogue's", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::reset_all();
    std::filesystem::remove(machine.root() / "run" / "events.jsonl");
    plat::remove_tree(std::string(traytest::kInst) + "update");
    for (const char* f : {"up_list_1.xml", "up_down.xml"}) plat::delete_file(std::string(traytest::kInst) + f);
    p = std::make_unique<traycenter::Tray_Program>();
    ended = false;
    const auto& urgent = updates[1];
    server.set_fault("/drvdata/files/" + urgent.filename, c.fault);
    if (c.other_length) server.put("/drvdata/files/" + urgent.filename, urgent.bytes + "tail");
    Start_Urgent();
    ASSERT_FALSE(ended);
    auto items = Items();
    EXPECT_EQ(items[urgent.id]["download"], "0");
    EXPECT_EQ(items[urgent.id]["runsetup"], "0");
    EXPECT_NE(Run_List().find("usersetup=\"0\""), std::string::npos);
    EXPECT_EQ(ncutest::events_of("urgent_item_skipped").size(), 1u);
    EXPECT_EQ(Ini("pri"), "");
    server.put("/drvdata/files/" + urgent.filename, urgent.bytes);
  }
}

// The server gone mid-file: 29 tests a second apart, then the message even though the
// window is hidden, the window unloaded and the program ended; the other item still gets its
// selection back and the urgent state ends.
TEST_F(Urgent, TheServerGoneForGoodEndsTheProgramAfterItsTests) {
  const auto& urgent = updates[1];
  server.set_fault("/drvdata/files/" + urgent.filename, "cut=10000");
  Start();
  ASSERT_TRUE(Run_Until([&] { return p->st.Urgent_Run_Active; }, kHour));
  server.set_fault(traytest::kCheck, "404");
  const size_t checks = Count(traytest::kCheck);
  const int64_t from = session.now();
  Run(10 * 60 * 1000);
  EXPECT_TRUE(ended);
  EXPECT_EQ(Count(traytest::kCheck) - checks, 29u);
  EXPECT_GE(session.now() - from, 29 * 1000);
  const auto boxes = ncutest::events_of("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(plat::event_field(boxes[0], "text").find(common::Lang_Msg_Get("server_msg1")), std::string::npos);
  EXPECT_FALSE(p->Pri.Loaded());
  EXPECT_TRUE(forms::tray().icons().empty());
  EXPECT_EQ(Items()[updates[0].id]["downselect"], "1");
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_FALSE(p->st.Urgent_Run_Active);
}

// Two urgent items, the first needing the second: installed without a question in the
// order the urgent check found them, each marked run once its setup started, and recorded
// in the history at the end of the run.
TEST_F(Urgent, UrgentItemsAreInstalledInTheirOrderAndRecordedAtOnce) {
  updates[0].priority = "4";
  Serve_Setups();
  Start_Urgent();
  ASSERT_FALSE(ended);
  EXPECT_EQ(Setups_Started(updates), (std::vector<std::string>{updates[0].id, updates[1].id}));
  EXPECT_TRUE(forms::dialogs().shown().empty());
  auto items = Items();
  for (const auto& u : updates) {
    EXPECT_EQ(items[u.id]["runsetup"], "1") << u.id;
    EXPECT_EQ(items[u.id]["setup"], "1") << u.id;
    EXPECT_NE(History().find(u.id), std::string::npos) << u.id;
  }
  EXPECT_EQ(Ini("batchsetup"), "");
}

// A whole file that is no program: its setup never starts, so the item is not marked run
// and gets no history, though its file counts as downloaded.
TEST_F(Urgent, ASetupThatNeverStartsIsNotMarkedRun) {
  Start_Urgent();
  ASSERT_FALSE(ended);
  const auto& urgent = updates[1];
  EXPECT_TRUE(Setups_Started({urgent}).empty());
  auto items = Items();
  EXPECT_EQ(items[urgent.id]["download"], "1");
  EXPECT_EQ(items[urgent.id]["runsetup"], "0");
  EXPECT_EQ(items[urgent.id]["setup"], "0");
  EXPECT_EQ(History().find(urgent.id), std::string::npos);
}

// The window's close during the downloads stops them: nothing is installed, yet the other
// item has its selection back, the urgent state ends and the cycle goes on. The close spot
// only hides the window; the run goes on.
TEST_F(Urgent, ClosingTheWindowStopsTheDownloadsAndTheCycleGoesOn) {
  const auto& urgent = updates[1];
  server.set_fault("/drvdata/files/" + urgent.filename, "slow=2");
  bool hidden = false, closed = false;
  Watch([&] {
    if (p->down.Down_Bytes > 2000 && !hidden) {
      hidden = true;
      forms::tray().send(forms::WM_LBUTTONUP);
      EXPECT_TRUE(p->Pri.Visible);
      p->Pri.img_Cancel.click();
      EXPECT_FALSE(p->Pri.Visible);
    } else if (p->down.Down_Bytes > 6000 && !closed) {
      closed = true;
      p->Pri.close();
    }
  });
  Start_Urgent();
  ASSERT_FALSE(ended);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(p->Pri.Pri_Stop_Request);
  auto items = Items();
  EXPECT_EQ(items[urgent.id]["download"], "0");
  EXPECT_EQ(items[updates[0].id]["setupselect"], "1");
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Run_List(), "");
  EXPECT_FALSE(p->st.Urgent_Run_Active) << "the tray icon no longer opens the emptied window";
  EXPECT_TRUE(p->Main_Form.Timer1.Enabled);
}

// Alt+F4 asks only while the downloads run: No goes on, Yes ends the program with the state
// and the install mode emptied and the other item's selection back. While installing the
// key does nothing.
TEST_F(Urgent, AltF4AsksOnlyDuringTheDownloads) {
  const auto& urgent = updates[1];
  server.set_fault("/drvdata/files/" + urgent.filename, "slow=2");
  forms::dialogs().answer(forms::vbNo);
  forms::dialogs().answer(forms::vbYes);
  int asked = 0;
  Watch([&] {
    if (p->down.Down_Bytes > 2000 && asked == 0) {
      asked = 1;
      p->Pri.key_up(forms::vbKeyF4, forms::vbAltMask);
    } else if (p->down.Down_Bytes > 6000 && asked == 1) {
      asked = 2;
      p->Pri.key_up(forms::vbKeyF4, forms::vbAltMask);
    }
  });
  Start_Urgent();
  EXPECT_TRUE(ended);
  ASSERT_EQ(forms::dialogs().shown().size(), 2u);
  const std::string title = common::Lang_Msg_Get("title_msg1");
  for (const auto& shown : forms::dialogs().shown()) {
    EXPECT_EQ(shown.request.prompt,
              title + " " + common::Lang_Msg_Get("altmsg1") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg2"));
    EXPECT_EQ(shown.request.title, title);
    EXPECT_EQ(shown.request.buttons, forms::vbYesNo | forms::vbQuestion);
  }
  EXPECT_EQ(Ini("current"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Items()[updates[0].id]["curselect"], "1");
  EXPECT_FALSE(p->st.Urgent_Run_Active);
  EXPECT_TRUE(forms::tray().icons().empty());

  // In the install phase the key does nothing.
  forms::reset_all();
  p = std::make_unique<traycenter::Tray_Program>();
  ended = false;
  p->Pri.Load();
  p->st.Pri_Phase = std::string(traycenter::kPhaseSetup);
  const size_t boxes = ncutest::events_of("msgbox").size();
  EXPECT_TRUE(Act([&] { p->Pri.key_up(forms::vbKeyF4, forms::vbAltMask); }));
  EXPECT_EQ(ncutest::events_of("msgbox").size(), boxes);
}

// The window is dragged by its body and its backdrop follows once the drag ends; the item
// texts pass the focus on.
TEST_F(Urgent, TheWindowIsDraggedWithItsBackdrop) {
  p->Pri.Move(3000, 2000);
  p->Backdrop_Show(p->Pri, "frmpri");
  p->Pri.mouse_down(forms::vbLeftButton, 0, 100, 100);
  EXPECT_FALSE(p->Trans.Visible);
  p->Pri.mouse_move(forms::vbLeftButton, 0, 400, 250);
  p->Pri.mouse_up(forms::vbLeftButton, 0, 400, 250);
  EXPECT_EQ(p->Pri.Left, 3300);
  EXPECT_EQ(p->Pri.Top, 2150);
  Run(1000);
  EXPECT_TRUE(p->Trans.Visible);
  EXPECT_EQ(p->Trans.Left, 3300 - 90);
  p->Pri.RichTextBox1.SetFocus();
  EXPECT_EQ(p->Pri.ActiveControl(), &p->Pri.Txt_DownTmp);
}

}  // namespace
