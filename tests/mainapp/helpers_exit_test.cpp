// The main program's helpers (registry, processes, windows, language codes, versions) and
// its exit clean-up.

#include <gtest/gtest.h>

#include "forms/loop.h"
#include "forms/testing.h"
#include "main_fixture.h"
#include "mainapp/Main_Program.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_main.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace {

using namespace maintest;

// The two kinds of match differ on one process: "hwscan.exe" is only the tail of "myhwscan.exe",
// so Process_Id_Find, which wants the whole name, gives 0, while Process_Run_Check and
// Process_Kill accept the tail. All three ignore case.
TEST(Helpers, ProcessesByTheEndOfTheirNameOrByTheWholeName) {
  forms::VirtualSession session;
  Main_Machine r;
  plat::Process mine = r.run_as("traywatch", "myhwscan.exe");
  // The start event shows that the process is up; without this wait the lookups below could run
  // too early.
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch").empty(); }));
  EXPECT_EQ(mainapp::Process_Id_Find("hwscan.exe"), 0);
  EXPECT_EQ(mainapp::Process_Id_Find("MYHWSCAN.EXE"), mine.pid());
  EXPECT_TRUE(mainapp::Process_Run_Check("hwscan.exe"));
  EXPECT_TRUE(mainapp::Process_Kill("HWSCAN.exe"));
  EXPECT_TRUE(mine.wait(ncutest::kEventWaitMs));
  EXPECT_FALSE(mainapp::Process_Run_Check("hwscan.exe"));
}

// A missing key and a value of the wrong type give the same result, "" for text and 99 for a
// number, so a caller can't tell them apart, nor tell a stored 99 from a failed read.
TEST(Helpers, RegistryReadsGiveTheirNeutralValue) {
  forms::VirtualSession session;
  Main_Machine r;
  ASSERT_TRUE(plat::reg_import(R"([HKEY_LOCAL_MACHINE\SOFTWARE\T]
"Sz"="text"
"Expand"=expand:"%SystemRoot%\\x"
"Multi"=multi:"a","b"
"Dword"=dword:00000007
)"));
  using mainapp::Reg_Dword_Read;
  using mainapp::Reg_String_Read;
  constexpr auto hklm = plat::HKEY_LOCAL_MACHINE;
  EXPECT_EQ(Reg_String_Read(hklm, "SOFTWARE\\T", "Sz"), "text");
  // The text comes back with %SystemRoot% still in it; a caller that needs a real path has to
  // expand it.
  EXPECT_EQ(Reg_String_Read(hklm, "SOFTWARE\\T", "Expand"), "%SystemRoot%\\x");
  EXPECT_EQ(Reg_String_Read(hklm, "SOFTWARE\\T", "Multi"), "");
  EXPECT_EQ(Reg_String_Read(hklm, "SOFTWARE\\T", "Dword"), "");
  EXPECT_EQ(Reg_String_Read(hklm, "SOFTWARE\\None", "Sz"), "");
  EXPECT_EQ(Reg_Dword_Read(hklm, "SOFTWARE\\T", "Dword"), 7);
  EXPECT_EQ(Reg_Dword_Read(hklm, "SOFTWARE\\T", "Sz"), 99);
  EXPECT_EQ(Reg_Dword_Read(hklm, "SOFTWARE\\None", "Dword"), 99);
}

TEST(Helpers, LanguageCodeOfTheUserLocale) {
  forms::VirtualSession session;
  Main_Machine r;
  // The shared table, except a Chinese locale other than the two named ones.
  const std::pair<const char*, const char*> cases[] = {
      {"1042", "0012"}, {"1033", "0009"}, {"2057", "0009"}, {"1028", "0404"}, {"2052", "0804"},
      {"3076", ""},     {"2070", "0816"}, {"1046", "0416"}, {"1031", "0007"}, {"1049", "0019"},
  };
  // In hex the rule shows: 1033 is 0x0409 and 2057 is 0x0809, and both keep only the language
  // part, 0009. Chinese and Portuguese keep the whole code, as 2070 is 0x0816 and gives 0816. 3076
  // is 0x0C04, a Chinese locale outside the two named ones, and gives "".
  for (const auto& [lcid, code] : cases) {
    SCOPED_TRACE(lcid);
    // The locale changes within one process, so User_Lang_Code must read it on each call; a value
    // kept from the first call would fail from the second case on.
    r.m.set_fact("system", "user_lcid", lcid);
    EXPECT_EQ(mainapp::User_Lang_Code(), code);
  }
}

// Version_Compare writes to its arguments: the shorter text is filled up with ".0" parts, so "2"
// against "1.9.9" becomes "2.0.0", and an empty text becomes "0". Parts compare as numbers, which
// puts 1.10 above 1.9.
TEST(Helpers, VersionCompareLeavesTheTextsAsCompared) {
  struct Case {
    const char *a, *b;
    int result;
    const char *a_after, *b_after;
  };
  const Case cases[] = {
      {"1.2", "1.2.0", 0, "1.2.0", "1.2.0"}, {"1.10", "1.9", 1, "1.10", "1.9"},
      {"1.a", "1.b", -1, "1.a", "1.b"},      {"", "0", 0, "0", "0"},
      {"2", "1.9.9", 1, "2.0.0", "1.9.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    std::string a = c.a, b = c.b;
    EXPECT_EQ(mainapp::Version_Compare(a, b), c.result);
    EXPECT_EQ(a, c.a_after);
    EXPECT_EQ(b, c.b_after);
  }
}

// The version window's handle comes from [userinfo] Frm_ver (the main window's test covers
// it); a handle left from an earlier session that now names another program's window, or no
// number at all, closes nothing, and any other title is looked up.
TEST(Helpers, AStaleVersionHandleClosesNothingAndOtherTitlesAreLookedUp) {
  forms::VirtualSession session;
  Main_Machine r;
  ncutest::install_program(r.m, "winprobe", kInst + "probe.exe");
  plat::Process other = plat::start_process(Quoted(kInst + "probe.exe") + " -caption Other", plat::kShowHide);
  plat::Hwnd other_hwnd = 0;
  // The window belongs to another process and appears some time after the start, so the search
  // repeats until the handle is no longer 0.
  ASSERT_TRUE(ncutest::wait_until([&] { return (other_hwnd = plat::find_window(std::nullopt, "Other")) != 0; }));
  for (const std::string& stale : {std::to_string(other_hwnd), std::string("x"), std::string("")}) {
    Ini_Set("userinfo", "Frm_ver", stale);
    mainapp::Window_Close_ByTitle(mainapp::kVersionWindowTitle);
  }
  // This must be checked before the close by title below, which adds the one event counted at the
  // end.
  EXPECT_TRUE(ncutest::events_of("winprobe", "action", "close").empty());
  mainapp::Window_Close_ByTitle("Other");
  EXPECT_TRUE(other.wait(ncutest::kEventWaitMs));
  // A failed wait doesn't stop the test, so a probe that is still running is ended here.
  if (other.exit_code() == plat::STILL_ACTIVE) other.terminate(1);
  EXPECT_EQ(ncutest::events_of("winprobe", "action", "close").size(), 1u);
}

TEST(Helpers, RestartOnlyWithTheShutdownPrivilege) {
  forms::VirtualSession session;
  Main_Machine r;
  r.m.set_fact("user", "shutdown_privilege", "0");
  EXPECT_FALSE(mainapp::NT_Reboot());
  EXPECT_TRUE(ncutest::events_of("restart").empty());
  r.m.set_fact("user", "shutdown_privilege", "1");
  EXPECT_TRUE(mainapp::NT_Reboot());
  EXPECT_EQ(ncutest::events_of("restart").size(), 1u);
  mainapp::Workstation_State w;
  EXPECT_TRUE(mainapp::Workstation_Check(w));
  EXPECT_TRUE(w.Workstation);
  EXPECT_EQ(w.Product_Type, 1);
}

// ---- Exit ----

mainapp::Main_Program Program() {
  mainapp::Main_Program p;
  p.Auto_Dir = kInst;
  return p;
}

// Runs the clean-up; true when it ended the program at once.
bool Cleanup_Ended(mainapp::Main_Program& p) {
  try {
    mainapp::Exit_Cleanup(p);
  } catch (const forms::ProgramEnd&) {
    // Exit_Cleanup reports an immediate end by throwing ProgramEnd; a normal return means the
    // program goes on for now. Any other exception passes through and fails the test.
    return true;
  }
  return false;
}

// With the Korean list the saved pool replaces the whole folder instead of merging into it:
// extra.xml goes, and so does the backup. Without it both folders stay as they were. The clean-up
// ends by a throw in both cases, so the restore has to come before that throw.
TEST(ExitCleanup, TheSavedPoolIsPutBackOnlyWhenItsKoreanListIsThere) {
  for (const bool korean : {true, false}) {
    SCOPED_TRACE(korean);
    forms::VirtualSession session;
    Main_Machine r;
    r.m.write(kInst + "html\\pool\\eng\\driverpool.xml", "disc");
    r.m.write(kInst + "html\\pool\\eng\\extra.xml", "disc only");
    r.m.write(kInst + "html\\backup\\pool\\eng\\driverpool.xml", "saved");
    if (korean) r.m.write(kInst + "html\\backup\\pool\\kor\\driverpool.xml", "saved kor");
    mainapp::Main_Program p = Program();
    EXPECT_TRUE(Cleanup_Ended(p));
    EXPECT_EQ(plat::read_file(kInst + "html\\pool\\eng\\driverpool.xml"), korean ? "saved" : "disc");
    EXPECT_EQ(plat::file_exists(kInst + "html\\pool\\eng\\extra.xml"), !korean);
    EXPECT_EQ(plat::dir_exists(kInst + "html\\backup\\pool"), !korean);
  }
}

TEST(ExitCleanup, AQuitEndsLingeringInstancesAndRestartsTheTrayWatcher) {
  struct Case {
    const char* name;
    bool quit;
    bool taskend;
    bool ends_at_once;
  };
  const Case cases[] = {
      {"a quit with taskend", true, true, false},
      {"a quit without taskend", true, false, true},
      {"a close without the quit flag", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::VirtualSession session;
    Main_Machine r;
    if (c.taskend) ncutest::install_program(r.m, "taskend", kInst + "taskend.exe");
    ncutest::install_program(r.m, "traywatch", kInst + "traywatch.exe");
    // A taskend in the current folder must never be the one that runs.
    ncutest::install_program(r.m, "traywatch", "C:\\taskend.exe");
    Ini_Set("userinfo", "batchsetup", "2");
    mainapp::Main_Program p = Program();
    p.Quit_Flag = c.quit;
    EXPECT_EQ(Cleanup_Ended(p), c.ends_at_once);
    const bool started = !c.ends_at_once;
    // The batchsetup entry is cleared only on the path that starts taskend; an immediate end
    // leaves the "2" in place.
    EXPECT_EQ(Ini("UserInfo", "batchsetup"), started ? "" : "2");
    // After the starts the quit flag must be down again. For the cases that end at once this line
    // checks nothing.
    EXPECT_FALSE(p.Quit_Flag && started);
    const auto opened = ncutest::events_of("shell_open");
    if (!started) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    // The watcher before taskend, which ends this process and could end it before a later start.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(plat::event_field(opened[0], "file"), kInst + "traywatch.exe");
    EXPECT_EQ(plat::event_field(opened[0], "folder"), kInst);
    EXPECT_EQ(plat::event_field(opened[0], "parameters"), "");
    EXPECT_EQ(plat::event_field(opened[1], "file"), kInst + "taskend.exe");
    EXPECT_EQ(plat::event_field(opened[1], "parameters"), "tessaly.exe");
    EXPECT_EQ(plat::event_field(opened[1], "show"), "hidden");
    // The shell_open record only shows the request; the watcher's own event, written from its
    // process a little later, shows that it really ran.
    EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch", "action", "start").empty(); }));
    // The watcher reports its folder without the closing backslash that the request had, hence
    // kProg here and kInst above.
    EXPECT_EQ(plat::event_field(ncutest::events_of("traywatch").front(), "folder"), kProg);
  }
}

}  // namespace
