// The tray program as real processes in a temporary machine against the local update
// server: a logon start that fetches the catalogue, resumes a cut file and offers the
// install; a second start beside it; the option dialog beside it; the close from another
// program.

#include <gtest/gtest.h>

#include <fstream>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "gcab.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "tray_machine.h"
#include "update_server.h"

namespace {

using scenariotest::kInst;

std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13 + i / 97);
  return s;
}

std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }

TEST(TrayLogon, DownloadOfferOptionDialogAndCloseAsRealProcesses) {
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  ncutest::TempMachine machine(ncutest::kKoreanNotebook);
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;
  const std::string inst = kInst;
  scenariotest::Tray_Machine_Prepare(machine, server);

  // The model's catalogue with two updates; the second file is cut mid-body once.
  const std::string a = Bytes(30000, 3), b = Bytes(50000, 5);
  std::vector<engine::Update_Values> recs;
  for (auto [id, file, bytes] :
       {std::tuple{"070101_W_KB900001", "kb900001.exe", &a}, std::tuple{"070103_W_KB900002", "kb900002.exe", &b}}) {
    recs.push_back(enginetest::Record({{"up_listid", id},
                                       {"up_type", "W"},
                                       {"up_typevds", std::string(id).substr(9)},
                                       {"up_install_con", ""},
                                       {"up_install_str", ""},
                                       {"up_devlang", enginetest::kAbsent},
                                       {"up_priority", "1"},
                                       {"up_filepath", "files"},
                                       {"up_filename", file},
                                       {"up_filesize", std::to_string(bytes->size())}}));
    server.put(std::string("/drvdata/files/") + file, *bytes);
  }
  server.put("/drvdata/check.dat", "ok");
  server.set_fault("/drvdata/files/kb900002.exe", "cut=20000");
  ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src"));

  // The logon start.
  const std::string exe = "\"" + inst + "updcenter.exe\"";
  plat::Process tray = plat::start_process(exe, plat::kShowHide);
  ASSERT_TRUE(tray.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("popup").empty(); }));
  EXPECT_EQ(Ini("current"), "downloaded");
  EXPECT_EQ(server.requests("/drvdata/xml/0012/NT-R560.cab").size(), 1u);
  bool resumed = false;
  for (const auto& r : server.requests("/drvdata/files/kb900002.exe"))
    resumed = resumed || r.header("Range").rfind("bytes=", 0) == 0;
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(plat::read_file(inst + "update\\070103_W_KB900002\\kb900002.exe").value_or("") == b);
  const auto adds = ncutest::events_of("tray", "action", "add");
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_NE(plat::event_field(adds[0], "tip"), "");
  const auto popup = ncutest::events_of("popup")[0];
  EXPECT_EQ(plat::event_field(popup, "key"), "opt2_msg1");
  EXPECT_NE(plat::event_field(popup, "title"), "");

  // A second start beside it ends at once and leaves a pending install mode alone.
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  plat::Process second = plat::start_process(exe, plat::kShowHide);
  ASSERT_TRUE(second.valid());
  EXPECT_TRUE(second.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(Ini("batchsetup"), "7");

  // The option dialog beside it, answered by the answer file.
  std::ofstream(machine.root() / "answers.txt") << "shown:frmOption = Option3, cmd_Ok\n";
  plat::Process opt = plat::start_process(exe + " -opt", plat::kShowHide);
  ASSERT_TRUE(opt.valid());
  EXPECT_TRUE(opt.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(Ini("opt"), "3");
  EXPECT_EQ(Ini("optdate"), "0,3");
  EXPECT_EQ(Ini("batchsetup"), "7");

  // Another program closes the tray window: the program ends within 2 s.
  common::Center_Ini_Write("userinfo", "pri", "1");
  const plat::Hwnd main_window = plat::find_window(std::nullopt, "Tessaly Main Tray");
  ASSERT_NE(main_window, 0u);
  ASSERT_TRUE(plat::post_message(main_window, plat::WM_CLOSE));
  EXPECT_TRUE(tray.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(ncutest::events_of("tray", "action", "delete").size(), 1u);
  EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch", "action", "start").empty(); }));
}

}  // namespace
