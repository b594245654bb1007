// The install phase of the control's install run with the installer stand-in: the order,
// the marks of the run list and the item list, what the setups left in the registry and on
// disk, the driver installed through the device-install library, and cancel while a setup
// runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../engine/local_lists_fixtures.h"
#include "common/modregistry.h"
#include "forms/dialogs.h"
#include "frmdowntmp_fixture.h"
#include "platform/devices.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/path.h"
#include "platform/text.h"
#include "programs.h"

namespace {

using namespace downwintest;

constexpr const char* kDevice = "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01";
constexpr const char* kInf =
    "[Version]\nProvider=Intel\nDriverVer=07/01/2004,6.14.10.4332\n[Manufacturer]\nIntel=M\n[M]\n"
    "Video=I, PCI\\VEN_8086&DEV_2562\n[I]\nCopyFiles=x\n";
constexpr const char* kTexts =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><MSG NO=\"8\">Restart now?</MSG>"
    "<MSG NO=\"0\">The driver could not be installed.</MSG><MSGTITLE NO=\"0\">Restart</MSGTITLE></root>";

// The device-install library in the program folder and a video device without its driver.
void Driver_Machine(const ncutest::TempMachine& m) {
  std::filesystem::copy_file(ncutest::bin_path("hwinstall.dll"), m.host(std::string(kInst) + "hwinstall.dll"),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directories(m.root() / "devices");
  std::ofstream(m.root() / "devices" / "pnp.ini", std::ios::binary)
      << "[PCI\\VEN_8086&DEV_2562\\1]\nhardware_ids=" << kDevice << "\nclass=Display\nproblem=28\n";
  m.write(std::string(kInst) + "brow_string.xml", kTexts);
}

// The ids whose installers started, in order.
std::vector<std::string> Installers_Started() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("installer", "action", "start")) {
    // The item's folder is the one that holds the program.
    const std::string folder = plat::win_parent(plat::event_field(e, "program"));
    out.push_back(folder.substr(folder.rfind('\\') + 1));
  }
  return out;
}

std::vector<std::string> Run_List_Ids() {
  std::vector<std::string> out;
  plat::XmlDoc doc;
  if (!doc.load(std::string(kInst) + "batchsetup.xml")) return out;
  for (const auto& x : doc.select_all("//item")) out.push_back(plat::xml_attr(x.node(), "id"));
  return out;
}

TEST(DownWindowInstall, ARunOfAPrerequisiteAFailureAndADriver) {
  Run_Machine r;
  Driver_Machine(r.t.machine);
  const std::string app = ncutest::Installer()
                              .reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "Version", "2.0")
                              .file("C:\\Program Files\\App\\app.txt", "app")
                              .bytes();
  const std::string runtime = ncutest::Installer()
                                  .reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Runtime", "Version", "1.1")
                                  .file("C:\\Program Files\\Runtime\\rt.txt", "rt")
                                  .bytes();
  // The driver package unpacks its INF into the item's folder.
  const std::string package = ncutest::Installer().file("vga.inf", kInf).bytes();
  Update app_u{"1_S_APP", app, "1_S_RUNTIME"};
  Update broken{"1_S_BROKEN", "this is no program"};
  Update runtime_u{"1_S_RUNTIME", runtime};
  runtime_u.silent = "1";
  Update driver{"1_D_VGA", package};
  driver.setuptype = "2";
  driver.setupinf = "vga.inf";
  driver.typevds = "PCI\\VEN_8086&DEV_2562";
  driver.file = "vga.exe";
  r.updates({app_u, broken, runtime_u, driver});
  // A program planted where an unquoted command line of a setup below Program Files would
  // find a program first.
  r.t.machine.write("C:\\Program.exe", ncutest::Installer().file("C:\\planted.txt", "x").bytes());
  forms::dialogs().answer(forms::vbCancel);  // the driver's restart question: not now
  r.run();

  // Order: the prerequisite before the application; every item taken in hand.
  const auto ids = Run_List_Ids();
  ASSERT_EQ(ids.size(), 4u);
  const auto pos = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_LT(pos("1_S_RUNTIME"), pos("1_S_APP"));
  const auto started = Installers_Started();
  ASSERT_EQ(started.size(), 3u) << ::testing::PrintToString(
      started);  // the application, the runtime, the driver package
  EXPECT_LT(std::find(started.begin(), started.end(), "1_S_RUNTIME"),
            std::find(started.begin(), started.end(), "1_S_APP"))
      << ::testing::PrintToString(started);

  // Marks: run list and item list, per item.
  struct Marks {
    const char* id;
    const char* setup;
    const char* usersetup;
    const char* runsetup;
    const char* download;
  };
  for (const Marks& k : {Marks{"1_S_RUNTIME", "1", "1", "1", "1"}, Marks{"1_S_APP", "1", "1", "1", "1"},
                         Marks{"1_D_VGA", "1", "1", "1", "1"},
                         // Downloaded, but no setup ran: left for the batch setup program and the list.
                         Marks{"1_S_BROKEN", "0", "", "0", "1"}}) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", k.id, "setup"), k.setup);
    EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", k.id, "usersetup"), k.usersetup);
    EXPECT_EQ(Run_Machine::Attr("up_list.xml", k.id, "runsetup"), k.runsetup);
    EXPECT_EQ(Run_Machine::Attr("up_list.xml", k.id, "download"), k.download);
    EXPECT_EQ(Run_Machine::Attr("up_list.xml", k.id, "setup"), "0");
  }
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_APP", "setupsrc"), "0");
  EXPECT_EQ(ncutest::events_of("install_failed", "id", "1_S_BROKEN").size(), 1u);
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "1");

  // What the setups did.
  EXPECT_EQ(common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Runtime", "Version"), "1.1");
  EXPECT_EQ(common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\App", "Version"), "2.0");
  EXPECT_EQ(plat::read_file("C:\\Program Files\\App\\app.txt").value_or(""), "app");
  EXPECT_FALSE(plat::file_exists("C:\\planted.txt"));
  // The runtime's setup ran with its silent parameters.
  const auto runtime_start = ncutest::events_of("installer", "action", "start");
  EXPECT_TRUE(std::any_of(runtime_start.begin(), runtime_start.end(), [](const plat::EventFields& e) {
    return plat::event_field(e, "program").find("1_S_RUNTIME") != std::string::npos &&
           plat::event_field(e, "args") == "/s";
  }));
  // The driver: installed for the present device from the unpacked INF, then the restart asked.
  bool installed = false;
  for (const auto& d : plat::pnp_devices())
    if (d.instance_id == "PCI\\VEN_8086&DEV_2562\\1") {
      EXPECT_EQ(d.problem, 0);
      EXPECT_EQ(d.driver_version, "6.14.10.4332");
      installed = true;
    }
  EXPECT_TRUE(installed);
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "Restart now?");
  EXPECT_TRUE(ncutest::events_of("restart").empty());

  // The run is over: the window closed without a cancel, the list goes to the find page.
  EXPECT_EQ(r.t.m.Run.User_Cancel, "no");
  EXPECT_FALSE(r.t.m.Run.Run_Busy());
  EXPECT_EQ(forms::Find_Form("frmDownTmp"), nullptr);
  EXPECT_EQ(r.cd.asked, 0);
}

// The upgrade mark that picks a silent setup's parameters is the one of the pages' item list
// up_list.xml (the tray program's list, holding the same ids unmarked, is not asked).
TEST(DownWindowInstall, AnUpgradeMarkedOnThePagesListRunsWithTheUpgradeParameters) {
  Run_Machine r;
  Update fresh{"1_S_FRESH", ncutest::Installer().bytes()};
  Update upgrade{"1_S_UPGRADE", ncutest::Installer().bytes()};
  for (Update* u : {&fresh, &upgrade}) {
    u->silent = "1";
    u->silent_uppar = "/upgrade";
  }
  upgrade.fileupchk = "1";
  r.updates({fresh, upgrade});
  r.t.machine.write(std::string(kInst) + "up_list_1.xml",
                    "<?xml version='1.0'?><root><item id='1_S_FRESH' fileupchk='1'/>"
                    "<item id='1_S_UPGRADE' fileupchk='0'/></root>");
  r.run();
  std::map<std::string, std::string> args;
  for (const auto& e : ncutest::events_of("installer", "action", "start")) {
    const std::string folder = plat::win_parent(plat::event_field(e, "program"));
    args[folder.substr(folder.rfind('\\') + 1)] = plat::event_field(e, "args");
  }
  EXPECT_EQ(args, (std::map<std::string, std::string>{{"1_S_FRESH", "/s"}, {"1_S_UPGRADE", "/upgrade"}}));
}

TEST(DownWindowInstall, WithoutNetworkUseNothingIsFetchedAndTheRunListHoldsFullItems) {
  Run_Machine r;
  common::Center_Ini_Write("userinfo", "netuse", "0");
  const std::string here = ncutest::Installer().file("C:\\here.txt", "here").bytes();
  r.updates({{"1_S_HERE", here}, {"1_S_AWAY", "not fetched"}});
  // The first update lies whole in its update folder already.
  r.t.machine.write(Run_Machine::Update_File("1_S_HERE"), here);
  std::vector<std::string> percents;
  forms::Form watch_form("Watch");
  forms::Timer watch(&watch_form, "Timer1");
  watch_form.Load();
  watch.Interval = 1;
  watch.Tick = [&] {
    forms::Form* w = forms::Find_Form("frmDownTmp");
    if (!w) return;
    const std::string p = static_cast<forms::Label*>(w->Controls("lbl_Per"))->Caption;
    if (!p.empty() && (percents.empty() || percents.back() != p)) percents.push_back(p);
  };
  watch.Enabled = true;
  r.run();
  EXPECT_EQ(r.server.requests("/drvdata/1_S_HERE/setup.exe").size(), 0u);
  EXPECT_EQ(r.server.requests("/drvdata/1_S_AWAY/setup.exe").size(), 0u);
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "2");
  // Full items (no local list names them: every setting empty), both taken in hand.
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_HERE", "setup_path"), "");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_HERE", "usersetup"), "1");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_AWAY", "usersetup"), "0");
  EXPECT_EQ(plat::read_file("C:\\here.txt").value_or(""), "here");
  EXPECT_EQ(r.cd.asked, 1);
  // The install phase counts the items it has dealt with.
  EXPECT_EQ(percents, (std::vector<std::string>{"0%", "50%", "100%"}));
}

TEST(DownWindowInstall, TheCdQuestionLooksAgainUntilTheUserSkips) {
  Run_Machine r;
  const std::string found = ncutest::Installer().file("C:\\found.txt", "found").bytes();
  // Neither update can be fetched (the server has no file): each is asked for.
  r.updates({{"1_S_FOUND", "", "0", "1", "0", "0", "", "", static_cast<int64_t>(found.size())},
             {"1_S_LOST", "", "0", "1", "0", "0", "", "", 10}});
  r.cd.answers = {true};  // Yes once (after the file was put in place), then No
  // The run's windows open over the main window where it last was: the overlay on it, the
  // download window and the question centred on it.
  common::Center_Ini_Write("userinfo", "main_pos", "1500,600");
  std::map<std::string, std::pair<int, int>> places;
  r.cd.before_answer = [&](int n) {
    if (n == 1) r.t.machine.write(Run_Machine::Update_File("1_S_FOUND"), found);
    for (const char* name : {"frmPopup", "frmDownTmp", "frmMsgCDShow"})
      if (const forms::Form* f = forms::Find_Form(name)) places[name] = {f->Left, f->Top};
  };
  r.run();
  EXPECT_EQ(places["frmPopup"], std::make_pair(1500, 600));
  EXPECT_EQ(places["frmDownTmp"], std::make_pair(1500 + (9135 - 7080) / 2, 600 + (6090 - 4830) / 2));
  EXPECT_EQ(places["frmMsgCDShow"], std::make_pair(1500 + (9135 - 4845) / 2, 600 + (6090 - 2850) / 2));
  EXPECT_EQ(r.cd.asked, 2);
  EXPECT_EQ(plat::read_file("C:\\found.txt").value_or(""), "found");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_FOUND", "usersetup"), "1");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_FOUND", "runsetup"), "1");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_FOUND", "setupsrc"), "0");
  // Skipped: taken in hand as not run, and not marked in the item list.
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_LOST", "setup"), "1");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_LOST", "usersetup"), "0");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_LOST", "runsetup"), "0");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_LOST", "setupselect"), "");
}

TEST(DownWindowInstall, AnUpdateOfTheLocalSetupSourcesRunsFromThere) {
  Run_Machine r;
  common::Center_Ini_Write("autoplay", "fullsetupdir", "D:\\fullsetup\\");
  common::Center_Ini_Write("autoplay", "setupdir", "D:\\");
  r.t.machine.write("D:\\fullsetup\\driver\\lan\\setup.exe", ncutest::Installer().file("C:\\lan.txt", "lan").bytes());
  enginetest::Entry lan;
  lan.name = "Lan";
  lan.find = "0";
  r.t.machine.write(std::string(kInst) + "driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {lan}));
  r.t.list({{"CD_D_Lan", "1", "CD"}});
  r.run();
  EXPECT_EQ(plat::read_file("C:\\lan.txt").value_or(""), "lan");
  // Run silently, with the entry's parameters, from the setup's own folder.
  const auto starts = ncutest::events_of("installer", "action", "start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(plat::event_field(starts[0], "args"), "/s");
  EXPECT_TRUE(plat::iequals(plat::event_field(starts[0], "cwd"), "D:\\fullsetup\\driver\\lan"));
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "CD_D_Lan", "setupsrc"), "1");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "CD_D_Lan", "runsetup"), "1");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "CD_D_Lan", "usersetup"), "1");
  EXPECT_EQ(r.cd.asked, 0);
  // Nothing to fetch: the run only installed.
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "1");
  EXPECT_TRUE(r.server.requests("/drvdata/check.dat").empty());
}

TEST(DownWindowInstall, ADriverWithoutItsDeviceInstallsNothing) {
  Run_Machine r;
  Driver_Machine(r.t.machine);
  Update driver{"1_D_VGA", ncutest::Installer().file("vga.inf", kInf).bytes()};
  driver.setuptype = "2";
  driver.setupinf = "vga.inf";
  driver.typevds = "PCI\\VEN_10DE&DEV_0001";
  driver.file = "vga.exe";
  r.updates({driver});
  r.run();
  for (const auto& d : plat::pnp_devices()) EXPECT_EQ(d.problem, 28);
  EXPECT_TRUE(forms::dialogs().shown().empty());
  EXPECT_TRUE(ncutest::events_of("hwinstall", "op", "UpdateDrv4PNPDevices").empty());
  // No device took the driver: the item stays for a later run.
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_D_VGA", "setup"), "0");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_D_VGA", "runsetup"), "0");
}

TEST(DownWindowInstall, CancelWhileASetupRunsEndsItAndLeavesTheRestListed) {
  Run_Machine r;
  ncutest::ProcessReaper reaper;
  const std::string slow = ncutest::Installer().linger(60000).file("C:\\late.txt", "late").bytes();
  const std::string next = ncutest::Installer().file("C:\\next.txt", "next").bytes();
  r.updates({{"1_S_SLOW", slow}, {"1_S_NEXT", next, "1_S_SLOW"}});
  // The first press is answered No (the setup goes on), the second Yes.
  forms::dialogs().answer(forms::vbNo);
  forms::dialogs().answer(forms::vbYes);
  const auto running = [] {
    for (const auto& p : plat::process_snapshot())
      if (plat::iends_with(p.module_path, "\\1_S_SLOW\\setup.exe")) return true;
    return false;
  };
  When cancel(running, [] {
    forms::Control* c = forms::Find_Form("frmDownTmp")->Controls("img_Cancel");
    c->click();
    c->click();
  });
  r.run();
  ASSERT_TRUE(cancel.done);
  EXPECT_EQ(forms::dialogs().shown().size(), 2u);
  EXPECT_TRUE(ncutest::wait_until([&] { return !running(); }));
  EXPECT_FALSE(plat::file_exists("C:\\late.txt"));
  EXPECT_FALSE(plat::file_exists("C:\\next.txt"));
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_SLOW", "setup"), "1");
  EXPECT_EQ(Run_Machine::Attr("batchsetup.xml", "1_S_NEXT", "setup"), "0");
  EXPECT_EQ(Run_Machine::Attr("up_list.xml", "1_S_NEXT", "runsetup"), "0");
  EXPECT_EQ(r.t.m.Run.User_Cancel, "yes");
  EXPECT_TRUE(r.t.m.Run.Setup_Cancel);
  EXPECT_FALSE(r.t.m.Run.Run_Busy());
}

}  // namespace
