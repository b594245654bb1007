// The keyboard on the tray program's skinned windows, each opened as its road opens it: Tab
// and Shift+Tab move between the picture buttons, Enter answers the one with the focus (the
// first when the window shows), Esc answers No or closes, Alt+F4 asks the program's quit
// question where the window has it. The keyboard is on the window, not on its backdrop.

#include "platform/events.h"
#include "tray_fixture.h"

namespace {

using traytest::Tray;

struct Key {
  int code;
  int shift = 0;
};
// Tab and Shift+Tab share one key code and differ only in the shift mask, so code that tells them
// apart must look at both fields.
const Key kTab{forms::vbKeyTab}, kBackTab{forms::vbKeyTab, forms::vbShiftMask}, kEnter{forms::vbKeyReturn},
    kEsc{forms::vbKeyEscape}, kAltF4{forms::vbKeyF4, forms::vbAltMask};

// A key pressed and released on a window, as the display hands it over: the release reaches
// only a window that is still there.
void Press(forms::Form& f, Key k) {
  f.key_down(k.code, k.shift);
  if (f.Loaded()) f.key_up(k.code, k.shift);
}

// Names the keys for the failure trace, with a space between them: {kBackTab, kEnter} gives
// "Shift+Tab Enter". A code without a line below would add no name, so a new key needs its own
// line here.
std::string Key_Names(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    if (!out.empty()) out += " ";
    if (k.code == forms::vbKeyTab) out += k.shift ? "Shift+Tab" : "Tab";
    if (k.code == forms::vbKeyReturn) out += "Enter";
    if (k.code == forms::vbKeyEscape) out += "Esc";
    if (k.code == forms::vbKeyF4) out += "Alt+F4";
  }
  return out;
}

// Being loaded is not enough: a window that was hidden but goes on working, as the download window
// after Esc, does not count as shown.
bool Shown(const forms::Form& f) { return f.Loaded() && f.Visible.get(); }

// One table drives the test. The lambdas capture by reference, so they read p and started when
// they run and thus follow the new program that the loop creates for each case.
TEST_F(Tray, KeysAnswerTheSkinnedWindowsAsTheirButtonsDo) {
  p->e.Inst_Path = traytest::kInst;
  const std::string ready = updates[0].id, other = updates[1].id;
  // The three roads build on each other: popup, then notice through a click on the message, then
  // details through a click on Details. A change to the wait or the click here reaches the later
  // two as well.
  const auto popup = [&]() -> forms::Form& {
    Act([&] { traycenter::Update_Popup_Show(*p, "opt2_msg1"); });
    Run(2500);
    return p->Popup;
  };
  // The install run itself is the install window's road: here its start is only seen.
  std::string started;
  const auto notice = [&]() -> forms::Form& {
    popup();
    Act([&] { p->Popup.lbl_Msg.click(); });
    Run(150);
    // The handler is replaced once the window is open, so Enter on this button leaves only a word
    // in started, which the checks compare.
    p->Update_Start.cmdinstall.Click = [&] { started = "install"; };
    return p->Update_Start;
  };
  const auto details = [&]() -> forms::Form& {
    notice();
    Act([&] { p->Update_Start.cmd_detail.click(); });
    Run(150);
    p->Update_Detail.cmdStart.Click = [&] { started = "start"; };
    return p->Update_Detail;
  };
  // Index 0 and hidden boxes are left out here and in rows() alike, so the two counts can be
  // compared: equal counts mean that every visible box is ticked.
  const auto ticked = [&] {
    int n = 0;
    for (int i : p->Update_Detail.Check1.Indexes())
      if (i > 0 && p->Update_Detail.Check1(i).Visible.get() && p->Update_Detail.Check1(i).Value == 1) ++n;
    return n;
  };
  const auto rows = [&] {
    int n = 0;
    for (int i : p->Update_Detail.Check1.Indexes())
      if (i > 0 && p->Update_Detail.Check1(i).Visible.get()) ++n;
    return n;
  };
  struct Case {
    const char* window;
    std::function<forms::Form&()> open;
    std::vector<Key> keys;
    std::function<void()> check;  // what follows the keys
    // 0 also means that no question is expected; the loop then queues no answer and does not count
    // the boxes.
    int answer = 0;               // the answer to a question box the keys bring, if any
  };
  const std::vector<Case> cases = {
      {"the popup",
       popup,
       {kEnter},
       [&] {
         EXPECT_FALSE(p->Popup.Loaded());
         // The notice that follows may have taken over the backdrop, so a visible backdrop is no
         // failure here. It fails only while it still names the popup as its owner.
         EXPECT_FALSE(p->Trans.Loaded() && p->Trans.Visible.get() && p->st.Trans_Owner_Name == "fmmsgshow");
         EXPECT_TRUE(p->Update_Start.Loaded()) << "Enter takes the offer as the message's click does";
         EXPECT_EQ(p->st.Dbl_Click_Target, "inst") << "the icon's double click opens the notice again";
       }},
      {"the popup",
       popup,
       {kTab, kEnter},
       [&] { EXPECT_TRUE(p->Update_Start.Loaded()) << "Tab keeps the focus on the message"; }},
      {"the popup",
       popup,
       {kEsc},
       [&] {
         EXPECT_FALSE(p->Popup.Loaded());
         // No window follows the popup after Esc, so the backdrop must be gone altogether, unlike
         // after Enter.
         EXPECT_FALSE(p->Trans.Loaded());
         EXPECT_FALSE(p->Update_Start.Loaded());
         EXPECT_EQ(p->st.Dbl_Click_Target, "inst") << "the icon's double click opens the offer later";
       }},
      {"the popup",
       popup,
       {kAltF4},
       [&] {
         EXPECT_FALSE(ended);
         EXPECT_TRUE(Shown(p->Popup)) << "No to the quit question keeps the popup";
       },
       forms::vbNo},
      {"the popup", popup, {kAltF4}, [&] { EXPECT_TRUE(ended); }, forms::vbYes},
      {"the install notice", notice, {kEnter}, [&] { EXPECT_EQ(started, "install") << "Enter installs at first"; }},
      {"the install notice",
       notice,
       {kTab, kEnter},
       [&] {
         EXPECT_FALSE(p->Update_Start.Loaded());
         EXPECT_TRUE(Shown(p->Update_Detail)) << "Tab moves to Details";
         // Shows that Enter went to Details alone and did not also press the install button, which
         // had the focus at first.
         EXPECT_EQ(started, "");
       }},
      {"the install notice", notice, {kTab, kTab, kEnter}, [&] { EXPECT_EQ(started, "install") << "Tab goes round"; }},
      {"the install notice",
       notice,
       {kEsc},
       [&] {
         EXPECT_FALSE(p->Update_Start.Loaded());
         EXPECT_FALSE(p->Update_Detail.Loaded());
         EXPECT_EQ(started, "");
       }},
      {"the install notice",
       notice,
       {kAltF4},
       [&] {
         EXPECT_FALSE(ended);
         EXPECT_TRUE(Shown(p->Update_Start));
       },
       forms::vbNo},
      {"the install checklist",
       details,
       {kTab, kTab, kEnter},
       [&] {
         EXPECT_TRUE(Shown(p->Update_Detail));
         EXPECT_EQ(ticked(), 0) << "the third button is Cancel all";
       }},
      {"the install checklist",
       details,
       {kBackTab, kEnter, kBackTab, kEnter},
       [&] {
         EXPECT_TRUE(Shown(p->Update_Detail));
         // From the first of three buttons Shift+Tab wraps to the third, where Enter clears the
         // ticks; the next Shift+Tab reaches the second, where Enter sets them. Clearing first
         // matters, as the boxes might otherwise be ticked from the start.
         EXPECT_EQ(ticked(), rows()) << "Shift+Tab goes back: Cancel all, then Select all";
         // Without visible rows the comparison above would hold as 0 == 0 and prove nothing.
         EXPECT_GT(rows(), 0);
       }},
      {"the install checklist", details, {kEnter}, [&] { EXPECT_EQ(started, "start") << "Enter starts"; }},
      {"the install checklist",
       details,
       {kEsc},
       [&] {
         EXPECT_FALSE(p->Update_Detail.Loaded());
         EXPECT_FALSE(p->Trans.Loaded());
         EXPECT_EQ(started, "");
       }},
      {"the install checklist", details, {kAltF4}, [&] { EXPECT_TRUE(Shown(p->Update_Detail)); }, forms::vbNo},
      {"the urgent window",
       [&]() -> forms::Form& {
         p->Pri.Load();
         p->Backdrop_Show(p->Pri, "frmpri");
         return p->Pri;
       },
       {kEsc},
       [&] {
         EXPECT_FALSE(p->Pri.Visible.get()) << "Esc hides it as its close picture does";
         EXPECT_FALSE(p->Trans.Visible.get());
       }},
      {"the urgent window while it installs",
       [&]() -> forms::Form& {
         p->Pri.Load();
         // The phase is set before the keys arrive, since it alone makes this case differ from the
         // plain urgent window.
         p->st.Pri_Phase = std::string(traycenter::kPhaseSetup);
         p->Backdrop_Show(p->Pri, "frmpri");
         return p->Pri;
       },
       {kAltF4},
       [&] { EXPECT_TRUE(Shown(p->Pri)) << "the key does nothing while it installs"; }},
      {"the download window",
       [&]() -> forms::Form& {
         p->DownTmp.Load();
         p->Backdrop_Show(p->DownTmp, "frmdowntmp");
         return p->DownTmp;
       },
       {kEsc},
       [&] {
         EXPECT_TRUE(p->DownTmp.Loaded()) << "the download goes on";
         EXPECT_FALSE(p->DownTmp.Visible.get());
         EXPECT_FALSE(p->Trans.Visible.get());
       }},
      {"the download window",
       [&]() -> forms::Form& {
         p->DownTmp.Load();
         p->Backdrop_Show(p->DownTmp, "frmdowntmp");
         return p->DownTmp;
       },
       {kAltF4},
       [&] { EXPECT_TRUE(Shown(p->DownTmp)) << "No to its question keeps it"; },
       forms::vbNo},
      {"the end notice of the urgent run",
       [&]() -> forms::Form& {
         p->End_Form.Show();
         return p->End_Form;
       },
       {kEnter},
       [&] {
         // Closing this notice leaves the program running, whereas OK on the end notice in the
         // last case ends it.
         EXPECT_FALSE(ended);
         EXPECT_FALSE(p->End_Form.Loaded());
       }},
      {"the end notice of the urgent run",
       [&]() -> forms::Form& {
         p->End_Form.Show();
         return p->End_Form;
       },
       {kEsc},
       [&] { EXPECT_FALSE(p->End_Form.Loaded()); }},
      {"the end notice",
       [&]() -> forms::Form& {
         // The window is only loaded here, not shown; it has to appear by itself during the wait,
         // because the loop asserts that it is visible.
         p->Update_End.Load();
         Run(150);
         return p->Update_End;
       },
       {kEnter},
       [&] { EXPECT_TRUE(ended) << "OK ends the program"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + ": " + Key_Names(c.keys));
    ended = false;
    // Each case starts from fresh forms, a fresh program and a rewritten item list, so nothing an
    // earlier case closed, ticked or ended carries over.
    forms::reset_all();
    started.clear();
    p = std::make_unique<traycenter::Tray_Program>();
    p->e.Inst_Path = traytest::kInst;
    // Both items are written as not installed, downloaded and selected, which makes the popup
    // offer the install rather than the download.
    Items_Write({{ready, "0", "1", "1"}, {other, "0", "1", "1"}});
    // The windows are members of the program, so this pointer stays valid after a key unloads the
    // window, until the next case replaces p.
    forms::Form* f = nullptr;
    Act([&] { f = &c.open(); });
    ASSERT_FALSE(ended);
    ASSERT_TRUE(f && Shown(*f));
    // The backdrop came up after the window, yet the keys go to the window.
    EXPECT_EQ(forms::Active_Form(), f);
    // The answer is queued after the window has opened, so it is meant for the question the keys
    // bring. The count taken next lets the check below see only boxes shown from then on.
    if (c.answer) forms::dialogs().answer(c.answer);
    const size_t boxes = forms::dialogs().shown().size();
    for (const Key& k : c.keys) {
      // A key may close the window or end the program; the keys left over then have no receiver
      // and are dropped.
      if (!f->Loaded() || ended) break;
      Act([&] { Press(*f, k); });
    }
    Run(150);
    if (c.answer) {
      EXPECT_EQ(forms::dialogs().shown().size() - boxes, 1u) << "the question the keys asked";
    }
    c.check();
  }
}

// A dialog dragged by the mouse gets its backdrop back under it when the button is released,
// and keeps the keyboard.
TEST_F(Tray, TheKeyboardStaysWithADialogDraggedWithItsBackdrop) {
  p->e.Inst_Path = traytest::kInst;
  engine::frmDownTmp& d = p->DownTmp;
  d.Move(3000, 2000);
  p->Backdrop_Show(d, "frmdowntmp");
  ASSERT_EQ(forms::Active_Form(), &d);
  // The drag goes from (150, 120) to (450, 270), 300 to the right and 150 down, and the release
  // comes at the last point of the move.
  d.mouse_down(forms::vbLeftButton, 0, 150, 120);
  d.mouse_move(forms::vbLeftButton, 0, 450, 270);
  d.mouse_up(forms::vbLeftButton, 0, 450, 270);
  Run(100);
  // The backdrop must be back before the focus is checked, or the test would pass without the
  // situation it is about.
  ASSERT_TRUE(p->Trans.Visible.get());
  EXPECT_EQ(forms::Active_Form(), &d);
  Press(d, kEsc);
  EXPECT_FALSE(d.Visible.get()) << "Esc after the drag reaches the window";
}

// The yes/no questions that the install asks modally: Enter answers the button with the
// focus (Yes first), Tab and Shift+Tab move it, Esc answers No; Alt+F4 asks whether to quit
// and, answered No, leaves the question waiting.
TEST_F(Tray, KeysAnswerTheInstallsQuestions) {
  p->e.Inst_Path = traytest::kInst;
  struct Case {
    std::vector<Key> keys;
    int answer;
  };
  // 1 is Yes and 0 is No. With two buttons, Tab twice returns to Yes and Shift+Tab from Yes wraps
  // to No. In the last case Enter still gives 1, so the refused quit question leaves the focus on
  // Yes.
  const std::vector<Case> cases = {
      {{kEnter}, 1}, {{kTab, kEnter}, 0}, {{kTab, kTab, kEnter}, 1}, {{kBackTab, kEnter}, 0},
      {{kEsc}, 0},   {{kTab, kEsc}, 0},   {{kAltF4, kEnter}, 1},
  };
  const std::vector<std::pair<const char*, std::function<void()>>> questions = {
      {"the prerequisite question", [&] { p->MsgConShow.Show(forms::vbModal); }},
      {"the insert-CD question", [&] { p->MsgCDShow.Ask(nullptr); }},
  };
  for (const auto& [what, ask] : questions)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(what) + ": " + Key_Names(c.keys));
      // 5 is neither answer, so a question that closes without storing one fails the comparison
      // below.
      p->st.Dialog_Answer = 5;
      int quit_questions = 0;
      forms::dialogs().handler = [&](const forms::MsgBoxRequest&) -> std::optional<int> {
        ++quit_questions;
        return forms::vbNo;
      };
      // The keys are pressed from inside the modal call, because ask() does not return until the
      // question is closed.
      forms::dialogs().on_modal = [&](forms::Form& f) {
        EXPECT_EQ(forms::Active_Form(), &f);
        for (const Key& k : c.keys) {
          if (!f.Loaded()) break;
          Press(f, k);
        }
        if (f.Loaded()) {
          ADD_FAILURE() << "the keys left the question open";
          // Closes the question by force after recording the failure, so that the modal call can
          // return and the remaining cases still run.
          f.Unload();
        }
      };
      ASSERT_TRUE(Act(ask));
      // Both callbacks hold references to this round's locals and must not stay set once the round
      // is over.
      forms::dialogs().on_modal = nullptr;
      forms::dialogs().handler = nullptr;
      EXPECT_EQ(p->st.Dialog_Answer, c.answer);
      // Alt+F4 must bring exactly one quit question and the other keys none. Looking at the first
      // key is enough, as the table uses Alt+F4 only there.
      EXPECT_EQ(quit_questions, c.keys.front().code == forms::vbKeyF4 ? 1 : 0);
    }
}

}  // namespace
