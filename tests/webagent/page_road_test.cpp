// The road of one driver update from the drivers page: driver.htm loaded headless as the
// main program shows it, its job (GetStatus 1) building the list against the local update
// server, a row whose file comes from the network, its button, RunFromNetwork with the
// download window over a stand-in main window, the package unpacking its setup, the setup
// installing, and the page showing the end; once as the server serves the file, once with
// the server cutting the file's first transfer. On the virtual clock.

#include <gtest/gtest.h>

#include <filesystem>

#include "class_fixture.h"
#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "installers.h"
#include "list_fixtures.h"
#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "update_server.h"
#include "webagent/classes.h"

namespace {

using agenttest::Class_Rig;

constexpr const char* kPackageUrl = "/drvdata/drv/chip/chip_92.exe";
constexpr const char* kChipKey = "SOFTWARE\\Intel\\Chipset";

struct Road_Rig : Class_Rig {
  ncutest::UpdateServer server;
  forms::Form frm{"frmBrowse"};
  forms::WebBrowser WB{&frm, "WB"};
  forms::Form main{"frmMain"};  // the main program's window, as the agent finds it
  std::string package;
  int completed = 0;

  Road_Rig() {
    install_pages();
    write("msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    write("brow_string.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/text/eng/brow_string.xml"));
    common::App_Path_Set("C:\\Program Files\\Norvik\\update");
    ini("OS", "lang", "9");
    ini("userinfo", "dll_ocx", "20");
    ini("userinfo", "netuse", "1");
    ini("userinfo", "sitename", server.url());
    ini("userinfo", "ipname", "127.0.0.1");
    server.put("/drvdata/check.dat", "ok");
    write("swlist.xml", agenttest::kSwList);
    write("driver.xml", agenttest::kDriverXml);
    write("html\\pool\\eng\\DRIVERpool.xml", agenttest::kDriverPool);
    write("html\\pool\\eng\\loc_strings.xml", agenttest::kLocStrings);
    // The chipset's newer driver on the server: a package that unpacks its setup, which
    // enters the new version in the registry and copies its file.
    const ncutest::Installer setup = ncutest::Installer()
                                         .reg(std::string("HKEY_LOCAL_MACHINE\\") + kChipKey, "Version", "9.2")
                                         .file("C:\\WINDOWS\\system32\\drivers\\chip92.sys", "chipset 9.2");
    package = ncutest::Installer().file("setup.exe", setup.bytes()).bytes();
    server.put(kPackageUrl, package);
    write("up_temp.xml", enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "C92"},
                                                                        {"up_typevds", "PCI\\VEN_8086&DEV_27C5"},
                                                                        {"up_typever", "9.2"},
                                                                        {"up_filename", "chip_92.exe"},
                                                                        {"up_filepath", "drv/chip"},
                                                                        {"up_filesize", std::to_string(package.size())},
                                                                        {"up_setuptype", "1"},
                                                                        {"up_exename", "setup.exe"},
                                                                        {"up_reasontitle", "Chipset 9.2"},
                                                                        {"up_sn", "0001"},
                                                                        {"up_install_value", "9.2"}})}));
    main.Caption = "Norvik Corvane Update Main Program";
    main.Show();
    WB.DocumentComplete = [this](bool top, const std::string&) { completed += top ? 1 : 0; };
  }
  ~Road_Rig() { common::App_Path_Set(""); }

  void open(const char* rel) {
    const int before = completed;
    WB.Navigate(std::string(agenttest::kHtml) + rel);
    ASSERT_TRUE(forms::run_until([&] { return completed > before; }, 60000));
    forms::advance(100);
  }
  // The row whose name is given; -1 when the page shows none.
  int row(const std::string& name) {
    for (int i = 0; i < 10; ++i)
      if (WB.text("name" + std::to_string(i)) == name) return i;
    return -1;
  }
  bool Installed() const {
    return webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", kChipKey, "Version") == "9.2" &&
           plat::read_file("C:\\WINDOWS\\system32\\drivers\\chip92.sys").value_or("") == "chipset 9.2";
  }
};

}  // namespace

TEST(PageRoad, DriverFromTheNetworkInstalledFromTheDriversPage) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "the first transfer cut" : "served whole");
    Road_Rig rig;
    ASSERT_EQ(rig.regsvr_exit, 0);
    const size_t cut_at = rig.package.size() * 6 / 10;
    if (cut) rig.server.set_fault(kPackageUrl, "cut=" + std::to_string(cut_at));
    rig.open("driver\\driver.htm");
    ASSERT_TRUE(rig.WB.script_errors().empty()) << rig.WB.script_errors().front();

    // The job built the list; the chipset's row offers the download.
    const int i = rig.row("Chipset");
    ASSERT_GE(i, 0);
    const std::string n = std::to_string(i);
    EXPECT_EQ(rig.WB.text("new" + n), "New version 9.2");
    EXPECT_EQ(rig.WB.text("run" + n), "Download and install");
    EXPECT_FALSE(rig.Installed());

    // The click: the download window over the main window, the package, its setup.
    bool window_seen = false;
    forms::Timer look{&rig.main, "look"};
    look.Interval = 50;
    look.Tick = [&] {
      // The library's windows are forms of this process (one forms runtime).
      if (forms::Find_Form("frmDownTmp")) window_seen = true;
    };
    look.Enabled = true;
    ASSERT_TRUE(rig.WB.click("run" + n));
    ASSERT_TRUE(forms::run_until([&] { return rig.WB.text("status").rfind("Installing", 0) != 0; }, 600000));
    look.Enabled = false;
    EXPECT_EQ(rig.WB.text("status"), "Finished: Chipset");
    EXPECT_TRUE(window_seen);
    // (The lock of the main window is the popup protocol's test: the loaded library reads
    // its title from the program folder, which a test program does not have.)
    EXPECT_NE(plat::get_window_style(rig.main.hWnd()) & plat::WS_MINIMIZEBOX, 0u);
    EXPECT_TRUE(rig.Installed());
    EXPECT_EQ(plat::read_file(Class_Rig::path("update\\C92\\chip_92.exe")).value_or(""), rig.package);

    // What the server saw: with the cut, the resume from the last byte that arrived.
    const auto requests = rig.server.requests(kPackageUrl);
    ASSERT_FALSE(requests.empty());
    if (cut) {
      EXPECT_EQ(requests.back().header("Range"), "bytes=" + std::to_string(cut_at - 1) + "-");
      EXPECT_EQ(requests.back().status, "206");
    } else {
      EXPECT_EQ(requests.back().header("Range"), "");
    }
    // The event log: the package and its setup ran, the run list holds the item as the
    // user's own, the page job is the drivers page's again.
    const auto starts = ncutest::events_of("installer", "action", "start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(plat::event_field(starts[0], "exe"), "chip_92.exe");
    EXPECT_EQ(plat::event_field(starts[1], "exe"), "setup.exe");
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "2");
    EXPECT_EQ(common::Center_Ini_Read("UserInfo", "batchsetup"), "3");
    EXPECT_TRUE(rig.WB.script_errors().empty()) << rig.WB.script_errors().front();
  }
}
