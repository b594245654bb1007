// Form lifecycle: load, show, activate, unload with QueryUnload, owners, keys, the window
// directory, and WM_CLOSE from another process.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "platform/events.h"
#include "platform/window.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// Records its events into a shared log.
class Recorder : public Form {
 public:
  Recorder(std::string name, std::string* log) : Form(std::move(name)), log_(log) {}
  int cancel_query = 0;
  int cancel_unload = 0;
  int last_mode = -1;

 protected:
  void Form_Load() override { note("Load"); }
  void Form_Activate() override { note("Activate"); }
  void Form_Deactivate() override { note("Deactivate"); }
  void Form_QueryUnload(int& Cancel, int UnloadMode) override {
    note("QueryUnload" + std::to_string(UnloadMode));
    last_mode = UnloadMode;
    Cancel = cancel_query;
  }
  void Form_Unload(int& Cancel) override {
    note("Unload");
    Cancel = cancel_unload;
  }
  void Form_KeyUp(int& KeyCode, int Shift) override {
    note("KeyUp" + std::to_string(KeyCode) + "/" + std::to_string(Shift));
    if (eat_keys) KeyCode = 0;
  }

 public:
  bool eat_keys = false;

 private:
  void note(const std::string& e) { *log_ += Name() + "." + e + " "; }
  std::string* log_;
};

TEST(Form, LoadShowHideUnloadRunTheirEventsInOrder) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::string log;
  Recorder f("frmA", &log);
  f.Load();
  f.Load();
  EXPECT_EQ(log, "frmA.Load ");
  EXPECT_FALSE(f.Visible);
  f.Show();
  f.Show();
  EXPECT_TRUE(f.Visible);
  EXPECT_EQ(log, "frmA.Load frmA.Activate ");
  log.clear();

  f.cancel_query = 1;
  EXPECT_FALSE(f.Unload());
  f.cancel_query = 0;
  f.cancel_unload = 1;
  EXPECT_FALSE(f.Unload());
  EXPECT_TRUE(f.Loaded());
  f.cancel_unload = 0;
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(log, "frmA.QueryUnload1 frmA.QueryUnload1 frmA.Unload frmA.QueryUnload1 frmA.Unload frmA.Deactivate ");
  EXPECT_EQ(Find_Form("FRMA"), nullptr);

  // Setting Visible loads and shows, as Show does.
  log.clear();
  f.Visible = true;
  EXPECT_EQ(log, "frmA.Load frmA.Activate ");
}

TEST(Form, ActivationReturnsToTheOwnerAndOwnedFormsUnloadWithIt) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::string log;
  Recorder owner("frmMain", &log), dialog("frmDlg", &log);
  owner.Show();
  dialog.Show(vbModeless, &owner);
  EXPECT_EQ(dialog.Owner(), &owner);
  EXPECT_EQ(Active_Form(), &dialog);
  dialog.Hide();
  EXPECT_EQ(Active_Form(), &owner);
  EXPECT_EQ(log,
            "frmMain.Load frmMain.Activate frmDlg.Load frmMain.Deactivate frmDlg.Activate frmDlg.Deactivate "
            "frmMain.Activate ");
  log.clear();
  owner.Unload();
  EXPECT_FALSE(dialog.Loaded());
  EXPECT_EQ(dialog.last_mode, vbFormOwner);
  EXPECT_EQ(log, "frmMain.QueryUnload1 frmMain.Unload frmDlg.QueryUnload5 frmDlg.Unload frmMain.Deactivate ");
}

TEST(Form, KeyPreviewLetsTheFormSeeKeysFirst) {
  VirtualSession s;
  std::string log;
  Recorder f("frm", &log);
  TextBox t(&f, "txtFos");
  std::string control_keys;
  t.KeyUp = [&](int& k, int shift) { control_keys += std::to_string(k) + "/" + std::to_string(shift) + " "; };
  f.Show();
  f.key_up(vbKeyF4, vbAltMask);  // no control has the focus: the form gets it
  t.SetFocus();
  f.key_up(65, 0);  // the control alone
  f.KeyPreview = true;
  f.key_up(66, 0);  // both
  f.eat_keys = true;
  f.key_up(67, 0);  // the form swallows it
  EXPECT_EQ(log, "frm.Load frm.Activate frm.KeyUp115/4 frm.KeyUp66/0 frm.KeyUp67/0 ");
  EXPECT_EQ(control_keys, "65/0 66/0 ");
}

TEST(Form, FormsAreInTheWindowDirectoryWithCaptionAndVisibility) {
  ncutest::TempMachine m;
  VirtualSession s;
  Form f("frmMain");
  f.Caption = "Tessaly Main Tray";
  EXPECT_EQ(f.hWnd(), 0u);
  f.Load();
  ASSERT_NE(f.hWnd(), 0u);
  EXPECT_EQ(Form_From_Hwnd(f.hWnd()), &f);
  EXPECT_EQ(plat::find_window(std::nullopt, "Tessaly Main Tray"), f.hWnd());
  auto info = plat::window_info(f.hWnd());
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->visible);
  EXPECT_EQ(info->pid, ::getpid());
  f.Show();
  EXPECT_TRUE(plat::window_info(f.hWnd())->visible);
  f.Caption = "Renamed";
  EXPECT_EQ(plat::get_window_text(f.hWnd()), "Renamed");
  EXPECT_EQ(plat::find_window(std::nullopt, "Tessaly Main Tray"), 0u);
  const plat::Hwnd h = f.hWnd();
  f.Unload();
  EXPECT_FALSE(plat::is_window(h));
  bool shown_logged = false;
  for (const auto& e : plat::read_events()) {
    shown_logged |= plat::event_field(e, "kind") == "form_shown" &&
                    plat::event_field(e, "caption") == "Tessaly Main Tray";
  }
  EXPECT_TRUE(shown_logged);
}

// A child process (this test program again, running only the helper below) that finds the
// window by its caption and sends it WM_CLOSE; its exit code is what SendMessage returned
// + 10, 1 when there is no such window, 2 when the window did not answer.
pid_t send_close_from_child(const std::string& caption) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("NCU_TEST_CLOSE_CAPTION", caption.c_str(), 1);
    ::execl("/proc/self/exe", "test_forms", "--gtest_filter=DISABLED_FormsChild.SendClose",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(3);
  }
  return pid;
}

TEST(DISABLED_FormsChild, SendClose) {
  const char* caption = std::getenv("NCU_TEST_CLOSE_CAPTION");
  if (!caption) GTEST_SKIP();
  const plat::Hwnd h = plat::find_window(std::nullopt, caption);
  if (!h) ::_exit(1);
  plat::WindowMessage msg;
  msg.hwnd = h;
  msg.msg = plat::WM_CLOSE;
  int64_t r = 0;
  if (!plat::send_message_timeout(msg, 15000, &r)) ::_exit(2);
  ::_exit(static_cast<int>(10 + r));
}

int wait_child(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A form's window carries the style its properties give; a style set through its handle
// comes back into them (a locked window loses its minimise box; WS_VISIBLE shows and hides).
TEST(Form, TheWindowStyleFollowsThePropertiesAndBack) {
  ncutest::TempMachine m;
  VirtualSession s;
  Form main("frmMain");
  main.Show();
  const uint32_t style = plat::get_window_style(main.hWnd());
  EXPECT_EQ(style,
            plat::WS_VISIBLE | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX);
  plat::set_window_style(main.hWnd(), plat::WS_VISIBLE);
  EXPECT_FALSE(main.MinButton);
  EXPECT_FALSE(main.MaxButton);
  EXPECT_TRUE(main.Visible);
  plat::set_window_style(main.hWnd(), plat::WS_VISIBLE | plat::WS_MINIMIZEBOX);
  EXPECT_TRUE(main.MinButton);
  plat::set_window_style(main.hWnd(), plat::WS_MINIMIZEBOX);
  EXPECT_FALSE(main.Visible);
  EXPECT_FALSE(plat::window_info(main.hWnd())->visible);

  Form skinned("frmPopup");
  skinned.BorderStyle = vbBSNone;
  skinned.Load();
  EXPECT_EQ(plat::get_window_style(skinned.hWnd()), plat::WS_POPUP);
  skinned.Show();
  EXPECT_EQ(plat::get_window_style(skinned.hWnd()), plat::WS_POPUP | plat::WS_VISIBLE);
}

TEST(Form, CloseFromAnotherProcessRunsQueryUnloadAndUnload) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::string log;
  Recorder f("frmMain", &log);
  f.Caption = "Tessaly Main Tray";
  f.Load();
  log.clear();
  const pid_t child = send_close_from_child("Tessaly Main Tray");
  // The message runs when the program lets its messages run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (f.Loaded() && std::chrono::steady_clock::now() < deadline) {
    plat::wait_window_messages(50);
    Do_Events();
  }
  EXPECT_EQ(wait_child(child), 10);
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.last_mode, vbFormControlMenu);
  EXPECT_EQ(log, "frmMain.QueryUnload0 frmMain.Unload ");
}

class EndsOnClose : public Form {
 public:
  EndsOnClose() : Form("frmEnd") { Caption = "Ends on close"; }
  bool after_end = false;

 protected:
  void Form_QueryUnload(int&, int) override {
    End(4);
    after_end = true;
  }
};

TEST(Form, EndInsideAMessageFromAnotherProcessUnwindsFromDoEvents) {
  ncutest::TempMachine m;
  VirtualSession s;
  EndsOnClose f;
  f.Load();
  const pid_t child = send_close_from_child("Ends on close");
  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  try {
    while (std::chrono::steady_clock::now() < deadline) {
      plat::wait_window_messages(50);
      Do_Events();
    }
  } catch (const ProgramEnd& e) {
    code = e.exit_code;
  }
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(f.after_end);
  EXPECT_EQ(wait_child(child), 10) << "the sender got its answer";
}

TEST(Form, MessageHookAnswersBeforeTheToolkit) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::string log;
  Recorder f("frmMain", &log);
  f.Caption = "Hooked";
  f.Message_Hook = [](const plat::WindowMessage& msg) -> std::optional<int64_t> {
    if (msg.msg == plat::WM_CLOSE) return 7;  // swallowed
    return std::nullopt;
  };
  f.Load();
  const pid_t child = send_close_from_child("Hooked");
  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    plat::wait_window_messages(50);
    Do_Events();
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      code = WEXITSTATUS(status);
      break;
    }
  }
  EXPECT_EQ(code, 17);
  EXPECT_TRUE(f.Loaded());
}

TEST(Form, PixelsOfTheDrawingSurface) {
  VirtualSession s;
  Form f("frmSkin");
  f.BorderStyle = vbBSNone;
  f.Width = 4 * TwipsPerPixel;
  f.Height = 3 * TwipsPerPixel;
  f.BackColor = RGB(1, 2, 3);
  f.Picture = Picture::from_pixels(2, 2, {RGB(255, 0, 255), RGB(9, 9, 9), RGB(8, 8, 8), RGB(7, 7, 7)});
  EXPECT_EQ(f.GetPixel(0, 0), RGB(255, 0, 255));
  EXPECT_EQ(f.GetPixel(1, 1), RGB(7, 7, 7));
  EXPECT_EQ(f.GetPixel(3, 2), RGB(1, 2, 3)) << "beyond the picture: the back colour";
  EXPECT_EQ(f.GetPixel(4, 0), CLR_INVALID) << "outside the window";
  EXPECT_EQ(f.GetPixel(0, -1), CLR_INVALID);
}

}  // namespace

namespace {

// Keys that reach a window as messages (another program, or a test driving a running
// program) go the way the keyboard's do: to the form first with key preview, with Alt as the
// shift state of the SYS forms.
TEST(Form, KeyMessagesReachTheFormAsTheKeyboardsDo) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::string log;
  Recorder f("frmMain", &log);
  f.KeyPreview = true;
  f.Caption = "Keys";
  f.Load();
  log.clear();
  ASSERT_TRUE(plat::post_key(f.hWnd(), vbKeyF4, true));
  ASSERT_TRUE(plat::post_key(f.hWnd(), vbKeyReturn));
  Do_Events();
  EXPECT_EQ(log, "frmMain.KeyUp115/4 frmMain.KeyUp13/0 ");
  EXPECT_FALSE(plat::post_key(f.hWnd() + 2, vbKeyF4, true)) << "no such window";
}

}  // namespace

// A skinned dialog's keys: its picture buttons answer Enter, Tab and Shift+Tab move between
// the ones a person can reach, Esc is its cancel button, Alt+F4 closes it unless its own
// KeyUp takes the key; a form that names no key buttons keeps these keys to its events.
TEST(Form, ADialogsPictureButtonsAnswerTheKeyboard) {
  VirtualSession s;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> keys;  // key code and shift state, pressed in turn
    std::string clicked;
    bool closed;
  } cases[] = {
      {"Enter answers the first button", {{vbKeyReturn, 0}}, "Yes ", false},
      {"Tab, Enter", {{vbKeyTab, 0}, {vbKeyReturn, 0}}, "No ", false},
      {"Tab past the hidden one", {{vbKeyTab, 0}, {vbKeyTab, 0}, {vbKeyReturn, 0}}, "Yes ", false},
      {"Shift+Tab goes round backwards", {{vbKeyTab, vbShiftMask}, {vbKeyReturn, 0}}, "No ", false},
      {"Esc is the cancel button", {{vbKeyEscape, 0}}, "No ", false},
      {"Alt+F4 closes", {{vbKeyF4, vbAltMask}}, "", true},
      {"other keys do nothing", {{65, 0}, {vbKeyF4, 0}}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log, clicked;
    Recorder f("frmAsk", &log);
    Image yes(&f, "img_Yes"), hidden(&f, "img_Help"), no(&f, "img_No");
    hidden.Visible = false;
    yes.Click = [&] { clicked += "Yes "; };
    no.Click = [&] { clicked += "No "; };
    f.Key_Buttons = {&yes, &hidden, &no};
    f.Cancel_Button = &no;
    f.Show();
    EXPECT_EQ(f.ActiveControl(), &yes) << "the first button has the focus when the dialog shows";
    for (const auto& [code, shift] : c.keys) {
      f.key_down(code, shift);
      f.key_up(code, shift);
    }
    EXPECT_EQ(clicked, c.clicked);
    EXPECT_EQ(!f.Loaded(), c.closed);
    if (c.closed) {
      EXPECT_EQ(f.last_mode, vbFormControlMenu);
    }
  }

  std::string log;
  Recorder own("frmOwn", &log);
  Image ok(&own, "img_Ok");
  own.Key_Buttons = {&ok};
  own.KeyPreview = true;
  own.eat_keys = true;  // Alt+F4 asks its own question, say
  own.Show();
  own.key_up(vbKeyF4, vbAltMask);
  EXPECT_TRUE(own.Loaded()) << "a KeyUp that takes Alt+F4 keeps the window";
  own.eat_keys = false;
  // Esc without a cancel button closes the dialog.
  own.key_down(vbKeyEscape);
  EXPECT_FALSE(own.Loaded());

  Recorder plain("frmPlain", &log);
  plain.Show();
  for (int code : {vbKeyEscape, vbKeyReturn, vbKeyTab}) plain.key_down(code);
  plain.key_up(vbKeyF4, vbAltMask);
  EXPECT_TRUE(plain.Loaded()) << "a window without key buttons leaves its keys to its events";
}

// A disabled form (a locked window) takes no click, key or mouse event, its controls none.
TEST(Form, ADisabledFormTakesNoInput) {
  VirtualSession s;
  std::string log;
  Recorder f("frmLocked", &log);
  f.KeyPreview = true;
  Image button(&f, "img_Go");
  int clicks = 0, downs = 0;
  button.Click = [&] { ++clicks; };
  button.MouseDown = [&](int, int, float, float) { ++downs; };
  f.Show();
  f.Enabled = false;
  log.clear();
  button.mouse_click();
  f.key_up(vbKeyF4, vbAltMask);
  f.click();
  EXPECT_EQ(clicks + downs, 0);
  EXPECT_EQ(log, "");
  f.Enabled = true;
  button.mouse_click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 1);
}
