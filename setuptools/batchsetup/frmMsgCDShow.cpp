/*
 * Builds a small borderless question window in its constructor and dresses it from the skin folder
 * when it loads. Each button's own mouse handler shows its highlighted picture, and moving over
 * the bare form puts the normal ones back. Both buttons and the close mark end in Answer, which
 * leaves the result in the program's shared state; Install_Window::CD_Question sets the texts
 * beforehand and reads the result afterwards.
 */
#include "setuptools/batchsetup/frmMsgCDShow.h"

#include "common/trans.h"
#include "common/user_Msg.h"
#include "setuptools/batchsetup/modMain.h"
#include "setuptools/batchsetup/frmUpdating.h"

namespace setuptools {

namespace {
constexpr forms::Color kMarkColor = forms::RGB(0, 5, 112);
constexpr int kCustomPointer = 99;
}  // namespace

frmMsgCDShow::frmMsgCDShow(Batch_Program& p) : Form("frmMsgCDShow"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  Label1.Move(210, 840, 4425);
  Label1.Font.Bold = true;
  Label1.ForeColor = kMarkColor;
  Label2.Move(210, 1320, 4425);
  Label2.ForeColor = forms::RGB(77, 77, 77);
  for (forms::Label* l : {&Label1, &Label2}) {
    l->BackStyle = 0;
    l->WordWrap = true;
    l->AutoSize = true;
  }
  img_Yes.Move(1215, 2280, 1155, 420);
  img_No.Move(2550, 2280, 1155, 420);
  Img_Exit.Move(4410, 150, 255, 225);
  Imgcur.Visible = false;
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  // The handler reads skin_ when the mouse moves, not when it is set up here, so the folder that
  // Form_Load fills in later is used.
  img_Yes.MouseMove = [this](int, int, float, float) {
    img_Yes.MousePointer = kCustomPointer;
    img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok_o.jpg");
  };
  img_No.MouseMove = [this](int, int, float, float) {
    img_No.MousePointer = kCustomPointer;
    img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel_o.jpg");
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kCustomPointer; };
}

void frmMsgCDShow::Form_Load() {
  skin_ = p_.Skin_Folder();
  Picture = forms::LoadPicture(skin_ + "ps_msg.bmp");
  img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // The region constants are the window size at 15 twips per pixel: 4845 / 15 = 323 and 2850 / 15
  // = 190. Change both pairs together.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  Screen_Centre(*this);
}

void frmMsgCDShow::Form_MouseMove(int, int, float, float) {
  img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
}

void frmMsgCDShow::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

// The answer is stored before the window unloads, so it is in place when the caller goes on.
void frmMsgCDShow::Answer(int a) {
  p_.st.Dialog_Answer = a;
  Unload();
}

}  // namespace setuptools
