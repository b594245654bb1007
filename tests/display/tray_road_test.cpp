// The tray program as a person meets it after a logon, on a Korean notebook and an English
// desktop made by the machine tool: two updates downloaded from the local update server
// before the start; updcenter.exe started from its install folder; its popup's message, the
// install notice's Details and the install checklist's Install clicked with the pointer, or
// the same road walked with the keyboard alone (Enter, Tab); the install run to its end. Every step checks the window
// it opens and where (at the tray, in the middle, never at the screen's corner or past its edges) and that no form of
// the program reported a text without room; after the run, what the installers wrote and the run list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "forms/qt/display.h"
#include "gcab.h"
#include "hotfix_updates.h"
#include "machine_tool.h"
#include "platform/file.h"
#include "programs.h"
#include "road_steps.h"
#include "temp_machine.h"
#include "tools/gallery/tray_road.h"
#include "update_server.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";

constexpr ncutest::Hotfix_Update kUpdates[] = {{"080501_W_KB920001", "KB920001", "C:\\tray_road_1.txt"},
                                               {"080502_W_KB920002", "KB920002", "C:\\tray_road_2.txt"}};

// A machine of the profile made by the machine tool, with the road's updates on the server
// and downloaded: the tray program's next start offers their install.
struct Road_Machine {
  ncutest::TempMachine machine{ncutest::kKoreanNotebook};
  ncutest::UpdateServer server;
  fs::path dir;

  void make(const char* profile) {
    dir = machine.root() / profile;
    ncutest::make_tool_machine(dir, profile);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(common::Center_Ini_Read("autoplay", "inst_path"), kInst);
    ASSERT_TRUE(plat::write_file(kInst + "driver.xml", enginetest::Driver_Xml({})));
    std::vector<engine::Update_Values> recs;
    for (const auto& u : kUpdates) {
      const std::string setup = ncutest::hotfix_setup(u);
      server.put(ncutest::hotfix_setup_path(u), setup);
      recs.push_back(ncutest::hotfix_record(u, setup.size()));
    }
    server.put("/drvdata/check.dat", "ok");
    // The catalogue of the model in both languages' folders.
    for (const char* lang : {"0012", "0009"})
      ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / lang / "NT-R560.cab",
                                    {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, dir / "cab-src"));
    ASSERT_EQ(ncutest::machine_tool({"-m", dir.string(), "server", server.url()}), 0);
    common::Center_Ini_Write("userinfo", "opt", "2");
    // The updates are downloaded before the logon start.
    ASSERT_EQ(ncutest::machine_tool({"-m", dir.string(), "download"}), 0);
    for (const auto& u : kUpdates)
      ASSERT_EQ(ncutest::item_attr(kInst + "up_list_1.xml", u.id, "download"), "1") << u.id;
    common::Center_Ini_Write("userinfo", "current", "downloaded");
  }
};

void Walk(const char* profile, bool keys) {
  Road_Machine m;
  m.make(profile);
  if (::testing::Test::HasFatalFailure()) return;
  trayroad::Hooks hooks;
  hooks.keys = keys;
  hooks.after_step = [&](trayroad::Step& s) {
    // After the run: both installers ran, and the run list names both as set up by the user.
    if (s.name.find("end") != std::string::npos) {
      for (const auto& u : kUpdates) {
        if (const std::string missing = ncutest::hotfix_missing(u); !missing.empty()) s.faults.push_back(missing);
        const std::string mark = ncutest::item_attr(kInst + "batchsetup.xml", u.id, "usersetup");
        if (mark != "1") s.faults.push_back(std::string(u.id) + " is marked usersetup=" + mark + " in the run list");
      }
    }
    ncutest::tell_road_step(s, std::string(profile) + (keys ? "-keys-" : "-"));
  };
  std::vector<trayroad::Step> steps;
  {
    trayroad::Road road(hooks);
    steps = road.run();
  }
  ncutest::expect_road_walked(steps, "end");
}

class TrayRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(TrayRoad, FromThePopupToTheEndOfTheInstallWithThePointer) {
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  Walk(GetParam(), false);
}

TEST_P(TrayRoad, FromThePopupToTheEndOfTheInstallWithTheKeyboard) {
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  Walk(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TrayRoad, ::testing::Values("korean-notebook", "english-desktop"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
