/*
 * Gives the end notices their common window: the constructor fixes the layout and wires the
 * buttons, and Form_Load applies skin and language and starts a short timer. OK, the close spot,
 * Enter and Esc all lead to the derived class's ok_click. What happens when the timer fires is
 * also left to the derived class, while dragging is handled here and shared with the backdrop
 * through the program's state.
 */
#include "traycenter/end_notice.h"

#include "common/trans.h"
#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/notice_window.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {
constexpr int kShowDelayMs = 100;
}

End_Notice::End_Notice(Tray_Program& p, std::string name, bool with_backdrop)
    : Form(std::move(name)), p_(p), with_backdrop_(with_backdrop) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  lbl_label_1.Move(300, 1200, 4995, 480);
  lbl_label_1.Caption = "Windows has finished installing updates for your computer.";
  lbl_label_1.Font.Bold = true;
  lbl_label_1.Alignment = 2;
  lbl_label_1.WordWrap = true;
  lbl_label_1.BackStyle = 0;
  lbl_label_1.Visible = false;
  img_OK.Move(2220, 2340, 1155, 420);
  Img_Exit.Move(5115, 105, 300, 300);
  Imgcur.Visible = false;
  hover_button_wire(img_OK, img_OK_o);
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
  Timer1.Interval = kShowDelayMs;
  Timer1.Enabled = false;
  // The virtual handler is called through the lambda when the timer fires, by which time the
  // derived object is complete.
  Timer1.Tick = [this] { Timer1_Timer(); };
  img_OK.Click = [this] { ok_click(); };
  Img_Exit.Click = [this] { ok_click(); };
  // Enter and Esc close the notice as OK does.
  Key_Buttons = {&img_OK};
  Cancel_Button = &Img_Exit;
}

void End_Notice::Form_Load() {
  const std::string skin = Skin_Folder(p_);
  Picture = forms::LoadPicture(skin + "tp_DONE_MAIN.bmp");
  hover_button_set(img_OK, img_OK_o, skin, "ps_b_ok");
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // In pixels: 5595 by 3000 twips at 15 a pixel is 373 by 200.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  // Where the install window stood: in the middle of the screen.
  Place_Centred(*this);
  lbl_label_1.ForeColor = kMarkColor;
  // The line stays hidden after loading. Nothing in this class shows it or stops Timer1, so the
  // derived Timer1_Timer has to see to both.
  lbl_label_1.Visible = false;
  TopMost = with_backdrop_;
  Timer1.Enabled = true;
}

void End_Notice::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  if (with_backdrop_) {
    p_.Trans.Hide();
    p_.Trans.Timer2.Enabled = true;
  }
  drag_ = true;
  p_.st.Dialog_Drag_Flag = true;
  press_x_ = X;
  press_y_ = Y;
}

void End_Notice::Form_MouseMove(int, int, float X, float Y) {
  img_OK.Picture = img_OK_o(0).Picture;
  if (drag_) Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

void End_Notice::Form_MouseUp(int, int, float, float) {
  drag_ = false;
  p_.st.Dialog_Drag_Flag = false;
}

}  // namespace traycenter
