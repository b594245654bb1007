#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/window.h"
#include "programs.h"
#include "setuptools/cleanstop_Main.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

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
  ncutest::install_program(m, "traystub", std::string(kInst) + "updcenter.exe");
  ncutest::install_program(m, "traywatch", std::string(kInst) + "tessaly.exe");
  ncutest::install_program(m, "traywatch", std::string(kInst) + "hwscan.exe");
  for (const char* f : {"webagent.dll", "updatectl.ocx", "updatectldown.ocx", "setupctl.ocx", "other.ocx"})
    m.write(std::string("C:\\WINDOWS\\system32\\") + f, "x");
  ASSERT_TRUE(plat::set_attributes("C:\\WINDOWS\\system32\\setupctl.ocx", plat::kAttrReadOnly));

  auto tray = plat::start_process(std::string("\"") + kInst + "updcenter.exe\"", plat::kShowHide);
  auto main = plat::start_process(std::string("\"") + kInst + "tessaly.exe\"", plat::kShowHide);
  auto other = plat::start_process(std::string("\"") + kInst + "hwscan.exe\"", plat::kShowHide);
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Tessaly Main Tray") != 0; }));

  auto stop = plat::start_process(std::string("\"") + kInst + "cleanstop.exe\"", plat::kShowHide);
  ASSERT_TRUE(stop.wait(20000));
  EXPECT_TRUE(tray.wait(5000));
  EXPECT_TRUE(main.wait(5000));
  EXPECT_EQ(other.exit_code(), 259u) << "a program not on the list keeps running";
  // The tray window got WM_CLOSE before anything was ended by name.
  const size_t closed = event_index("traystub", "action", "close");
  EXPECT_NE(closed, SIZE_MAX);
  for (const char* f : {"webagent.dll", "updatectl.ocx", "updatectldown.ocx", "setupctl.ocx"})
    EXPECT_FALSE(plat::file_exists(std::string("C:\\WINDOWS\\system32\\") + f)) << f;
  EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\system32\\other.ocx"));
}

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
  ASSERT_TRUE(stop.wait(20000));
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\SysWOW64\\webagent.dll"));
  EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\Sysnative\\webagent.dll"));
}

}  // namespace
