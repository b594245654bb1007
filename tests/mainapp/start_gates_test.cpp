// The main program's start as a process: every gate with its numbered message, what the
// settings file holds after a start that passed or stopped, and the rights probe.

#include <gtest/gtest.h>

#include "main_fixture.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/path.h"

namespace {

using namespace maintest;

// Runs the main program as a separate process on a test machine and judges it from outside, by its
// exit code, its window, the message boxes it showed and the keys left in the settings file. The
// table test gives each row a freshly installed machine, lets the row change it, starts the
// program with the row's text and compares the outcome. The later tests look at single effects: a
// settings file left unchanged, writes that come before the gates, a scan that is ended, and a
// second instance meeting a first that still waits.
struct Gate_Case {
  const char* name;
  std::function<void(Main_Machine&)> setup;
  const char* arguments;
  std::vector<std::string> boxes;  // the messages shown, in order
  bool passed;                     // every gate passed: [call] sw "0", tessaly_job "99"
};

TEST(StartGates, Table) {
  const Gate_Case cases[] = {
      {"every gate passes", [](Main_Machine&) {}, "start", {}, true},
      {"any switch text starts alike", [](Main_Machine&) {}, "whatever", {}, true},
      {"a standard user", [](Main_Machine& r) { r.m.set_fact("user", "admin", "0"); }, "start", {"E3"}, false},
      {"no rights probe: the group stays 0",
       [](Main_Machine&) { plat::delete_file(kInst + "langprobe.exe"); },
       "start",
       {"E3"},
       false},
      {"Windows 2000", [](Main_Machine& r) { r.m.set_fact("system", "minor", "0"); }, "start", {"E4"}, false},
      {"no pool list",
       [](Main_Machine&) { plat::delete_file(kInst + "html\\pool\\eng\\driverpool.xml"); },
       "start",
       {"E6"},
       false},
      {"a pool list without its CD element",
       [](Main_Machine& r) {
         // The list is there and parses but has no CD element, so the start stops with E12, not
         // with the E6 of a missing list.
         r.m.write(kInst + "html\\pool\\eng\\driverpool.xml", "<DRIVER_LIST><LIST/></DRIVER_LIST>");
       },
       "start",
       {"E12"},
       false},
      {"no model and no model scan to ask",
       [](Main_Machine& r) { r.m.write(kInst + "driver.xml", Driver_Xml(" ")); },
       "start",
       {"E12"},
       false},
      {"the batch setup runs",
       [](Main_Machine& r) { r.run_as("traywatch", "batchsetup.exe"); },
       "start",
       {"E9"},
       false},
      {"the tray program installs",
       [](Main_Machine& r) {
         // The blanks and the capital are deliberate: " Installing " must count as installing.
         Ini_Set("userinfo", "current", " Installing ");
         r.run_as("traywatch", "updcenter.exe");
       },
       "-opt",
       {"E9"},
       false},
      {"the tray program only downloads",
       [](Main_Machine& r) {
         // The same tray program as in the row above, but this state lets a "-tray" start through
         // without a box.
         Ini_Set("userinfo", "current", "downloading");
         r.run_as("traywatch", "updcenter.exe");
       },
       "-tray",
       {},
       true},
      {"a program whose name only ends like the tray's does not count",
       [](Main_Machine& r) {
         // "myupdcenter.exe" ends in "updcenter.exe", so a match on the end of the name would stop
         // this start with E9.
         Ini_Set("userinfo", "current", "installing");
         r.run_as("traywatch", "myupdcenter.exe");
       },
       "start",
       {},
       true},
      {"batchdown runs and the user goes on",
       [](Main_Machine& r) { r.run_as("traywatch", "batchdown.exe"); },
       "start",
       {"E17"},
       true},
      {"batchdown runs and the user declines",
       [](Main_Machine& r) {
         r.run_as("traywatch", "batchdown.exe");
         // Answers the E17 box with no; the row before leaves the box without an answer of its own
         // and the start goes on.
         plat::host_replace(r.m.root() / "answers.txt", "E17 = no\n");
       },
       "start",
       {"E17"},
       false},
      {"autoplay without the tray program", [](Main_Machine&) {}, "autoplay", {}, true},
      {"autoplay while the tray program installs",
       [](Main_Machine& r) {
         // The state that gives E9 for "-opt" ends an autoplay start without any box; the mixed
         // case of the switch must not matter.
         Ini_Set("userinfo", "current", "installing");
         r.run_as("traywatch", "updcenter.exe");
       },
       "AutoPlay",
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Main_Machine r;
    r.install();
    // Must follow install(), because several rows delete or overwrite files that the installation
    // put there.
    c.setup(r);
    const auto end = r.start(c.arguments);
    // A stopped start also ends with 0, so the exit code cannot tell the two outcomes apart; the
    // checks below do.
    EXPECT_EQ(end.exit_code, 0u);
    EXPECT_EQ(end.window, c.passed);
    EXPECT_EQ(Boxes(), c.boxes);
    // Comparing the two truth values checks both directions: a passed start must have written the
    // value, and a stopped one must not have left it.
    EXPECT_EQ(Ini("call", "sw") == "0", c.passed);
    EXPECT_EQ(Ini("userinfo", "tessaly_job") == "99", c.passed);
    EXPECT_EQ(Ini("userinfo", "getsrv") == "0", c.passed);
  }
}

TEST(StartGates, AutoplayWhileTheTrayProgramWorksLeavesTheSettingsFileAsItWas) {
  for (const char* state : {"downloading", " INSTALLING"}) {
    SCOPED_TRACE(state);
    Main_Machine r;
    r.install();
    Ini_Set("userinfo", "current", state);
    r.run_as("traywatch", "updcenter.exe");
    const auto before = plat::read_file("C:\\WINDOWS\\norvikcenter.ini");
    EXPECT_EQ(r.start("AUTOPLAY").exit_code, 0u);
    EXPECT_EQ(plat::read_file("C:\\WINDOWS\\norvikcenter.ini"), before);
    EXPECT_TRUE(Boxes().empty());
    // No probe was started, so this exit comes before the rights check.
    EXPECT_TRUE(ncutest::events_of("process_start", "program", kInst + "langprobe.exe").empty());
  }
}

TEST(StartGates, WhatEveryStartWritesBeforeItsGates) {
  // Windows 2000 stops at the last gate: the web settings file and the refreshed text tables
  // are there all the same, and the group is reset after the probe.
  Main_Machine r;
  r.install();
  r.m.set_fact("system", "minor", "0");
  r.m.write(kInst + "html\\pool\\eng\\loc_strings.xml", "<STRINGS>fresh</STRINGS>");
  // Set to "1" beforehand, so that the "0" read below can only come from the start itself.
  Ini_Set("restart", "restart", "1");
  EXPECT_EQ(r.start("start").exit_code, 0u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"E4"});
  EXPECT_EQ(Ini("restart", "fromother"), "0");
  EXPECT_EQ(Ini("restart", "restart"), "0");
  // The start got as far as E4 and not E3, so the probe had granted the rights; this "0" is the
  // reset that followed.
  EXPECT_EQ(Ini("LOGON", "GROUP"), "0");
  EXPECT_TRUE(plat::file_exists(kInst + "html\\norvikmaster.xml"));
  EXPECT_EQ(plat::read_file(kInst + "loc_strings.xml"), "<STRINGS>fresh</STRINGS>");
  const auto probe = ncutest::events_of("process_start", "program", kInst + "langprobe.exe");
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(plat::event_field(probe[0], "show"), "hidden");
}

TEST(StartGates, BatchdownAnsweredYesEndsTheModelScan) {
  Main_Machine r;
  r.install();
  r.run_as("traywatch", "batchdown.exe");
  // Stands in for a running model scan; the wait below succeeds only if the start brings it to an
  // end.
  plat::Process scan = r.run_as("traywatch", "hwscan.exe");
  EXPECT_TRUE(r.start("start").window);
  EXPECT_TRUE(scan.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(Ini("userinfo", "tessaly_job"), "99");
}

TEST(StartGates, ASecondStartWithAnotherTextEndsWithoutTouchingAnything) {
  Main_Machine r;
  r.install();
  // The first instance waits on a rights probe that never ends.
  ncutest::install_program(r.m, "traywatch", kInst + "langprobe.exe");
  plat::Process first = plat::start_process(Quoted(kInst + "tessaly.exe") + " start", plat::kShowHide);
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch", "action", "start").empty(); }));
  // The first instance has written everything a second one writes before it looks.
  const auto before = plat::read_file("C:\\WINDOWS\\norvikcenter.ini");
  for (const char* text : {"", "autoplay", "-other"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(r.start(text).exit_code, 0u);
  }
  EXPECT_EQ(plat::read_file("C:\\WINDOWS\\norvikcenter.ini"), before);
  // 259 is the exit code Windows reports for a process that is still running.
  EXPECT_EQ(first.exit_code(), 259u);
  // The one probe is the first instance's; the three later starts ended before launching their
  // own.
  EXPECT_EQ(ncutest::events_of("process_start", "program", kInst + "langprobe.exe").size(), 1u);
  EXPECT_TRUE(first.terminate(0));
}

}  // namespace
