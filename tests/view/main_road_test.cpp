// The main program as a person uses it: tessaly.exe started on a Korean notebook made as the
// demo makes its machine (the programs, pages and pictures installed, the CD's pools, the
// hardware scan), against the local update server, walked with real pointer clicks from the
// start page through every menu item twice, the options and their network panel, the update
// menu with a row unticked and ticked again, an Install whose server cuts one file once and
// lacks another (a second start, a menu click and minimise while the insert-CD question
// waits, which is then answered No), the buttons after the run, a second start, the version
// window and the quit question with the keyboard, and the quit by Enter. Every step checks the
// page it opens and its content, that the program's windows stay over the main window and
// that the run locks it, and fails on what the program logged meanwhile: a form at the
// screen's corner, past its edges or with a text cut, a page script error, a refused object
// request; after the run, the installed files, registry and run list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "gcab.h"
#include "hotfix_updates.h"
#include "machine_tool.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "programs.h"
#include "road_steps.h"
#include "temp_machine.h"
#include "tools/gallery/main_road.h"
#include "update_server.h"
#include "view_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";

// Three hot fixes the notebook lacks: the first fetched whole, the second cut short once, the
// third missing from the server.
using Road_Update = ncutest::Hotfix_Update;
constexpr Road_Update kWhole{"080401_W_KB910001", "KB910001", "C:\\road_whole.txt"};
constexpr Road_Update kCut{"080402_W_KB910002", "KB910002", "C:\\road_cut.txt"};
constexpr Road_Update kMissing{"080403_W_KB910003", "KB910003", "C:\\road_missing.txt"};
using ncutest::hotfix_setup_path;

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
    ncutest::make_tool_machine(dir, Road_Profile());
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(common::Center_Ini_Read("autoplay", "inst_path"), kInst);
    ncutest::add_demo_parts();
    if (::testing::Test::HasFatalFailure()) return;
    const std::string driver_xml = plat::read_file(kInst + "driver.xml").value_or("");
    const size_t m = driver_xml.find("<MODEL>");
    ASSERT_NE(m, std::string::npos) << "no model in driver.xml";
    const std::string model = driver_xml.substr(m + 7, driver_xml.find('<', m + 7) - m - 7);

    // The site of the demo, and the model's catalogue with the road's three hot fixes.
    fs::copy(fs::path(NCU_SOURCE_DIR) / "data" / "server" / "site", server.site(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<engine::Update_Values> recs;
    for (const Road_Update* u : {&kWhole, &kCut, &kMissing}) {
      const std::string setup = ncutest::hotfix_setup(*u);
      if (u != &kMissing) server.put(hotfix_setup_path(*u), setup);
      recs.push_back(ncutest::hotfix_record(*u, setup.size()));
    }
    const std::string lang = Road_Korean() ? "0012" : "0009";
    ASSERT_TRUE(ncutest::make_cab(server.site() / ("drvdata/xml/" + lang + "/" + model + ".cab"),
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, dir / "cab-src"));
    ASSERT_EQ(ncutest::machine_tool({"-m", dir.string(), "server", server.url()}), 0);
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
    if (const std::string missing = ncutest::hotfix_missing(*u); !missing.empty()) fault(missing);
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
  if (server.requests(hotfix_setup_path(kCut)).size() < 2)
    fault("the cut file was asked for " + std::to_string(server.requests(hotfix_setup_path(kCut)).size()) + " time(s)");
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

class MainRoad : public viewtest::View_Test {};

TEST_F(MainRoad, APersonWalksEveryPageInstallsAndQuits) {
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  Road_Machine m;
  m.make();
  ASSERT_TRUE(m.ready);

  mainroad::Hooks hooks;
  // The demo's CD is the notebook's: its pools list nothing for the desktop.
  hooks.model_on_cd = Road_Korean();
  bool cut_armed = false;
  hooks.before_install = [&] {
    m.server.set_fault(hotfix_setup_path(kCut), "cut=2000");
    cut_armed = true;
  };
  hooks.poll = [&] {
    if (cut_armed && !m.server.requests(hotfix_setup_path(kCut)).empty()) {
      m.server.set_fault(hotfix_setup_path(kCut), "");
      cut_armed = false;
    }
  };
  hooks.after_step = [&](mainroad::Step& s) {
    // The run's own step, not the moments inside it.
    const std::string tail = "install";
    if (s.name.size() >= tail.size() && s.name.compare(s.name.size() - tail.size(), tail.size(), tail) == 0)
      Check_Run(m.server, s);
    ncutest::tell_road_step(s, Road_Profile() + "-");
  };
  std::vector<mainroad::Step> steps;
  {
    mainroad::Road road(hooks);
    steps = road.run();
  }
  ASSERT_FALSE(steps.empty());
  ASSERT_TRUE(steps.front().faults.empty()) << steps.front().faults.front();
  ncutest::expect_road_walked(steps, "quit");
}

}  // namespace
