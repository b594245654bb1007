// The control's own windows and helpers: the overlay and the confirmation dialog it shows
// (answers, close image, Alt+F4), the lock of the main program's window, and the small
// lookups.

#include <gtest/gtest.h>

#include "common/main_window.h"
#include "common/user_Msg.h"
#include "forms/dialogs.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "platform/events.h"
#include "platform/process.h"
#include "programs.h"
#include "setupctl_fixture.h"

namespace {

using namespace setupctltest;
using pagecontrols::Windows;

// Clicks a control of the confirmation dialog once it shows (or presses Alt+F4 on it).
class Dialog_Press {
 public:
  // Construct it before Ask and keep it alive until Ask returns. Ask blocks while the dialog
  // shows, so the press can only come from a timer tick that runs during that wait.
  explicit Dialog_Press(std::string control) : control_(std::move(control)) {
    form_.Load();
    timer_.Interval = 10;
    timer_.Tick = [this] {
      forms::Form* d = forms::Find_Form("frmMsgConShow");
      if (!d || !d->Visible.get() || done_) return;
      // Set before the press, so a tick that arrives while the press is handled, or later, does
      // not press again.
      done_ = true;
      caption = d->Caption.get();
      // Caption and places are read before the press, because answering unloads both windows. The
      // -1 stands for no overlay.
      left = Windows().Popup ? Windows().Popup->Left : -1;
      dialog_place = {d->Left, d->Top};
      if (control_ == "AltF4")
        d->key_up(forms::vbKeyF4, forms::vbAltMask);
      else
        d->Controls(control_)->click();
    };
    timer_.Enabled = true;
  }
  std::string caption;
  int left = -1;
  std::pair<int, int> dialog_place;

 private:
  std::string control_;
  bool done_ = false;
  // Declared before timer_, which takes its address on construction.
  forms::Form form_{"Dialog_Press"};
  forms::Timer timer_{&form_, "Timer1"};
};

int16_t Ask(Control_Machine& t, tessalyausetup& c) {
  // 7 is neither Yes (1) nor No (0), so it would come back unchanged if the dialog stored no
  // answer.
  t.m.Run.Dialog_Answer = 7;
  t.m.Guest_Selector = "frmMsgConShow_name";
  pagecontrols::Popup_Show_Wait(t.m, &c.form());
  return t.m.Run.Dialog_Answer;
}

TEST(SetupctlDialogs, ConfirmationAnswersAndTheOverlayCloses) {
  const std::vector<std::pair<const char*, int16_t>> cases = {{"img_Yes", 1}, {"img_No", 0}, {"Img_Exit", 0}};
  for (const auto& [control, answer] : cases) {
    Control_Machine t;
    // The blanks around the pair must not disturb its reading. From 1200,900 the dialog is
    // expected at 2227,1605: 2055 / 2 gives 1027 and 1410 / 2 gives 705.
    common::Center_Ini_Write("userinfo", "main_pos", " 1200,900 ");
    t.list({});
    auto c = t.control();
    Dialog_Press press(control);
    EXPECT_EQ(Ask(t, *c), answer) << control;
    EXPECT_EQ(press.caption, "Norvik Corvane Update Popup") << control;
    EXPECT_EQ(press.left, 1200) << control;
    // Centred on the main window (9135 x 6090 twips at main_pos).
    EXPECT_EQ(press.dialog_place, std::make_pair(1200 + (9135 - 7080) / 2, 900 + (6090 - 4680) / 2)) << control;
    EXPECT_TRUE(t.m.Run.Popup_Done) << control;
    // Closing unloads the forms but keeps the pointers in Windows(), so Loaded() is tested and not
    // null.
    EXPECT_FALSE(Windows().Popup->Loaded()) << control;
    EXPECT_FALSE(Windows().MsgConShow->Loaded()) << control;
    EXPECT_EQ(Windows().Popup->Alpha, pagecontrols::frmPopup::kAlpha) << control;
  }
}

TEST(SetupctlDialogs, AltF4AnsweredYesAnswersNoAndEndsTheMainProgram) {
  Control_Machine t;
  const std::string exe = std::string(kInst) + "tessaly.exe";
  ncutest::install_program(t.machine, "installer", exe);
  plat::Process main = plat::start_process("\"" + exe + "\"", 0);
  t.list({});
  auto c = t.control();
  Dialog_Press press("AltF4");
  // Queued before Ask, since the question Alt+F4 raises comes up inside that call. Yes there ends
  // the main program, while the confirmation itself still counts as No.
  forms::dialogs().answer(forms::vbYes);
  EXPECT_EQ(Ask(t, *c), 0);
  EXPECT_TRUE(main.wait(ncutest::kEventWaitMs));
  // Keeps the started process from outliving a failed test.
  if (main.exit_code() == plat::STILL_ACTIVE) main.terminate(1);
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt,
            common::Lang_Msg_Get("title_msg1") + " " + common::Lang_Msg_Get("altmsg3"));
}

TEST(SetupctlDialogs, MainWindowLockRemovesTheMinimizeBoxUntilUnlocked) {
  Control_Machine t;
  forms::Form main("frmMain_Program");
  // The lock is passed only a flag, so the window has to be recognisable by this caption.
  main.Caption = common::Lang_Msg_Get("title_msg1") + " Main Program";
  main.Show();
  const std::vector<std::pair<bool, uint32_t>> cases = {{true, plat::WS_VISIBLE},
                                                        {false, plat::WS_VISIBLE | plat::WS_MINIMIZEBOX},
                                                        {true, plat::WS_VISIBLE}};
  for (const auto& [lock, style] : cases) {
    common::Main_Window_Style_Set(lock);
    EXPECT_EQ(plat::get_window_style(main.hWnd()), style) << lock;
    EXPECT_EQ(main.MinButton, (style & plat::WS_MINIMIZEBOX) != 0) << lock;
    EXPECT_TRUE(main.Visible.get()) << lock;
  }
  main.Unload();
  common::Main_Window_Style_Set(true);
  // One event for each case above; a fourth would mean the call after Unload still changed a
  // window.
  EXPECT_EQ(ncutest::events_of("window_style").size(), 3u) << "no main window, nothing changes";
}

TEST(SetupctlDialogs, Lookups) {
  Control_Machine t;
  t.m.Data_Folder = kInst;
  EXPECT_EQ(pagecontrols::Iid_To_Text(std::nullopt), "");
  // Length 44 takes in the 38 characters of the identifier, the NUL, the junk and the literal's
  // terminator. The result stops at the first NUL, with hex letters in upper case.
  EXPECT_EQ(pagecontrols::Iid_To_Text(std::string_view("{00020400-0000-0000-c000-000000000046}\0junk", 44)),
            "{00020400-0000-0000-C000-000000000046}");
  t.down({{"1_D_a", "Chipset"}});
  EXPECT_EQ(pagecontrols::Reason_Title_Get(t.m, "1_D_a"), "Chipset");
  EXPECT_EQ(pagecontrols::Reason_Title_Get(t.m, "1_d_a"), "");
  // No record has this id, so the title is what follows the cd_D_ prefix.
  EXPECT_EQ(pagecontrols::Reason_Title_Get(t.m, "cd_D_LANFIX"), "LANFIX");
  t.machine.write(std::string(kInst) + "brow_string.xml",
                  "<root><ERROR NO='2'>two</ERROR><ERROR NO='3'>three</ERROR><TITLE>Title</TITLE></root>");
  // The element name matches regardless of case, and the last argument picks the entry by its NO.
  EXPECT_EQ(pagecontrols::get_xmlfile(t.m, "error", "3"), "three");
  EXPECT_EQ(pagecontrols::get_xmlfile(t.m, "title", ""), "Title");
  EXPECT_EQ(pagecontrols::get_xmlfile(t.m, "error", "9"), "");
  // The quotes must count as part of the number sought; read as a condition, the text would match
  // an entry.
  EXPECT_EQ(pagecontrols::get_xmlfile(t.m, "error", "2' or '1'='1"), "");
}

}  // namespace
