#include <gtest/gtest.h>

#include <stdexcept>

#include "common/App_Path.h"
#include "common/ShellAndWait.h"
#include "common/find_appPath.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/modReboot.h"
#include "forms/forms.h"
#include "forms/loop.h"
#include "forms/testing.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;

// A machine with programs installed by name (each an idle stand-in unless said otherwise),
// the virtual clock, and every process ended afterwards.
struct Fixture {
  TempMachine m;
  ProcessReaper reaper;
  forms::VirtualSession session;

  plat::Process run(const std::string& win_path, const std::string& bin = "traywatch") {
    install_program(m, bin, win_path);
    plat::Process p = plat::start_process("\"" + win_path + "\"", plat::kShowHide);
    EXPECT_TRUE(p.valid()) << win_path;
    return p;
  }
};

TEST(ProcessRunCheck, MatchesTheEndOfTheExeNameAndStopsAtTheFirstMatch) {
  Fixture f;
  f.run("C:\\bin\\traywatch.exe");
  f.run("C:\\Program Files\\Norvik\\update\\hwscan.exe");
  struct Case {
    const char* name;
    bool found;
    int64_t slept;  // 10 ms after each entry that does not match
  } cases[] = {
      {"hwscan.exe", true, 10}, {"HWSCAN.EXE", true, 10},   {"scan.exe", true, 10}, {"traywatch.exe", true, 0},
      {"hwscan", false, 20},    {"xhwscan.exe", false, 20}, {"", false, 0},
  };
  for (const auto& c : cases) {
    const int64_t before = f.session.now();
    EXPECT_EQ(common::Process_Run_Check(c.name), c.found) << c.name;
    EXPECT_EQ(f.session.now() - before, c.slept) << c.name;
  }
}

TEST(ProcessKill, EndsEveryMatchAndNothingElse) {
  Fixture f;
  plat::Process a = f.run("C:\\bin\\hwscan.exe");
  plat::Process other = f.run("C:\\bin\\traywatch.exe");
  plat::Process b = f.run("C:\\old\\oldhwscan.exe");
  EXPECT_TRUE(common::Process_Kill("HwScan.exe"));
  EXPECT_EQ(f.session.now(), 30) << "a pause after every entry";
  EXPECT_TRUE(a.wait(0));
  EXPECT_TRUE(b.wait(0));
  EXPECT_EQ(a.exit_code(), 0u);
  EXPECT_EQ(b.exit_code(), 0u);
  EXPECT_EQ(other.exit_code(), plat::STILL_ACTIVE);
  EXPECT_FALSE(common::Process_Run_Check("hwscan.exe"));
  EXPECT_FALSE(common::Process_Kill("hwscan.exe"));
  EXPECT_FALSE(common::Process_Kill(""));
}

TEST(ShellRunWait, WaitsWhileTheExitCodeReads259UntilTheCancelFlag) {
  Fixture f;
  install_program(f.m, "winprobe", "C:\\bin\\probe.exe");
  // A program that really ended with 259 looks as if it still ran: only the cancel flag,
  // set here by a timer of the install window that fires inside the wait after 500 ms,
  // ends the wait.
  bool Install_Cancel_Flag = false;
  forms::Form frmInstall("frmInstall");
  forms::Timer Timer_Cancel(&frmInstall, "Timer_Cancel");
  frmInstall.Load();
  Timer_Cancel.Interval = 500;
  Timer_Cancel.Tick = [&] { Install_Cancel_Flag = true; };
  Timer_Cancel.Enabled = true;
  common::Shell_Run_Wait("C:\\bin\\probe.exe -exit 259", 1, &Install_Cancel_Flag);
  EXPECT_TRUE(Install_Cancel_Flag);
  EXPECT_EQ(f.session.now(), 510) << "the round that saw the flag set still sleeps";
  const auto starts = events_of("process_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(plat::event_field(starts[0], "show"), "normal");

  // A program that ends with another code ends the wait without the flag.
  Timer_Cancel.Enabled = false;
  Install_Cancel_Flag = false;
  common::Shell_Run_Wait("C:\\bin\\probe.exe -exit 0", 0, &Install_Cancel_Flag);
  EXPECT_FALSE(Install_Cancel_Flag);
  EXPECT_EQ(plat::event_field(events_of("process_start").back(), "show"), "hidden");

  EXPECT_THROW(common::Shell_Run_Wait("C:\\bin\\missing.exe", 0), std::runtime_error);
}

TEST(ProcessRunWait, BlocksWithoutLettingMessagesRun) {
  Fixture f;
  install_program(f.m, "winprobe", "C:\\bin\\probe.exe");
  bool ran = false;
  forms::Post([&] { ran = true; });
  common::Process_Run_Wait("C:\\bin\\probe.exe -exit 3", 0);
  auto ev = events_of("winprobe", "action", "start");
  ASSERT_EQ(ev.size(), 1u) << "the program ran to its end before the call returned";
  EXPECT_EQ(plat::event_field(ev[0], "show"), "hidden");
  EXPECT_TRUE(plat::process_snapshot().empty());
  EXPECT_FALSE(ran);
  EXPECT_EQ(f.session.now(), 0);

  common::Process_Run_Wait("C:\\bin\\probe.exe", 1);
  ev = events_of("winprobe", "action", "start");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(plat::event_field(ev[1], "show"), "default");
  common::Process_Run_Wait("C:\\bin\\missing.exe", 0);  // returns at once
}

TEST(AppRunningCheck, FindsAProgramByThePathOfItsFile) {
  Fixture f;
  // More processes than the first id buffer holds, with the one looked for last.
  for (int i = 0; i < 25; ++i) f.run("C:\\idle\\idle" + std::to_string(i) + ".exe");
  f.run("C:\\Program Files\\X\\setup.exe");
  struct Case {
    const char* text;
    int16_t mode;
    bool found;
  } cases[] = {
      {"c:\\program files\\x\\setup.exe", 2, true},
      {"C:\\PROGRAM FILES\\X\\SETUP.EXE", 2, true},
      {"Files\\X", 2, true},
      {"C:\\Program Files\\X\\other.exe", 2, false},
      {"C:\\Program Files\\X\\other.EXE", 1, true},  // cut to its folder
      {"C:\\Program Files\\Y\\setup.exe", 1, false},
      {"", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(common::App_Running_Check(c.text, c.mode), c.found) << c.text << " " << c.mode;
}

TEST(PathSplitLast, SplitsAtTheLastSeparator) {
  struct Case {
    const char* text;
    const char* sep;
    bool before;
    const char* out;
  } cases[] = {
      {"C:\\a\\b.exe", "\\", true, "C:\\a"},
      {"C:\\a\\b.exe", "\\", false, "b.exe"},
      {"C:\\a\\", "\\", false, ""},
      {"b.exe", "\\", true, "b.exe"},
      {"b.exe", "\\", false, "b.exe"},
      {"a--b--c", "--", true, "a--b"},
      {"", "\\", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(common::Path_Split_Last(c.text, c.sep, c.before), c.out) << c.text;
}

TEST(SystemReboot, AsksForTheRestartByTheWindowsFamily) {
  struct Case {
    const char* os_code;
    const char* platform_id;
    const char* privilege;
    bool result;
    const char* logged;  // accepted flag of the restart event, "" for none
  } cases[] = {
      {"XP-PRO-SP2", "2", "1", true, "1"},
      {"XP-PRO-SP2", "2", "0", false, ""},  // the privilege was refused: no request
      {"98", "1", "0", false, "1"},         // asked, but the result is always false
      {"ME", "1", "1", false, "1"},
  };
  for (const auto& c : cases) {
    TempMachine m;
    m.set_fact("system", "platform_id", c.platform_id);
    m.set_fact("user", "shutdown_privilege", c.privilege);
    EXPECT_EQ(common::System_Reboot(c.os_code), c.result) << c.os_code;
    const auto ev = events_of("restart");
    ASSERT_EQ(ev.size(), *c.logged ? 1u : 0u) << c.os_code;
    if (!ev.empty()) {
      EXPECT_EQ(plat::event_field(ev[0], "accepted"), c.logged);
    }
  }
}

TEST(HwScanWaitEnd, WaitsForTheScanOnlyWhenOnline) {
  Fixture f;
  plat::Process scan = f.run("C:\\Program Files\\Norvik\\update\\hwscan.exe");
  common::App_Path_Set("C:\\Program Files\\Norvik\\update");

  common::HwScan_Wait_End(false);
  EXPECT_EQ(f.session.now(), 0);
  EXPECT_EQ(scan.exit_code(), plat::STILL_ACTIVE);
  EXPECT_EQ(plat::current_dir(), "C:\\");

  // The scan ends on its own after a while (here: an event inside the wait ends it).
  forms::Post([&] {
    plat::Process p = plat::open_process(scan.pid());
    p.terminate(0);
  });
  common::HwScan_Wait_End(true);
  EXPECT_TRUE(scan.wait(0));
  EXPECT_GE(f.session.now(), 10);
  EXPECT_EQ(plat::current_dir(), "C:\\Program Files\\Norvik\\update");
  common::App_Path_Set("");
}

TEST(HwScanWaitEnd, AHungScanIsEndedAfterTheBound) {
  Fixture f;
  plat::Process scan = f.run("C:\\Program Files\\Norvik\\update\\hwscan.exe");
  common::App_Path_Set("C:\\Program Files\\Norvik\\update");
  common::HwScan_Wait_End(true);
  // The wait gave up at its bound (each poll sleeps about 10 ms of the virtual clock) and
  // the scan was ended.
  EXPECT_GE(f.session.now(), common::kHwScanWaitLimitMs);
  EXPECT_LT(f.session.now(), common::kHwScanWaitLimitMs + 1000);
  EXPECT_TRUE(scan.wait(ncutest::kEventWaitMs));
  common::App_Path_Set("");
}

}  // namespace
