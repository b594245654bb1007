// The item actions of the agent: the driver update of one device and its wait window, the
// setup watch window, the removal of an old version, and the install of one catalogue item,
// with the device-install library, the installer and MSI stand-ins as real processes, on the
// virtual clock.

#include <gtest/gtest.h>

#include "../common/hw_fixture.h"
#include "agent_fixtures.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "platform/devices.h"
#include "platform/events.h"
#include "platform/pci.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "programs.h"
#include "webagent/frmSetupTmp.h"
#include "webagent/frmWaitTmp.h"
#include "webagent/item_actions.h"

using namespace agenttest;
using ncutest::Installer;

namespace {

// Runs the agent's item actions against a simulated machine and checks what they leave on it:
// message boxes, logged events, registry values, files and device state. ActionRig provides the
// devices, texts and INF files, and each test adds programs that really run as processes while
// time passes on a virtual clock. The tests climb from the single steps (driver update, wait
// window, setup watch window, removal of an old version) to Catalog_Item_Install, which chains
// them. Answers to boxes must be set before the action starts, because the boxes appear inside the
// call.
constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root><TITLE>Norvik Corvane Update</TITLE><MSG NO="0">The driver could not be installed.</MSG>
<MSG NO="8">Restart now?</MSG><MSG NO="22">Removing the old version</MSG><MSG NO="23">Installing</MSG>
<MSGTITLE NO="0">Restart</MSGTITLE><ERROR NO="2">No device text</ERROR><ERROR NO="12">Setup not found.</ERROR>
<ERROR NO="13">Insert the CD.</ERROR><ERROR NO="16">No such device.</ERROR><ERROR NO="27">Setup missing.</ERROR></root>)";

// A display adapter with the driver of an OEM INF (its file lies in the Windows inf folder),
// a network card with the driver of a Windows INF, a battery.
constexpr const char* kDevices = R"([PCI\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\3&1]
hardware_ids=PCI\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01,PCI\VEN_8086&DEV_2562&SUBSYS_00021179
compatible_ids=PCI\VEN_8086&DEV_2562
class=Display
description=Old video
provider=Intel
driver_version=6.0
driver_date=1-1-2004
driver_inf=oem3.inf

[PCI\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02\4&2]
hardware_ids=PCI\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02
class=Net
description=LAN
provider=Realtek
driver_version=5.0
driver_date=1-1-2006
driver_inf=net8136.inf
)";

// Builds an INF whose model line fits the display adapter by PCI\VEN_8086&DEV_2562. A Reboot line
// in the install section makes the installation ask for a restart; the version ends up as the
// device's driver_version, which lets a test tell which INF was installed.
std::string Inf(bool reboot, const char* version = "6.14.10.4332") {
  return std::string("[Version]\nClass=Display\nProvider=Intel\nDriverVer=07/01/2007,") + version +
         "\n[Manufacturer]\nIntel=M\n[M]\nNew video=I, PCI\\VEN_8086&DEV_2562\n[I]\nCopyFiles=x\n" +
         (reboot ? "Reboot\n" : "");
}

// Counts logged events of one kind, narrowed to those whose field has the given value when a field
// is named.
int Count(std::string_view kind, std::string_view field = "", std::string_view value = "") {
  return static_cast<int>(ncutest::events_of(kind, field, value).size());
}

// Lists the devices anew on each call, so it shows the state after the last action. An unknown
// instance gives an empty record, whose blank fields could pass for a removed driver.
plat::PnpDevice Device(std::string_view instance) {
  for (const auto& d : plat::pnp_devices())
    if (d.instance_id == instance) return d;
  return {};
}

// Must stay equal to the first section name in kDevices, or Device() finds nothing.
constexpr const char* kVideo = "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\\3&1";

// Members are destroyed in reverse order, so the process reaper goes first, while the session, the
// device library and the machine still exist. Keep it last.
struct ActionRig : Rig {
  commontest::HwInstalled lib{machine};
  forms::VirtualSession session;
  ncutest::ProcessReaper reaper;
  ActionRig() {
    commontest::Write_Devices(machine, kDevices);
    // The device file has to be written before this sync; the removal tests read these devices
    // again under their Enum registry keys.
    plat::pnp_registry_sync();
    write("brow_string.xml", kTexts);
    // The display adapter's driver_inf names this file. It has to exist, so that its disappearance
    // shows that a removal deleted it.
    machine.write("C:\\WINDOWS\\inf\\oem3.inf", Inf(false, "6.0"));
    machine.write("C:\\WINDOWS\\inf\\net8136.inf", "[Version]\n");
    machine.write("C:\\drv\\reboot\\v.inf", Inf(true));
    machine.write("C:\\drv\\plain\\v.inf", Inf(false));
    // Names only a vendor that no device here has, so installing from this file fails.
    machine.write("C:\\drv\\other\\o.inf", "[Manufacturer]\nX=M\n[M]\nX=I, PCI\\VEN_1234\n");
    // Put in the system folder because uninstall strings that name a bare MsiExec.exe are expected
    // to resolve to that path.
    ncutest::install_program(machine, "msiexec", plat::system_dir() + "\\msiexec.exe");
    load();
  }
  // Boxes shown so far: text and caption.
  std::vector<std::pair<std::string, std::string>> Boxes() const {
    // Pairs are prompt first and title second, in the order shown; the tests rely on that order by
    // index.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : forms::dialogs().shown()) out.emplace_back(b.request.prompt, b.request.title);
    return out;
  }
  void program(std::string_view win, const Installer& i) const { machine.write(win, i.bytes()); }
};

}  // namespace

// ---- Driver update ----

TEST(DriverUpdate, Outcomes) {
  struct Case {
    const char* name;
    const char* os;
    const char* inf;
    int answer;
    // Also stands for success: the restart question follows an installed driver, and a failed
    // install shows MSG 0 in its place.
    bool asked;      // the restart question (else MSG 0)
    bool restart;    // a restart requested
    bool wait_open;  // the wait window still open afterwards
  };
  const Case cases[] = {
      {"OK on XP", "Windows XP", "C:\\drv\\reboot\\v.inf", forms::vbOK, true, true, false},
      {"flag clear: still asked", "Windows XP", "C:\\drv\\plain\\v.inf", forms::vbOK, true, true, false},
      // A confirmed restart happens on every Windows the agent runs on.
      {"OK on XP64", "Windows XP64", "C:\\drv\\plain\\v.inf", forms::vbOK, true, true, false},
      {"OK on LH", "Windows LH", "C:\\drv\\plain\\v.inf", forms::vbOK, true, true, false},
      {"Cancel, flag clear: window stays", "Windows XP", "C:\\drv\\plain\\v.inf", forms::vbCancel, true, false, true},
      {"Cancel, flag set: window closes", "Windows XP", "C:\\drv\\reboot\\v.inf", forms::vbCancel, true, false, false},
      {"failed install", "Windows XP", "C:\\drv\\other\\o.inf", forms::vbOK, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so boxes and event counts start from nothing and belong to this
    // case alone.
    ActionRig rig;
    rig.a.os_name = c.os;
    webagent::frmWaitTmp w(rig.a);
    // Loaded but not shown modally, so the call under test runs here and the test can see whether
    // it closed the window.
    w.Load();
    forms::dialogs().answer(c.answer);
    const bool installed = webagent::Device_Driver_Update(rig.a, "PCI\\VEN_8086&DEV_2562", c.inf, &w);
    EXPECT_EQ(installed, c.asked);
    ASSERT_EQ(rig.Boxes().size(), 1u);
    if (c.asked) {
      EXPECT_EQ(rig.Boxes()[0], std::make_pair(std::string("Restart now?"), std::string("Restart")));
      EXPECT_EQ(forms::dialogs().shown()[0].request.button_set(), forms::vbOKCancel);
      // The description changes from "Old video" to the name in the INF, which proves the driver
      // was replaced and not merely reported as such.
      EXPECT_EQ(Device(kVideo).description, "New video");
    } else {
      EXPECT_EQ(rig.Boxes()[0], std::make_pair(std::string("The driver could not be installed."),
                                               std::string("Norvik Corvane Update")));
    }
    // Exactly one restart is requested on OK, whether or not the INF asked for it; Cancel requests
    // none.
    EXPECT_EQ(Count("restart"), c.restart ? 1 : 0);
    EXPECT_EQ(w.Loaded(), c.wait_open);
    // The library's windows belong to the wait window.
    const auto calls = ncutest::events_of("hwinstall", "op", "UpdateDrv4PNPDevices");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(plat::event_field(calls[0], "text"), "none");
    EXPECT_EQ(plat::event_field(calls[0], "mode"), "1");
  }
}

TEST(DriverUpdate, NotFoundDoesNothing) {
  // The lookup's "not found" text takes the place of a hardware id and is recognised in any case.
  for (const char* id : {"not found", "NOT FOUND", "Not Found"}) {
    ActionRig rig;
    webagent::frmWaitTmp w(rig.a);
    w.Load();
    EXPECT_FALSE(webagent::Device_Driver_Update(rig.a, id, "C:\\drv\\plain\\v.inf", &w));
    // The wait window is closed even though nothing was tried; otherwise it would stay on screen
    // with nothing left to close it.
    EXPECT_FALSE(w.Loaded());
    EXPECT_TRUE(rig.Boxes().empty());
    EXPECT_EQ(Count("hwinstall"), 0);
  }
}

TEST(WaitWindow, InstallsAfterItsTimerAndClosesAfterTheFullBar) {
  ActionRig rig;
  rig.write("html\\img\\eng\\ic1_1.bmp", forms::encode_bmp(1, 1, {0}));
  webagent::frmWaitTmp w(rig.a);
  // The window reads its title, INF path and hardware id from these controls, so they are filled
  // before it is shown.
  w.Title_List.set_Text("New video");
  w.s_path.Text = "C:\\drv\\plain\\v.inf";
  w.hw_id.Text = "PCI\\VEN_8086&DEV_2562";
  std::vector<std::string> seen;
  int64_t asked_at = -1;
  // A handler is used in place of a queued answer because the moment the box appears has to be
  // noted on the virtual clock.
  forms::dialogs().handler = [&](const forms::MsgBoxRequest&) -> std::optional<int> {
    asked_at = rig.session.now();
    seen.push_back(w.lbl_Per.Caption);
    return forms::vbCancel;  // the flag is clear: the window stays for its pause
  };
  const int64_t start = rig.session.now();
  // Returns once the window has closed itself. The object outlives the window, so its result and
  // bar can still be read below.
  w.Show(forms::vbModal);
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(w.Installed());
  EXPECT_EQ(w.Caption.get(), "Popup");  // the text table of this machine has no title_msg1
  EXPECT_EQ(w.lbl_downPro.Caption.get(), "Installing");
  // The install starts from a timer at least 100 ms after the window appears and not inside Show,
  // so the window can be seen first.
  EXPECT_GE(asked_at - start, 100);
  // With Cancel and no restart flag the full bar stays for the pause before the window closes.
  EXPECT_GE(rig.session.now() - asked_at, webagent::frmWaitTmp::kFullBarPauseMs);
  EXPECT_EQ(w.Progress_Filled(), w.picProgress.ScaleWidth());
  EXPECT_GE(w.Tick_Count(), 1);
  EXPECT_EQ(Count("restart"), 0);
}

// ---- Setup watch window ----

TEST(SetupWindow, WaitsForTheWatchedProgramsThenShowsTheFullBar) {
  ActionRig rig;
  // The two programs are watched by different routes: uninst.exe through the agent's
  // setup_exe_name, helper.exe through find_txt. The helper lives twice as long, so waiting for
  // the first one alone would end too early.
  rig.program("C:\\tools\\uninst.exe", Installer().linger(300));
  rig.program("C:\\tools\\helper.exe", Installer().linger(600));
  plat::Process u = plat::start_process("\"C:\\tools\\uninst.exe\"", plat::kShowHide);
  plat::Process h = plat::start_process("\"C:\\tools\\helper.exe\"", plat::kShowHide);
  ASSERT_TRUE(u.valid() && h.valid());
  rig.a.setup_exe_name = "uninst.exe";
  webagent::frmSetupTmp w(rig.a);
  // With an empty path the window starts nothing and just watches programs that already run.
  w.setup_path.Text = "";
  w.showing.Text = "1";
  // The blanks around the list are trimmed and the spelling is kept, yet HELPER.EXE still matches
  // the running helper.exe. other.exe never runs and must not hold the window.
  w.find_txt.Text = " other.exe,HELPER.EXE ";
  w.time_length.Text = "1";
  w.Show(forms::vbModal);
  // Both ended before the window closed.
  EXPECT_NE(u.exit_code(), plat::STILL_ACTIVE);
  EXPECT_NE(h.exit_code(), plat::STILL_ACTIVE);
  EXPECT_EQ(w.Watch_List(), (std::vector<std::string>{"other.exe", "HELPER.EXE"}));
  EXPECT_EQ(w.lbl_Per.Caption.get(), "100 %");
  EXPECT_EQ(w.Progress_Filled(), w.picProgress.ScaleWidth());
  EXPECT_FALSE(w.Loaded());
}

TEST(SetupWindow, AProgramThatNeverEndsHoldsTheWindowOnlyForItsBound) {
  ActionRig rig;
  // This program does not end by itself, so only the window's own time limit can close it.
  rig.machine.write("C:\\tools\\stuck.exe", ncutest::idle_program());
  plat::Process p = plat::start_process("\"C:\\tools\\stuck.exe\"", plat::kShowHide);
  ASSERT_TRUE(p.valid());
  // A hidden form whose timer moves the clock on by minutes, so the bound comes in a few polls.
  struct Clock_Jumper : forms::Form {
    Clock_Jumper() : Form("Clock_Jumper") {
      Timer1.Interval = 10;
      // Each tick moves the clock on by 5 * 60 * 1000 = 300000 ms. The watch window measures its
      // limit on the same clock and so reaches it without a long real wait.
      Timer1.Tick = [] { forms::virtual_clock()->move_to(forms::virtual_clock()->ticks_ms() + 5 * 60 * 1000); };
      Load();
      Timer1.Enabled = true;
    }
    forms::Timer Timer1{this, "Timer1"};
  } jumper;
  webagent::frmSetupTmp w(rig.a);
  w.find_txt.Text = "stuck.exe";
  const int64_t start = rig.session.now();
  w.Show(forms::vbModal);
  EXPECT_FALSE(w.Loaded());
  EXPECT_GE(rig.session.now() - start, webagent::frmSetupTmp::kWatchLimitMs);
  // At its limit the window gives up watching but leaves the program running.
  EXPECT_EQ(p.exit_code(), plat::STILL_ACTIVE);
  EXPECT_EQ(w.lbl_Per.Caption.get(), "100 %");
  // The test ends the program itself, since the window did not.
  p.terminate(1);
}

TEST(SetupWindow, ProgressSteps) {
  struct Case {
    const char* time_length;
    // Expected movement per tick: five times the number in time_length, so " 2 " gives 10 and
    // "1000" gives 5000. Blanks around the number do not matter.
    int step;
  };
  // "1" advances 5 a tick, empty 15; a step past the end stops the bar where it is.
  for (const Case c : {Case{"1", 5}, Case{"", 15}, Case{" 2 ", 10}, Case{"1000", 5000}}) {
    SCOPED_TRACE(c.time_length);
    ActionRig rig;
    // The watched program runs for 350 ms of the clock: three ticks of the bar.
    rig.machine.write("C:\\tools\\slow.exe", ncutest::idle_program());
    // The process is started before the window is shown, so the first look for slow.exe already
    // finds it.
    plat::Process p = plat::start_process("\"C:\\tools\\slow.exe\"", plat::kShowHide);
    forms::Form timers("timers");
    forms::Timer end_slow(&timers, "end_slow");
    end_slow.Interval = 350;
    end_slow.Tick = [&] {
      // Switched off on its first tick; a timer would otherwise fire again every 350 ms and end
      // the same process repeatedly.
      end_slow.Enabled = false;
      p.terminate(0);
    };
    timers.Load();
    webagent::frmSetupTmp w(rig.a);
    w.find_txt.Text = "slow.exe";
    w.time_length.Text = c.time_length;
    int last = 0;
    bool steady = true;
    // (The watch that ends meanwhile fills the bar at once.)
    w.Timer2.Tick = [&, inner = w.Timer2.Tick] {
      // The window's own tick runs first through the saved copy, so the position read next is the
      // one this tick produced.
      inner();
      const int now = w.Position();
      // A change is accepted if it equals the step or ends at the full width. For " 2 " the bar
      // goes 0, 10, 20, 30 and then jumps to the end; for "1000" it stays at 0 until that jump.
      if (now != last && now - last != c.step && now != w.picProgress.ScaleWidth()) steady = false;
      last = now;
    };
    // Enabled right before the modal call, so the 350 ms run while the window is watching.
    end_slow.Enabled = true;
    w.Show(forms::vbModal);
    EXPECT_TRUE(steady);
    EXPECT_GT(last, 0);
    EXPECT_LE(last, w.picProgress.ScaleWidth());
  }
}

TEST(SetupWindow, StartsItsSetupByItsQuotedPath) {
  ActionRig rig;
  // A planted program where an unquoted path would be cut at its first blank.
  rig.program("C:\\Program.exe", Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Planted", "ran", "1"));
  // The path holds blanks and the arguments follow it unquoted in the same text, so the window has
  // to find where the file name ends.
  rig.program("C:\\Program Files\\App\\setup.exe", Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "v", "1"));
  webagent::frmSetupTmp w(rig.a);
  w.setup_path.Text = "C:\\Program Files\\App\\setup.exe /s /v";
  w.showing.Text = "0";
  w.find_txt.Text = "";
  w.Show(forms::vbModal);
  // The bare file name is kept in the agent, from where the watch picks it up when find_txt is
  // empty.
  EXPECT_EQ(rig.a.setup_exe_name, "setup.exe");
  const auto starts = ncutest::events_of("installer", "action", "start");
  // A single start also rules out the planted program, which would have logged one of its own.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(plat::event_field(starts[0], "exe"), "setup.exe");
  EXPECT_EQ(plat::event_field(starts[0], "args"), "/s /v");
  // A showing value of "0" starts the setup hidden.
  EXPECT_EQ(Count("process_start", "show", "hidden"), 1);
}

TEST(SetupWindow, PackagesOpenInTheInstaller) {
  ActionRig rig;
  Installer pkg;
  pkg.reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pkg", "Version", "2.0").linger(300).exit(0);
  // The package file consists of this encoded action list; msiexec reads it back and carries it
  // out.
  const auto trailer = installer::trailer_build(pkg.actions);
  ASSERT_TRUE(trailer);
  rig.machine.write("C:\\pkg\\app.msi", *trailer);
  webagent::frmSetupTmp w(rig.a);
  w.setup_path.Text = "C:\\pkg\\app.msi";
  w.showing.Text = "1";
  // A package is no process itself, so the program to wait for is msiexec.exe. Its linger keeps it
  // alive long enough for the watch to see it.
  w.find_txt.Text = "msiexec.exe";
  w.Show(forms::vbModal);
  // The name kept is that of the package, not of the installer that runs it.
  EXPECT_EQ(rig.a.setup_exe_name, "app.msi");
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Pkg", "Version"), "2.0");
  EXPECT_EQ(Count("msiexec", "action", "exit"), 1);
  // The package is opened through the shell, unlike a setup program, which is started as a
  // process.
  EXPECT_EQ(Count("shell_open", "file", "C:\\pkg\\app.msi"), 1);
}

// ---- Removal of an old version ----

TEST(OldVersionRemove, FirstBoxAndKindWords) {
  struct Case {
    const char* kind;
    const char* data;
    // Tells whether the display adapter's driver is removed; the kind word is matched in any case.
    bool removes_device;
    int restarts;
  };
  const Case cases[] = {
      {"driver", "PCI\\\\VEN_8086&DEV_2562", true, 0},  // doubled backslashes reach the lookup single
      {"Driver", "PCI\\VEN_8086&DEV_2562", true, 0},
      {"DRIVER", "PCI\\VEN_8086&DEV_2562", true, 0},
      {"driver", "PCI\\VEN_9999&DEV_0001", false, 0},  // no present device: the first box only
      {"reboot", "", false, 1},
      {"other", "PCI\\VEN_8086&DEV_2562", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.data);
    ActionRig rig;
    webagent::Old_Version_Remove(rig.a, c.kind, c.data);
    ASSERT_GE(rig.Boxes().size(), 1u);
    // This box comes for every kind, even an unknown one, and shows the data as passed in, with
    // doubled backslashes still doubled.
    EXPECT_EQ(rig.Boxes()[0], std::make_pair(std::string(c.data), std::string(c.kind)));
    const auto video = Device(kVideo);
    // 28 is the Device Manager code for a device whose driver is not installed; 0 means no
    // problem.
    EXPECT_EQ(video.problem, c.removes_device ? 28 : 0);
    EXPECT_EQ(video.driver_version.empty(), c.removes_device);
    EXPECT_EQ(plat::file_exists("C:\\WINDOWS\\inf\\oem3.inf"), !c.removes_device);
    EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\inf\\net8136.inf"));  // other drivers' INF files stay
    EXPECT_EQ(Count("hwinstall", "op", "RemoveDevice"), c.removes_device ? 1 : 0);
    EXPECT_EQ(Count("restart"), c.restarts);
    if (c.removes_device) {
      // The INF name is shown under the hardware ID; the registry no longer names a driver.
      ASSERT_EQ(rig.Boxes().size(), 2u);
      EXPECT_EQ(rig.Boxes()[1].first, "oem3.inf");
      // The Driver value is gone while DeviceDesc stays: the device is still present, just without
      // a driver.
      EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE",
                                          std::string("SYSTEM\\CurrentControlSet\\Enum\\") + kVideo, "Driver"),
                "");
      EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE",
                                          std::string("SYSTEM\\CurrentControlSet\\Enum\\") + kVideo, "DeviceDesc"),
                "Old video");
    } else {
      EXPECT_EQ(rig.Boxes().size(), 1u);
    }
  }
}

TEST(OldVersionRemove, RegistryKeysOnlyBelowTheMachineRoot) {
  ActionRig rig;
  ASSERT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old\\One]\n\"a\"=\"1\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old\\Two]\n\"a\"=\"1\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep\\Three]\n\"a\"=\"1\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keep\\Four]\n\"a\"=\"1\"\n"
                       "[HKEY_CURRENT_USER\\Software\\Old]\n\"a\"=\"1\"\n"));
  // Six entries separated by commas: one with the machine root, one without any root, one under
  // the user root, one with "..", an empty one, and one with the root name in its middle. The
  // first two are removed.
  const std::string data =
      "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Old\\\\One,SOFTWARE\\\\Old\\\\Two,"
      "HKEY_CURRENT_USER\\\\Software\\\\Old,SOFTWARE\\\\Old\\\\..\\\\Keep\\\\Three,,"
      "SOFTWARE\\\\Keep\\\\HKEY_LOCAL_MACHINE\\\\Four";
  webagent::Old_Version_Remove(rig.a, "reg", data);
  // Looks below the machine root only, which is why the user key is opened separately further
  // down.
  auto exists = [](const char* key) {
    plat::HKey k = 0;
    const bool ok = plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, plat::KEY_READ, k) == plat::ERROR_SUCCESS;
    plat::reg_close_key(k);
    return ok;
  };
  EXPECT_FALSE(exists("SOFTWARE\\Old\\One"));
  EXPECT_FALSE(exists("SOFTWARE\\Old\\Two"));
  EXPECT_TRUE(exists("SOFTWARE\\Keep\\Three"));
  // If the root name were cut out wherever it stands, the last entry would turn into the path of
  // this key and delete it.
  EXPECT_TRUE(exists("SOFTWARE\\Keep\\Four"));
  plat::HKey k = 0;
  EXPECT_EQ(plat::reg_open_key(plat::HKEY_CURRENT_USER, "Software\\Old", plat::KEY_READ, k), plat::ERROR_SUCCESS);
  plat::reg_close_key(k);
  // Every refusal leaves a trace; nothing was run and no window shown.
  int refused = 0;
  for (const auto& e : ncutest::events_of("webagent", "op", "Reg_Key_Remove"))
    if (plat::event_field(e, "result").starts_with("refused")) ++refused;
  // The four are the user root, the path with "..", the empty entry and the root name in the
  // middle.
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(Count("form_shown"), 0);
}

TEST(OldVersionRemove, UninstallersRunByTheirResolvedPathAndAreWaitedFor) {
  ActionRig rig;
  rig.program("C:\\Program.exe", Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Planted", "ran", "1"));
  // The uninstaller starts cleanup.exe and ends before it, so waiting for the uninstaller alone
  // would return too early.
  rig.program("C:\\Program Files\\Old App\\uninst.exe",
              Installer().child("\"C:\\Program Files\\Old App\\cleanup.exe\"").linger(200));
  rig.program("C:\\Program Files\\Old App\\cleanup.exe", Installer().linger(500));
  ASSERT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OldApp]\n"
                       "\"UninstallString\"=\"C:\\\\Program Files\\\\Old App\\\\uninst.exe /S /norestart\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1234-AB}]\n"
                       "\"UninstallString\"=\"MsiExec.exe /X{1234-AB}\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Blank]\n"
                       "\"UninstallString\"=\" \"\n"));
  // Written with doubled backslashes, as the catalogue stores registry paths.
  const std::string key = "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";
  // The text after "+++" names a further program to wait for. The value name is spelled three ways
  // because UninstallString is recognised in any case.
  const std::string data = key + "OldApp\\\\UninstallString+++cleanup.exe," + key + "Blank\\\\uninstallstring," + key +
                           "{1234-AB}\\\\UNINSTALLSTRING";
  webagent::Old_Version_Remove(rig.a, "reg", data);

  // An unquoted command line would have been cut at the first blank and started C:\Program.exe,
  // leaving this value behind.
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Planted", "ran"), "");
  const auto starts = ncutest::events_of("installer", "action", "start");
  ASSERT_GE(starts.size(), 2u);
  EXPECT_EQ(plat::event_field(starts[0], "exe"), "uninst.exe");
  // The command is split behind the program's name even though its path holds blanks, and both
  // switches arrive unchanged.
  EXPECT_EQ(plat::event_field(starts[0], "args"), "/S /norestart");
  // The window stayed until the program the entry names had ended.
  EXPECT_FALSE(webagent::Process_Run_Check("cleanup.exe"));
  // The uninstaller and its cleanup child each ran to their end before the call returned.
  EXPECT_EQ(Count("installer", "action", "exit"), 2);
  // The package's uninstall ran as a whole command line in a normal window and removed it.
  EXPECT_EQ(Count("msiexec", "action", "unregister"), 1);
  for (const auto& e : ncutest::events_of("process_start")) {
    const std::string command = plat::event_field(e, "command");
    if (command.find("msiexec.exe\" /X{1234-AB}") != std::string::npos) {
      EXPECT_EQ(plat::event_field(e, "show"), "normal");
    }
    if (command.find("uninst.exe") != std::string::npos) {
      EXPECT_EQ(plat::event_field(e, "show"), "hidden");
    }
  }
  // The bare MsiExec.exe of the uninstall string is replaced by the quoted full path in the system
  // folder; the switch follows unchanged.
  EXPECT_EQ(Count("process_start", "command", "\"" + plat::system_dir() + "\\msiexec.exe\" /X{1234-AB}"), 1);
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE",
                                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1234-AB}",
                                      "UninstallString"),
            "");
  // Two watch windows: none for the blank value.
  EXPECT_EQ(Count("form_shown", "form", "frmSetupTmp"), 2);
}

// ---- Install of one catalogue item ----

namespace {

// Cancel for the restart question, the default for every other box.
void Cancel_Restart() {
  forms::dialogs().handler = [](const forms::MsgBoxRequest& r) -> std::optional<int> {
    // The restart question is the box with OK and Cancel, as DriverUpdate checks, so its buttons
    // are enough to tell it apart.
    if (r.button_set() == forms::vbOKCancel) return forms::vbCancel;
    return std::nullopt;
  };
}

// The texts go into the XML as they are, so callers escape "&" as "&amp;" themselves; in return a
// test can control the exact stored form.
std::string Entry(const std::string& tag, const std::string& detect, const std::string& os) {
  return "<" + tag + "><STATUS>0</STATUS><NAME>" + tag + "</NAME><DETECTS><DETECT>" + detect + "</DETECT></DETECTS>" +
         os + "</" + tag + ">";
}

std::string List(const std::vector<std::string>& entries) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DRIVER_LIST><OS>XP-PRO-SP2</OS>";
  for (const auto& e : entries) x += e;
  return x + "</DRIVER_LIST>";
}

// Compares the whole prompt, so a box that joins two messages does not match either one alone.
bool Box_Shown(const ActionRig& rig, std::string_view text) {
  for (const auto& b : rig.Boxes())
    if (b.first == text) return true;
  return false;
}

}  // namespace

TEST(CatalogItemInstall, FindsTheEntryByItsDetectText) {
  ActionRig rig;
  // CONDITION "no" with install flag 0 leaves nothing to do, so the result tells only whether the
  // entry was found.
  const std::string no = "<OS><DEL_SW CONDITION=\"no\"/></OS>";
  // A and C hold the same device id, but the removal word of C gives a false result, so true for
  // that id proves that A, the first match, was taken. The double escape in B leaves a literal
  // "&amp;" in its text.
  rig.write("driver_g.xml",
            List({Entry("A", "PCI\\\\VEN_8086&amp;DEV_2562", no), Entry("B", "PCI\\VEN_10EC&amp;amp;DEV_8136", no),
                  Entry("C", "PCI\\VEN_8086&amp;DEV_2562", "<OS><DEL_SW CONDITION=\"bogus\"/></OS>")}));
  struct Case {
    const char* detect;
    bool found;
  };
  const Case cases[] = {
      {"PCI\\VEN_8086&DEV_2562", true},    // single against doubled backslashes; the first match
      {"pci\\\\ven_8086&dev_2562", true},  // doubled, any case
      {"PCI\\VEN_8086", false},            // equality, not containment
      {"PCI\\VEN_10EC&DEV_8136", false},   // only backslashes change: "&amp;" stays "&amp;"
      {"PCI\\VEN_10EC&amp;DEV_8136", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(webagent::Catalog_Item_Install(rig.a, Rig::path("driver_g.XML"), c.detect, 0), c.found) << c.detect;
  // A list file that is not there gives false, the same as an id that is not found.
  EXPECT_FALSE(webagent::Catalog_Item_Install(rig.a, Rig::path("missing.xml"), "PCI\\VEN_8086&DEV_2562", 0));
}

TEST(CatalogItemInstall, RemovalWordsThenTheInstall) {
  struct Case {
    const char* del_sw;  // the DEL_SW element
    // Tells whether the display adapter's driver is removed before the install step.
    bool removes;
    bool restart;
    bool installs;  // the install was tried (its archive is missing: ERROR 13)
    const char* extra_box;
  };
  // The words act in order: "driver,reboot" restarts, while "reboot" alone or in front does not.
  // "no" may have blanks around it and an empty word counts as no, but " driver" with its blank is
  // an unknown word. An unknown word stops before the install, yet "driver,bogus" has already
  // removed the driver by then.
  const Case cases[] = {
      {"<DEL_SW CONDITION=\"no\"/>", false, false, true, nullptr},
      {"<DEL_SW CONDITION=\" NO \"/>", false, false, true, nullptr},
      {"<DEL_SW CONDITION=\"\"/>", false, false, true, nullptr},
      {"<DEL_SW/>", false, false, true, "Invalid use of Null"},
      {"<DEL_SW CONDITION=\"reboot\"/>", false, false, true, nullptr},
      {"<DEL_SW CONDITION=\"reboot,driver\"/>", true, false, true, nullptr},
      {"<DEL_SW CONDITION=\"driver,reboot\"/>", true, true, true, nullptr},
      {"<DEL_SW CONDITION=\"driver,bogus\"/>", true, false, false, nullptr},
      {"<DEL_SW CONDITION=\" driver\"/>", false, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.del_sw);
    ActionRig rig;
    rig.write("driver_g.xml", List({Entry("VGA", "PCI\\\\VEN_8086&amp;DEV_2562",
                                          std::string("<OS ID=\"D1\" FILENAME=\"vga.exe\">") + c.del_sw + "</OS>")}));
    rig.a.job_type = 1;
    // False in every row: either an unknown word stops the call, or the install fails because
    // vga.exe was never written under update\D1.
    EXPECT_FALSE(webagent::Catalog_Item_Install(rig.a, Rig::path("driver_g.xml"), "PCI\\VEN_8086&DEV_2562", 1));
    EXPECT_EQ(Count("hwinstall", "op", "RemoveDevice"), c.removes ? 1 : 0);
    EXPECT_EQ(Count("restart"), c.restart ? 1 : 0);
    // "Insert the CD." appears when the install step was reached, which separates those two
    // reasons for false.
    EXPECT_EQ(Box_Shown(rig, "Insert the CD."), c.installs);
    if (c.extra_box) {
      EXPECT_TRUE(Box_Shown(rig, c.extra_box));
    }
  }
  // Only the removal: the result is true and nothing is installed.
  ActionRig rig;
  // The last argument 0 asks for the removal without the install, so the missing archive does not
  // matter here.
  rig.write("driver_g.xml", List({Entry("VGA", "PCI\\\\VEN_8086&amp;DEV_2562",
                                        "<OS ID=\"D1\" FILENAME=\"vga.exe\"><DEL_SW CONDITION=\"driver\"/></OS>")}));
  EXPECT_TRUE(webagent::Catalog_Item_Install(rig.a, Rig::path("driver_g.xml"), "PCI\\VEN_8086&DEV_2562", 0));
  EXPECT_EQ(Device(kVideo).problem, 28);
  EXPECT_FALSE(Box_Shown(rig, "Insert the CD."));
}

// One item of each setup kind, installed for real, and the machine afterwards.
TEST(CatalogItemInstall, DownloadedInstallerReplacesTheOldVersion) {
  ActionRig rig;
  rig.a.job_type = 2;
  // The old version is this registry key alone; the entry's DEL_SW names it in the "reg" form.
  ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\1.0]\n\"Path\"=\"C:\\\\Tool\"\n"));
  const Installer setup = Installer()
                              .reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\2.0", "Path", "C:\\Tool")
                              .file("C:\\Tool\\tool.exe", "tool 2.0");
  // One installer inside another: the outer package only drops setup.exe, and that file carries
  // the actions that install the tool.
  rig.write("update\\S200\\tool_pkg.exe", Installer().file("setup.exe", setup.bytes()).bytes());
  rig.write("software.xml",
            List(
                {Entry("TOOL", "TOOLKEY",
                       "<OS ID=\"S200\" FILENAME=\"tool_pkg.exe\"><SETUP_TYPE>1</SETUP_TYPE><SETUP FIND=\"0\">setup.exe"
                       "</SETUP><DEL_SW CONDITION=\"reg\">HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Vendor\\\\Tool\\\\1.0"
                       "</DEL_SW></OS>")}));
  // The file extension and the detect text both differ in case from what was written, and both
  // still match.
  EXPECT_TRUE(webagent::Catalog_Item_Install(rig.a, Rig::path("software.XML"), "toolkey", 1));
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\Tool\\2.0", "Path"), "C:\\Tool");
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\Tool\\1.0", "Path"), "");
  EXPECT_EQ(plat::read_file("C:\\Tool\\tool.exe").value_or(""), "tool 2.0");
  // The package unpacked the setup into its update folder, hidden; the setup ran there.
  const auto starts = ncutest::events_of("installer", "action", "start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(plat::event_field(starts[0], "exe"), "tool_pkg.exe");
  EXPECT_EQ(plat::event_field(starts[1], "exe"), "setup.exe");
  // The setup runs with its update folder as the working directory, so files unpacked beside it
  // can be found by relative paths.
  EXPECT_EQ(plat::event_field(starts[1], "cwd"), Rig::path("update\\S200"));

  // The setup's exit code decides: a failure is never an install; a setup that installed and
  // needs a restart to finish is an install, and the restart is offered (Cancel: none); one
  // that started the restart itself is an install, with nothing more asked.
  struct Case {
    int code;
    bool installed;
    bool asked;
  } cases[] = {{1603, false, false}, {3010, true, true}, {1641, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ActionRig other;
    other.a.job_type = 2;
    Cancel_Restart();
    // The same nesting as above, but the inner setup does nothing except return the code under
    // test.
    other.write("update\\S200\\tool_pkg.exe", Installer().file("setup.exe", Installer().exit(c.code).bytes()).bytes());
    other.write("software.xml", List({Entry("TOOL", "TOOLKEY",
                                            "<OS ID=\"S200\" FILENAME=\"tool_pkg.exe\"><SETUP_TYPE>1</SETUP_TYPE>"
                                            "<SETUP>setup.exe</SETUP></OS>")}));
    EXPECT_EQ(webagent::Catalog_Item_Install(other.a, Rig::path("software.xml"), "TOOLKEY", 1), c.installed);
    EXPECT_EQ(Box_Shown(other, "Restart now?"), c.asked);
    // Zero for 1641 as well: that setup started the restart itself, and the agent must not add its
    // own.
    EXPECT_EQ(Count("restart"), 0);
  }
}

TEST(CatalogItemInstall, DownloadedFileThatIsItsOwnSetup) {
  ActionRig rig;
  // Job type 3 goes with w_update.xml, as type 2 goes with software.xml and type 1 with
  // driver_g.xml.
  rig.a.job_type = 3;
  rig.write("update\\W1\\kb900001.exe",
            Installer()
                .reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001", "Description",
                     "Security Update")
                .bytes());
  // A SETUP text of "0" names no file inside a package: the downloaded file is run as the setup
  // itself.
  rig.write("w_update.xml",
            "<?xml version=\"1.0\"?><XPSUPP_LIST><SUPP><NAME>Security update</NAME><DETECTS><DETECT>KB900001</DETECT>"
            "</DETECTS><OS ID=\"W1\" FILENAME=\"kb900001.exe\"><SETUP_TYPE>1</SETUP_TYPE><SETUP FIND=\"\">0</SETUP>"
            "</OS></SUPP></XPSUPP_LIST>");
  EXPECT_TRUE(webagent::Catalog_Item_Install(rig.a, Rig::path("w_update.XML"), "kb900001", 1));
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001",
                                      "Description"),
            "Security Update");
  // It ran once, in a normal window, as the setup.
  const auto starts = ncutest::events_of("process_start");
  // One start shows that no unpacking run came before the setup.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(plat::event_field(starts[0], "show"), "normal");
  EXPECT_TRUE(rig.Boxes().empty());
}

TEST(CatalogItemInstall, CdSetupFromTheFullSetupFolder) {
  ActionRig rig;
  rig.a.job_type = 2;
  // The entry below has neither ID nor FILENAME, so nothing is looked up under update and the
  // setup path is taken relative to this folder.
  rig.machine.write("C:\\NorvikSetup\\tools\\cdsetup.exe",
                    Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\CdTool", "Version", "3.0").bytes());
  // SILENT_UPPAR and FIND are present but empty. An absent attribute gives a message box, so
  // leaving them out would break the check that no box appears.
  rig.write("software.xml",
            List({Entry("CDTOOL", "CDKEY",
                        "<OS><SETUP_TYPE>1</SETUP_TYPE><SETUP SILENT_UPPAR=\"\" FIND=\"\" TIME_LEN=\"5\">"
                        "tools\\\\cdsetup.exe</SETUP></OS>")}));
  EXPECT_TRUE(webagent::Catalog_Item_Install(rig.a, Rig::path("software.xml"), "CDKEY", 1));
  EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\CdTool", "Version"), "3.0");
  EXPECT_TRUE(rig.Boxes().empty());
  // Without the setup anywhere: one box with both messages, and no install.
  rig.write("software.xml",
            List({Entry("CDTOOL", "CDKEY", "<OS><SETUP_TYPE>1</SETUP_TYPE><SETUP>tools\\\\gone.exe</SETUP></OS>")}));
  EXPECT_FALSE(webagent::Catalog_Item_Install(rig.a, Rig::path("software.xml"), "CDKEY", 1));
  // The two attributes the entry lacks give a box each, then the one with both messages.
  ASSERT_EQ(rig.Boxes().size(), 3u);
  // ERROR 12 and ERROR 13 are joined by a line break into one box. The index 2 counts from the
  // start of the test, which holds because the first install showed no box.
  EXPECT_EQ(rig.Boxes()[2].first, "Setup not found.\r\nInsert the CD.");
}

TEST(CatalogItemInstall, InfDriverReplacesTheDevicesDriver) {
  ActionRig rig;
  rig.a.job_type = 1;
  Cancel_Restart();
  // The package only drops an INF with version 7.0; the present driver has 6.0, so the number
  // shows which one the device ends with.
  rig.write("update\\D100\\vga.exe", Installer().file("vga.inf", Inf(false, "7.0")).bytes());
  rig.write("driver_g.xml",
            List({Entry("VGA", "PCI\\\\VEN_8086&amp;DEV_2562&amp;SUBSYS_00021179",
                        "<OS ID=\"D100\" FILENAME=\"vga.exe\"><SETUP_TYPE>2</SETUP_TYPE><SETUP>vga.inf</SETUP>"
                        "<DEL_SW CONDITION=\"driver\"/></OS>")}));
  EXPECT_TRUE(
      webagent::Catalog_Item_Install(rig.a, Rig::path("driver_g.xml"), "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179", 1));
  const auto video = Device(kVideo);
  EXPECT_EQ(video.driver_version, "7.0");
  EXPECT_EQ(video.description, "New video");
  // The removal alone would leave problem 28; 0 shows that the new driver was put on the device
  // afterwards.
  EXPECT_EQ(video.problem, 0);
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\inf\\oem3.inf"));
  // The old driver went first, then the new one came from the unpacked INF.
  std::vector<std::string> ops;
  // The hardware id lookups are left out, so the list holds just the two steps that change the
  // device, in their order.
  for (const auto& e : ncutest::events_of("hwinstall"))
    if (plat::event_field(e, "op") != "FindCompHardwareId") ops.push_back(plat::event_field(e, "op"));
  EXPECT_EQ(ops, (std::vector<std::string>{"RemoveDevice", "UpdateDrv4PNPDevices"}));
  EXPECT_TRUE(Box_Shown(rig, "Restart now?"));
  // Cancel declines the restart, and the install still counts as done.
  EXPECT_EQ(Count("restart"), 0);
}

TEST(CatalogItemInstall, InfDriverFromTheCdRunsInTheWaitWindow) {
  ActionRig rig;
  rig.a.job_type = 1;
  Cancel_Restart();
  // This INF has the Reboot line, so the wait window closes after the question without the pause
  // for the full bar.
  rig.machine.write("C:\\NorvikSetup\\driver\\vga\\v.inf", Inf(true, "8.0"));
  rig.write("driver_g.xml",
            List(
                {Entry("Graphics", "PCI\\\\VEN_8086&amp;DEV_2562&amp;SUBSYS_00021179&amp;REV_01",
                       "<OS><SETUP_TYPE>3</SETUP_TYPE><SETUP SILENT_UPPAR=\"\" FIND=\"\">driver\\\\vga\\\\v.inf</SETUP>"
                       "</OS>")}));
  // The id passed in must carry the same REV part as the entry, because entries are matched by
  // equality; the part is cut later, for the device lookup.
  EXPECT_TRUE(webagent::Catalog_Item_Install(rig.a, Rig::path("driver_g.xml"),
                                             "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01", 1));
  EXPECT_EQ(Device(kVideo).driver_version, "8.0");
  // The revision part went before the lookup; the wait window ran the install.
  const auto finds = ncutest::events_of("hwinstall", "op", "FindCompHardwareId");
  // A single lookup shows that the shortened id found the device at the first attempt.
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(plat::event_field(finds[0], "hardware_id"), "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179");
  EXPECT_EQ(Count("form_shown", "form", "frmWaitTmp"), 1);
  EXPECT_TRUE(Box_Shown(rig, "Restart now?"));
  EXPECT_EQ(Count("restart"), 0);
}
