// The main program as a person uses it: tessaly.exe started on a Korean notebook made as the
// demo makes its machine (the programs, pages and pictures installed, the CD's pools, the
// hardware scan), against the local update server, walked with real pointer clicks from the
// start page through every menu item twice, the options and their network panel, the update
// menu with a row unticked and ticked again, an Install whose server cuts one file once and
// lacks another (a second start, a menu click and minimise while the insert-CD question
// waits, which is then answered No), the buttons after the run, a second start, the version
// window and the quit question with the keyboard, and the quit by Enter. Every step checks the page it opens and its
// content, that no page script error was logged, that the program's windows stay over the main window and that the run
// locks it; after the run, the installed files, registry and run list.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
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
#include "platform/process.h"
#include "platform/xml.h"
#include "programs.h"
#include "temp_machine.h"
#include "tools/gallery/main_road.h"
#include "update_server.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kHotfixKeys = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\";

// Three hot fixes the notebook lacks: the first fetched whole, the second cut short once, the
// third missing from the server.
struct Road_Update {
  const char* id;
  const char* kb;
  const char* file;
};
constexpr Road_Update kWhole{"080401_W_KB910001", "KB910001", "C:\\road_whole.txt"};
constexpr Road_Update kCut{"080402_W_KB910002", "KB910002", "C:\\road_cut.txt"};
constexpr Road_Update kMissing{"080403_W_KB910003", "KB910003", "C:\\road_missing.txt"};

std::string Setup_Path(const Road_Update& u) { return std::string("/drvdata/") + u.id + "/setup.exe"; }

int Tool(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(ncutest::bin_path("ncumachine").string()), args);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitCode();
}

std::string Attr(const std::string& list, std::string_view id, const char* name) {
  return ncutest::item_attr(kInst + list, id, name);
}

// The machine's profile: the demo's Korean notebook, or the one NCU_ROAD_PROFILE names
// (english-desktop: the same road in English).
std::string Road_Profile() {
  const char* p = std::getenv("NCU_ROAD_PROFILE");
  return p && *p ? p : "korean-notebook";
}
bool Road_Korean() { return Road_Profile().rfind("korean", 0) == 0; }

// The machine of the demo, made by the machine tool, with the road's updates on the server.
struct Road_Machine {
  ncutest::TempMachine machine{Road_Korean() ? ncutest::kKoreanNotebook : ncutest::kEnglishDesktop};
  ncutest::UpdateServer server;
  bool ready = false;

  void make() {
    // The tool makes the machine in a folder of its own inside the temporary one.
    const fs::path dir = machine.root() / "notebook";
    const QString root = QString::fromStdString(dir.string());
    ASSERT_EQ(Tool({"create", root, QString::fromStdString(Road_Profile())}), 0);
    ::setenv("NCU_MACHINE", dir.c_str(), 1);
    plat::set_machine_root(dir);
    ASSERT_EQ(Tool({"-m", root, "install", QString::fromStdString(ncutest::bin_path("").string())}), 0);
    const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
    ASSERT_EQ(inst, kInst);
    // The CD's pools and model catalogue, where the CD start program puts them.
    const fs::path src = fs::path(NCU_SOURCE_DIR) / "data" / "demo";
    fs::copy(src / "pool", plat::host_path(kInst + "html\\pool"), fs::copy_options::recursive);
    fs::copy_file(src / "swlist.xml", plat::host_path(kInst + "swlist.xml"));
    // The hardware scan as an administrator: the model and the driver list.
    plat::IniLines facts(plat::host_read(dir / "machine.ini").value_or(""));
    facts.set("user", "admin", "1");
    plat::host_replace(dir / "machine.ini", facts.bytes());
    plat::Process scan = plat::start_process("\"" + kInst + "hwscan.exe\"", plat::kShowHide);
    ASSERT_TRUE(scan.valid() && scan.wait(60000));
    const std::string driver_xml = plat::read_file(kInst + "driver.xml").value_or("");
    const size_t m = driver_xml.find("<MODEL>");
    ASSERT_NE(m, std::string::npos) << "no model in driver.xml";
    const std::string model = driver_xml.substr(m + 7, driver_xml.find('<', m + 7) - m - 7);

    // The site of the demo, and the model's catalogue with the road's three hot fixes.
    fs::copy(fs::path(NCU_SOURCE_DIR) / "data" / "server" / "site", server.site(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<engine::Update_Values> recs;
    for (const Road_Update* u : {&kWhole, &kCut, &kMissing}) {
      const std::string setup = ncutest::Installer()
                                    .file(u->file, u->kb)
                                    .reg(std::string("HKEY_LOCAL_MACHINE\\") + kHotfixKeys + u->kb, "Description",
                                         "Hotfix")
                                    .bytes();
      if (u != &kMissing) server.put(Setup_Path(*u), setup);
      recs.push_back(enginetest::Record({{"up_listid", u->id},
                                         {"up_type", "W"},
                                         {"up_typevds", u->kb},
                                         {"up_install_con", ""},
                                         {"up_install_str", ""},
                                         {"up_devlang", enginetest::kAbsent},
                                         {"up_setuptype", "1"},
                                         {"up_exename", "0"},
                                         {"up_silent", "0"},
                                         {"up_filepath", u->id},
                                         {"up_filename", "setup.exe"},
                                         {"up_filesize", std::to_string(setup.size())},
                                         {"up_reasontitle", std::string("Security update ") + u->kb}}));
    }
    const std::string lang = Road_Korean() ? "0012" : "0009";
    ASSERT_TRUE(ncutest::make_cab(server.site() / ("drvdata/xml/" + lang + "/" + model + ".cab"),
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, dir / "cab-src"));
    ASSERT_EQ(Tool({"-m", root, "server", QString::fromStdString(server.url())}), 0);
    common::Center_Ini_Write("autoplay", "autodir", kInst);
    common::Center_Ini_Write("userinfo", "netuse", "1");
    common::Center_Ini_Write("userinfo", "opt", "2");
    ready = true;
  }
};

// The installs the run made, checked after its step.
void Check_Run(const ncutest::UpdateServer& server, mainroad::Step& s) {
  auto fault = [&](const std::string& what) { s.faults.push_back(what); };
  for (const Road_Update* u : {&kWhole, &kCut}) {
    if (plat::read_file(u->file).value_or("") != u->kb) fault(std::string(u->file) + " is not installed");
    if (common::Reg_String_Read(plat::HKEY_LOCAL_MACHINE, std::string(kHotfixKeys) + u->kb, "Description") != "Hotfix")
      fault(std::string(u->kb) + " is not in the registry");
    if (Attr("batchsetup.xml", u->id, "setup") != "1")
      fault(std::string(u->id) + " is not marked set up in the run list (" + Attr("batchsetup.xml", u->id, "setup") +
            ")");
  }
  if (plat::file_exists(kMissing.file)) fault("the update found nowhere was installed");
  // Skipped at the CD question: done for this run, not by the user's setup.
  if (Attr("batchsetup.xml", kMissing.id, "usersetup") != "0")
    fault("the update found nowhere is marked usersetup=" + Attr("batchsetup.xml", kMissing.id, "usersetup"));
  for (const Road_Update* u : {&kWhole, &kCut})
    if (Attr("batchsetup.xml", u->id, "usersetup") != "1")
      fault(std::string(u->id) + " is marked usersetup=" + Attr("batchsetup.xml", u->id, "usersetup"));
  if (server.requests(Setup_Path(kCut)).size() < 2)
    fault("the cut file was asked for " + std::to_string(server.requests(Setup_Path(kCut)).size()) + " time(s)");
  // The finder after the run writes the installs into the history, whatever a second start
  // and clicks on the locked window did meanwhile.
  plat::XmlDoc his;
  if (!his.load(kInst + "up_his.xml")) fault("no history after the run");
  for (const Road_Update* u : {&kWhole, &kCut}) {
    std::string date = "<not in the history>";
    for (const auto& x : his.select_all("//user_update"))
      if (plat::xml_attr(x.node(), "up_listid") == u->id) date = plat::xml_attr(x.node(), "up_install_date");
    if (date.size() != 6) fault(std::string(u->id) + " has no install date in the history (" + date + ")");
  }
  // What the run left to do stays on the list; what it installed does not.
  if (Attr("up_list.xml", kMissing.id, "id") != kMissing.id) fault("the update found nowhere left the item list");
  if (Attr("up_list.xml", kWhole.id, "id") != "<no item>") fault("an installed update is still on the item list");
}

TEST(MainRoad, APersonWalksEveryPageInstallsAndQuits) {
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  Road_Machine m;
  m.make();
  ASSERT_TRUE(m.ready);

  mainroad::Hooks hooks;
  bool cut_armed = false;
  hooks.before_install = [&] {
    m.server.set_fault(Setup_Path(kCut), "cut=2000");
    cut_armed = true;
  };
  hooks.poll = [&] {
    if (cut_armed && !m.server.requests(Setup_Path(kCut)).empty()) {
      m.server.set_fault(Setup_Path(kCut), "");
      cut_armed = false;
    }
  };
  hooks.after_step = [&](mainroad::Step& s) {
    // The run's own step, not the moments inside it.
    const std::string tail = "install";
    if (s.name.size() >= tail.size() && s.name.compare(s.name.size() - tail.size(), tail.size(), tail) == 0)
      Check_Run(m.server, s);
    std::printf("[ road     ] %-20s %5.1fs %s\n", s.name.c_str(), s.seconds, s.faults.empty() ? "ok" : "FAILED");
    for (const auto& f : s.faults) std::printf("[ road     ]     %s\n", f.c_str());
    std::fflush(stdout);
  };
  // NCU_ROAD_SHOTS=DIR keeps the main window of each step as DIR/<step>.png for a person.
  const char* shots = std::getenv("NCU_ROAD_SHOTS");
  mainroad::Road* shown = nullptr;
  auto checks = hooks.after_step;
  hooks.after_step = [&, checks](mainroad::Step& s) {
    checks(s);
    if (shots && shown && shown->main_box().w > 0) {
      const auto& b = shown->main_box();
      forms::qt::grab_screen(b.x, b.y, b.w, b.h)
          .save(QString::fromStdString(std::string(shots) + "/" + s.name + ".png"));
    }
  };
  std::vector<mainroad::Step> steps;
  {
    mainroad::Road road(hooks);
    shown = &road;
    steps = road.run();
  }
  ASSERT_FALSE(steps.empty());
  ASSERT_TRUE(steps.front().faults.empty()) << steps.front().faults.front();
  EXPECT_NE(steps.back().name.find("quit"), std::string::npos) << "the road ended at " << steps.back().name;
  for (const auto& s : steps) {
    std::string faults;
    for (const auto& f : s.faults) faults += "\n    " + f;
    EXPECT_TRUE(s.faults.empty()) << s.name << " (" << s.title << "):" << faults;
  }
}

}  // namespace
