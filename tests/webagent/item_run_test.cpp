// The run of one item by its id and the popup windows it shows: the protocol over the main
// program's window (a stand-in window with its caption), the setup watch's names, and the
// download of an item through the agent's download window against the local update server,
// with its faults, on the virtual clock.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "common/App_Path.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "programs.h"
#include "update_server.h"
#include "webagent/item_run.h"
#include "webagent/popup.h"

using namespace agenttest;
using ncutest::Installer;

namespace {

constexpr const char* kMainCaption = "Norvik Corvane Update Main Program";
constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root><TITLE>Norvik Corvane Update</TITLE><MSG NO="9">Unpacking</MSG><MSG NO="12">Please wait</MSG>
<MSG NO="24">Stop?</MSG><MSG NO="25">The main program ends.</MSG><ERROR NO="11">Batch setup runs.</ERROR>
<ERROR NO="12">Setup not found.</ERROR><ERROR NO="13">Insert the CD.</ERROR><ERROR NO="26">Not downloaded.</ERROR>
<ERROR NO="27">Setup missing.</ERROR><ERROR NO="28">The download failed.</ERROR></root>)";

// The main program's window as the agent finds it; its timer looks at the popup windows
// while the protocol runs.
struct Main_Stand_In : forms::Form {
  forms::Timer Look{this, "Look"};
  std::function<void()> On_Look;
  Main_Stand_In() : Form("frmMain") {
    Caption = kMainCaption;
    Look.Interval = 50;
    Look.Tick = [this] {
      if (On_Look) On_Look();
    };
    Show();
    Look.Enabled = true;
  }
};

struct RunRig : Rig {
  forms::VirtualSession session;
  ncutest::ProcessReaper reaper;
  RunRig() {
    write("brow_string.xml", kTexts);
    write("msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    common::App_Path_Set("C:\\Program Files\\Norvik\\update");
    load();
  }
  ~RunRig() { common::App_Path_Set(""); }
  void program_write(std::string_view win, const Installer& i) const { machine.write(win, i.bytes()); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : forms::dialogs().shown()) out.push_back(b.request.prompt);
    return out;
  }
};

bool Has_Min_Box(plat::Hwnd w) { return (plat::get_window_style(w) & plat::WS_MINIMIZEBOX) != 0; }

// What the stand-in saw of the protocol while it ran.
struct Seen {
  bool locked = false, holder_child = false, overlay = false, requested = false;
  int overlay_alpha = -1, overlay_left = -1, overlay_top = -1;
  int requested_left = -1, requested_top = -1;
};

void Look_At(webagent::Agent& a, const Main_Stand_In& main, forms::Form& requested, Seen& seen) {
  webagent::Agent_Windows& w = webagent::Windows_Of(a);
  if (!w.holder.Loaded()) return;
  seen.locked |= !Has_Min_Box(main.hWnd());
  seen.holder_child |= plat::get_parent(w.holder.hWnd()) == main.hWnd();
  if (w.overlay.Loaded() && w.overlay.Visible) {
    seen.overlay = true;
    seen.overlay_alpha = w.overlay.Layered ? w.overlay.Alpha : -1;
    seen.overlay_left = w.overlay.Left;
    seen.overlay_top = w.overlay.Top;
  }
  seen.requested |= requested.Loaded() && requested.Visible && requested.Owner() == &w.overlay;
  if (requested.Loaded() && requested.Visible) {
    seen.requested_left = requested.Left;
    seen.requested_top = requested.Top;
  }
}

}  // namespace

// The holder becomes a child of the main window, the overlay takes the main window's saved
// place and the request's alpha, the requested window is shown by it, and the main window is
// locked until all three have closed.
TEST(PopupProtocol, OverTheMainWindowLockedUntilAllThreeClose) {
  RunRig rig;
  rig.ini("userinfo", "main_pos", " 1500,900 ");
  // The unpack runs until the stand-in has seen the requested window.
  rig.machine.write("C:\\tools\\unpack.exe", ncutest::idle_program());
  Main_Stand_In main;
  ASSERT_TRUE(Has_Min_Box(main.hWnd()));
  webagent::Agent_Windows& w = webagent::Windows_Of(rig.a);
  Seen seen;
  main.On_Look = [&] {
    Look_At(rig.a, main, w.wait, seen);
    if (seen.requested) ncutest::end_programs("unpack.exe");
  };
  w.wait.setup_text.Text = "\"C:\\tools\\unpack.exe\"";
  webagent::Popup_Show(rig.a, "up_FRM_wait");  // requests compare without regard to case
  EXPECT_TRUE(seen.locked);
  EXPECT_TRUE(seen.holder_child);
  EXPECT_TRUE(seen.overlay);
  EXPECT_TRUE(seen.requested);
  EXPECT_EQ(seen.overlay_alpha, 10);
  EXPECT_EQ(seen.overlay_left, 1500);
  EXPECT_EQ(seen.overlay_top, 900);
  // The wait window is centred on the main window, as its overlay covers it.
  EXPECT_EQ(seen.requested_left, 1500 + (9135 - webagent::frm_wait::kWidth) / 2);
  EXPECT_EQ(seen.requested_top, 900 + (6090 - webagent::frm_wait::kHeight) / 2);
  // All three closed, the unpack ran hidden to its end, the main window unlocked.
  EXPECT_FALSE(w.holder.Loaded());
  EXPECT_FALSE(w.overlay.Loaded());
  EXPECT_FALSE(w.wait.Loaded());
  EXPECT_EQ(w.wait.Exit_Code(), 0u);
  EXPECT_TRUE(Has_Min_Box(main.hWnd()));
  EXPECT_EQ(w.wait.Label1.Caption.get(), "Unpacking");
  const auto starts = ncutest::events_of("process_start");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(plat::event_field(starts[0], "show"), "hidden");

  // Without a main window the protocol still completes; the holder stays top-level.
  main.Unload();
  seen = Seen{};
  rig.program_write("C:\\tools\\unpack.exe", Installer());
  w.wait.setup_text.Text = "\"C:\\tools\\unpack.exe\"";
  webagent::Popup_Show(rig.a, webagent::kUpFrmWait);
  EXPECT_FALSE(w.holder.Loaded());
  EXPECT_FALSE(seen.holder_child);
}

// The download window's overlay is the dark one (alpha 180).
TEST(PopupProtocol, TheDownloadWindowsOverlayIsDarker) {
  RunRig rig;
  rig.ini("userinfo", "main_pos", "1500,900");
  Main_Stand_In main;
  webagent::Agent_Windows& w = webagent::Windows_Of(rig.a);
  Seen seen;
  main.On_Look = [&] { Look_At(rig.a, main, w.down, seen); };
  rig.a.down.Run_Mode = "down";
  rig.ini("userinfo", "netuse", "0");  // nothing to fetch: the window runs its list and closes
  w.down.List1.Clear();
  w.down.List1.AddItem("S1");
  webagent::Popup_Show(rig.a, webagent::kUpFrmDownTmp);
  EXPECT_TRUE(seen.requested);
  EXPECT_EQ(seen.overlay_alpha, 180);
  // The download window is centred on the main window, as its overlay covers it.
  EXPECT_EQ(seen.requested_left, 1500 + (9135 - 7080) / 2);
  EXPECT_EQ(seen.requested_top, 900 + (6090 - 4830) / 2);
  EXPECT_FALSE(w.down.Loaded());
  EXPECT_TRUE(rig.a.down.Down_Stop);
  EXPECT_EQ(w.down.lbl_Per.Caption.get(), "100%");
}

// The setup watch waits for the setup, then while the setup's name or a named process runs:
// of a list every name but the last; one name alone; "0" none. Names match the end of the
// exe name without regard to case.
TEST(SetupWatch, NamesItWaitsFor) {
  struct Case {
    const char* find;
    bool waits_for_b;
  } cases[] = {
      {"a.exe,B.EXE,c.exe", true},  // c.exe, last of the list, still runs when it closes
      {"tools\\b.exe", false},      // no exe name ends with a folder
      {"b.exe", true},
      {"0", false},
      {"", false},
  };
  for (const auto& c : cases) {
    RunRig rig;
    rig.program_write("C:\\tools\\setup.exe", Installer());
    rig.machine.write("C:\\tools\\b.exe", ncutest::idle_program());
    rig.machine.write("C:\\tools\\c.exe", ncutest::idle_program());
    plat::Process b = plat::start_process("\"C:\\tools\\b.exe\"", plat::kShowHide);
    plat::Process cc = plat::start_process("\"C:\\tools\\c.exe\"", plat::kShowHide);
    ASSERT_TRUE(b.valid() && cc.valid());
    Main_Stand_In main;
    const int64_t start = rig.session.now();
    constexpr int64_t kEndsAt = 2000;
    main.On_Look = [&] {
      if (rig.session.now() - start >= kEndsAt && b.exit_code() == plat::STILL_ACTIVE) b.terminate(0);
    };
    webagent::frm_find& w = webagent::Windows_Of(rig.a).find;
    w.find_txt.Text = c.find;
    w.setup_text.Text = "\"C:\\tools\\setup.exe\" ";
    webagent::Popup_Show(rig.a, webagent::kUpFrmFind);
    const int64_t took = rig.session.now() - start;
    EXPECT_EQ(took >= kEndsAt, c.waits_for_b) << c.find << " took " << took;
    EXPECT_EQ(w.Exit_Code(), 0u) << c.find;
    EXPECT_EQ(cc.exit_code(), plat::STILL_ACTIVE) << c.find;
    cc.terminate(0);
    b.terminate(0);
  }
}

// A setup that cannot be started ends in the one box with both messages.
TEST(SetupWatch, ASetupThatCannotStartShowsTheSetupMessage) {
  RunRig rig;
  webagent::frm_find& w = webagent::Windows_Of(rig.a).find;
  w.find_txt.Text = "";
  w.setup_text.Text = "\"C:\\tools\\missing.exe\" ";
  webagent::Popup_Show(rig.a, webagent::kUpFrmFind);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"Setup not found.\r\nInsert the CD."}));
  EXPECT_FALSE(w.Loaded());
}

namespace {

constexpr const char* kToolSubKey = "SOFTWARE\\Vendor\\Tool\\2.0";
const std::string kToolKey = std::string("HKEY_LOCAL_MACHINE\\") + kToolSubKey;

// An item of the software list that comes from the network: its package unpacks the setup,
// which writes a registry value and a file.
struct NetRig : RunRig {
  ncutest::UpdateServer server;
  std::string package;
  NetRig() {
    ini("userinfo", "sitename", server.url());
    ini("userinfo", "ipname", "127.0.0.1");
    ini("userinfo", "netuse", "1");
    server.put("/drvdata/check.dat", "ok");
    a.online_flag = true;  // as the site check before the run found it
    const Installer setup = Installer().reg(kToolKey, "Path", "C:\\Tool").file("C:\\Tool\\tool.exe", "tool 2.0");
    package = Installer().file("setup.exe", setup.bytes()).bytes();
    server.put("/drvdata/sw/tool_pkg.exe", package);
    lists(static_cast<int64_t>(package.size()));
  }
  void lists(int64_t list_size) const {
    const std::string size = std::to_string(package.size());
    write("up_temp.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><user_update up_listid=\"S200\" up_filepath=\"sw\" "
          "up_filename=\"tool_pkg.exe\" up_filesize=\"" +
              size + "\" up_reasontitle=\"Tool 2.0\"/></root>");
    write("software.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOFTWARE_LIST><SW><NAME>Tool</NAME><DETECTS>"
          "<DETECT>TOOLKEY</DETECT></DETECTS><OS ID=\"S200\" FILENAME=\"tool_pkg.exe\" FILESIZE=\"" +
              std::to_string(list_size) +
              "\"><SETUP_TYPE>1</SETUP_TYPE><SETUP FIND=\"0\">setup.exe</SETUP></OS>"
              "<SETUP_SW>0</SETUP_SW></SW></SOFTWARE_LIST>");
  }
  bool Installed() const { return webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", kToolSubKey, "Path") == "C:\\Tool"; }
  static std::string Archive() { return Rig::path("update\\S200\\tool_pkg.exe"); }
  std::vector<ncutest::ServerRequest> Transfers() const { return server.requests("/drvdata/sw/tool_pkg.exe"); }
};

}  // namespace

// The download through the window and its outcome: a cut connection resumes by range, a
// whole file answering a ranged request is written from its first byte; a body that never
// arrives whole, 404, 416 and a length that is not the list's are failures: the file is
// never run.
TEST(DownloadRun, ResumeAndFailures) {
  constexpr size_t kFileLength = static_cast<size_t>(-1);  // as many bytes as the file has
  struct Case {
    const char* name;
    std::string faults;  // "%c": a cut past half of the file
    size_t on_disk;      // bytes of rubbish already in the update folder
    int64_t list_delta;  // FILESIZE of the list against the file's length
    bool installed;
  } cases[] = {
      {"whole", "", 0, 0, true},
      {"cut once, resumed by range", "%c", 0, 0, true},
      {"a whole answer to a range is written afresh", "norange", 1000, 0, true},
      {"404", "404", 0, 0, false},
      {"416 to the resume", "416", 1000, 0, false},
      {"every body cut, never resumed", "cut=1000 norange", 0, 0, false},
      {"one byte short of the list's size", "", 0, 1, false},
      {"404 beside rubbish of the file's length", "404", kFileLength, 0, false},
  };
  for (const auto& c : cases) {
    NetRig rig;
    const size_t size = rig.package.size();
    std::string faults = c.faults;
    const size_t cut = size * 6 / 10;
    if (faults == "%c") faults = "cut=" + std::to_string(cut);
    rig.server.set_fault("/drvdata/sw/tool_pkg.exe", faults);
    if (c.list_delta) rig.lists(static_cast<int64_t>(size) + c.list_delta);
    if (c.on_disk) rig.machine.write(NetRig::Archive(), std::string(c.on_disk == kFileLength ? size : c.on_disk, 'x'));
    Main_Stand_In main;
    rig.a.down.download_failed = false;
    const int result = webagent::Update_Item_DownRun(rig.a, "S200", "2", "");
    EXPECT_EQ(result, c.installed ? 1 : 0) << c.name;
    EXPECT_EQ(rig.Installed(), c.installed) << c.name;
    EXPECT_EQ(rig.a.down.download_failed, !c.installed) << c.name;
    const std::string on_disk = plat::read_file(NetRig::Archive()).value_or("");
    if (c.installed) {
      EXPECT_EQ(on_disk, rig.package) << c.name;
    }
    if (!c.installed) {
      EXPECT_TRUE(ncutest::events_of("installer").empty()) << c.name;  // nothing of it ran
      if (c.list_delta == 0) {
        EXPECT_NE(on_disk, rig.package) << c.name;
      }
    }
    EXPECT_TRUE(Has_Min_Box(main.hWnd())) << c.name;
    EXPECT_FALSE(webagent::Windows_Of(rig.a).down.Loaded()) << c.name;
    const auto transfers = rig.Transfers();
    if (std::string(c.name) == "cut once, resumed by range") {
      ASSERT_GE(transfers.size(), 4u);  // probe, cut transfer, probe, resume
      EXPECT_EQ(transfers.back().header("Range"), "bytes=" + std::to_string(cut - 1) + "-");
      EXPECT_EQ(transfers.back().status, "206");
    }
    if (std::string(c.name) == "416 to the resume") {
      EXPECT_EQ(on_disk.size(), 1000u);
      EXPECT_EQ(transfers.back().status, "416");
    }
    // Online, the failures show no box (the page reports them).
    EXPECT_TRUE(rig.Boxes().empty()) << c.name;
  }
}

// Offline the failed download tells the user; a file already whole is not fetched again.
TEST(DownloadRun, OfflineFailureAndAFileAlreadyWhole) {
  NetRig rig;
  rig.server.set_fault("/drvdata/sw/tool_pkg.exe", "404");
  rig.a.online_flag = false;
  Main_Stand_In main;
  EXPECT_EQ(webagent::Update_Item_DownRun(rig.a, "S200", "2", ""), 0);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"The download failed."}));

  rig.server.set_fault("/drvdata/sw/tool_pkg.exe", "");
  rig.server.clear_log();
  rig.machine.write(NetRig::Archive(), rig.package);
  EXPECT_EQ(webagent::Update_Item_DownRun(rig.a, "S200", "2", ""), 1);
  EXPECT_TRUE(rig.Installed());
  const auto transfers = rig.Transfers();
  ASSERT_EQ(transfers.size(), 1u);  // the size probe alone
  EXPECT_EQ(transfers[0].header("Range"), "");
}

// Cancel during the transfer closes the window: the file stays incomplete and is not run,
// and the user, who chose it, gets no message.
TEST(DownloadRun, CancelStopsTheTransferAndTheRun) {
  NetRig rig;
  rig.a.online_flag = false;
  rig.server.set_fault("/drvdata/sw/tool_pkg.exe", "slow=20");
  Main_Stand_In main;
  webagent::frmDownTmp& w = webagent::Windows_Of(rig.a).down;
  main.On_Look = [&] {
    if (w.Loaded() && rig.a.down.transfer.Down_Bytes > 0) w.img_Cancel.click();
  };
  EXPECT_EQ(webagent::Update_Item_DownRun(rig.a, "S200", "2", ""), 0);
  EXPECT_EQ(rig.a.down.User_Cancel, "yes");
  EXPECT_TRUE(rig.a.down.download_failed);
  EXPECT_FALSE(rig.Installed());
  EXPECT_LT(plat::read_file(NetRig::Archive()).value_or("").size(), rig.package.size());
  EXPECT_TRUE(rig.Boxes().empty());
  EXPECT_TRUE(Has_Min_Box(main.hWnd()));
}

// The run from the update folder: a list or item that is missing gives 0 without a message;
// a file not downloaded yet gives the message of the network state.
TEST(ItemRun, MissingListItemOrFile) {
  NetRig rig;
  EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S200", "4"), 0);  // no list of that type
  EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S999", "2"), 0);
  EXPECT_TRUE(rig.Boxes().empty());
  rig.a.online_flag = true;
  EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S200", "2"), 0);
  rig.a.online_flag = false;
  EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S200", "2"), 0);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"Not downloaded.", "Insert the CD."}));
  // Downloaded, it unpacks and installs.
  rig.machine.write(NetRig::Archive(), rig.package);
  EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S200", "2"), 1);
  EXPECT_TRUE(rig.Installed());
}

// Alt+F4 on the download window answered Yes closes it as the user's cancel does, and when
// it has closed the main program is ended through taskend.
TEST(DownloadRun, AltF4AnsweredYesEndsTheMainProgram) {
  NetRig rig;
  rig.server.set_fault("/drvdata/sw/tool_pkg.exe", "slow=20");
  ncutest::install_program(rig.machine, "taskend", Rig::path("taskend.exe"));
  rig.machine.write(Rig::path("tessaly.exe"), ncutest::idle_program());
  plat::Process main_program = plat::start_process("\"" + Rig::path("tessaly.exe") + "\"", plat::kShowHide);
  ASSERT_TRUE(main_program.valid());
  Main_Stand_In main;
  webagent::frmDownTmp& w = webagent::Windows_Of(rig.a).down;
  bool pressed = false;
  main.On_Look = [&] {
    if (pressed || !w.Loaded() || rig.a.down.transfer.Down_Bytes == 0) return;
    pressed = true;
    forms::dialogs().answer(forms::vbYes);
    w.key_up(forms::vbKeyF4, forms::vbAltMask);
  };
  EXPECT_EQ(webagent::Update_Item_DownRun(rig.a, "S200", "2", ""), 0);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(rig.Boxes(), (std::vector<std::string>{"Stop?\r\nThe main program ends."}));
  EXPECT_EQ(rig.a.down.User_Cancel, "yes");
  EXPECT_FALSE(rig.Installed());
  EXPECT_TRUE(main_program.wait(ncutest::kEventWaitMs));
  const auto started = ncutest::events_of("taskend", "action", "start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(plat::event_field(started[0], "names"), "tessaly.exe");
}

// Every setup type but "1" and "4" is a driver: installed only on the Windows versions that
// take drivers (elsewhere the item counts as run once unpacked), and only with a detect text.
TEST(ItemRun, SetupTypesOtherThanOneAndFourAreDrivers) {
  struct Case {
    const char* os;
    const char* detect;
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {"Windows 2000", "PCI\\\\VEN_1", 1, {}},
      {"Windows XP", "", 0, {"No device text"}},
  };
  for (const auto& c : cases) {
    NetRig rig;
    rig.write("brow_string.xml", std::string(kTexts).replace(std::string(kTexts).find("</root>"), 7,
                                                             "<ERROR NO=\"2\">No device text</ERROR></root>"));
    rig.write("software.xml",
              std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><SOFTWARE_LIST><SW><NAME>Tool</NAME><DETECTS>"
                          "<DETECT>") +
                  c.detect +
                  "</DETECT></DETECTS><OS ID=\"S200\" FILENAME=\"tool_pkg.exe\"><SETUP_TYPE> 2 </SETUP_TYPE>"
                  "<SETUP>setup.exe</SETUP></OS><SETUP_SW>0</SETUP_SW></SW></SOFTWARE_LIST>");
    rig.machine.write(NetRig::Archive(), rig.package);
    rig.a.os_name = c.os;
    EXPECT_EQ(webagent::Update_Item_Run(rig.a, "S200", "2"), c.result) << c.os;
    EXPECT_EQ(rig.Boxes(), c.boxes) << c.os;
    // Unpacked either way; the setup program itself never ran.
    EXPECT_TRUE(plat::file_exists(Rig::path("update\\S200\\setup.exe"))) << c.os;
    EXPECT_FALSE(rig.Installed()) << c.os;
  }
}
