// The urgent road as real processes: a logon start of the tray program finds an urgent
// update whose file the server cuts mid-body, resumes and completes the file, installs it
// without asking anybody, writes its history in the same session and goes on to offer the
// other update; with the file missing on the server nothing runs and nothing is recorded.

#include <gtest/gtest.h>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "gcab.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "programs.h"
#include "tray_machine.h"
#include "update_server.h"

namespace {

using scenariotest::kInst;
constexpr const char* kUrgentId = "070105_W_URGENTFIX";
constexpr const char* kUrgentFile = "urgentfix.exe";
constexpr const char* kOtherId = "070101_W_KB900001";
constexpr const char* kOtherFile = "kb900001.exe";
// What the urgent installer writes and its item's install test reads.
constexpr const char* kFixKey = "HKEY_CURRENT_USER\\Software\\Norvik\\UrgentFix";

std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }

struct TrayUrgent : ::testing::Test {
  ncutest::TempMachine machine{ncutest::kKoreanNotebook};
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;
  const std::string inst = kInst;
  std::string urgent_bytes, other_bytes;

  void SetUp() override {
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    scenariotest::Tray_Machine_Prepare(machine, server);

    // The urgent update: a silent setup that records itself where its install test looks
    // and lingers a little, as setups do. The other update: an ordinary Windows update.
    urgent_bytes = ncutest::Installer().reg(kFixKey, "Version", "1.0").linger(300).exit(0).bytes();
    ASSERT_FALSE(urgent_bytes.empty());
    other_bytes = std::string(30000, 'w');
    std::vector<engine::Update_Values> recs;
    recs.push_back(enginetest::Record({{"up_listid", kUrgentId},
                                       {"up_type", "W"},
                                       {"up_typevds", "URGENTFIX"},
                                       {"up_install_con", "reg"},
                                       {"up_install_str", kFixKey},
                                       {"up_devlang", enginetest::kAbsent},
                                       {"up_priority", "4"},
                                       {"up_reasontitle", "Urgent fix"},
                                       {"up_setuptype", "1"},
                                       {"up_exename", "0"},
                                       {"up_silent", "1"},
                                       {"up_silent_par", "/s"},
                                       {"up_excep", "0"},
                                       {"up_filepath", "files"},
                                       {"up_filename", kUrgentFile},
                                       {"up_filesize", std::to_string(urgent_bytes.size())}}));
    recs.push_back(enginetest::Record({{"up_listid", kOtherId},
                                       {"up_type", "W"},
                                       {"up_typevds", "KB900001"},
                                       {"up_install_con", ""},
                                       {"up_install_str", ""},
                                       {"up_devlang", enginetest::kAbsent},
                                       {"up_priority", "1"},
                                       {"up_filepath", "files"},
                                       {"up_filename", kOtherFile},
                                       {"up_filesize", std::to_string(other_bytes.size())}}));
    server.put(std::string("/drvdata/files/") + kUrgentFile, urgent_bytes);
    server.put(std::string("/drvdata/files/") + kOtherFile, other_bytes);
    server.put("/drvdata/check.dat", "ok");
    ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src"));
  }

  plat::Process Logon_Start() { return plat::start_process("\"" + inst + "updcenter.exe\"", plat::kShowHide); }

  std::string History() const { return plat::read_file(inst + "up_his.xml").value_or(""); }
  std::string Urgent_Path() const { return inst + "update\\" + kUrgentId + "\\" + kUrgentFile; }
};

// A cut file: resumed with a range, completed, installed at once and recorded; then the
// cycle fetches the other update and offers the install.
TEST_F(TrayUrgent, ACutUrgentFileIsResumedInstalledAndRecordedThenTheRestIsOffered) {
  server.set_fault(std::string("/drvdata/files/") + kUrgentFile, "cut=" + std::to_string(urgent_bytes.size() / 2));
  plat::Process tray = Logon_Start();
  ASSERT_TRUE(tray.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("popup").empty(); }));

  bool resumed = false;
  for (const auto& r : server.requests(std::string("/drvdata/files/") + kUrgentFile))
    resumed = resumed || r.header("Range").rfind("bytes=", 0) == 0;
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(plat::read_file(Urgent_Path()).value_or("") == urgent_bytes);
  // The setup ran silently, by its quoted path, with no question asked.
  const auto starts = ncutest::events_of("process_start");
  bool setup_started = false;
  for (const auto& s : starts)
    setup_started = setup_started ||
                    plat::event_field(s, "command").find(std::string(kUrgentFile) + "\" /s") != std::string::npos;
  EXPECT_TRUE(setup_started);
  EXPECT_TRUE(ncutest::events_of("msgbox").empty());
  EXPECT_FALSE(plat::reg_export(kFixKey).empty());
  // Its history in this same session, the urgent state over.
  EXPECT_NE(History().find(kUrgentId), std::string::npos);
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
  // The cycle went on: the other update fetched and offered.
  const auto popup = ncutest::events_of("popup");
  ASSERT_FALSE(popup.empty());
  EXPECT_EQ(plat::event_field(popup[0], "key"), "opt2_msg1");
  EXPECT_TRUE(plat::read_file(inst + "update\\" + kOtherId + "\\" + kOtherFile).value_or("") == other_bytes);
  EXPECT_EQ(History().find(kOtherId), std::string::npos);
  EXPECT_TRUE(tray.terminate(0));
}

// The urgent file missing on the server: nothing runs, nothing is recorded, and the cycle
// still goes on.
TEST_F(TrayUrgent, AMissingUrgentFileRunsNothingAndRecordsNothing) {
  server.set_fault(std::string("/drvdata/files/") + kUrgentFile, "404");
  plat::Process tray = Logon_Start();
  ASSERT_TRUE(tray.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("popup").empty(); }));
  EXPECT_FALSE(plat::file_exists(Urgent_Path()));
  for (const auto& s : ncutest::events_of("process_start"))
    EXPECT_EQ(plat::event_field(s, "command").find(kUrgentFile), std::string::npos);
  EXPECT_TRUE(plat::reg_export(kFixKey).empty());
  EXPECT_EQ(History().find(kUrgentId), std::string::npos);
  EXPECT_EQ(Ini("pri"), "");
  EXPECT_TRUE(tray.terminate(0));
}

}  // namespace
