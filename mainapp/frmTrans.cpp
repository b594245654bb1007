/*
 * Runs two windows that accompany the main one: a translucent shadow and the question asked before
 * quitting. The shadow's timers hide it during a drag or while the main window is minimised, and
 * put it back in place when the drag flag clears. Quit_Ask shows the question without a modal loop
 * and handles events until Dialog_Answered is set, which happens when the question unloads. The
 * answer travels through Dialog_Answer, so it must be stored before that unload. A yes hides both
 * windows, sets Quit_Flag, unloads them and ends the program.
 */
#include "mainapp/frmTrans.h"

#include <exception>

#include "common/get_userinfo.h"
#include "common/trans.h"
#include "forms/loop.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_Msg.h"

namespace mainapp {

namespace {

// Lets a window go on without a picture, style or region that could not be set. Only
// std::exception and its descendants are swallowed.
template <class F>
void step(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

constexpr int kOnceMs = 100;
constexpr int kFollowMs = 10;
constexpr int kWatchMs = 1000;
constexpr int kWaitMs = 10;
constexpr int kHandPointer = forms::vbCustom;

// Shift has to equal the Alt mask exactly, so Ctrl+Alt+F4 does not count.
bool Alt_F4(int KeyCode, int Shift) { return KeyCode == forms::vbKeyF4 && Shift == forms::vbAltMask; }

}  // namespace

// ---- the shadow ----

frmTrans::frmTrans(Main_Program& p, Main_Windows& w) : Form("frmTrans"), p_(p), w_(w) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  ControlBox = false;
  Width = kShadowWidth;
  Height = kShadowHeight;
  // The picture is kept as drawn at load until Timer1 switches the kept drawing off.
  AutoRedraw = true;
  Timer1.Interval = kOnceMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Interval = kFollowMs;
  Timer2.Enabled = false;
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer3.Interval = kWatchMs;
  // Timer3 is the only timer that runs from the start; Timer1 waits for Form_Load.
  Timer3.Enabled = true;
  Timer3.Tick = [this] { Timer3_Timer(); };
}

void frmTrans::Form_Load() {
  AutoRedraw = true;
  step([&] {
    if (forms::Picture pic = forms::LoadPicture(p_.Auto_Dir + "image\\" + p_.Lang_Folder + "\\main.bmp")) Picture = pic;
    Width = kShadowWidth;
    Height = kShadowHeight;
  });
  // Layered and Alpha are set last, so they stay unchanged if either call on the window handle
  // throws.
  step([&] {
    common::Layered_Style_Set(hWnd());
    common::Layered_Alpha_Set(hWnd(), kShadowAlpha);
    Layered = true;
    Alpha = kShadowAlpha;
  });
  step([&] { common::Corner_Region_Set(*this, common::Trans_Key_Color, kShadowRegionWidth, kShadowRegionHeight); });
  Timer1.Enabled = true;
}

void frmTrans::Shadow_Place() {
  const frmMain& m = w_.Main;
  Move(m.Left - kShadowOffset, m.Top - kShadowOffset);
  Refresh();
}

void frmTrans::Form_Paint() { Shadow_Place(); }

void frmTrans::Timer1_Timer() {
  Timer1.Enabled = false;
  AutoRedraw = false;
}

// While a drag lasts, the shadow stays hidden and the timer keeps ticking. The first tick after it
// moves the shadow before showing it, so it does not appear at the old place, and then stops the
// timer.
void frmTrans::Timer2_Timer() {
  forms::Do_Events();
  if (p_.Drag_Flag) {
    Hide();
    return;
  }
  Shadow_Place();
  Show(forms::vbModeless);
  Timer2.Enabled = false;
}

// Only hides: after a restore, it is Timer2 that shows the shadow again.
void frmTrans::Timer3_Timer() {
  forms::Do_Events();
  forms::Sleep(kWaitMs);
  if (!p_.Drag_Flag && w_.Main.WindowState == kStateMinimized) Hide();
}

void frmTrans::Form_KeyUp(int& KeyCode, int Shift) {
  if (!Alt_F4(KeyCode, Shift)) return;
  // Clearing the key marks it as used; Alt+F4 on the shadow leads to the quit question instead.
  KeyCode = 0;
  // Over a locked main window the shadow asks nothing either.
  if (!w_.Main.Locked()) Quit_Ask(w_);
}

// ---- the quit question ----

frmMsgCDShow::frmMsgCDShow(Main_Program& p, Main_Windows& w) : Form("frmMsgCDShow"), p_(p), w_(w) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  ControlBox = false;
  StartUpPosition = forms::vbStartUpOwner;
  Width = kQuestionWidth;
  Height = kQuestionHeight;
  Label1.Move(510, 795, kQuestionWidth - 2 * 510, 540);
  Label1.Alignment = 2;
  Label1.Font.Bold = true;
  Label1.Font.Size = 9;
  Label1.BackStyle = 0;
  Label1.WordWrap = true;
  Label2.Move(510, 1095, kQuestionWidth - 2 * 510, 270);
  Label2.BackStyle = 0;
  Label2.Visible = false;
  img_Yes.Move(kQuestionYesLeft, kQuestionButtonTop, kQuestionButtonWidth, kQuestionButtonHeight);
  img_No.Move(kQuestionNoLeft, kQuestionButtonTop, kQuestionButtonWidth, kQuestionButtonHeight);
  Img_Exit.Move(3435, 150, 255, 225);
  Imgcur.Visible = false;
  for (int i : {0, 1}) {
    img_Yes_o[i].Visible = false;
    img_No_o[i].Visible = false;
  }
  // Enter answers the button with the focus (Yes when the question shows), Tab moves it, Esc
  // answers No; Alt+F4 closes the question, which answers No as well.
  Key_Buttons = {&img_Yes, &img_No};
  Cancel_Button = &img_No;
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  // The highlight set here stays until the pointer moves over the form itself, where
  // Form_MouseMove puts the plain pictures back.
  img_Yes.MouseMove = [this](int, int, float, float) {
    img_Yes.MousePointer = kHandPointer;
    img_Yes.Picture = img_Yes_o[1].Picture;
  };
  img_No.MouseMove = [this](int, int, float, float) {
    img_No.MousePointer = kHandPointer;
    img_No.Picture = img_No_o[1].Picture;
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
}

void frmMsgCDShow::Form_Load() {
  skin_ = p_.Auto_Dir + "html\\img\\" + p_.Lang_Folder + "\\";
  step([&] { Caption = Lang_Msg_Get(p_, "title_msg1"); });
  step([&] {
    Width = kQuestionWidth;
    Height = kQuestionHeight;
    // An empty result leaves the target's picture alone. The plain button pictures are loaded
    // twice, once to show and once into holder 0, from which the highlight is undone.
    auto load = [&](forms::Picture& target, const char* file) {
      if (forms::Picture pic = forms::LoadPicture(skin_ + file)) target = pic;
    };
    load(Picture, "ps_msg2.bmp");
    load(img_Yes.Picture, "ps_b_yes.jpg");
    load(img_Yes_o[0].Picture, "ps_b_yes.jpg");
    load(img_Yes_o[1].Picture, "ps_b_yes_o.jpg");
    load(img_No.Picture, "ps_b_no.jpg");
    load(img_No_o[0].Picture, "ps_b_no.jpg");
    load(img_No_o[1].Picture, "ps_b_no_o.jpg");
  });
  step([&] { common::Corner_Region_Set(*this, common::Trans_Key_Color, kQuestionRegionWidth, kQuestionRegionHeight); });
  Label1.ForeColor = forms::RGB(0, 5, 112);
  Label2.ForeColor = forms::RGB(77, 77, 77);
}

// Runs for each way of closing, so the wait in Quit_Ask ends even when no button was pressed;
// Dialog_Answer is then still 0, which means no.
void frmMsgCDShow::Form_QueryUnload(int&, int) { w_.Dialog_Answered = true; }

void frmMsgCDShow::Form_MouseMove(int, int, float, float) {
  img_Yes.Picture = img_Yes_o[0].Picture;
  img_No.Picture = img_No_o[0].Picture;
}

void frmMsgCDShow::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void frmMsgCDShow::Answer(int a) {
  // Must come before Unload, which sets Dialog_Answered and so releases the waiting Quit_Ask.
  w_.Dialog_Answer = a;
  Unload();
}

void Quit_Ask(Main_Windows& w) {
  frmMsgCDShow& q = w.Question;
  // Asked again while it waits for its answer (Alt+F4 once more): the question on show is the
  // one that answers.
  if (q.Loaded() && q.Visible) {
    forms::SetForegroundWindow(q.hWnd());
    return;
  }
  step([&] {
    q.Load();
    q.Label1.Caption = Lang_Msg_Get(w.p, "altmsg3");
  });
  // Reset before the question shows, or the answer to an earlier one would end the wait at once.
  w.Dialog_Answered = false;
  w.Dialog_Answer = 0;
  step([&] { q.Show(forms::vbModeless, &w.Main); });
  // The question is the user's: it ends only when its window unloads.
  while (!w.Dialog_Answered) {
    forms::Do_Events();
    // Checked again after the events so that an answer is not held up by the sleep.
    if (w.Dialog_Answered) break;
    forms::Sleep(kWaitMs);
  }
  if (w.Dialog_Answer != 1) return;
  step([] { Process_Kill("hwscan.exe"); });
  forms::Do_Events();
  // Both windows vanish together before the slower unloading begins.
  step([&] {
    w.Trans.Hide();
    w.Main.Hide();
  });
  // The ending flag comes before the shadow unloads: the main window it owns unloads with
  // it, and its clean-up must see the user's choice.
  w.p.Quit_Flag = true;
  // Each unload has its own step, so a std::exception from one stops neither the other nor the
  // final End.
  step([&] { w.Trans.Unload(); });
  step([&] { w.Main.Unload(); });
  forms::End();
}

}  // namespace mainapp
