/*
 * Runs the small window that stands between the finished download and the install. Form_Load sets
 * skin, title and colours and keeps the window on top; one tick of Timer1 later it gives up the
 * top place and gets its backdrop. Both choices close this window before the next one opens, and
 * Install must first win the install claim. Dragging hides the backdrop and is announced to the
 * rest of the program through Dialog_Drag_Flag.
 */
#include "traycenter/frmUpdate_Start.h"

#include "common/killapp.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/Updating_Window.h"
#include "traycenter/notice_window.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {
constexpr int kShowDelayMs = 100;
constexpr forms::Color kTextGrey = forms::RGB(77, 77, 77);
constexpr forms::Color kNoteGold = forms::RGB(178, 155, 87);
}  // namespace

frmUpdate_Start::frmUpdate_Start(Tray_Program& p) : Form("frmUpdate_Start"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  Label1.Move(300, 720, 4995, 300);
  Label1.Font.Bold = true;
  Label1.Font.Size = 9.75;
  Label2.Move(300, 1080, 4995, 480);
  Label5.Move(300, 1680, 4995, 240);
  Label4.Move(300, 1950, 4995, 360);
  for (forms::Label* l : {&Label1, &Label2, &Label5, &Label4}) {
    l->BackStyle = 0;
    l->WordWrap = true;
  }
  cmd_detail.Move(1305, 2400, 1350, 420);
  cmdinstall.Move(2835, 2400, 1350, 420);
  Img_Exit.Move(5115, 105, 300, 300);
  Imgcur.Visible = false;
  // Element 0 of each picture array is the normal picture, which Form_MouseMove puts back; the
  // close mark has no such pair and changes only the pointer.
  hover_button_wire(cmd_detail, cmd_detail_o);
  hover_button_wire(cmdinstall, cmdinstall_o);
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
  Timer1.Interval = kShowDelayMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  cmdinstall.Click = [this] { cmdinstall_Click(); };
  cmd_detail.Click = [this] { cmd_detail_Click(); };
  Img_Exit.Click = [this] { close_window(); };
  // Enter installs at first, Tab moves to Details; Esc closes the notice as its close mark
  // does.
  Key_Buttons = {&cmdinstall, &cmd_detail};
  Cancel_Button = &Img_Exit;
}

void frmUpdate_Start::Form_Load() {
  const std::string skin = Skin_Folder(p_);
  Picture = forms::LoadPicture(skin + "tp1_main.bmp");
  hover_button_set(cmd_detail, cmd_detail_o, skin, "tp1_b_detail");
  hover_button_set(cmdinstall, cmdinstall_o, skin, "tp1_b_installl");
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // The region is in pixels, the form in twips: at 15 twips per pixel, 5595 by 3000 becomes 373 by
  // 200. A new form size needs new region constants too.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  // It follows the popup or the icon's double click: near the tray.
  Place_Near_Tray(*this);
  Label1.ForeColor = kMarkColor;
  Label2.ForeColor = kTextGrey;
  Label4.ForeColor = kNoteGold;
  Label5.ForeColor = kNoteGold;
  TopMost = true;
  Timer1.Enabled = true;
}

void frmUpdate_Start::Timer1_Timer() {
  Timer1.Enabled = false;
  TopMost = false;
  p_.Backdrop_Show(*this, "frmupdatestart");
}

void frmUpdate_Start::close_window() {
  p_.Trans.Hide();
  p_.Trans.Unload();
  Hide();
  Unload();
}

void frmUpdate_Start::cmdinstall_Click() {
  // The claim comes first: when it is refused, the window stays open and the main program keeps
  // running.
  if (!Install_Run_Claim(p_)) return;
  p_.st.Dbl_Click_Target = "";
  // The main program holds files that the updates replace.
  common::Process_Kill("Tessaly.exe");
  forms::Do_Events();
  close_window();
  Updating_Window_Open(p_);
}

void frmUpdate_Start::cmd_detail_Click() {
  close_window();
  // The labels are set before Load, so the checklist opens with its texts in place.
  Detail_Label_Set(p_.Update_Detail);
  p_.Update_Detail.Load();
}

void frmUpdate_Start::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

void frmUpdate_Start::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  drag_ = true;
  p_.st.Dialog_Drag_Flag = true;
  p_.Trans.Timer2.Enabled = true;
  press_x_ = X;
  press_y_ = Y;
}

// A move over the form itself means that the pointer has left the buttons, so both get their
// normal pictures back.
void frmUpdate_Start::Form_MouseMove(int, int, float X, float Y) {
  cmd_detail.Picture = cmd_detail_o(0).Picture;
  cmdinstall.Picture = cmdinstall_o(0).Picture;
  // X and Y count from the window's own corner, so the window moves by the distance from the press
  // point: pressed at 500 and now at 620, it goes 120 to the right, which brings the pointer back
  // to 500 within it.
  if (drag_) Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

void frmUpdate_Start::Form_MouseUp(int, int, float, float) {
  drag_ = false;
  p_.st.Dialog_Drag_Flag = false;
}

}  // namespace traycenter
