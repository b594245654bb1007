// The install window: a run of confirmed items with installer stand-ins as real processes,
// headless on the virtual clock.

#include <map>
#include <set>

#include "../engine/local_lists_fixtures.h"
#include "engine/setup_list.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tray_fixture.h"
#include "traycenter/Updating_Window.h"
#include "traycenter/frmUpdating.h"
#include "traycenter/user_Msg.h"

namespace {

using ncutest::Installer;
using traytest::kInst;

// The program folder of these tests lies apart from the install folder, so that the run
// list's place shows.
constexpr const char* kProgDir = "C:\\Program Files\\Norvik";

// A hidden form whose timer runs a check at every tick, inside the run's waits.
struct Watcher : forms::Form {
  explicit Watcher(std::function<void()> on_tick) : Form("Watcher"), tick(std::move(on_tick)) {
    Timer1.Interval = 10;
    Timer1.Tick = [this] { tick(); };
    Load();
    Timer1.Enabled = true;
  }
  std::function<void()> tick;
  forms::Timer Timer1{this, "Timer1"};
};

// One row of the item list and its catalogue entry.
struct Row {
  std::string id;
  std::string setupselect = "1", download = "1", setup = "0";
  std::string priority = "1";
  enginetest::Rec rec;  // more catalogue attributes
  std::string file;     // the install file's bytes ("": none on disk)
};

struct Updating : traytest::Tray {
  void SetUp() override {
    Tray::SetUp();
    if (IsSkipped()) return;
    common::App_Path_Set(kProgDir);
    machine.write(std::string(kProgDir) + "\\msg_lang.xml", *plat::read_file(std::string(kInst) + "msg_lang.xml"));
    p->e.Inst_Path = kInst;
    p->e.Windows_Dir = "C:\\WINDOWS";
    p->e.System_Dir = "C:\\WINDOWS\\system32";
    p->st.Lang_Name = "Korean";
  }

  void Write(const std::vector<Row>& rows) {
    std::string list = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    std::vector<engine::Update_Values> recs;
    for (const auto& r : rows) {
      list += "<item id=\"" + r.id + "\" detect=\"x\" webselect=\"0\" downselect=\"1\" curselect=\"1\" setupselect=\"" +
              r.setupselect + "\" download=\"" + r.download + "\" runsetup=\"0\" setup=\"" + r.setup +
              "\" setupsrc=\"\" srvdate=\"\" patch=\"2\" fileupchk=\"0\" filesrc=\"NETWORK\"/>";
      if (r.priority == "-") continue;  // the catalogue entry is gone
      enginetest::Rec rec = {{"up_listid", r.id},
                             {"up_priority", r.priority},
                             {"up_reasontitle", "Title " + r.id},
                             {"up_setuptype", "1"},
                             {"up_exename", "0"},
                             {"up_filename", "setup.exe"},
                             {"up_filesize", std::to_string(r.file.size())}};
      for (const auto& kv : r.rec) {
        bool replaced = false;
        for (auto& have : rec)
          if (have.first == kv.first) have.second = kv.second, replaced = true;
        if (!replaced) rec.push_back(kv);
      }
      recs.push_back(enginetest::Record(rec));
      if (!r.file.empty()) machine.write(std::string(kInst) + "update\\" + r.id + "\\setup.exe", r.file);
    }
    machine.write(std::string(kInst) + "up_list_1.xml", list + "</root>");
    machine.write(std::string(kInst) + "up_down.xml", enginetest::Catalogue_Xml(recs));
  }

  // Opens the install window as the start window's Install does (the main program is not
  // running here) and runs it to its end.
  void Install(int64_t limit_ms = 10 * 60 * 1000) {
    Act([&] { traycenter::Updating_Window_Open(*p); });
    Run_Until([&] { return ended; }, limit_ms);
  }

  // The programs started, by their file names, in order.
  static std::vector<std::string> Setups_Started() {
    std::vector<std::string> out;
    for (const auto& e : ncutest::events_of("process_start")) {
      const std::string path = plat::event_field(e, "program");
      const std::string dir = plat::win_file_name(plat::win_parent(path));
      out.push_back(dir + "\\" + plat::win_file_name(path));
    }
    return out;
  }
  // The run list's items: id -> setup,usersetup.
  static std::vector<std::string> Run_List(const std::string& path) {
    std::vector<std::string> out;
    plat::XmlDoc doc;
    if (!doc.load(path)) return {"<none>"};
    for (const auto& x : doc.select_all("//item"))
      out.push_back(plat::xml_attr(x.node(), "id") + " " + plat::xml_attr(x.node(), "setup") + "," +
                    plat::xml_attr(x.node(), "usersetup"));
    return out;
  }
  static std::string Run_List_Prog() { return std::string(kProgDir) + "\\batchsetup.xml"; }
  bool Running(const std::string& exe) const {
    for (const auto& e : plat::process_snapshot())
      if (plat::iequals(e.exe_name, exe)) return true;
    return false;
  }
  // The setup of the item is running (its file in the item's folder).
  static bool Setup_Running(const std::string& id) {
    for (const auto& e : plat::process_snapshot())
      if (plat::iequals(plat::win_file_name(plat::win_parent(e.module_path)), id)) return true;
    return false;
  }
};

TEST_F(Updating, NoConfirmedItemShowsTheWindowAndEndsInstalled) {
  Write({{"070101_W_KB1", "0", "1", "0", "1", {}, Installer().bytes()},
         {"070102_W_KB2", "1", "0", "0", "1", {}, ""},
         {"070103_W_KB3", "1", "1", "1", "1", {}, Installer().bytes()}});
  common::Center_Ini_Write("userinfo", "batchsetup", "x");
  common::Center_Ini_Write("userinfo", "current", "downloaded");
  Install();
  EXPECT_TRUE(ended);
  EXPECT_EQ(Ini("current"), "installed");
  EXPECT_EQ(Ini("batchsetup"), "x");
  EXPECT_FALSE(plat::file_exists(Run_List_Prog()));
  EXPECT_TRUE(Setups_Started().empty());
}

TEST_F(Updating, RunsConfirmedItemsTypeFirstThenPrerequisitesAndListsThemInTheProgramFolder) {
  const std::string setup = Installer().bytes();
  // S needs the W item, which sorts after it; the 4-part id stays whole; an item whose
  // catalogue entry is gone and an item not confirmed are left out.
  Write({{"070105_S_TOOL", "1", "1", "0", "1", {{"up_condition", "070109_W_KB9"}}, setup},
         {"070109_W_KB9", "1", "1", "0", "1", {}, setup},
         {"070101_D_VGA_XP", "1", "1", "0", "1", {}, setup},
         {"070102_S_GONE", "1", "1", "0", "-", {}, setup},
         {"070103_S_LEFT", "0", "1", "0", "1", {}, setup}});
  std::vector<std::string> current_seen;
  Watcher w([&] { current_seen.push_back(Ini("current")); });
  Install();
  ASSERT_TRUE(ended);
  const std::vector<std::string> order = {"070101_D_VGA_XP\\setup.exe", "070109_W_KB9\\setup.exe",
                                          "070105_S_TOOL\\setup.exe"};
  EXPECT_EQ(Setups_Started(), order);
  EXPECT_EQ(Run_List(Run_List_Prog()),
            (std::vector<std::string>{"070101_D_VGA_XP 1,1", "070109_W_KB9 1,1", "070105_S_TOOL 1,1"}));
  EXPECT_FALSE(plat::file_exists(std::string(kInst) + "batchsetup.xml"));
  const auto items = Items();
  for (const char* id : {"070101_D_VGA_XP", "070109_W_KB9", "070105_S_TOOL"}) {
    EXPECT_EQ(items.at(id).at("runsetup"), "1") << id;
    EXPECT_EQ(items.at(id).at("setupsrc"), "0") << id;
    EXPECT_EQ(items.at(id).at("setup"), "0") << id;
  }
  for (const char* id : {"070102_S_GONE", "070103_S_LEFT"}) EXPECT_EQ(items.at(id).at("runsetup"), "0") << id;
  EXPECT_EQ(Ini("current"), "installed");
  EXPECT_EQ(Ini("batchsetup"), "7");
  EXPECT_TRUE(std::find(current_seen.begin(), current_seen.end(), "installing") != current_seen.end());
  EXPECT_EQ(p->Updating.lbl_Per.Caption.get(), "100%");
  EXPECT_EQ(p->Updating.Title_List.Text(), "Title 070101_D_VGA_XP\r\nTitle 070109_W_KB9\r\nTitle 070105_S_TOOL");
}

TEST_F(Updating, MarksAreOnDiskBeforeEachSetupStarts) {
  // Each setup runs until the watcher has seen the item list while it ran.
  const std::string setup = ncutest::idle_program();
  Write({{"070101_W_KB1", "1", "1", "0", "1", {}, setup}, {"070102_W_KB2", "1", "1", "0", "1", {}, setup}});
  std::map<std::string, std::string> seen;
  Watcher w([&] {
    for (const auto& e : plat::process_snapshot()) {
      if (!plat::iequals(e.exe_name, "setup.exe")) continue;
      const std::string id = plat::win_file_name(plat::win_parent(e.module_path));
      if (!seen.count(id)) seen[id] = Items().at(id).at("runsetup") + "," + Items().at(id).at("setupsrc");
      plat::open_process(e.pid).terminate(0);
    }
  });
  Install();
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"070101_W_KB1", "1,0"}, {"070102_W_KB2", "1,0"}}));
}

// The program serves one install run. A second Install (a double click while the main
// program is ended, a click that comes while the run installs) does nothing: no second
// install window, no second end of the main program, the running window's backdrop and
// texts left alone.
TEST_F(Updating, ASecondInstallStartIsRefused) {
  enum class When { While_Starting, While_Installing };
  for (When when : {When::While_Starting, When::While_Installing}) {
    SCOPED_TRACE(when == When::While_Starting ? "while starting" : "while installing");
    forms::reset_all();
    SetUp();  // a new program on the same machine
    ended = false;
    Write({{"070101_W_KB1", "1", "1", "0", "1", {}, Installer().linger(300).bytes()}});
    const size_t loads = ncutest::events_of("window_load", "form", "frmUpdating").size();
    const size_t starts = Setups_Started().size();
    traycenter::frmUpdate_Start& f = p->Update_Start;
    Act([&] {
      traycenter::Start_Label_Set(f);
      f.Load();
    });
    Run(150);
    bool second_tried = false, backdrop_kept = false;
    if (when == When::While_Starting) {
      forms::Post([&] {
        second_tried = true;
        f.cmdinstall.click();
      });
    }
    Watcher w([&] {
      if (when != When::While_Installing || second_tried || !Setup_Running("070101_W_KB1")) return;
      second_tried = true;
      f.cmdinstall.click();  // a click that comes late
      backdrop_kept = p->Trans.Loaded() && p->Updating.Visible;
    });
    Act([&] { f.cmdinstall.click(); });
    Run_Until([&] { return ended; }, 10 * 60 * 1000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(second_tried);
    if (when == When::While_Installing) {
      EXPECT_TRUE(backdrop_kept);
    }
    EXPECT_EQ(ncutest::events_of("window_load", "form", "frmUpdating").size(), loads + 1);
    EXPECT_EQ(Setups_Started().size(), starts + 1);
    EXPECT_EQ(p->Updating.lbl_Per.Caption.get(), "100%");
    EXPECT_EQ(Ini("current"), "installed");
  }
}

TEST_F(Updating, TheBarCreepsWhileASilentSetupRuns) {
  // The bar moves 1 % in 20 ticks of 100 ms: the silent setup runs until the watcher has seen
  // two values (or, should the bar stand still, for a minute).
  Write({{"070101_W_KB1", "1", "1", "0", "1", {}, Installer().bytes()},
         {"070102_W_KB2", "1", "1", "0", "1", {{"up_silent", "1"}, {"up_silent_par", "/q"}}, ncutest::idle_program()}});
  std::set<std::string> per;
  int64_t first_seen = -1;
  Watcher w([&] {
    if (!Setup_Running("070102_W_KB2")) return;
    per.insert(p->Updating.lbl_Per.Caption.get());
    if (first_seen < 0) first_seen = session.now();
    if (per.size() > 1 || session.now() - first_seen >= 60000) ncutest::end_programs("setup.exe");
  });
  Install();
  // Item 2 of 2 creeps from 50 % towards 100 %, never reaching it before the setup ends.
  ASSERT_FALSE(per.empty());
  for (const auto& v : per) {
    const int n = std::stoi(v);
    EXPECT_GE(n, 50) << v;
    EXPECT_LE(n, 99) << v;
  }
  EXPECT_GT(per.size(), 1u) << "the bar moved";
}

TEST_F(Updating, TheCdQuestionRetriesOrSkipsTheItem) {
  const std::string setup = Installer().bytes();
  // The first item's file is not on disk (nor on a CD); the second is.
  Write({{"070101_W_KB1", "1", "1", "0", "1", {{"up_filesize", "10"}}, ""},
         {"070102_W_KB2", "1", "1", "0", "1", {}, setup}});
  int asked = 0;
  forms::dialogs().on_modal = [&](forms::Form& f) {
    ASSERT_EQ(f.Name(), "frmMsgCDShow");
    auto& cd = static_cast<install::frmMsgCDShow&>(f);
    EXPECT_EQ(cd.Label1.Caption.get(), common::Lang_Msg_Get("user_cd_msg1"));
    // Centred on the install window it asks over.
    EXPECT_EQ(cd.Left, p->Updating.Left + (p->Updating.Width - cd.Width) / 2);
    EXPECT_EQ(cd.Top, p->Updating.Top + (p->Updating.Height - cd.Height) / 2);
    (++asked == 1 ? cd.img_Yes : cd.img_No).click();
  };
  Install();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Run_List(Run_List_Prog()), (std::vector<std::string>{"070101_W_KB1 1,0", "070102_W_KB2 1,1"}));
  EXPECT_EQ(Items().at("070101_W_KB1").at("runsetup"), "0");
  EXPECT_EQ(Items().at("070102_W_KB2").at("runsetup"), "1");
  EXPECT_EQ(p->Updating.lbl_Per.Caption.get(), "100%");
}

// A setup that never starts leaves no mark: the next start would record it as installed.
TEST_F(Updating, AnItemWhoseSetupNeverStartedIsNotLeftMarked) {
  Write({{"070101_S_PKG", "1", "1", "0", "1", {{"up_exename", "inner.exe"}}, Installer().bytes()},
         {"070102_W_KB2", "1", "1", "0", "1", {}, Installer().bytes()}});
  Install();
  EXPECT_EQ(Items().at("070101_S_PKG").at("runsetup"), "0");
  EXPECT_EQ(Items().at("070101_S_PKG").at("setupsrc"), "");
  EXPECT_EQ(Items().at("070102_W_KB2").at("runsetup"), "1");
  EXPECT_EQ(Ini("current"), "installed");
  // The run list agrees: the batch resume at the next logon installs the item that never
  // started instead of taking it as done.
  EXPECT_EQ(Ini("batchsetup"), "7");
  EXPECT_EQ(Run_List(Run_List_Prog()), (std::vector<std::string>{"070101_S_PKG 0,", "070102_W_KB2 1,1"}));
}

// Cancel, the window's close from outside and Alt+F4 on its backdrop all reach the same
// question; Yes ends the running setup and every ikernel.exe and undoes the item's marks.
TEST_F(Updating, CancelEndsTheSetupAndEveryIkernelAndUndoesTheMarks) {
  machine.write("C:\\isx\\ikernel.exe", ncutest::idle_program());
  machine.write("C:\\other\\keep.exe", ncutest::idle_program());
  enum class Way { Button, Close, Backdrop_Alt_F4 };
  for (Way way : {Way::Button, Way::Close, Way::Backdrop_Alt_F4}) {
    SCOPED_TRACE(static_cast<int>(way));
    ended = false;
    p = std::make_unique<traycenter::Tray_Program>();
    p->e.Inst_Path = kInst;
    p->e.Windows_Dir = "C:\\WINDOWS";
    p->st.Lang_Name = "Korean";
    Write({{"070101_W_KB1", "1", "1", "0", "1", {}, Installer().bytes()},
           {"070102_W_KB2", "1", "1", "0", "1", {{"up_silent", "1"}}, ncutest::idle_program()}});
    plat::Process ik = plat::start_process("C:\\isx\\ikernel.exe", plat::kShowHide);
    plat::Process keep = plat::start_process("C:\\other\\keep.exe", plat::kShowHide);
    std::vector<std::string> questions;
    forms::dialogs().handler = [&](const forms::MsgBoxRequest& r) -> std::optional<int> {
      questions.push_back(r.prompt);
      return questions.size() == 1 ? forms::vbNo : forms::vbYes;
    };
    int acted = 0;
    Watcher w([&] {
      if (!Setup_Running("070102_W_KB2") || acted >= 2) return;
      ++acted;
      if (way == Way::Button) {
        p->Updating.img_Cancel.click();
      } else if (way == Way::Close) {
        p->Updating.close();
      } else {
        p->Trans.key_up(forms::vbKeyF4, forms::vbAltMask);
      }
    });
    Install();
    forms::dialogs().handler = nullptr;
    EXPECT_TRUE(ended);
    ASSERT_EQ(questions.size(), 2u) << "No keeps the run going, the second asks again";
    EXPECT_NE(questions[0].find(common::Lang_Msg_Get("altmsg4")), std::string::npos) << questions[0];
    EXPECT_FALSE(Running("setup.exe"));
    EXPECT_TRUE(ik.wait(ncutest::kEventWaitMs));
    EXPECT_EQ(keep.exit_code(), plat::STILL_ACTIVE);
    EXPECT_EQ(Ini("current"), "");
    EXPECT_EQ(Ini("batchsetup"), "");
    EXPECT_EQ(Items().at("070101_W_KB1").at("runsetup"), "1") << "the finished item keeps its marks";
    EXPECT_EQ(Items().at("070102_W_KB2").at("runsetup"), "0");
    EXPECT_EQ(Items().at("070102_W_KB2").at("setupsrc"), "");
    EXPECT_EQ(Run_List(Run_List_Prog()), (std::vector<std::string>{"070101_W_KB1 1,1", "070102_W_KB2 0,"}));
    keep.terminate(0);
  }
}

TEST_F(Updating, AClosedWindowOutsideARunStaysAndRtlupdEndsOnceAttentionShows) {
  machine.write("C:\\snd\\Rtlupd.exe", ncutest::idle_program());
  plat::Process rtl = plat::start_process("C:\\snd\\Rtlupd.exe", plat::kShowHide);
  // Windows' new-hardware wizard, opened by a driver the run put in: the same watch closes it.
  ncutest::install_program(machine, "hwwizard", "C:\\WINDOWS\\system32\\hwwizard.exe");
  plat::Process wizard = plat::start_process("C:\\WINDOWS\\system32\\hwwizard.exe", plat::kShowHide);
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("hwwizard", "action", "open").empty(); }));
  // The audio setup opens its "Attention" window and waits there until the watch has done
  // its part (or, should it not, for a minute).
  Write({{"070101_S_SND", "1", "1", "0", "1", {}, Installer().window("Attention").linger(600000).bytes()}});
  int64_t first_seen = -1;
  Watcher w([&] {
    if (!Setup_Running("070101_S_SND")) return;
    if (first_seen < 0) first_seen = session.now();
    const bool watched = rtl.exit_code() != plat::STILL_ACTIVE && wizard.exit_code() != plat::STILL_ACTIVE;
    if (watched || session.now() - first_seen >= 60000) ncutest::end_programs("setup.exe");
  });
  Install();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(rtl.wait(ncutest::kEventWaitMs)) << "Rtlupd.exe ended by the watch";
  EXPECT_TRUE(wizard.wait(ncutest::kEventWaitMs)) << "the wizard closed by the watch";
  EXPECT_FALSE(ncutest::events_of("hwwizard", "action", "close").empty());
  // Loaded but not running (a cancelled run keeps it from starting), a close is refused.
  traycenter::Tray_Program q;
  q.st.Install_Cancel_Flag = true;
  q.Updating.Load();
  q.Updating.close();
  EXPECT_TRUE(q.Updating.Loaded());
}

// An item found on the CD copy is installed from there: marked with setupsrc "1", its setup
// started from its folder, or, for a setup that runs from a copy of its folder, from a
// private copy under the Windows Temp folder that is gone afterwards.
TEST_F(Updating, ALocalItemInstallsFromTheCdCopy) {
  common::Center_Ini_Write("autoplay", "fullsetupdir", "D:\\setups\\");
  machine.write("D:\\setups\\tool\\setup.exe", Installer().bytes());
  machine.write("D:\\setups\\tool\\data.cab", "cab");
  for (const char* type : {"1", "2"}) {
    SCOPED_TRACE(type);
    enginetest::Entry entry;
    entry.tag = "TOOL";
    entry.name = "TOOL";
    entry.setup_type = type;
    entry.setup = "tool\\\\setup.exe";
    entry.find = "";
    machine.write(std::string(kInst) + "software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {entry}));
    Write({{"CD_S_TOOL", "1", "1", "0", "1", {}, ""}});
    const size_t mark = plat::read_events().size();
    ended = false;
    p = std::make_unique<traycenter::Tray_Program>();
    p->e.Inst_Path = kInst;
    p->e.Windows_Dir = "C:\\WINDOWS";
    p->st.Lang_Name = "Korean";
    Install();
    ASSERT_TRUE(ended);
    std::string command, cwd;
    const auto all = plat::read_events();
    for (size_t k = mark; k < all.size(); ++k) {
      if (plat::event_field(all[k], "kind") == "process_start") command = plat::event_field(all[k], "command");
      if (plat::event_field(all[k], "kind") == "installer" && plat::event_field(all[k], "action") == "start")
        cwd = plat::event_field(all[k], "cwd");
    }
    if (std::string(type) == "1") {
      EXPECT_EQ(command, "\"D:\\setups\\tool\\setup.exe\" /s");
      EXPECT_EQ(cwd, "D:\\setups\\tool");
    } else {
      EXPECT_EQ(command, "\"" + cwd + "\\setup.exe\" /s");
      EXPECT_TRUE(plat::iequals(plat::win_parent(cwd), "C:\\WINDOWS\\Temp")) << cwd;
      EXPECT_FALSE(plat::dir_exists(cwd));
    }
    EXPECT_EQ(Items().at("CD_S_TOOL").at("runsetup"), "1");
    EXPECT_EQ(Items().at("CD_S_TOOL").at("setupsrc"), "1");
    EXPECT_EQ(Run_List(Run_List_Prog()), std::vector<std::string>{"CD_S_TOOL 1,1"});
  }
}

}  // namespace
