/*
 * Shows the component's overlay, confirmation and insert-CD windows modeless and makes them behave
 * like modal ones: whoever waits pumps messages until a flag in the module's shared Run state
 * turns true. Popup_Show_Wait shows the overlay, whose timer shows the guest; the guest's unload
 * sets Window_Closed, the overlay then sets Popup_Done and unloads, and the caller goes on. A
 * dialog stores 1 or 0 in Run.Dialog_Answer before it unloads. Each flag has to be cleared before
 * its window is shown.
 */
#include "pagecontrols/setupctl/control_windows.h"

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/main_window.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "platform/text.h"

namespace pagecontrols {

namespace {

constexpr int kPopupDelayMs = 100;
constexpr int kAniMs = 250;
constexpr int kWaitStepMs = 10;
constexpr int kQuitPauseMs = 100;
// Compared as a whole with Guest_Selector; with a different value the download window is the
// guest, if there is one.
constexpr const char* kConfirmGuest = "frmMsgConShow_name";

// Waits, letting messages run every 10 ms, until the flag is set.
void Wait_For(const bool& flag) {
  // The flag is taken by reference because handlers run by Do_Events change it; a copy would never
  // turn true. A flag already set returns at once.
  while (!flag) {
    forms::Sleep(kWaitStepMs);
    forms::Do_Events();
  }
}

void Load_Pictures(const std::string& folder, forms::Image& button, forms::ControlArray<forms::Image>& holders,
                   const char* normal, const char* hover) {
  button.Picture = forms::LoadPicture(folder + normal);
  // Holder 0 keeps the normal picture so that the form's mouse move can restore it after a hover;
  // holder 1 keeps the hover picture.
  holders(0).Picture = button.Picture;
  holders(1).Picture = forms::LoadPicture(folder + hover);
}

}  // namespace

// ---- overlay ----

frmPopup::frmPopup(Setup_Module& m) : Form("frmPopup"), m_(m) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  BackColor = forms::RGB(64, 64, 64);
  Width = kWidth;
  Height = kHeight;
  Timer1.Interval = kPopupDelayMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Guest_Show(); };
}

void frmPopup::Form_Load() {
  // Over the main program's window, where it last wrote itself to be; a value that is not two
  // numbers leaves the overlay where it was.
  common::Main_Pos_Place(*this, common::Center_Ini_Read("userinfo", "main_pos"), common::Main_Pos{});
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  // Started on each load, so an overlay that is loaded again shows its guest again.
  Timer1.Enabled = true;
}

void frmPopup::Guest_Show() {
  // Stopped first: the wait below pumps messages, and another tick would enter Guest_Show a second
  // time.
  Timer1.Enabled = false;
  // Cleared before the guest appears, or a true left by an earlier guest would end the wait at
  // once.
  m_.Run.Window_Closed = false;
  if (m_.Guest_Selector == kConfirmGuest)
    Windows().con_show(m_).Show(forms::vbModeless, this);
  else if (m_.Down)
    m_.Down->Show_Owned(*this);
  else
    m_.Run.Window_Closed = true;
  Wait_For(m_.Run.Window_Closed);
  // This runs inside the message pumping of Popup_Show_Wait, so that caller goes on only after
  // this handler has returned, with the overlay already unloaded.
  m_.Run.Popup_Done = true;
  Hide();
  Unload();
}

void Popup_Show_Wait(Setup_Module& m, forms::Form* owner) {
  frmPopup& popup = Windows().popup(m);
  // An overlay left over from a run that failed starts afresh.
  if (popup.Loaded()) popup.Unload();
  popup.Load();
  // Made translucent between Load and Show, so it does not first appear opaque. An alpha of 180
  // out of 255 is about 71 percent.
  common::Layered_Style_Set(popup.hWnd());
  common::Layered_Alpha_Set(popup.hWnd(), frmPopup::kAlpha);
  m.Run.Popup_Done = false;
  popup.Show(forms::vbModeless, owner);
  Wait_For(m.Run.Popup_Done);
}

// ---- confirmation ----

frmMsgConShow::frmMsgConShow(Setup_Module& m) : Form("frmMsgConShow"), m_(m) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  img_MAni.Move(555, 780, 480, 480);
  Label1.Move(1515, 945);
  Label1.Font.Bold = true;
  Label1.Font.Size = 9.75;
  Label2.Move(345, 1575, 6435);
  Label3.Move(345, 2340, 6375);
  for (forms::Label* l : {&Label1, &Label2, &Label3}) {
    l->BackStyle = 0;
    l->WordWrap = true;
    l->AutoSize = true;
  }
  Label1.WordWrap = false;
  // These controls only store pictures: the four frames here, the normal and hover button faces
  // below.
  for (int i = 0; i < 4; ++i) img_AAni(i).Visible = false;
  for (int i = 0; i < 2; ++i) img_Yes_o(i).Visible = img_No_o(i).Visible = false;
  Title_List.Move(240, 2715, 6600, 1020);
  img_Yes.Move(2295, 4065, 1155, 420);
  img_No.Move(3645, 4065, 1155, 420);
  Img_Exit.Move(6660, 120, 255, 225);
  Imgcur.Visible = false;
  // Enter answers the button with the focus (Yes at first), Tab moves it, Esc answers No.
  Key_Buttons = {&img_Yes, &img_No};
  Cancel_Button = &img_No;
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] {
    forms::Do_Events();
    forms::Sleep(kWaitStepMs);
    // Shows the current frame, then steps on: 0, 1, 2, 3 and back to 0, one every 250 ms.
    img_MAni.Picture = img_AAni(frame_).Picture;
    frame_ = frame_ == 3 ? 0 : frame_ + 1;
  };
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  img_Yes.MouseMove = [this](int, int, float, float) { img_Yes.Picture = img_Yes_o(1).Picture; };
  img_No.MouseMove = [this](int, int, float, float) { img_No.Picture = img_No_o(1).Picture; };
}

void frmMsgConShow::Form_Load() {
  Caption = common::Lang_Msg_Get("title_msg1") + " Popup";
  Width = kWidth;
  Height = kHeight;
  common::Main_Pos_Place(*this, common::Center_Ini_Read("userinfo", "main_pos"));
  const std::string folder = m_.Picture_Folder();
  Picture = forms::LoadPicture(folder + "tp_cond_main.bmp");
  Load_Pictures(folder, img_Yes, img_Yes_o, "tp_b_yes.jpg", "tp_b_yes_o.jpg");
  Load_Pictures(folder, img_No, img_No_o, "tp_b_no.jpg", "tp_b_no_o.jpg");
  for (int i = 0; i < 4; ++i)
    img_AAni(i).Picture = forms::LoadPicture(folder + "ic1_" + std::to_string(i + 1) + ".bmp");
  // The window object outlives its unload, so a new showing has to restart the animation itself.
  frame_ = 0;
  Timer_Ani.Enabled = true;
  // The region's size is the form's size divided by 15 twips per pixel: 7080 / 15 = 472 and 4680 /
  // 15 = 312. Change both pairs together.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  Title_List.BackColor = forms::RGB(250, 250, 250);
  Label1.ForeColor = forms::RGB(0, 5, 112);
  Label2.ForeColor = Label3.ForeColor = forms::RGB(77, 77, 77);
}

void frmMsgConShow::Answer(int16_t a) {
  // Stored before the unload, which sets Window_Closed and so releases the waiting side.
  m_.Run.Dialog_Answer = a;
  Hide();
  // The overlay is only hidden here, so that both vanish together; its Guest_Show is still waiting
  // and unloads it afterwards.
  if (Windows().Popup) Windows().Popup->Hide();
  Unload();
}

// Closing without a button also ends the wait, but leaves Dialog_Answer as it was.
void frmMsgConShow::Form_QueryUnload(int&, int) { m_.Run.Window_Closed = true; }

void frmMsgConShow::Form_KeyUp(int& KeyCode, int Shift) {
  // The modifiers must be Alt alone; Ctrl+Alt+F4, for example, is ignored.
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // Alt+F4 asks its own question; the dialog closes only on its answer.
  KeyCode = 0;
  const std::string title = common::Lang_Msg_Get("title_msg1");
  if (forms::MsgBox(title + " " + common::Lang_Msg_Get("altmsg3"), forms::vbYesNo + forms::vbQuestion, title) !=
      forms::vbYes)
    return;
  // Records No and closes the dialog before the main program is ended.
  Answer(0);
  common::Process_Kill("tessaly.exe");
  forms::Sleep(kQuitPauseMs);
}

void frmMsgConShow::Form_MouseMove(int Button, int, float, float) {
  img_Yes.Picture = img_Yes_o(0).Picture;
  img_No.Picture = img_No_o(0).Picture;
  (void)Button;
}

void frmMsgConShow::Form_MouseDown(int Button, int, float, float) {
  // Without a border there is no caption bar, so a left press on the background starts the drag.
  if (Button == forms::vbLeftButton) Caption_Drag();
}

// ---- insert CD ----

frmMsgCDShow::frmMsgCDShow(Setup_Module& m) : Form("frmMsgCDShow"), m_(m) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  Label1.Move(345, 900);
  Label1.Font.Bold = true;
  Label2.Move(345, 1350, 4155);
  for (forms::Label* l : {&Label1, &Label2}) {
    l->BackStyle = 0;
    l->AutoSize = true;
  }
  Label2.WordWrap = true;
  for (int i = 0; i < 2; ++i) img_Yes_o(i).Visible = img_No_o(i).Visible = false;
  img_Yes.Move(kYesLeft, kButtonTop, kButtonWidth, kButtonHeight);
  img_No.Move(kNoLeft, kButtonTop, kButtonWidth, kButtonHeight);
  Img_Exit.Move(4440, 120, 255, 225);
  Imgcur.Visible = false;
  // Enter answers the button with the focus (OK at first), Tab moves it, Esc and Alt+F4
  // answer Cancel.
  Key_Buttons = {&img_Yes, &img_No};
  Cancel_Button = &img_No;
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  img_Yes.MouseMove = [this](int, int, float, float) { img_Yes.Picture = img_Yes_o(1).Picture; };
  img_No.MouseMove = [this](int, int, float, float) { img_No.Picture = img_No_o(1).Picture; };
}

void frmMsgCDShow::Form_Load() {
  Caption = common::Lang_Msg_Get("title_msg1") + " Popup";
  Width = kWidth;
  Height = kHeight;
  common::Main_Pos_Place(*this, common::Center_Ini_Read("userinfo", "main_pos"));
  const std::string folder = m_.Picture_Folder();
  Picture = forms::LoadPicture(folder + "ps_msg.bmp");
  Load_Pictures(folder, img_Yes, img_Yes_o, "ps_b_ok.jpg", "ps_b_ok_o.jpg");
  Load_Pictures(folder, img_No, img_No_o, "pd_b_cancel.jpg", "pd_b_cancel_o.jpg");
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  Label1.ForeColor = forms::RGB(0, 5, 112);
  Label2.ForeColor = forms::RGB(77, 77, 77);
}

// Unlike the confirmation, this leaves the overlay alone, because the download window that asked
// stays open. CD_Question presets the answer to 0, so closing without a button counts as Cancel.
void frmMsgCDShow::Answer(int16_t a) {
  m_.Run.Dialog_Answer = a;
  Unload();
}

// A flag of its own: Window_Closed would end the overlay's wait while the download window is still
// running.
void frmMsgCDShow::Form_QueryUnload(int&, int) { m_.Run.CD_Closed = true; }

void frmMsgCDShow::Form_MouseMove(int, int, float, float) {
  img_Yes.Picture = img_Yes_o(0).Picture;
  img_No.Picture = img_No_o(0).Picture;
}

void frmMsgCDShow::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

// ---- the set ----

frmPopup& Control_Windows::popup(Setup_Module& m) {
  // The module passed matters only on the first call; the window keeps a reference to it, so the
  // module must outlive the set.
  if (!Popup) Popup = std::make_unique<frmPopup>(m);
  return *Popup;
}

frmMsgConShow& Control_Windows::con_show(Setup_Module& m) {
  if (!MsgConShow) MsgConShow = std::make_unique<frmMsgConShow>(m);
  return *MsgConShow;
}

frmMsgCDShow& Control_Windows::cd_show(Setup_Module& m) {
  if (!MsgCDShow) MsgCDShow = std::make_unique<frmMsgCDShow>(m);
  return *MsgCDShow;
}

frmMain& Control_Windows::main() {
  if (!Main) Main = std::make_unique<frmMain>();
  return *Main;
}

void Control_Windows::Unload_All() {
  // Windows never made are null and are skipped. The first one that refuses to unload stops the
  // loop, leaving those after it loaded. The objects themselves stay and can be loaded again.
  for (forms::Form* f : std::initializer_list<forms::Form*>{Popup.get(), MsgConShow.get(), MsgCDShow.get(), Main.get()})
    if (f && f->Loaded() && !f->Unload()) return;
}

Control_Windows& Windows() {
  // Made on the first call and kept until the program exits.
  static Control_Windows w;
  return w;
}

}  // namespace pagecontrols
