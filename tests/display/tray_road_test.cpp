// The tray program as a person meets it after a logon, on a Korean notebook and an English
// desktop made by the machine tool: two updates downloaded from the local update server
// before the start; updcenter.exe started from its install folder; its popup's message, the
// install notice's Details and the install checklist's Install clicked with the pointer, or
// the same road walked with the keyboard alone (Enter, Tab); the install run to its end. Every step checks the window
// it opens and where (at the tray, in the middle, never at the screen's corner or past its edges) and that no form of
// the program reported a text without room; after the run, what the installers wrote and the run list.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "common/modregistry.h"
#include "forms/qt/display.h"
#include "gcab.h"
#include "installers.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/xml.h"
#include "programs.h"
#include "temp_machine.h"
#include "tools/gallery/tray_road.h"
#include "update_server.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kHotfixKeys = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\";

struct Road_Update {
  const char* id;
  const char* kb;
  const char* file;
};
constexpr Road_Update kUpdates[] = {{"080501_W_KB920001", "KB920001", "C:\\tray_road_1.txt"},
                                    {"080502_W_KB920002", "KB920002", "C:\\tray_road_2.txt"}};

int Tool(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(ncutest::bin_path("ncumachine").string()), args);
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitCode();
}

// A machine of the profile made by the machine tool, with the road's updates on the server
// and downloaded: the tray program's next start offers their install.
struct Road_Machine {
  ncutest::TempMachine machine{ncutest::kKoreanNotebook};
  ncutest::UpdateServer server;
  fs::path dir;

  void make(const char* profile) {
    dir = machine.root() / profile;
    const QString root = QString::fromStdString(dir.string());
    ASSERT_EQ(Tool({"create", root, profile}), 0);
    ::setenv("NCU_MACHINE", dir.c_str(), 1);
    plat::set_machine_root(dir);
    ASSERT_EQ(Tool({"-m", root, "install", QString::fromStdString(ncutest::bin_path("").string())}), 0);
    // The user may install updates (the installers write the machine's keys).
    plat::IniLines facts(plat::host_read(dir / "machine.ini").value_or(""));
    facts.set("user", "admin", "1");
    plat::host_replace(dir / "machine.ini", facts.bytes());
    ASSERT_EQ(common::Center_Ini_Read("autoplay", "inst_path"), kInst);
    ASSERT_TRUE(plat::write_file(kInst + "driver.xml", enginetest::Driver_Xml({})));
    std::vector<engine::Update_Values> recs;
    for (const Road_Update& u : kUpdates) {
      const std::string setup = ncutest::Installer()
                                    .file(u.file, u.kb)
                                    .reg(std::string("HKEY_LOCAL_MACHINE\\") + kHotfixKeys + u.kb, "Description",
                                         "Hotfix")
                                    .bytes();
      server.put(std::string("/drvdata/") + u.id + "/setup.exe", setup);
      recs.push_back(enginetest::Record({{"up_listid", u.id},
                                         {"up_type", "W"},
                                         {"up_typevds", u.kb},
                                         {"up_install_con", ""},
                                         {"up_install_str", ""},
                                         {"up_devlang", enginetest::kAbsent},
                                         {"up_setuptype", "1"},
                                         {"up_exename", "0"},
                                         {"up_silent", "0"},
                                         {"up_filepath", u.id},
                                         {"up_filename", "setup.exe"},
                                         {"up_filesize", std::to_string(setup.size())},
                                         {"up_reasontitle", std::string("Security update ") + u.kb}}));
    }
    server.put("/drvdata/check.dat", "ok");
    // The catalogue of the model in both languages' folders.
    for (const char* lang : {"0012", "0009"})
      ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / lang / "NT-R560.cab",
                                    {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, dir / "cab-src"));
    ASSERT_EQ(Tool({"-m", root, "server", QString::fromStdString(server.url())}), 0);
    common::Center_Ini_Write("userinfo", "opt", "2");
    // The updates are downloaded before the logon start.
    ASSERT_EQ(Tool({"-m", root, "download"}), 0);
    for (const Road_Update& u : kUpdates)
      ASSERT_EQ(ncutest::item_attr(kInst + "up_list_1.xml", u.id, "download"), "1") << u.id;
    common::Center_Ini_Write("userinfo", "current", "downloaded");
  }
};

void Walk(const char* profile, bool keys) {
  Road_Machine m;
  m.make(profile);
  if (::testing::Test::HasFatalFailure()) return;
  trayroad::Hooks hooks;
  // NCU_ROAD_SHOTS=DIR keeps the screen of each step as DIR/<profile>-<step>.png for a person.
  const char* shots = std::getenv("NCU_ROAD_SHOTS");
  trayroad::Road* road_of = nullptr;
  hooks.after_step = [&](trayroad::Step& s) {
    // After the run: both installers ran, and the run list names both as set up by the user.
    if (s.name.find("end") != std::string::npos) {
      for (const Road_Update& u : kUpdates) {
        if (plat::read_file(u.file).value_or("") != u.kb) s.faults.push_back(std::string(u.file) + " is not installed");
        if (common::Reg_String_Read(plat::HKEY_LOCAL_MACHINE, std::string(kHotfixKeys) + u.kb, "Description") !=
            "Hotfix")
          s.faults.push_back(std::string(u.kb) + " is not in the registry");
        const std::string mark = ncutest::item_attr(kInst + "batchsetup.xml", u.id, "usersetup");
        if (mark != "1") s.faults.push_back(std::string(u.id) + " is marked usersetup=" + mark + " in the run list");
      }
    }
    std::printf("[ road     ] %-10s %-4s %-12s %5.1fs %s\n", profile, keys ? "keys" : "", s.name.c_str(), s.seconds,
                s.faults.empty() ? "ok" : "FAILED");
    for (const auto& f : s.faults) std::printf("[ road     ]     %s\n", f.c_str());
    std::fflush(stdout);
    if (shots && road_of) {
      const screen::Box b = road_of->screen_box();
      forms::qt::grab_screen(b.x, b.y, b.w, b.h)
          .save(QString::fromStdString(std::string(shots) + "/" + profile + (keys ? "-keys-" : "-") + s.name + ".png"));
    }
  };
  std::vector<trayroad::Step> steps;
  {
    trayroad::Road road(hooks, keys);
    road_of = &road;
    steps = road.run();
    road_of = nullptr;
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_NE(steps.back().name.find("end"), std::string::npos) << "the road ended at " << steps.back().name;
  for (const auto& s : steps) {
    std::string faults;
    for (const auto& f : s.faults) faults += "\n    " + f;
    EXPECT_TRUE(s.faults.empty()) << s.name << " (" << s.title << "):" << faults;
  }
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
