// The tray program's icon record, its removal with the traywatch restart, the shell's
// "open" and the horizontal scroll width of a list box.

#include <gtest/gtest.h>

#include <filesystem>

#include "common/App_Path.h"
#include "common/Module1_Tray.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "platform/ansi.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

// ProgFolder makes this the program folder, so msg_lang.xml, the in-folder traywatch.exe and the
// probe programs below are placed under it.
constexpr const char* kProg = "C:\\Program Files\\Norvik\\update";

// Stands in for the tray program's main form. The icon's callback message is 512, WM_MOUSEMOVE, so
// the shell's notification reaches picTemp as a mouse move whose X carries the real message number
// in twips. The handler divides by TwipsPerPixel to get that number back and records it in mouse.
struct Main : forms::Form {
  Main() : Form("frmMain") {
    Caption = "Tessaly Main Tray";
    picTemp.MouseMove = [this](int, int, float X, float) {
      mouse.push_back(static_cast<int>(X) / forms::TwipsPerPixel);
    };
  }
  forms::PictureBox picTemp{this, "picTemp"};
  std::vector<int> mouse;
};

// Writes the same title under both languages, so the tip does not depend on which language the
// machine's facts select. The title goes into the XML as it stands and must not contain characters
// that XML reserves.
void msg_table(const ncutest::TempMachine& m, const std::string& title) {
  m.write(std::string(kProg) + "\\msg_lang.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><korean><title_msg1>" + title +
              "</title_msg1></korean><english><title_msg1>" + title + "</title_msg1></english></root>");
}

// The program folder is state of the whole process. The destructor clears it even when an ASSERT
// leaves a test early, so the next test does not inherit it.
struct ProgFolder {
  ProgFolder() { common::App_Path_Set(kProg); }
  ~ProgFolder() { common::App_Path_Set(""); }
};

TEST(TrayIcon, AddFillsTheRecordAndTheShellKeepsTheTip) {
  ncutest::TempMachine m(ncutest::kKoreanNotebook);
  ProgFolder prog;
  // 40 Korean characters: 80 bytes in the code page, more than the field holds.
  std::string title;
  // Each of these characters takes three bytes in UTF-8 but two in the Korean code page, so the
  // string is 120 bytes long here and 80 there.
  for (int i = 0; i < 40; ++i) title += "업";
  msg_table(m, title);
  m.write("C:\\icon.ico", "icon");
  forms::VirtualSession s;
  Main f;
  f.Icon = forms::LoadPicture("C:\\icon.ico");
  f.Load();
  common::Tray_Icon_State st;
  common::Tray_Icon_Add(st, f);
  EXPECT_TRUE(st.Tray_Icon_Shown);
  const forms::NOTIFYICONDATA& d = st.Tray_Icon_Data;
  // The size of the 32-bit ANSI record with a 64-byte tip: six fields of 4 bytes make 24, and 24 +
  // 64 = 88.
  EXPECT_EQ(d.cbSize, 88);
  EXPECT_EQ(d.hWnd, f.picTemp.hWnd());
  EXPECT_EQ(d.uID, 1);
  // NIF_MESSAGE, NIF_ICON and NIF_TIP together: 1 + 2 + 4.
  EXPECT_EQ(d.uFlags, 7);
  EXPECT_EQ(d.uCallbackMessage, 512);
  EXPECT_EQ(d.hIcon, f.Icon.Handle());
  // The record still holds the whole title with its NUL. The cut to the field's size shows only in
  // the icon that the shell keeps, checked below.
  EXPECT_EQ(d.szTip, title + '\0');
  const auto icon = forms::tray().find(f.picTemp.hWnd(), 1);
  ASSERT_TRUE(icon);
  // The tip field has 64 bytes including the NUL. 31 characters take 62 bytes; a 32nd would fill
  // all 64 and leave no room for the NUL.
  EXPECT_EQ(icon->tip_ansi.size(), 62u) << "31 double-byte characters fit before the NUL";
  // The same 31 characters counted in UTF-8, 93 bytes: the cut falls between characters and leaves
  // no half of one.
  EXPECT_EQ(icon->tip, title.substr(0, 31 * 3));
  // The icon's mouse messages reach picTemp.
  forms::tray().send(forms::WM_LBUTTONDBLCLK);
  // 515 is WM_LBUTTONDBLCLK, recovered from X by the form's handler.
  EXPECT_EQ(f.mouse, (std::vector<int>{515}));
}

// Gives the first process with exactly this name, or 0 when none runs. The tests use 0 as "not
// running".
int traywatch_pid() {
  for (const auto& e : plat::process_snapshot())
    if (e.exe_name == "traywatch.exe") return e.pid;
  return 0;
}

// Removing the icon ends a running traywatch in both rounds. A new one is started only if the
// program folder holds traywatch.exe.
TEST(TrayIcon, RemoveRestartsTraywatchOnlyFromTheProgramFolder) {
  for (const bool in_prog : {true, false}) {
    SCOPED_TRACE(in_prog ? "traywatch in the program folder" : "traywatch elsewhere");
    ncutest::TempMachine m;
    ProgFolder prog;
    msg_table(m, "Update Center");
    const std::string exe = in_prog ? std::string(kProg) + "\\traywatch.exe" : "C:\\Other\\traywatch.exe";
    ncutest::install_program(m, "traywatch", exe);
    ncutest::ProcessReaper reaper;
    forms::VirtualSession s;
    Main f;
    f.Load();
    common::Tray_Icon_State st;
    common::Tray_Icon_Add(st, f);
    // The quotes keep the path in one piece, since "Program Files" contains a blank.
    plat::Process first = plat::start_process("\"" + exe + "\"", plat::kShowHide);
    ASSERT_TRUE(first.valid());
    // The new process may not be in the snapshot at once. Without the wait, the removal could run
    // before there is a traywatch to end.
    ASSERT_TRUE(ncutest::wait_until([] { return traywatch_pid() != 0; }));

    common::Tray_Icon_Remove(st, f);
    EXPECT_FALSE(st.Tray_Icon_Shown);
    EXPECT_TRUE(forms::tray().icons().empty());
    EXPECT_NE(first.exit_code(), plat::STILL_ACTIVE) << "the running traywatch was ended";
    const int now = traywatch_pid();
    if (in_prog) {
      ASSERT_NE(now, 0);
      // A different process ID shows that this is a new instance and not the first one left
      // running.
      EXPECT_NE(now, first.pid());
      // A second snapshot gives the details that traywatch_pid drops: the window state and the
      // path the process was started from.
      for (const auto& e : plat::process_snapshot()) {
        if (e.pid == now) {
          EXPECT_EQ(e.show, "hidden");
          EXPECT_EQ(e.module_path, exe);
        }
      }
    } else {
      EXPECT_EQ(now, 0);
    }
  }
}

TEST(ShellOpen, IsRecordedWithTheProgramFolder) {
  ncutest::TempMachine m;
  ProgFolder prog;
  m.write("C:\\docs\\readme.txt", "x");
  common::Shell_Open("C:\\docs\\readme.txt");
  const auto opened = ncutest::events_of("shell_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(plat::event_field(opened[0], "file"), "C:\\docs\\readme.txt");
  EXPECT_EQ(plat::event_field(opened[0], "verb"), "open");
  // The working folder is the program folder, not the folder of the document being opened.
  EXPECT_EQ(plat::event_field(opened[0], "folder"), kProg);
  EXPECT_EQ(plat::event_field(opened[0], "show"), "normal");
  EXPECT_EQ(plat::event_field(opened[0], "parameters"), "");
}

TEST(ShellOpen, HandsItsParametersToTheProgramItStarts) {
  ncutest::TempMachine m;
  ncutest::ProcessReaper reaper;
  ProgFolder prog;
  const std::string exe = std::string(kProg) + "\\tessaly.exe";
  // The probe is installed under another program's name, but its events still carry the kind
  // "winprobe".
  ncutest::install_program(m, "winprobe", exe);
  common::Shell_Open(exe, "-proinfo");
  const auto opened = ncutest::events_of("shell_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(plat::event_field(opened[0], "parameters"), "-proinfo");
  // The started program reports its arguments and folder itself, some time after Shell_Open has
  // returned.
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("winprobe").empty(); }));
  const auto started = ncutest::events_of("winprobe");
  EXPECT_EQ(plat::event_field(started[0], "args"), "-proinfo");
  EXPECT_EQ(plat::event_field(started[0], "cwd"), kProg);
}

// The program starts in the program folder even while another drive is current, and no
// drive's current folder moves.
TEST(ShellOpen, StartsAProgramInTheProgramFolderAndLeavesTheCurrentFoldersAlone) {
  ncutest::TempMachine m;
  ncutest::ProcessReaper reaper;
  ProgFolder prog;
  ncutest::install_program(m, "winprobe", std::string(kProg) + "\\tool.exe");
  // The folder is made directly under the machine's root so that D:\work exists before it becomes
  // the current folder.
  std::filesystem::create_directories(m.root() / "drives/d/work");
  // Each drive remembers its own current folder. This sets the one for C while C is current; the
  // next two lines then switch to D and set a different one there.
  ASSERT_TRUE(plat::set_current_dir("C:\\WINDOWS"));
  ASSERT_TRUE(plat::set_current_drive('D'));
  ASSERT_TRUE(plat::set_current_dir("D:\\work"));
  common::Shell_Open(std::string(kProg) + "\\tool.exe");
  std::vector<plat::EventFields> started;
  // The wait fills started itself, so the checks below use the same events that ended the wait.
  ASSERT_TRUE(
      ncutest::wait_until([&] { return !(started = ncutest::events_of("winprobe", "action", "start")).empty(); }));
  EXPECT_EQ(plat::event_field(started[0], "cwd"), kProg);
  EXPECT_EQ(plat::current_dir(), "D:\\work");
  // Going back to C brings up the folder remembered for that drive, which would show a change made
  // on C while D was current.
  ASSERT_TRUE(plat::set_current_drive('C'));
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS");
}

// The extent is the width of the item with the most ANSI bytes (a Korean character counts two)
// and one blank, in pixels of the form's text width: headless every byte is 90 twips, 6 pixels.
TEST(ListHScroll, TheLongestItemByAnsiBytesAndABlank) {
  // The Korean machine is needed for the double-byte counts; the cases with Korean text depend on
  // its code page.
  ncutest::TempMachine m(ncutest::kKoreanNotebook);
  forms::VirtualSession s;
  struct Case {
    std::vector<std::string> items;
    int pixels;
  } cases[] = {
      {{"ab", "abcd", "abc"}, (4 + 1) * 6},
      {{"abcde", "가나다", "x"}, (6 + 1) * 6},  // three Korean characters outweigh five letters
      {{"업", "a"}, (2 + 1) * 6},
      {{}, 6},  // the blank alone
  };
  for (const auto& c : cases) {
    forms::Form f("frmList");
    forms::ListBox list(&f, "List1");
    // A value that no case expects, so the empty list too proves that the extent was set and not
    // just left alone.
    list.HorizontalExtent = 999;
    for (const auto& item : c.items) list.AddItem(item);
    common::List_HScroll_Set(list);
    EXPECT_EQ(list.HorizontalExtent, c.pixels) << (c.items.empty() ? "(empty)" : c.items[0]);
  }
}

}  // namespace
