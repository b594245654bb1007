// The main program's way out as processes: a close request from another program ends it
// through the exit clean-up, and no main program is left running afterwards.

#include <gtest/gtest.h>

#include "main_fixture.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

using namespace maintest;

std::vector<int> Main_Programs() {
  std::vector<int> out;
  for (const auto& e : plat::process_snapshot())
    if (plat::iequals(e.exe_name, "tessaly.exe")) out.push_back(e.pid);
  return out;
}

TEST(ExitProcess, ACloseFromAnotherProgramEndsEveryInstanceAndRestartsTheWatcher) {
  Main_Machine r;
  r.install();
  ncutest::install_program(r.m, "taskend", kInst + "taskend.exe");
  ncutest::install_program(r.m, "traywatch", kInst + "traywatch.exe");
  // A main program of an older install that lingers: taskend ends it by its name.
  ncutest::install_program(r.m, "traywatch", "C:\\Old\\tessaly.exe");
  plat::Process old = plat::start_process("C:\\Old\\tessaly.exe", plat::kShowHide);
  Ini_Set("userinfo", "batchsetup", "3");
  // The old copy is another program file: this start is a first instance.
  const auto end = r.start("start");
  EXPECT_TRUE(end.window);
  EXPECT_EQ(end.exit_code, 0u);
  EXPECT_TRUE(old.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(ncutest::wait_until([] { return Main_Programs().empty(); }));
  EXPECT_EQ(Ini("UserInfo", "batchsetup"), "");
  EXPECT_TRUE(Boxes().empty()) << "a close from outside asks nothing";
  const auto ends = ncutest::events_of("shell_open", "file", kInst + "taskend.exe");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(plat::event_field(ends[0], "parameters"), "tessaly.exe");
  EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch", "folder", kProg).empty(); }));
}

TEST(ExitProcess, WithoutTaskendTheProgramEndsAtOnceAndStartsNothing) {
  Main_Machine r;
  r.install();
  ncutest::install_program(r.m, "traywatch", kInst + "traywatch.exe");
  Ini_Set("userinfo", "batchsetup", "3");
  const auto end = r.start("-opt");
  EXPECT_TRUE(end.window);
  EXPECT_EQ(end.exit_code, 0u);
  EXPECT_TRUE(Main_Programs().empty());
  EXPECT_EQ(Ini("UserInfo", "batchsetup"), "3");
  EXPECT_TRUE(ncutest::events_of("shell_open").empty());
}

}  // namespace
