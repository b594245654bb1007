#include "install/frmMsgCDShow.h"

#include "common/trans.h"
#include "common/user_Msg.h"
#include "platform/sysinfo.h"

namespace install {

namespace {
constexpr forms::Color kHeadColor = forms::RGB(0, 5, 112);
constexpr forms::Color kTextColor = forms::RGB(77, 77, 77);
// The hand cursor that Imgcur holds, shown over the clickable pictures.
constexpr int kHandPointer = 99;
}  // namespace

frmMsgCDShow::frmMsgCDShow(Cd_Question_Env env) : Form("frmMsgCDShow"), env_(std::move(env)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  Label1.Move(210, 840, 4425);
  Label1.Font.Bold = true;
  Label1.ForeColor = kHeadColor;
  Label2.Move(210, 1320, 4425);
  Label2.ForeColor = kTextColor;
  for (forms::Label* l : {&Label1, &Label2}) {
    l->BackStyle = 0;
    l->WordWrap = true;
    l->AutoSize = true;  // placed by their top left and width; their text sizes them
  }
  img_Yes.Move(1215, 2280, 1155, 420);
  img_No.Move(2550, 2280, 1155, 420);
  Img_Exit.Move(4410, 150, 255, 225);
  Imgcur.Visible = false;
  img_Yes.Click = [this] { Answer(1); };
  img_No.Click = [this] { Answer(0); };
  Img_Exit.Click = [this] { Answer(0); };
  // Enter answers the button with the focus (Yes when the question shows), Tab moves it, Esc
  // answers No.
  Key_Buttons = {&img_Yes, &img_No};
  Cancel_Button = &img_No;
  img_Yes.MouseMove = [this](int, int, float, float) {
    img_Yes.MousePointer = kHandPointer;
    img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok_o.jpg");
  };
  img_No.MouseMove = [this](int, int, float, float) {
    img_No.MousePointer = kHandPointer;
    img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel_o.jpg");
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
}

void frmMsgCDShow::Form_Load() {
  skin_ = env_.Skin_Folder();
  Picture = forms::LoadPicture(skin_ + "ps_msg.bmp");
  img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
}

void frmMsgCDShow::Ask(forms::Form* over) {
  Load();
  Centre(over);
  Show(forms::vbModal, over);
}

void frmMsgCDShow::Centre(const forms::Form* over) {
  int left = 0, top = 0;
  int width = plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel;
  int height = plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel;
  if (over) {
    left = over->Left;
    top = over->Top;
    width = over->Width;
    height = over->Height;
  }
  Left = left + (width - Width) / 2;
  Top = top + (height - Height) / 2;
}

void frmMsgCDShow::Form_MouseMove(int, int, float, float) {
  img_Yes.Picture = forms::LoadPicture(skin_ + "ps_b_ok.jpg");
  img_No.Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
}

void frmMsgCDShow::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void frmMsgCDShow::Form_KeyUp(int& KeyCode, int Shift) {
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // The program's own question where it has one; the question itself never closes on the
  // key, so the key goes no further.
  KeyCode = 0;
  if (env_.Alt_F4) env_.Alt_F4(*this);
}

void frmMsgCDShow::Answer(int a) {
  env_.Dialog_Answer = a;
  Unload();
}

}  // namespace install
