/*
 * Builds a borderless yes/no window with a small animation and hands the choice back in
 * p_.st.Dialog_Answer, 1 for yes and 0 for no. The constructor sets the layout and the handlers;
 * Form_Load finds the skin folder, loads the pictures and starts the animation. The hover handlers
 * use the folder kept in skin_, so they depend on Form_Load having run.
 */
#include "traycenter/frmMsgConShow.h"

#include "common/trans.h"
#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/notice_window.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {
// Time per frame; four frames make a round of one second.
constexpr int kAniMs = 250;
}

frmMsgConShow::frmMsgConShow(Tray_Program& p) : Form("frmMsgConShow"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  StartUpPosition = forms::vbStartUpOwner;
  Width = kWidth;
  Height = kHeight;
  img_MAni.Move(555, 780, 480, 480);
  Label1.Move(1515, 945);
  Label1.Font.Bold = true;
  Label1.Font.Size = 9.75;
  Label1.ForeColor = kMarkColor;
  Label2.Move(345, 1575, 6435);
  Label2.ForeColor = forms::RGB(77, 77, 77);
  Label3.Move(345, 2340, 6375);
  Label3.ForeColor = forms::RGB(77, 77, 77);
  for (forms::Label* l : {&Label1, &Label2, &Label3}) {
    l->BackStyle = 0;
    l->WordWrap = true;
    l->AutoSize = true;  // the labels are placed by their top left; their text sizes them
  }
  // Has to follow the loop above, which turns wrapping on: the heading stays on one line.
  Label1.WordWrap = false;
  // The frames are only held; img_MAni shows them in turn.
  for (int i = 0; i < 4; ++i) img_AAni(i).Visible = false;
  Title_List.Move(240, 2715, 6600, 1020);
  Title_List.BackColor = forms::RGB(250, 250, 250);
  img_Yes.Move(2295, 4065, 1155, 420);
  img_No.Move(3645, 4065, 1155, 420);
  Img_Exit.Move(6660, 120, 255, 225);
  Imgcur.Visible = false;
  List1.Visible = false;
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] {
    // Shows the frame, then advances; after 3 comes 0. Form_Load already shows frame 0, so the
    // first tick repeats it.
    img_MAni.Picture = img_AAni(frame_).Picture;
    frame_ = (frame_ + 1) % 4;
  };
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  // Enter answers the button with the focus (Yes when the question shows), Tab moves it, Esc
  // answers No.
  Key_Buttons = {&img_Yes, &img_No};
  Cancel_Button = &img_No;
  img_Yes.MouseMove = [this](int, int, float, float) {
    img_Yes.MousePointer = kHandPointer;
    img_Yes.Picture = forms::LoadPicture(skin_ + "tp_b_yes_o.jpg");
  };
  img_No.MouseMove = [this](int, int, float, float) {
    img_No.MousePointer = kHandPointer;
    img_No.Picture = forms::LoadPicture(skin_ + "tp_b_no_o.jpg");
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
}

void frmMsgConShow::Form_Load() {
  // Needed first, as the pictures below and the hover handlers build their paths from it.
  skin_ = Skin_Folder(p_);
  Picture = forms::LoadPicture(skin_ + "tp_cond_main.bmp");
  img_Yes.Picture = forms::LoadPicture(skin_ + "tp_b_yes.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "tp_b_no.jpg");
  // File numbers start at 1: index 0 takes ic1_1.bmp and index 3 takes ic1_4.bmp.
  for (int i = 0; i < 4; ++i) img_AAni(i).Picture = forms::LoadPicture(skin_ + "ic1_" + std::to_string(i + 1) + ".bmp");
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // The region is in pixels, the form in twips: 7080 / 15 = 472 and 4680 / 15 = 312. A change of
  // one pair needs a change of the other.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  img_MAni.Picture = img_AAni(0).Picture;
  frame_ = 0;
  Timer_Ani.Enabled = true;
}

void frmMsgConShow::Form_MouseMove(int, int, float, float) {
  // Once the pointer is over the form itself, both buttons get their normal pictures back.
  img_Yes.Picture = forms::LoadPicture(skin_ + "tp_b_yes.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "tp_b_no.jpg");
}

void frmMsgConShow::Form_MouseDown(int Button, int, float, float) {
  // Without a title bar, the window can be moved only by dragging its surface.
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void frmMsgConShow::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

void frmMsgConShow::Answer(int a) {
  // Stored before the window goes, so the answer is in place when the caller continues.
  p_.st.Dialog_Answer = a;
  Unload();
}

}  // namespace traycenter
