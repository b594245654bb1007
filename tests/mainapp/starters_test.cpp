// The programs that start the main program reach it: the tray program's menu ("-opt",
// "-tray", "-proinfo", through the shell), and the self-updater with "start" beside a main
// program that already runs.

#include <gtest/gtest.h>

#include "common/Module1_Tray.h"
#include "forms/testing.h"
#include "main_fixture.h"
#include "platform/text.h"

namespace {

using namespace maintest;

int Main_Instances() {
  int n = 0;
  for (const auto& e : plat::process_snapshot()) n += plat::iequals(e.exe_name, "tessaly.exe");
  return n;
}

// Waits until a main program runs with its window up; its pid, or 0.
int Wait_Main_Window() {
  int pid = 0;
  ncutest::wait_until([&] {
    for (const auto& w : plat::enum_windows())
      if (w.caption == kMainCaption && w.visible) pid = w.pid;
    return pid != 0;
  });
  return pid;
}

TEST(Starters, TheTrayMenuStartsTheMainProgramWithItsSwitch) {
  for (const char* sw : {"-opt", "-tray", "-proinfo"}) {
    SCOPED_TRACE(sw);
    forms::VirtualSession session;
    Main_Machine r;
    r.install();
    // The tray program's menu items open the main program through the shell.
    common::Shell_Open(kInst + "tessaly.exe", sw);
    const int pid = Wait_Main_Window();
    ASSERT_NE(pid, 0);
    const auto started = ncutest::events_of("process_start", "child", std::to_string(pid));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(plat::event_field(started[0], "command"), Quoted(kInst + "tessaly.exe") + " " + sw);
    EXPECT_EQ(Ini("userinfo", "tessaly_job") == "99" || !Ini("userinfo", "dll_ocx").empty(), true);
    plat::post_message(Main_Machine::Main_Window_Of(pid), plat::WM_CLOSE);
    EXPECT_TRUE(ncutest::wait_until([] { return Main_Instances() == 0; }));
  }
}

TEST(Starters, TheSelfUpdaterHandsStartToTheRunningMainProgram) {
  forms::VirtualSession session;
  Main_Machine r;
  r.install();
  ncutest::install_program(r.m, "tslautoup", kInst + "tslautoup.exe");
  plat::Process first = plat::start_process(Quoted(kInst + "tessaly.exe") + " start", plat::kShowHide);
  ASSERT_EQ(Wait_Main_Window(), first.pid());
  // The desktop shortcut's start: the updater finds the main program running and starts it
  // with "start", which hands over to the first and ends.
  plat::Process updater = plat::start_process(Quoted(kInst + "tslautoup.exe") + " tessaly", plat::kShowHide);
  ASSERT_TRUE(updater.wait(ncutest::kEventWaitMs));
  const auto second = ncutest::events_of("process_start", "command", Quoted(kInst + "tessaly.exe") + " start");
  ASSERT_EQ(second.size(), 2u);
  const int second_pid = std::stoi(plat::event_field(second[1], "child"));
  EXPECT_TRUE(ncutest::wait_until([&] { return plat::process_start_stamp(second_pid) == 0; }));
  EXPECT_EQ(first.exit_code(), 259u);
  EXPECT_EQ(Main_Instances(), 1);
  plat::post_message(Main_Machine::Main_Window_Of(first.pid()), plat::WM_CLOSE);
  EXPECT_TRUE(first.wait(ncutest::kEventWaitMs));
}

TEST(Starters, ASecondStartHandsOverAndEndsCleanly) {
  forms::VirtualSession session;
  Main_Machine r;
  r.install();
  plat::Process first = plat::start_process(Quoted(kInst + "tessaly.exe") + " start", plat::kShowHide);
  ASSERT_EQ(Wait_Main_Window(), first.pid());
  for (const char* sw : {"start", "-OPT", "-tray", "-proinfo", "", "autoplay"}) {
    SCOPED_TRACE(sw);
    const auto end = r.start(sw);
    EXPECT_FALSE(end.window);
    EXPECT_EQ(end.exit_code, 0u);
    EXPECT_EQ(first.exit_code(), 259u);
  }
  EXPECT_EQ(ncutest::events_of("process_start", "program", kInst + "langprobe.exe").size(), 1u);
  plat::post_message(Main_Machine::Main_Window_Of(first.pid()), plat::WM_CLOSE);
  EXPECT_TRUE(first.wait(ncutest::kEventWaitMs));
}

}  // namespace
