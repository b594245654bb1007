// Message boxes, modal forms and popup menus through the dialog service.

#include <fstream>

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "platform/events.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// Answers message boxes, modal forms, popup menus and tray messages without a person, from hooks
// and queued answers on dialogs() or from answers.txt in the machine's root. This helper picks one
// kind out of the event log, so a test can check what was shown, how it was answered and by which
// source. Modal forms and popups are answered inside the call that shows them, while the rules for
// shown forms and the tray wait for the next Do_Events. A test may write the file between two
// dialogs, and the next one follows it.
std::vector<plat::EventFields> events_of(std::string_view kind) {
  std::vector<plat::EventFields> out;
  for (auto& e : plat::read_events()) {
    if (plat::event_field(e, "kind") == kind) out.push_back(e);
  }
  return out;
}

TEST(Dialogs, AnswersComeFromTheTestThenTheFileThenTheDefaultButton) {
  ncutest::TempMachine m;
  VirtualSession s;
  // Becomes the caption of a box that is given no title, as the logged rows below show.
  App_Title() = "Tessaly";
  m.write("C:\\dummy.txt", "");
  // A key without a prefix matches any part of the prompt, ignoring case: "free space" answers
  // "Not enough free space".
  std::ofstream(m.root() / "answers.txt") << "# answers\nform:frmX = img_Yes\nfree space = retry\ninsert the CD = no\n";

  // Serves one box only; the next one already falls through to the file.
  dialogs().answer(vbNo);
  EXPECT_EQ(MsgBox("Install now?", vbYesNo + vbQuestion, "Center"), vbNo);                       // test queue
  EXPECT_EQ(MsgBox("Please insert the cd", vbYesNo + vbQuestion), vbNo);                         // file, any case
  EXPECT_EQ(MsgBox("Not enough free space", vbAbortRetryIgnore + vbCritical, "Disk"), vbRetry);  // file
  EXPECT_EQ(MsgBox("Restart now?", vbOKCancel + vbDefaultButton2), vbCancel);                    // default button
  EXPECT_EQ(MessageBox(0, "Done", "Center", vbOKOnly + vbInformation), vbOK);
  // Set after the first five boxes, so they are answered without it. An answer from here is logged
  // as "test", like a queued one.
  dialogs().handler = [](const MsgBoxRequest& r) -> std::optional<int> {
    if (r.prompt == "Quit?") return vbYes;
    return std::nullopt;
  };
  EXPECT_EQ(MsgBox("Quit?", vbYesNo), vbYes);

  const auto logged = events_of("msgbox");
  ASSERT_EQ(logged.size(), 6u);
  // Columns: caption, text, buttons, icon, answer and the source of the answer. MessageBox is
  // logged as the same kind as MsgBox, which makes six rows.
  const std::vector<std::vector<std::string>> want = {
      {"Center", "Install now?", "yesno", "question", "no", "test"},
      {"Tessaly", "Please insert the cd", "yesno", "question", "no", "file"},
      {"Disk", "Not enough free space", "abortretryignore", "critical", "retry", "file"},
      {"Tessaly", "Restart now?", "okcancel", "", "cancel", "default"},
      {"Center", "Done", "ok", "information", "ok", "default"},
      {"Tessaly", "Quit?", "yesno", "", "yes", "test"},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& e = logged[i];
    EXPECT_EQ((std::vector<std::string>{plat::event_field(e, "caption"), plat::event_field(e, "text"),
                                        plat::event_field(e, "buttons"), plat::event_field(e, "icon"),
                                        plat::event_field(e, "answer"), plat::event_field(e, "by")}),
              want[i])
        << "box " << i;
  }
  EXPECT_EQ(dialogs().shown().size(), 6u);
}

TEST(Dialogs, AnAnswerTheBoxDoesNotOfferIsRefused) {
  ncutest::TempMachine m;
  VirtualSession s;
  dialogs().answer(vbYes);
  // The queued Yes is not quietly replaced by the default button: a wrong answer in a test has to
  // show.
  EXPECT_THROW(MsgBox("Done", vbOKOnly), std::logic_error);
}

// Each picture records its answer and unloads the form, which is what lets the modal Show return.
// The -1 means that neither was clicked.
class YesNo : public Form {
 public:
  YesNo() : Form("frmMsgConShow") {
    img_Yes.Click = [this] {
      answer = 1;
      Unload();
    };
    img_No.Click = [this] {
      answer = 0;
      Unload();
    };
  }
  Image img_Yes{this, "img_Yes"};
  Image img_No{this, "img_No"};
  int answer = -1;
};

TEST(Dialogs, ModalFormIsAnsweredByTheTestOrTheAnswerFile) {
  ncutest::TempMachine m;
  VirtualSession s;
  YesNo f;
  // Runs while the form is shown modally, so the click unloads it from inside Show.
  dialogs().on_modal = [](Form& shown) { shown.Controls("img_No")->click(); };
  f.Show(vbModal);
  EXPECT_EQ(f.answer, 0);
  EXPECT_FALSE(f.Loaded());

  // The hook is cleared so that the file decides. The form's name in the rule matches in any case,
  // and Show loads the form again after the first round unloaded it.
  dialogs().on_modal = nullptr;
  std::ofstream(m.root() / "answers.txt") << "form:FRMMSGCONSHOW = img_Yes\n";
  f.Show(vbModal);
  EXPECT_EQ(f.answer, 1);
  const auto logged = events_of("form_modal");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(plat::event_field(logged[1], "answer"), "img_Yes");
}

// A modeless form once shown, and the program's tray icon once added, are acted on by the
// answer file's rules (once per process), from the next Do_Events.
TEST(Dialogs, ShownFormsAndTheTrayIconFollowTheAnswerFile) {
  ncutest::TempMachine m;
  VirtualSession s;
  std::ofstream(m.root() / "answers.txt") << "shown:frmOption = Option3, cmd_Ok\ntray = 515, 517\n";
  Form f("frmOption");
  OptionButton Option3(&f, "Option3");
  CommandButton cmd_Ok(&f, "cmd_Ok");
  std::vector<std::string> clicks;
  Option3.Click = [&] { clicks.push_back(Option3.Value ? "Option3 chosen" : "Option3"); };
  cmd_Ok.Click = [&] { clicks.push_back("cmd_Ok"); };
  // Show itself clicks nothing; the rule's controls are clicked in their listed order by
  // Do_Events.
  f.Show();
  EXPECT_TRUE(clicks.empty());
  Do_Events();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Option3 chosen", "cmd_Ok"}));
  f.Hide();
  f.Show();
  Do_Events();
  EXPECT_EQ(clicks.size(), 2u);

  PictureBox pic(&f, "picTemp");
  std::vector<int> messages;
  // The icon's callback messages arrive here with the numbers of the tray rule in lparam, in the
  // order of the file.
  f.Message_Hook = [&](const plat::WindowMessage& msg) -> std::optional<int64_t> {
    messages.push_back(static_cast<int>(msg.lparam));
    return 0;
  };
  NOTIFYICONDATA d;
  d.hWnd = f.hWnd();
  d.uID = 1;
  d.uFlags = NIF_MESSAGE;
  d.uCallbackMessage = 0x8000;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, d));
  Do_Events();
  EXPECT_EQ(messages, (std::vector<int>{515, 517}));
}

TEST(Dialogs, ModalFormWaitsOnItsTimersAndFailsWhenNothingCanCloseIt) {
  ncutest::TempMachine m;
  VirtualSession s;
  Form f("frmWait");
  Timer t(&f, "Timer1");
  t.Interval = 100;
  int ticks = 0;
  t.Tick = [&] {
    // The third tick comes at 300 ms of virtual time. Hide ends the modal wait but, unlike Unload,
    // leaves the form loaded.
    if (++ticks == 3) {
      t.Enabled = false;
      f.Hide();
    }
  };
  t.Enabled = true;
  f.Show(vbModal);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(s.now(), 300);
  EXPECT_TRUE(f.Loaded());

  Form idle("frmIdle");
  // No timer, hook or file rule could ever close this form, so Show throws instead of waiting
  // forever.
  EXPECT_THROW(idle.Show(vbModal), std::logic_error);
}

class MenuForm : public Form {
 public:
  MenuForm() : Form("frmMain") {
    mnu_Exit.Click = [this] { ++exits; };
  }
  Menu mnuMain{this, "mnuMain"};
  // Naming mnuMain as parent puts the menu among its Items in order of declaration: mnu_Info is 0
  // and mnu_Exit is 1, the index the popup hook uses.
  Menu mnu_Info{this, "mnu_Info", &mnuMain};
  Menu mnu_Exit{this, "mnu_Exit", &mnuMain};
  int exits = 0;
};

TEST(Dialogs, PopupMenuItemsAreChosenByTheTestOrTheFile) {
  ncutest::TempMachine m;
  VirtualSession s;
  MenuForm f;
  f.Load();
  ASSERT_EQ(f.mnuMain.Items().size(), 2u);
  // With no hook and no rule the menu closes with nothing chosen.
  f.PopupMenu(f.mnuMain);
  EXPECT_EQ(f.exits, 0);
  std::ofstream(m.root() / "answers.txt") << "menu:mnuMain = mnu_Exit\n";
  f.PopupMenu(f.mnuMain);
  EXPECT_EQ(f.exits, 1);
  // The file still names mnu_Exit, but exits rises only from 1 to 2: one source answers a popup,
  // not both.
  dialogs().on_popup = [](Form&, Menu& menu) { menu.Items()[1]->click(); };
  f.PopupMenu(f.mnuMain);
  EXPECT_EQ(f.exits, 2);
}

}  // namespace
