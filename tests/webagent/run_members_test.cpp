// The Run class's members as the page calls them (C++ values, in/out arguments as
// references): the install run list and the hand-off to batch setup, the closing of the tray
// program, the page job, the one-item members' network rules, the CD and hard-disk setups,
// Run1 and the Windows tools, on the virtual clock with real processes.

#include <gtest/gtest.h>

#include <algorithm>

#include "agent_fixtures.h"
#include "common/App_Path.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"
#include "programs.h"
#include "webagent/Run.h"
#include "webagent/popup.h"

using namespace agenttest;
using ncutest::Installer;

namespace {

constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root><TITLE>Norvik Corvane Update</TITLE><ERROR NO="2">No such file.</ERROR><ERROR NO="10">Nothing chosen.</ERROR>
<ERROR NO="11">Batch setup runs.</ERROR><ERROR NO="12">Setup not found.</ERROR><ERROR NO="13">Insert the CD.</ERROR>
<ERROR NO="26">Not downloaded.</ERROR><ERROR NO="27">The network is not used.</ERROR>
<ERROR NO="28">The site does not answer.</ERROR></root>)";

// A software entry whose setup lies on the CD folders.
constexpr const char* kSoftware = R"(<?xml version="1.0" encoding="utf-8"?><SOFTWARE_LIST>
<SW><NAME>Tool</NAME><DETECTS><DETECT>TOOLKEY</DETECT></DETECTS><OS><SETUP_TYPE>1</SETUP_TYPE>
<SETUP SILENT="1" SILENT_UPPAR="/s" FIND="helper.exe">tools\\setup.exe</SETUP>
<DEL_SW CONDITION="no"></DEL_SW></OS><SETUP_SW>0</SETUP_SW></SW></SOFTWARE_LIST>)";

struct MembersRig : Rig {
  forms::VirtualSession session;
  ncutest::ProcessReaper reaper;
  MembersRig() {
    write("brow_string.xml", kTexts);
    write("msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    common::App_Path_Set("C:\\Program Files\\Norvik\\update");
    load();
  }
  ~MembersRig() { common::App_Path_Set(""); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : forms::dialogs().shown()) out.push_back(b.request.prompt);
    return out;
  }
  std::string Ini(std::string_view section, std::string_view key) const {
    std::string out;
    plat::get_private_profile_string(section, key, "", out, 1024, kIni);
    return out;
  }
  // The items of the run list: their attributes in order, "name=value" joined by blanks.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    plat::XmlDoc d = Load("batchsetup.xml");
    for (const auto& n : d.select_all("//item")) {
      std::string t;
      for (auto at : n.node().attributes()) t += std::string(t.empty() ? "" : " ") + at.name() + "=" + at.value();
      out.push_back(t);
    }
    return out;
  }
};

}  // namespace

// The run list of a selection, the install mode, and the hand-off to batch setup by its
// quoted full path after the tray program was closed.
TEST(SetupAll, RunListModeAndHandOff) {
  MembersRig rig;
  rig.machine.write(Rig::path("batchsetup.exe"), Installer().bytes());
  rig.machine.write(Rig::path("updcenter.exe"), ncutest::idle_program());
  plat::Process tray = plat::start_process("\"" + Rig::path("updcenter.exe") + "\"", plat::kShowHide);
  ASSERT_TRUE(tray.valid());
  int16_t type = 1;
  std::string list = "PCI\\\\VEN_1, ,PCI\\\\VEN_2,PCI\\\\VEN_1,";  // a repeated id is one item
  webagent::runs::Setup_All(rig.a, type, list, 0);
  EXPECT_EQ(rig.Items(), (std::vector<std::string>{"id=PCI\\\\VEN_1 setup=0", "id=PCI\\\\VEN_2 setup=0"}));
  EXPECT_EQ(rig.Ini("UserInfo", "batchsetup"), "3");
  EXPECT_NE(tray.exit_code(), plat::STILL_ACTIVE);
  const auto starts = ncutest::events_of("process_start");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(plat::event_field(starts.back(), "command"), "\"" + Rig::path("batchsetup.exe") + "\" web");
  EXPECT_TRUE(rig.Boxes().empty());

  // One id that the caller runs itself, named twice: one item marked as run by the user, so
  // nothing is left for batch setup; nothing started.
  rig.write("software.xml", kSoftware);
  const size_t started_before = ncutest::events_of("process_start").size();
  type = 2;
  list = "TOOLKEY,TOOLKEY,";
  webagent::runs::Setup_All(rig.a, type, list, 1);
  const auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  // The entry's install fields by position, between the id and the marks.
  EXPECT_EQ(items[0].substr(0, 40), "id=TOOLKEY setup_desc=Tool server=0 zipf");
  EXPECT_NE(items[0].find(" setup_type=1 silent=1 silent_par=/s excep=helper.exe up_uninstall_con=no "),
            std::string::npos)
      << items[0];
  EXPECT_EQ(items[0].substr(items[0].size() - 20), " setup=1 usersetup=1");
  EXPECT_EQ(rig.Ini("UserInfo", "batchsetup"), "4");
  EXPECT_EQ(ncutest::events_of("process_start").size(), started_before);
}

// Nothing chosen, or batch setup already running: the message, and nothing written.
TEST(SetupAll, RefusedWithoutIdsOrBesideABatchRun) {
  MembersRig rig;
  int16_t type = 3;
  std::string blank = " , ,";
  webagent::runs::Setup_All(rig.a, type, blank, 0);
  rig.machine.write("C:\\tools\\batchsetup.exe", ncutest::idle_program());
  plat::Process batch = plat::start_process("\"C:\\tools\\batchsetup.exe\"", plat::kShowHide);
  ASSERT_TRUE(batch.valid());
  std::string one = "KB1";
  webagent::runs::Setup_All(rig.a, type, one, 0);
  EXPECT_EQ(webagent::runs::Install_Exe(rig.a, 3, "KB1", 1), 0);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"Nothing chosen.", "Batch setup runs.", "Batch setup runs."}));
  EXPECT_FALSE(plat::file_exists(Rig::path("batchsetup.xml")));
  EXPECT_EQ(rig.Ini("UserInfo", "batchsetup"), "");
  batch.terminate(0);
}

// A one-item member records its item first: the tray program's window is closed, the
// driver's detect text kept with doubled backslashes; then the page job says what ran.
TEST(RunMembers, RecordTheItemAndKeepThePageJob) {
  struct Case {
    std::string detect, recorded;
  } cases[] = {
      {"PCI\\VEN_8086&DEV_2A02", "PCI\\\\VEN_8086&DEV_2A02"},
      {"PCI\\\\VEN_8086&DEV_2A02", "PCI\\\\VEN_8086&DEV_2A02"},
  };
  for (const auto& c : cases) {
    MembersRig rig;
    forms::Form tray("frmTray");
    tray.Caption = "Tessaly Main Tray";
    tray.Show();
    std::string id = "D100", type = "1";
    webagent::runs::Run(rig.a, id, type, "", c.detect);
    EXPECT_FALSE(tray.Loaded()) << c.detect;
    EXPECT_EQ(rig.Items(), (std::vector<std::string>{"id=" + c.recorded + " setup=1 usersetup=1"}));
    EXPECT_EQ(rig.Ini("UserInfo", "batchsetup"), "3");
    EXPECT_EQ(rig.Ini("userinfo", "tessaly_job"), "2");
  }
}

// RunFromNetwork without the network, or with a site that does not answer: its message,
// result 0, nothing fetched, and the page job of the device type all the same.
TEST(RunMembers, RunFromNetworkNeedsTheNetworkAndTheSite) {
  struct Case {
    const char* netuse;
    const char* message;
  } cases[] = {{"0", "The network is not used."}, {"1", "The site does not answer."}};
  for (const auto& c : cases) {
    MembersRig rig;
    rig.ini("userinfo", "netuse", c.netuse);
    rig.ini("userinfo", "ipname", "no-such-host.invalid");
    rig.ini("userinfo", "sitename", "http://127.0.0.1:9");
    std::string id = "S200", type = "2";
    EXPECT_EQ(webagent::runs::RunFromNetwork(rig.a, id, type, "", "TOOLKEY"), 0) << c.netuse;
    EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{c.message})) << c.netuse;
    EXPECT_EQ(rig.Ini("userinfo", "tessaly_job"), "3") << c.netuse;
    EXPECT_FALSE(plat::file_exists(Rig::path("update\\S200"))) << c.netuse;
  }
}

// The CD run looks in the caller's folder, then the full setup folder, then the setup
// folder; the hard-disk run only in [hdd] path, which replaces the caller's folder.
TEST(RunMembers, CdAndHardDiskSetups) {
  MembersRig rig;
  rig.write("software.xml", kSoftware);
  rig.machine.write("C:\\NorvikSetup\\tools\\setup.exe",
                    Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\CdTool", "Version", "3.0").bytes());
  std::string folder = "C:\\Elsewhere\\", setup = "tools\\setup.exe";
  webagent::runs::Run_fromCD(rig.a, "1", folder, setup, "Tool", "", "", "", "TOOLKEY", 2);
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\CdTool", "Version"), "3.0");
  EXPECT_EQ(rig.Ini("userinfo", "tessaly_job"), "3");
  EXPECT_TRUE(rig.Boxes().empty());

  // The hard-disk run with [hdd] path empty: an empty folder, and the caller's emptied.
  webagent::runs::Run_fromWin(rig.a, "1", folder, setup, "Tool", "", "", "", "TOOLKEY", 2);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"Setup not found.\r\nInsert the CD."}));
  // With the copy's folder it runs there.
  rig.ini("hdd", "path", " C:\\NorvikSetup ");
  folder = "C:\\Elsewhere\\";
  ASSERT_TRUE(plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\CdTool") == 0);
  webagent::runs::Run_fromWin(rig.a, "1", folder, setup, "Tool", "", "", "", "TOOLKEY", 2);
  EXPECT_EQ(folder, "C:\\NorvikSetup\\");
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\CdTool", "Version"), "3.0");
}

// A kind "2" setup on a drive without free space (the CD) runs from a copy of its folder in
// the Windows drive's temp folder; on a hard disk it runs where it is.
TEST(RunMembers, AKindTwoSetupOnTheCdRunsFromATempCopy) {
  for (const char* drive_kind : {"cdrom", "fixed"}) {
    MembersRig rig;
    rig.machine.set_fact("drives", "E", drive_kind);
    rig.machine.write("E:\\soft\\tools\\setup.exe", Installer().file("written.txt", "beside the setup").bytes());
    rig.machine.write("E:\\soft\\tools\\data.cab", "data");
    std::string folder = "E:\\soft\\", setup = "tools\\setup.exe";
    webagent::runs::Run_fromCD(rig.a, "2", folder, setup, "Tool", "", "", "", "", 2);
    const bool cd = std::string(drive_kind) == "cdrom";
    EXPECT_EQ(plat::file_exists("C:\\temp\\tools\\data.cab"), cd) << drive_kind;
    const auto starts = ncutest::events_of("installer", "action", "start");
    ASSERT_EQ(starts.size(), 1u) << drive_kind;
    EXPECT_EQ(plat::event_field(starts[0], "cwd"), cd ? "C:\\temp\\tools" : "E:\\soft\\tools") << drive_kind;
  }
}

// Run1 starts a program hidden from its own folder; a missing one gives ERROR 2.
TEST(RunMembers, Run1) {
  MembersRig rig;
  std::string missing = "C:\\tools\\none.exe";
  webagent::runs::Run1(rig.a, missing);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"No such file."}));
  rig.machine.write("C:\\tools\\tool.exe", Installer().bytes());
  std::string tool = "C:\\tools\\tool.exe";
  webagent::runs::Run1(rig.a, tool);
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("installer", "action", "start").empty(); }));
  const auto start = ncutest::events_of("installer", "action", "start")[0];
  EXPECT_EQ(plat::event_field(start, "cwd"), "C:\\tools");
  EXPECT_EQ(plat::event_field(ncutest::events_of("process_start")[0], "show"), "hidden");
  EXPECT_EQ(rig.a.setup_exe_name, "tool.exe");
}

// The four Windows tools: three programs in a normal window, the defragmenter's console file
// through the shell; any other number starts nothing.
TEST(RunMembers, WindowsTools) {
  MembersRig rig;
  const std::string sys = plat::system_dir();
  ncutest::install_program(rig.machine, "systool",
                           "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe");
  ncutest::install_program(rig.machine, "systool", sys + "\\cleanmgr.exe");
  ncutest::install_program(rig.machine, "systool", sys + "\\restore\\rstrui.exe");
  rig.machine.write(sys + "\\dfrg.msc", "<MMC_ConsoleFile/>");
  for (int16_t n : {1, 2, 3, 4, 5, 0}) webagent::runs::shellexe(rig.a, n);
  ASSERT_TRUE(ncutest::wait_until([] { return ncutest::events_of("systool").size() == 3; }));
  std::vector<std::string> programs;
  for (const auto& e : ncutest::events_of("systool")) programs.push_back(plat::event_field(e, "program"));
  std::sort(programs.begin(), programs.end());
  EXPECT_EQ(programs,
            (std::vector<std::string>{"C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe",
                                      sys + "\\cleanmgr.exe", sys + "\\restore\\rstrui.exe"}));
  for (const auto& e : ncutest::events_of("systool")) EXPECT_EQ(plat::event_field(e, "show"), "normal");
  const auto opened = ncutest::events_of("shell_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(plat::iequals(plat::event_field(opened[0], "file"), sys + "\\dfrg.msc"));
}
