/*
 * Runs cleanstop on a temporary machine and checks which programs it ends, in which order, and
 * which files it removes from the system folder. Each test first plants programs and files through
 * TempMachine, then starts cleanstop and waits for it to exit before looking at anything. What is
 * left on disk shows the removals, while the order of closing and ending is read from positions in
 * the event log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "platform/window.h"
#include "programs.h"
#include "setuptools/cleanstop/modMain.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

// Gives the position of the first event of this kind whose field has this value, so two results
// compare as earlier and later. SIZE_MAX means no match and is greater than any position, so a
// missing event passes as the later side of an EXPECT_LT.
size_t event_index(std::string_view kind, std::string_view field, std::string_view value) {
  const auto all = plat::read_events();
  for (size_t i = 0; i < all.size(); ++i)
    if (plat::event_field(all[i], "kind") == kind && plat::event_field(all[i], field) == value) return i;
  return SIZE_MAX;
}

TEST(Cleanstop, ClosesTheTrayEndsProgramsAndRemovesComponents) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  ncutest::install_program(m, "cleanstop", std::string(kInst) + "cleanstop.exe");
  // A tray program that stays open after WM_CLOSE: cleanstop ends it by name afterwards.
  ncutest::install_program(m, "winprobe", std::string(kInst) + "updcenter.exe");
  ncutest::install_program(m, "traywatch", std::string(kInst) + "tessaly.exe");
  ncutest::install_program(m, "traywatch", std::string(kInst) + "TessalyMainCenter.exe");
  ncutest::install_program(m, "traywatch", std::string(kInst) + "traywatch.exe");
  ncutest::install_program(m, "winprobe", std::string(kInst) + "hwscan.exe");
  // Four of these are components cleanstop looks for; other.ocx is the control that must survive.
  // One byte of content is enough where only the file's presence counts.
  for (const char* f : {"webagent.dll", "updatectl.ocx", "updatectldown.ocx", "setupctl.ocx", "other.ocx"})
    m.write(std::string("C:\\WINDOWS\\system32\\") + f, "x");
  // This file is expected to be gone at the end, so removal has to work on read-only files too.
  ASSERT_TRUE(plat::set_attributes("C:\\WINDOWS\\system32\\setupctl.ocx", plat::kAttrReadOnly));
  // A component that a program not on the list has loaded is in use and stays.
  const std::string in_use = "C:\\WINDOWS\\system32\\updatectldown.ocx";
  // The loop above already wrote a file under this name, and copy_file would throw on it without
  // overwrite_existing. A real library is needed because hwscan.exe has to load it.
  ASSERT_TRUE(std::filesystem::copy_file(ncutest::bin_path("hwinstall.dll"), m.host(in_use),
                                         std::filesystem::copy_options::overwrite_existing));

  auto tray = plat::start_process(std::string("\"") + kInst +
                                      "updcenter.exe\" -caption \"Tessaly Main Tray\" -ignoreclose",
                                  plat::kShowHide);
  auto main = plat::start_process(std::string("\"") + kInst + "tessaly.exe\"", plat::kShowHide);
  auto center = plat::start_process(std::string("\"") + kInst + "TessalyMainCenter.exe\"", plat::kShowHide);
  auto watch = plat::start_process(std::string("\"") + kInst + "traywatch.exe\"", plat::kShowHide);
  auto other = plat::start_process(std::string("\"") + kInst + "hwscan.exe\" -caption Other -load " + in_use,
                                   plat::kShowHide);
  // Both waits must finish before cleanstop starts: without the tray window there is nothing to
  // send WM_CLOSE to, and until the library is loaded it is not in use and could be deleted.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Tessaly Main Tray") != 0; }));
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("winprobe", "action", "loaded").empty(); }));

  auto stop = plat::start_process(std::string("\"") + kInst + "cleanstop.exe\"", plat::kShowHide);
  ASSERT_TRUE(stop.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(tray.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(main.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(center.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(watch.wait(ncutest::kEventWaitMs));
  // 259 is STILL_ACTIVE, the exit code Windows reports for a process that has not ended.
  EXPECT_EQ(other.exit_code(), 259u) << "a program not on the list keeps running";
  // The tray window got WM_CLOSE before anything was ended by name; the tray program, still
  // running, was ended by name afterwards.
  const size_t closed = event_index("winprobe", "action", "close");
  // Events are matched by process id, since three of the programs are copies of the same traywatch
  // binary.
  const size_t tray_ended = event_index("process_terminate", "target", std::to_string(tray.pid()));
  const size_t main_ended = event_index("process_terminate", "target", std::to_string(main.pid()));
  const size_t center_ended = event_index("process_terminate", "target", std::to_string(center.pid()));
  const size_t watch_ended = event_index("process_terminate", "target", std::to_string(watch.pid()));
  ASSERT_NE(closed, SIZE_MAX);
  // Checking the last link is enough: if it was found, the strict comparisons below can hold only
  // when the events between were found too.
  ASSERT_NE(watch_ended, SIZE_MAX);
  // Then by name in the list's order: the main center, the tray, the main program, the watcher.
  EXPECT_LT(closed, center_ended);
  EXPECT_LT(center_ended, tray_ended);
  EXPECT_LT(tray_ended, main_ended);
  EXPECT_LT(main_ended, watch_ended);
  for (const char* f : {"webagent.dll", "updatectl.ocx", "setupctl.ocx"})
    EXPECT_FALSE(plat::file_exists(std::string("C:\\WINDOWS\\system32\\") + f)) << f;
  EXPECT_TRUE(plat::file_exists(in_use));
  EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\system32\\other.ocx"));
}

// No program is started for cleanstop to end, so this also shows that it finishes when it finds
// none running.
TEST(Cleanstop, SixtyFourBitUsesTheWowFolderOnly) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  m.set_fact("system", "bits", "64");
  ncutest::install_program(m, "cleanstop", std::string(kInst) + "cleanstop.exe");
  // Our programs see SysWOW64 as system32; Sysnative is the real 64-bit system
  // folder.
  m.write("C:\\WINDOWS\\SysWOW64\\webagent.dll", "x");
  m.write("C:\\WINDOWS\\Sysnative\\webagent.dll", "x");
  auto stop = plat::start_process(std::string("\"") + kInst + "cleanstop.exe\"", plat::kShowHide);
  ASSERT_TRUE(stop.wait(ncutest::kEventWaitMs));
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\SysWOW64\\webagent.dll"));
  EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\Sysnative\\webagent.dll"));
}

}  // namespace
