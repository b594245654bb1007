// The install of one item with installer stand-ins as real processes, on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine/engine_fixtures.h"
#include "../common/hw_fixture.h"
#include "../engine/local_lists_fixtures.h"
#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "engine/engine.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "programs.h"
#include "install/Install_Steps.h"

namespace {

using install::Install_Steps;
using install::Setup_Result;
using ncutest::events_of;
using ncutest::Installer;

// Both constants name the same folder. This one ends in a backslash because file names are
// appended to it directly, which is why checks of the current folder add one before comparing.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kProg = "C:\\Program Files\\Norvik\\update";

// What the window would do with the host's calls: a log of them, a cancel flag, the answers
// of the insert-CD question.
struct Host : install::Install_Host {
  bool cancel = false;
  std::vector<std::string> calls;
  // Answers are used up from the front. With none left the question is answered No, so a search
  // that keeps asking comes to an end.
  std::vector<bool> cd_answers;
  std::function<void()> on_cd_question;
  // The flag is handed out by reference, so a change made while an install is waiting is seen by
  // the code that holds it.
  const bool& Install_Cancel_Flag() const override { return cancel; }
  bool CD_Question() override {
    calls.push_back("cd");
    // The hook runs before the answer is taken, so a test can put a file in place just before Yes
    // starts another search.
    if (on_cd_question) on_cd_question();
    if (cd_answers.empty()) return false;
    const bool a = cd_answers.front();
    cd_answers.erase(cd_answers.begin());
    return a;
  }
  void Setup_Starting(std::string_view id) override { calls.push_back("starting " + std::string(id)); }
  void Setup_Started(std::string_view id) override { calls.push_back("started " + std::string(id)); }
};

// Members are destroyed in reverse order, so the reaper goes before the machine, whose folders the
// started programs run from. Keep that order when adding members.
struct Steps : ::testing::Test {
  ncutest::TempMachine machine;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  engine::Engine e;
  Host host;
  // The number of events already logged when a test begins the part it wants to look at.
  // Since_Mark leaves out that many.
  size_t mark = 0;

  void SetUp() override {
    common::App_Path_Set(kProg);
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    e.Inst_Path = kInst;
    e.Windows_Dir = "C:\\WINDOWS";
    e.System_Dir = "C:\\WINDOWS\\system32";
    // The device list starts without devices, so a driver item finds nothing to install for unless
    // a test writes its own list.
    machine.write(std::string(kInst) + "driver.xml", enginetest::Driver_Xml({}));
  }
  // The program path is set through a free function and outlives the fixture, so it is cleared for
  // the tests that follow.
  void TearDown() override { common::App_Path_Set(""); }

  // The catalogue from records; the item list with each id (fileupchk as given).
  void Catalogue(const std::vector<enginetest::Rec>& recs, const std::string& fileupchk = "0") {
    // Both files are rewritten in full on each call. The item list takes each id from the finished
    // record, so the two files agree. An empty set of records gives a valid catalogue and list
    // with no items.
    std::vector<engine::Update_Values> v;
    std::string list = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    for (const auto& r : recs) {
      v.push_back(enginetest::Record(r));
      list += "<item id=\"" + v.back()[engine::up_listid] + "\" fileupchk=\"" + fileupchk + "\"/>";
    }
    machine.write(std::string(kInst) + "up_down.xml", enginetest::Catalogue_Xml(v));
    machine.write(std::string(kInst) + "up_list_1.xml", list + "</root>");
  }
  std::string Item_File(const std::string& id, const std::string& name) const {
    return std::string(kInst) + "update\\" + id + "\\" + name;
  }
  // The process starts of the log: command line and show state.
  // The events logged since the mark.
  std::vector<plat::EventFields> Since_Mark() const {
    auto all = plat::read_events();
    // The mark is limited to the size of the log, since erasing beyond the end would be undefined
    // if the log were shorter than the mark.
    all.erase(all.begin(), all.begin() + static_cast<long>(std::min(mark, all.size())));
    return all;
  }
  // The process starts since the mark: command line and show state.
  std::vector<std::pair<std::string, std::string>> Starts() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& ev : Since_Mark())
      if (plat::event_field(ev, "kind") == "process_start")
        out.emplace_back(plat::event_field(ev, "command"), plat::event_field(ev, "show"));
    return out;
  }
  // This relies on the start event that carries the setup's own working folder, not on the command
  // line that launched it. The first match counts, and the text returned for no match cannot equal
  // a folder, so a failed check explains itself.
  std::string Cwd_Of(const std::string& exe) const {
    for (const auto& ev : Since_Mark())
      if (plat::event_field(ev, "kind") == "installer" && plat::event_field(ev, "action") == "start" &&
          plat::event_field(ev, "exe") == exe)
        return plat::event_field(ev, "cwd");
    return "<not started>";
  }
  // A hidden form whose timer moves the virtual clock on by a step at every tick, so that a
  // wait bounded in minutes passes in a few polls.
  struct Clock_Jumper : forms::Form {
    explicit Clock_Jumper(int64_t step_ms) : Form("Clock_Jumper") {
      Timer1.Interval = 10;
      // The step is added to the current time at each tick. With a step of five minutes, one tick
      // after 10 ms moves the clock on by 300000 ms. The step is captured by value because the
      // constructor's argument is gone when the timer fires.
      Timer1.Tick = [step_ms] { forms::virtual_clock()->move_to(forms::virtual_clock()->ticks_ms() + step_ms); };
      Load();
      Timer1.Enabled = true;
    }
    forms::Timer Timer1{this, "Timer1"};
  };
};

constexpr const char* kId = "070101_S_TOOL";

// Each row puts one file in the item's folder, installs the item and compares the result, the
// processes started and the host's calls. The host hears "starting" before a package is unpacked
// but "started" only when a setup really runs, so a failure after unpacking leaves the first call
// alone.
TEST_F(Steps, DownloadedItemsRunByTheirSetupKind) {
  // This setup writes ran.txt into the folder it runs in, which proves both that it ran and where.
  const std::string setup = Installer().file("ran.txt", "1").bytes();
  struct Case {
    const char* name;
    enginetest::Rec rec;
    std::string file;                                         // bytes of up_filename
    std::vector<std::pair<std::string, std::string>> starts;  // command lines and show states
    Setup_Result result;
    std::vector<std::string> calls;
  };
  const std::string dir = std::string(kInst) + "update\\" + kId + "\\";
  const Case cases[] = {
      {"silent setup, upgrade parameters with the install folder",
       {{"up_listid", kId},
        {"up_setuptype", "1"},
        {"up_silent", "1"},
        {"up_silent_par", "/fresh"},
        {"up_silent_uppar", " /s /d=%INSTPATH%\\x "},
        {"up_exename", "0"},
        {"up_filename", "tool.exe"}},
       setup,
       {{"\"" + dir + "tool.exe\" /s /d=C:\\Program Files\\Norvik\\update\\x", "normal"}},
       Setup_Result::Started,
       {"starting 070101_S_TOOL", "started 070101_S_TOOL"}},
      {"package unpacked hidden, then its plain setup",
       {{"up_listid", kId},
        {"up_setuptype", "1"},
        {"up_silent", "0"},
        {"up_exename", "setup.exe"},
        {"up_filename", "pkg.exe"}},
       Installer().file("setup.exe", setup).bytes(),
       {{"\"" + dir + "pkg.exe\"", "hidden"}, {"\"" + dir + "setup.exe\"", "normal"}},
       Setup_Result::Started,
       {"starting 070101_S_TOOL", "started 070101_S_TOOL"}},
      {"package that does not unpack the named setup",
       {{"up_listid", kId}, {"up_setuptype", "1"}, {"up_exename", "missing.exe"}, {"up_filename", "pkg.exe"}},
       Installer().file("other.exe", setup).bytes(),
       {{"\"" + dir + "pkg.exe\"", "hidden"}},
       Setup_Result::Not_Started,
       {"starting 070101_S_TOOL"}},
      {"driver package: unpacked, no present device, nothing installed",
       {{"up_listid", kId},
        {"up_setuptype", "3"},
        {"up_setupinf", "drv.inf"},
        {"up_typevds", "PCI\\VEN_1"},
        {"up_filename", "drv.exe"}},
       Installer().file("drv.inf", "[Version]").bytes(),
       {{"\"" + dir + "drv.exe\"", "hidden"}},
       Setup_Result::Not_Started,
       {"starting 070101_S_TOOL"}},
      {"an entry whose file name leaves the item's folder",
       {{"up_listid", kId}, {"up_setuptype", "1"}, {"up_exename", "0"}, {"up_filename", "..\\..\\evil.exe"}},
       "",
       {},
       Setup_Result::Not_Started,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by an earlier row, such as an unpacked setup.exe or ran.txt, would make a later
    // row pass or fail for the wrong reason.
    plat::remove_tree(std::string(kInst) + "update");
    plat::write_file(std::string(kInst) + "..\\evil.exe", setup);
    Catalogue({c.rec}, "1");
    std::string file;
    for (const auto& [k, v] : c.rec)
      if (k == "up_filename") file = v;
    // Empty bytes mean that no file is placed in the item's folder.
    if (!c.file.empty()) machine.write(Item_File(kId, file), c.file);
    // The mark comes after the preparations and before the install, so only processes started by
    // this row are compared.
    mark = plat::read_events().size();
    host.calls.clear();
    Install_Steps steps(e, host);
    EXPECT_EQ(steps.File_Installing(engine::kTrayItems, kId), c.result);
    EXPECT_EQ(Starts(), c.starts);
    EXPECT_EQ(host.calls, c.calls);
    // The setup ran in the item's folder; the current folder is the program folder again.
    if (c.result == Setup_Result::Started) {
      EXPECT_EQ(plat::read_file(dir + "ran.txt"), "1");
    }
    EXPECT_TRUE(plat::iequals(plat::current_dir(), kProg)) << plat::current_dir();
  }
}

// The catalogue holds the id in lower case while the request uses capitals. With default options
// the entry is found and its setup runs. With Exact_Id_Lookup the same request finds no entry and
// starts nothing, yet the current folder must still be the install folder afterwards.
TEST_F(Steps, EntryLookupIgnoresCaseOnlyInTheInstallWindow) {
  const std::string setup = Installer().exit(0).bytes();
  Catalogue({{{"up_listid", "070101_s_tool"}, {"up_setuptype", "1"}, {"up_exename", "0"}, {"up_filename", "t.exe"}}});
  machine.write(Item_File(kId, "t.exe"), setup);
  EXPECT_EQ(Install_Steps(e, host).File_Installing(engine::kTrayItems, kId), Setup_Result::Started);
  install::Install_Options exact;
  exact.Exact_Id_Lookup = true;
  exact.Return_To_Inst_Path = true;
  EXPECT_EQ(Install_Steps(e, host, exact).File_Installing(engine::kTrayItems, kId), Setup_Result::Not_Started);
  EXPECT_EQ(plat::current_dir() + "\\", kInst);
}

TEST_F(Steps, TheWaitForTheLeftProcessFollowsUpExcep) {
  // The setup leaves a helper running; a timer ends it half a second into the wait for it.
  machine.write("C:\\tools\\helper.exe", ncutest::idle_program());
  // The setup starts the helper as its child and ends without waiting for it, so what is left to
  // wait for is the process named in up_excep.
  const std::string setup = Installer().child("\"C:\\tools\\helper.exe\"").bytes();
  // The sum is 4600 ms, counted from the moment the timer is enabled. An item that does not wait
  // is over at 2100 ms, before the timer fires, so its helper is still running. An item that waits
  // ends at 6600 ms or later.
  constexpr int64_t kHelperEndsAt = 2100 + 2000 + 500;
  struct Case {
    const char* excep;
    bool waits;
  } cases[] = {{"0", false}, {"", false}, {"   ", false}, {"helper.exe", true}};
  // The values 0, empty and only spaces all mean that there is no process to wait for.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("up_excep '") + c.excep + "'");
    Catalogue({{{"up_listid", kId},
                {"up_setuptype", "1"},
                {"up_exename", "0"},
                {"up_filename", "t.exe"},
                {"up_excep", c.excep}}});
    machine.write(Item_File(kId, "t.exe"), setup);
    // Reading the setup's exit code costs no time here, so the clock shows only the waits.
    Install_Steps steps(e, host, install::Install_Options{.Run_Poll_Ms = 0});
    forms::Form timers("timers");
    forms::Timer end_helper(&timers, "end_helper");
    end_helper.Interval = kHelperEndsAt;
    end_helper.Tick = [&] {
      // The timer turns itself off at its first tick, so it ends the helper once and does not fire
      // again during the pause that follows.
      end_helper.Enabled = false;
      ncutest::end_programs("helper.exe");
    };
    timers.Load();
    end_helper.Enabled = true;
    // The clock is read after the timer is enabled and just before the install, so both run from
    // the same virtual moment.
    const int64_t from = session.now();
    EXPECT_EQ(steps.File_Installing(engine::kTrayItems, kId), Setup_Result::Started);
    const int64_t took = session.now() - from;
    if (c.waits)
      EXPECT_GE(took, kHelperEndsAt + 2000) << "a pause of 2 s after the wait";
    else
      EXPECT_EQ(took, 2100) << "the item ends 2.1 s after its setup";
    // The call returns how many helpers it ended, and it also clears the one left by a row that
    // did not wait, so the next row starts with none running.
    EXPECT_EQ(ncutest::end_programs("helper.exe"), c.waits ? 0 : 1) << "the helper still ran unless waited for";
  }
}

// A process that outlives the bound does not turn the install into a failure: the setup did run,
// so the result is still Started.
TEST_F(Steps, AProcessThatNeverEndsHoldsTheItemOnlyUpToTheBound) {
  machine.write("C:\\tools\\stuck.exe", ncutest::idle_program());
  Catalogue({{{"up_listid", kId},
              {"up_setuptype", "1"},
              {"up_exename", "0"},
              {"up_filename", "t.exe"},
              {"up_excep", "stuck.exe"}}});
  machine.write(Item_File(kId, "t.exe"), Installer().child("\"C:\\tools\\stuck.exe\"").bytes());
  // Each poll of the timer moves the clock five minutes ahead, so the bound is reached without
  // real waiting.
  Clock_Jumper jumper(5 * 60 * 1000);
  EXPECT_EQ(Install_Steps(e, host).File_Installing(engine::kTrayItems, kId), Setup_Result::Started);
  // The jumps are stopped once the install has returned, so that nothing later in the test moves
  // the clock.
  jumper.Timer1.Enabled = false;
  // Both waits (by program path, then by exe name) gave up at their bound.
  EXPECT_EQ(events_of("install_wait_limit", "process", "stuck.exe").size(), 2u);
}

TEST_F(Steps, CancelStopsTheWaitWithoutEndingTheSetup) {
  Catalogue({{{"up_listid", kId}, {"up_setuptype", "1"}, {"up_exename", "0"}, {"up_filename", "t.exe"}}});
  // The setup never ends by itself, so File_Installing can return here only because the flag was
  // raised.
  machine.write(Item_File(kId, "t.exe"), ncutest::idle_program());
  // The flag is raised by posted work, which runs when the install handles messages during its
  // wait. Setting it directly would cancel before the setup had started.
  forms::Post([this] { host.cancel = true; });
  Install_Steps steps(e, host);
  EXPECT_EQ(steps.File_Installing(engine::kTrayItems, kId), Setup_Result::Started);
  // The path stays available after the cancel, so a caller can still tell which setup to end.
  EXPECT_EQ(steps.Setup_Path(), Item_File(kId, "t.exe"));
  bool running = false;
  for (const auto& p : plat::process_snapshot()) running = running || p.exe_name == "t.exe";
  EXPECT_TRUE(running) << "ending the setup is Cancel's part";
}

// The setup is matched by its full path, ikernel.exe by its name in whatever folder and letter
// case. A program that fits neither must keep running.
TEST_F(Steps, SetupProcessKillEndsTheSetupByPathAndEveryIkernel) {
  const std::string idle = ncutest::idle_program();
  const std::string setup = Item_File(kId, "setup.exe");
  for (const std::string& p : {setup, std::string("C:\\a\\ikernel.exe"), std::string("C:\\b\\IKERNEL.EXE"),
                               std::string("C:\\c\\other.exe"), Item_File("070101_S_TWO", "setup.exe")})
    machine.write(p, idle);
  // The order matters, as the checks go by index: 0 is the setup, 1 and 2 are the two ikernel
  // programs and 3 is the unrelated one.
  const auto start_all = [&] {
    std::vector<plat::Process> out;
    for (const std::string& p :
         {setup, std::string("C:\\a\\ikernel.exe"), std::string("C:\\b\\IKERNEL.EXE"), std::string("C:\\c\\other.exe")})
      out.push_back(plat::start_process("\"" + p + "\"", plat::kShowHide));
    return out;
  };
  // The first row passes the path in lower case, so the comparison with the running program must
  // ignore case. With an empty path the setup is left alone, but the ikernel programs still end.
  struct Case {
    std::string path;
    bool setup_ended;
  } cases[] = {{plat::ascii_lower(setup), true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto procs = start_all();
    install::Setup_Process_Kill(c.path);
    EXPECT_TRUE(procs[1].wait(ncutest::kEventWaitMs));
    EXPECT_TRUE(procs[2].wait(ncutest::kEventWaitMs));
    // A setup that should end gets up to 5000 ms to do so. One that should survive is watched for
    // 200 ms, which costs little because the ikernel programs have already been seen to end.
    EXPECT_EQ(procs[0].wait(c.setup_ended ? 5000 : 200), c.setup_ended);
    EXPECT_EQ(procs[3].exit_code(), plat::STILL_ACTIVE);
    // Survivors are ended here, so the next row does not find programs of this one still running.
    for (auto& p : procs) p.terminate(1);
  }
}

// Side_Window_Watch remembers through its argument that Rtlupd.exe was seen, so the caller must
// pass the same flag each time. It returns true only on the call that finds the window after that
// and ends Rtlupd.exe. The program that owns the window is left running.
TEST_F(Steps, RtlupdIsEndedOnlyOnceAnAttentionWindowExists) {
  machine.write("C:\\snd\\Rtlupd.exe", ncutest::idle_program());
  machine.write("C:\\snd\\ask.exe", Installer().window("Attention").linger(20000).bytes());
  bool seen = false;
  // An "Attention" window alone does nothing while Rtlupd.exe was never seen.
  plat::Process ask = plat::start_process("C:\\snd\\ask.exe", plat::kShowNormalFocus);
  // The window is opened by another process some time after its start, so the test waits for it.
  // Otherwise the next check would pass merely because no window was there yet.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Attention") != 0; }));
  EXPECT_FALSE(install::Side_Window_Watch(seen));
  EXPECT_FALSE(seen);
  ask.terminate(0);
  // The old window must be gone before Rtlupd.exe starts, or the first watch would find both at
  // once and the step without a window would not be tested.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Attention") == 0; }));

  plat::Process rtl = plat::start_process("C:\\snd\\Rtlupd.exe", plat::kShowNormalFocus);
  EXPECT_FALSE(install::Side_Window_Watch(seen));
  EXPECT_TRUE(seen);
  // Seeing the process a second time is still not enough: without the window it stays alive.
  EXPECT_FALSE(install::Side_Window_Watch(seen));
  EXPECT_EQ(rtl.exit_code(), plat::STILL_ACTIVE);
  ask = plat::start_process("C:\\snd\\ask.exe", plat::kShowNormalFocus);
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Attention") != 0; }));
  EXPECT_TRUE(install::Side_Window_Watch(seen));
  EXPECT_TRUE(rtl.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(ask.exit_code(), plat::STILL_ACTIVE);
}

// The row of kind 2 has to come first. It checks that no ran.txt appeared in the source folder,
// and the row of kind 1 runs the setup right there and leaves that file behind.
TEST_F(Steps, ALocalSetupOfKindTwoRunsFromAPrivateCopyThatIsRemoved) {
  machine.write("D:\\setups\\snd\\setup.exe", Installer().file("ran.txt", "here").bytes());
  machine.write("D:\\setups\\snd\\data.cab", "cab");
  struct Case {
    const char* type;
    const char* silent;
  } cases[] = {{"2", "1"}, {"1", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    mark = plat::read_events().size();
    // The record is filled by hand, in place of a search for the item's source. It is reset first
    // so that nothing from the previous row remains.
    auto& rec = e.Items.Local_Setup;
    rec = {};
    rec.Setup_Path = "D:\\setups\\snd\\setup.exe";
    rec.Setup_Type = c.type;
    rec.Silent = c.silent;
    rec.Silent_Par = "/q";
    EXPECT_EQ(Install_Steps(e, host).User_CD_Install_Start("CD_S_SND"), Setup_Result::Started);
    // The name of the private folder is not known beforehand, so it is taken from what the setup
    // reported and then used to build the expected command line.
    const std::string cwd = Cwd_Of("setup.exe");
    if (std::string(c.type) == "2") {
      EXPECT_TRUE(plat::iequals(plat::win_parent(cwd), "C:\\WINDOWS\\Temp")) << cwd;
      EXPECT_FALSE(plat::dir_exists(cwd)) << "the copy is removed after the setup";
      EXPECT_FALSE(plat::dir_exists("C:\\temp"));
      EXPECT_FALSE(plat::file_exists("D:\\setups\\snd\\ran.txt"));
      // The count is asserted before the first start is read, as indexing an empty list would be
      // undefined. The command ends in /q because Silent is 1. The other row has Silent 0, and its
      // command leaves the same parameters out.
      ASSERT_EQ(Starts().size(), 1u);
      EXPECT_EQ(Starts()[0].first, "\"" + cwd + "\\setup.exe\" /q");
    } else {
      EXPECT_EQ(cwd, "D:\\setups\\snd");
      EXPECT_EQ(Starts()[0].first, "\"D:\\setups\\snd\\setup.exe\"");
    }
    EXPECT_EQ(plat::current_dir() + "\\", kInst);
  }
}

// A hard-disk entry of a local list whose setup comes in a downloaded package: the source
// test finds the package, and the install unpacks it (hidden, in its folder) before the setup
// it holds runs from its folder.
TEST_F(Steps, AHardDiskPackageIsUnpackedBeforeItsSetup) {
  enginetest::Entry pkg;
  pkg.tag = "TOOL";
  pkg.name = "Tool";
  pkg.location = "HDD";
  pkg.os_attrs = " ID='PKG1' FILENAME='pkg.exe'";
  // The value holds two backslashes in a row, while the command line expected below has one, so
  // the path must be tidied before it is used.
  pkg.setup = "tools\\\\setup.exe";
  pkg.silent = "0";
  pkg.find = "0";
  machine.write(std::string(kInst) + "software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {pkg}));
  // The catalogue is empty, so the item can be found only through the local list.
  Catalogue({});
  const std::string dir = std::string(kInst) + "update\\PKG1\\";
  // The nesting mirrors the run: the package unpacks tools\setup.exe, and that setup in turn
  // writes ran.txt.
  machine.write(dir + "pkg.exe",
                Installer().file("tools\\setup.exe", Installer().file("ran.txt", "1").bytes()).bytes());
  // This call is more than a check. It finds the local entry that User_CD_Install_Start then
  // installs, so it has to come first.
  ASSERT_EQ(install::Item_Source_Find(e, engine::kTrayItems, host, "CD_S_Tool"), install::Item_Source::Local);
  mark = plat::read_events().size();
  EXPECT_EQ(Install_Steps(e, host).User_CD_Install_Start("CD_S_Tool"), Setup_Result::Started);
  EXPECT_EQ(Starts(),
            (std::vector<std::pair<std::string, std::string>>{{"\"" + dir + "pkg.exe\"", "hidden"},
                                                              {"\"" + dir + "tools\\setup.exe\"", "normal"}}));
  // The file lies in tools, which shows that the setup ran in its own folder and not in the
  // package's.
  EXPECT_EQ(plat::read_file(dir + "tools\\ran.txt"), "1");
  EXPECT_EQ(plat::current_dir() + "\\", kInst);
}

TEST_F(Steps, SourceTestAsksForTheCdUntilFoundOrDeclined) {
  // The expected size is 5 bytes. The file of 4 bytes written later therefore counts as
  // incomplete, and the one of 5 as downloaded.
  Catalogue({{{"up_listid", kId}, {"up_filename", "t.exe"}, {"up_filesize", "5"}}});
  // Neither downloaded nor local: No at once skips the item.
  EXPECT_EQ(install::Item_Source_Find(e, engine::kTrayItems, host, kId), install::Item_Source::Skipped);
  EXPECT_EQ(host.calls, std::vector<std::string>{"cd"});
  // A file of the wrong length is no source; Yes searches again and finds the whole file.
  machine.write(Item_File(kId, "t.exe"), "1234");
  host.calls.clear();
  // Two answers are needed. The first Yes searches again and still finds 4 bytes. During the
  // second question the hook writes 12345, and the search after that Yes succeeds.
  host.cd_answers = {true, true};
  int asked = 0;
  host.on_cd_question = [&] {
    if (++asked == 2) machine.write(Item_File(kId, "t.exe"), "12345");
  };
  EXPECT_EQ(install::Item_Source_Find(e, engine::kTrayItems, host, kId), install::Item_Source::Downloaded);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"cd", "cd"}));
}

// An INF item names its devices as a comma list: the first id, in list order, that a device
// of the device list carries is installed; none such, nothing is. A single id is taken as it
// is. The test of one id looks for it in the devices' detect texts, without regard to case.
TEST_F(Steps, AnInfItemInstallsForTheFirstPresentIdOfItsList) {
  commontest::HwInstalled lib(machine);
  commontest::Write_Devices(machine,
                            "[PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\\3&1]\n"
                            "hardware_ids=PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\nclass=Display\n\n"
                            "[PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02\\4&2]\n"
                            "hardware_ids=PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02\nclass=Net\n");
  // The ids here are longer than those in the rows below, so a match has to work on a part of the
  // text, such as a vendor and device without the subsystem.
  machine.write(std::string(kInst) + "driver.xml",
                enginetest::Driver_Xml({{"PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01", "6.0", "1-1-2004", "VGA"},
                                        {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "5.0", "1-1-2006", "LAN"}}));
  // The first row skips an absent id and takes the next. The second drops the spaces and keeps the
  // letter case of the list when asking the library. The third passes over an empty entry. The
  // fourth asks for nothing, as no id of its list is present. The last has a single absent id: it
  // goes to the library without the presence test, and it is the library that does not find it.
  struct Case {
    const char* list;
    const char* asked;  // the id the device-install library is asked for; "" none
    Setup_Result result;
  } cases[] = {
      {"PCI\\VEN_AAAA&DEV_0001,PCI\\VEN_8086&DEV_2562", "PCI\\VEN_8086&DEV_2562", Setup_Result::Started},
      {" pci\\ven_10ec&dev_8136 , PCI\\VEN_8086&DEV_2562", "pci\\ven_10ec&dev_8136", Setup_Result::Started},
      {",PCI\\VEN_10EC&DEV_8136", "PCI\\VEN_10EC&DEV_8136", Setup_Result::Started},
      {"PCI\\VEN_AAAA&DEV_0001,PCI\\VEN_BBBB&DEV_0002", "", Setup_Result::Not_Started},
      {"  PCI\\VEN_8086&DEV_2562  ", "PCI\\VEN_8086&DEV_2562", Setup_Result::Started},
      {"PCI\\VEN_AAAA&DEV_0001", "PCI\\VEN_AAAA&DEV_0001", Setup_Result::Not_Started},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    mark = plat::read_events().size();
    host.calls.clear();
    // Answers left over from the previous row are dropped, then three are queued, so message boxes
    // raised during the install do not run out of answers.
    forms::dialogs().reset();
    for (int i = 0; i < 3; ++i) forms::dialogs().answer(forms::vbOK);
    Install_Steps steps(e, host);
    EXPECT_EQ(steps.sudong_Install(std::string(kInst) + "update\\" + kId + "\\drv.inf", c.list, kId), c.result);
    // The log of the device-install library shows which id it was asked to find, which the result
    // alone would not tell.
    std::vector<std::string> asked;
    for (const auto& ev : Since_Mark())
      if (plat::event_field(ev, "kind") == "hwinstall" && plat::event_field(ev, "op") == "FindCompHardwareId")
        asked.push_back(plat::event_field(ev, "hardware_id"));
    // The lists are compared whole, so asking for a second id after the right one would fail as
    // well.
    EXPECT_EQ(asked, *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    EXPECT_EQ(host.calls.empty() ? "" : host.calls.front(), std::string("starting ") + kId);
    // A successful install makes two calls, starting and started. One that installs nothing makes
    // only the first.
    EXPECT_EQ(host.calls.size(), c.result == Setup_Result::Started ? 2u : 1u);
  }

  Install_Steps steps(e, host);
  // DEV_8136 alone is enough, as the id may lie anywhere in a device's text. An empty id is
  // contained in any text, so it needs its own rule to count as absent.
  struct Check {
    const char* id;
    bool present;
  } checks[] = {{"PCI\\VEN_8086&DEV_2562", true},
                {"pci\\ven_10ec&dev_8136&subsys_30871043", true},
                {"DEV_8136", true},
                {"PCI\\VEN_10EC&DEV_8139", false},
                {"", false}};
  for (const auto& c : checks) EXPECT_EQ(steps.Hw_KeyId_Check(c.id), c.present) << c.id;
  // The same object found this id a moment ago, so the list must be read again at each check, and
  // a missing file counts as no devices.
  plat::delete_file(std::string(kInst) + "driver.xml");
  EXPECT_FALSE(steps.Hw_KeyId_Check("PCI\\VEN_8086&DEV_2562"));
}

TEST(InstallProgress, PercentBarAndCreep) {
  // Fractions are dropped at each step. One of three gives 33 percent, 33 percent of 434 is
  // 143.22, and the 143 that remain are multiplied by 15. Cutting after the multiplication would
  // give a different width. A total of 0 gives 0 and must not be divided by.
  struct Case {
    int i, n, percent, width;
  } cases[] = {{0, 3, 0, 0}, {1, 3, 33, 143 * 15}, {2, 3, 66, 286 * 15}, {3, 3, 100, 434 * 15}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(install::Progress_Percent(c.i, c.n), c.percent) << c.i << "/" << c.n;
    EXPECT_EQ(install::Progress_Width(c.percent), c.width) << c.percent;
  }
  // Here i counts from 1 and names the item being installed, while t moves the bar through that
  // item's share. For item 2 of 4 the share starts at 25, and at t = 500 half of the next 25 is
  // added, 37.5, cut to 37. At 999 no percentage is given, so the bar cannot creep on beyond the
  // item.
  struct Creep {
    int t, i, n;
    std::optional<int> percent;
  } creeps[] = {{0, 1, 2, 0}, {998, 1, 1, 99}, {999, 1, 1, std::nullopt}, {0, 2, 4, 25}, {500, 2, 4, 37}};
  for (const auto& c : creeps) EXPECT_EQ(install::Creep_Percent(c.t, c.i, c.n), c.percent) << c.t << " " << c.i;
}

}  // namespace
