// The main program's update road as real processes in a temporary machine against the local
// update server: the logon road's start of the main program (the updater finds nothing newer
// and starts it), a person's click on the home item (through the machine's answer file), the
// home page's finder fetching the model's catalogue and sending the page on to the update
// menu with the update listed; then the update menu page pressed Select all and Install in a
// page process of its own (a test cannot press a page element inside the running main
// program), the download-and-install window fetching and running the update's setup; and the
// next start of the main program, whose finder no longer offers what was installed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "../engine/engine_fixtures.h"
#include "../engine/local_lists_fixtures.h"
#include "common/get_userinfo.h"
#include "common/txt_con.h"
#include "gcab.h"
#include "hotfix_updates.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"
#include "programs.h"
#include "temp_machine.h"
#include "update_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kArea = "/auto_two/DMZ40/0009";
constexpr const char* kModel = "DMZ40";
constexpr ncutest::Hotfix_Update kHotfix{"070101_W_KB900001", "KB900001", "C:\\kb900001.txt"};
constexpr const char* kUpdate = kHotfix.id;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string Source(const std::string& path) {
  return plat::host_read(std::string(NCU_SOURCE_DIR) + "/" + path).value_or("");
}

std::vector<int> Main_Pids() {
  std::vector<int> out;
  for (const auto& e : plat::process_snapshot())
    if (plat::iequals(e.exe_name, "tessaly.exe")) out.push_back(e.pid);
  return out;
}

// The pages the main program's browser opened, in order (file names only).
std::vector<std::string> Pages_Opened() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("browser", "action", "navigate"))
    out.push_back(plat::ascii_lower(plat::win_file_name(plat::event_field(e, "url"))));
  return out;
}

bool Opened(std::string_view page) {
  const auto pages = Pages_Opened();
  return std::find(pages.begin(), pages.end(), page) != pages.end();
}

std::string Attr(const std::string& list, std::string_view id, const char* name) {
  return ncutest::item_attr(kInst + list, id, name);
}

int Setup_Starts() {
  int n = 0;
  for (const auto& e : ncutest::events_of("installer", "action", "start"))
    n += plat::event_field(e, "program").find(std::string("\\") + kUpdate + "\\") != std::string::npos;
  return n;
}

struct Update_Road {
  ncutest::TempMachine machine{
      plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/profiles/english-desktop/machine.ini").value_or("")};
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;
  std::string setup_bytes;

  Update_Road() {
    for (auto [bin, name] : {std::pair{"tslautoup", "tslautoup.exe"}, std::pair{"langprobe", "langprobe.exe"},
                             std::pair{"tessaly", "tessaly.exe"}, std::pair{"taskend", "taskend.exe"},
                             std::pair{"traywatch", "traywatch.exe"}})
      ncutest::install_program(machine, bin, kInst + name);
    ncutest::install_program(machine, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
    ncutest::install_program(machine, "regsvr32", "C:\\WINDOWS\\system32\\regsvr32.exe");
    // The page controls, registered as the installer registers them.
    for (const char* ocx : {"updatectl.ocx", "setupctl.ocx"}) {
      fs::create_directories(machine.host(kInst));
      fs::copy_file(ncutest::bin_path(ocx), machine.host(kInst + ocx), fs::copy_options::overwrite_existing);
      ::setenv("NCU_ELEVATED", "1", 1);
      plat::Process reg = plat::start_process(Quoted("C:\\WINDOWS\\system32\\regsvr32.exe") + " /s " +
                                                  Quoted(kInst + ocx),
                                              0);
      ::unsetenv("NCU_ELEVATED");
      EXPECT_TRUE(reg.valid() && reg.wait(ncutest::kEventWaitMs));
      EXPECT_EQ(reg.exit_code(), 0u) << ocx;
    }
    const fs::path pages = fs::path(NCU_SOURCE_DIR) / "pages";
    for (const auto& e : fs::recursive_directory_iterator(pages)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), pages).string();
      for (auto& c : rel)
        if (c == '/') c = '\\';
      machine.write(kInst + "html\\" + rel, *plat::host_read(e.path()));
    }
    machine.write(kInst + "msg_lang.xml", Source("data/msg_lang.xml"));
    machine.write(kInst + "brow_string.xml", Source("data/text/eng/brow_string.xml"));
    machine.write(kInst + "driver.xml",
                  enginetest::Driver_Xml({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "6.0.0", "1-1-2007"}},
                                         kModel));
    enginetest::Entry tool;
    tool.tag = "SW";
    tool.name = "Tool";
    tool.detect = "Tool";
    tool.setup_sw = "0";
    machine.write(kInst + "driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {}));
    machine.write(kInst + "software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {tool}));
    machine.write(kInst + "html\\pool\\eng\\driverpool.xml",
                  "<?xml version=\"1.0\"?><DRIVER_LIST><CD MODEL=\"DMZ40\" VER=\"1.0\"/></DRIVER_LIST>");
    machine.write(kInst + "server.dat", common::Text_Scramble(server.url()) + "\r\n");
    machine.write(kInst + "serverip.dat", common::Text_Scramble("127.0.0.1") + "\r\n");
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("autoplay", "autodir", kInst);
    common::Center_Ini_Write("userinfo", "filever", "1.0.0.1");
    common::Center_Ini_Write("userinfo", "opt", "2");
    common::Center_Ini_Write("userinfo", "netuse", "1");
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    server.put("/drvdata/check.dat", "ok");
    server.put(std::string(kArea) + "/filever.dat", "1.0.0.1\r\n");

    // The catalogue: one Windows update the machine lacks; its setup enters the hot fix.
    setup_bytes = ncutest::hotfix_setup(kHotfix);
    server.put(ncutest::hotfix_setup_path(kHotfix), setup_bytes);
    const auto rec = ncutest::hotfix_record(kHotfix, setup_bytes.size());
    EXPECT_TRUE(ncutest::make_cab(server.site() / ("drvdata/xml/0009/" + std::string(kModel) + ".cab"),
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml({rec})}}, machine.root() / "cab-src"));
    // A person clicks the home item once the main window shows.
    std::ofstream(machine.root() / "answers.txt") << "shown:frmMain = img_M_But(0)\n";
  }

  // The logon road's start: the updater finds nothing newer and starts the main program.
  void start_main() {
    plat::Process p = plat::start_process(Quoted(kInst + "tslautoup.exe") + " tessaly", plat::kShowHide);
    ASSERT_TRUE(p.valid());
    ASSERT_TRUE(p.wait(ncutest::kEventWaitMs)) << "the updater did not end";
    for (int pid : Main_Pids()) reaper.add(pid);
  }

  void stop_main() {
    for (int pid : Main_Pids()) plat::open_process(pid).terminate(1);
    EXPECT_TRUE(ncutest::wait_until([] { return Main_Pids().empty(); }));
  }
};

// ncu-pagerun on the update menu, pressing Select all and Install; its pid.
pid_t Menu_Run() {
  const std::string bin = ncutest::bin_path("ncu-pagerun").string();
  std::vector<const char*> argv = {bin.c_str(), "update\\update_menu.htm", "--click", "selectAll", "--click", "install",
                                   nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
    return -1;
  return pid;
}

TEST(MainUpdateRoad, HomePageFindsTheUpdateInstallRunsItAndTheNextStartNoLongerOffersIt) {
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  Update_Road road;

  // The start: the home item clicked, its finder finds the update and the page goes on to the
  // update menu with the update listed and selected.
  road.start_main();
  ASSERT_TRUE(ncutest::wait_until([] { return Opened("update_menu.htm"); })) << "pages: " << Pages_Opened().size();
  EXPECT_TRUE(Opened("start1.htm"));
  EXPECT_EQ(Attr("up_list.xml", kUpdate, "webselect"), "1");
  EXPECT_EQ(Attr("up_list.xml", kUpdate, "filesrc"), "NETWORK");
  EXPECT_EQ(Attr("up_list.xml", kUpdate, "runsetup"), "0");
  EXPECT_FALSE(plat::file_exists(kHotfix.file));
  road.stop_main();

  // Install on the update menu: fetched, run once, marked in the run list; after the run the
  // control sends its page back to the finder, which sees the hot fix in place and drops the
  // update from the item list.
  const pid_t menu = Menu_Run();
  ASSERT_GT(menu, 0);
  road.reaper.add(menu);
  int status = 0;
  ASSERT_TRUE(ncutest::wait_until([&] { return ::waitpid(menu, &status, WNOHANG) == menu; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ncutest::hotfix_missing(kHotfix), "");
  EXPECT_EQ(plat::read_file(kInst + "update\\" + kUpdate + "\\setup.exe").value_or(""), road.setup_bytes);
  EXPECT_EQ(Setup_Starts(), 1);
  EXPECT_EQ(Attr("batchsetup.xml", kUpdate, "setup"), "1");
  EXPECT_EQ(Attr("up_list.xml", kUpdate, "id"), "<no item>");

  // The next start: the finder sees the hot fix installed and no longer lists the update.
  const size_t pages_before = Pages_Opened().size();
  road.start_main();
  ASSERT_TRUE(ncutest::wait_until([&] {
    const auto pages = Pages_Opened();
    return std::find(pages.begin() + static_cast<long>(pages_before), pages.end(), "update_menu.htm") != pages.end();
  }));
  EXPECT_EQ(Attr("up_list.xml", kUpdate, "id"), "<no item>");
  EXPECT_EQ(Setup_Starts(), 1);
  road.stop_main();
}

}  // namespace
