/*
 * Lays out the download progress window, loads its skin and answers the mouse, the timers and
 * Alt+F4. The constructor places the controls and connects the handlers, Form_Load adds the
 * pictures and starts the timers, and from then on the run writes the labels and the bar from
 * outside. The close controls merely hide the window, while a confirmed Alt+F4 sets Down_End_Flag
 * in the shared state and ends the program.
 */
#include "engine/frmDownTmp.h"

#include "common/get_userinfo.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"

namespace engine {

namespace {
constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);
}

frmDownTmp::frmDownTmp(const Engine& e, Down_State& s) : Form("frmDownTmp"), e_(e), s_(s) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  // Lets the form see keys before the focused control does, so Form_KeyUp gets Alt+F4 wherever the
  // focus is.
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  // Places over the skin: the title band takes the upper 510 twips, the close spot sits at
  // its right end, the animation and the heading below it.
  Img_Exit.Move(6600, 105, 300, 300);
  img_MAni.Move(300, 720, 480, 480);
  lbl_label.Move(930, 780, 5900, 300);
  lbl_label.Font.Bold = true;
  lbl_label.ForeColor = forms::RGB(113, 113, 113);
  lbl_downPro.Move(930, 1140, 5900, 270);
  lbl_Title.Move(225, 1590, 6570, 255);
  Title_List.Move(255, 1650, 6570, 1380);
  lbl_downPro.Font.Bold = true;
  // Right-aligned, with its right edge at 3000 + 3795 = 6795 twips, the same as lbl_Downsize (2500
  // + 4295) and the bar (285 + 6510).
  lbl_RemainTime.Move(3000, 3180, 3795, 270);
  lbl_RemainTime.Alignment = 1;
  // Never shown by this window; the transfer reads its text as the word after the remaining time.
  lbl_Remain.Visible = false;
  // The full width of 6510 twips matches kBarPixels: 434 pixels of 15 twips.
  Pic_PicPrg.Move(285, 3525, 6510, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  Pic_PicPrg.Visible = false;
  lbl_Per.Move(285, 3180, 1800, 270);
  lbl_Per.Font.Bold = true;
  lbl_Per.Font.Size = 9.75;
  lbl_Downsize.Move(2500, 3720, 4295, 270);
  lbl_Downsize.Alignment = 1;
  lbl_Downsize.Font.Bold = true;
  for (forms::Label* l : {&lbl_label, &lbl_Title, &lbl_downPro, &lbl_RemainTime, &lbl_Per, &lbl_Downsize}) {
    l->BackStyle = 0;
  }
  img_Cancel.Move(2955, 4245, 1170, 375);
  // Holders of pictures, never shown themselves.
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  for (int i : img_AAni.Indexes()) img_AAni(i).Visible = false;
  // Below the visible area: the work lists and the focus sink.
  lbl_installPro.Move(120, 5400, 6000, 255);
  List1.Move(120, 5800, 1500, 600);
  List2.Move(1700, 5800, 1500, 600);
  List3.Move(3300, 5800, 1500, 600);
  List4.Move(4900, 5800, 1500, 600);
  // The download run relies on this: it adds its keys unsorted and reads them back in order.
  List4.Sorted = true;
  Txt_DownTmp.Move(120, 6500, 1500, 285);
  Timer1.Interval = 100;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer_Ani.Interval = 250;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };
  img_Cancel.Click = [this] { Hide_Window(); };
  Img_Exit.Click = [this] { Hide_Window(); };
  // Shows the hover picture. Form_MouseMove puts the normal one back once the pointer is over the
  // form itself.
  img_Cancel.MouseMove = [this](int, int, float, float) {
    img_Cancel.Picture = img_Cancel_o(1).Picture;
    img_Cancel.MousePointer = forms::vbCustom;
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = forms::vbCustom; };
  // The title list never keeps the focus: it goes on to the hidden text box.
  Title_List.GotFocus = [this] { Txt_DownTmp.SetFocus(); };
  Title_List.KeyPress = [this](int&) { Txt_DownTmp.SetFocus(); };
  Title_List.MouseDown = [this](int, int, float, float) { Txt_DownTmp.SetFocus(); };
  Title_List.MouseMove = [this](int, int, float, float) { Title_List.MousePointer = forms::vbArrow; };
}

void frmDownTmp::Form_Load() {
  skin_ = e_.Inst_Path + "html\\img\\" + (e_.Lang_Code == "0012" ? "kor" : "eng") + "\\";
  Picture = forms::LoadPicture(skin_ + "pd_main.bmp");
  img_Cancel.Picture = forms::LoadPicture(skin_ + "b_close.jpg");
  // Keeps the normal picture, since img_Cancel.Picture is overwritten while the pointer is over
  // it.
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin_ + "b_close_o.jpg");
  for (int i = 0; i < 4; ++i) img_AAni(i).Picture = forms::LoadPicture(skin_ + "ic1_" + std::to_string(i + 1) + ".bmp");
  Timer_Ani.Enabled = true;
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // The region is measured in pixels and the window in twips, hence the division.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
  // Skipped when the attempt has already ended or a stop was requested before the window loaded.
  if (!s_.Down_End_Flag) Timer1.Enabled = true;
}

void frmDownTmp::Timer1_Timer() {
  // Switching itself off makes this a single delayed step after loading, not a repeating one.
  Timer1.Enabled = false;
  TopMost = true;
  for (forms::Label* l : {&lbl_downPro, &lbl_RemainTime, &lbl_Per, &lbl_Downsize}) l->ForeColor = kLabelGrey;
  lbl_label.ForeColor = forms::RGB(113, 113, 113);
  Title_List.BackColor = forms::RGB(250, 250, 250);
  for (forms::Label* l : {&lbl_label, &lbl_Title, &lbl_downPro, &lbl_Downsize}) l->Visible = true;
}

void frmDownTmp::Timer_Ani_Timer() {
  forms::Do_Events();
  forms::Sleep(10);
  img_MAni.Picture = img_AAni(ani_frame_).Picture;
  // Wraps after the fourth picture: 0, 1, 2, 3, then 0 again.
  ani_frame_ = (ani_frame_ + 1) % 4;
}

// Down_End_Flag stays untouched, so the transfer goes on behind the hidden window.
void frmDownTmp::Hide_Window() { Hide(); }

void frmDownTmp::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  drag_ = true;
  press_x_ = X;
  press_y_ = Y;
  if (Backdrop_Drag) Backdrop_Drag(true);
}

void frmDownTmp::Form_MouseMove(int, int, float X, float Y) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  // X and Y are relative to the window. Pressed at 100 and now at 130, it moves by 30, which
  // brings the pointer back to 100 within it, so the press point needs no update.
  if (drag_) Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

void frmDownTmp::Form_MouseUp(int, int, float, float) {
  drag_ = false;
  if (Backdrop_Drag) Backdrop_Drag(false);
}

void frmDownTmp::Form_KeyUp(int& KeyCode, int Shift) {
  // Shift has to be Alt alone; Ctrl+Alt+F4 does not match.
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // The window answers Alt+F4 with its own question: the key goes no further.
  KeyCode = 0;
  const std::string title = common::Lang_Msg_Get("title_msg1");
  const std::string text = title + " " + common::Lang_Msg_Get("altmsg1") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg2");
  if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, title) != forms::vbYes) return;
  // The stop request comes first, so a transfer still on the call stack can see it. The tray icon
  // has to go before End, after which nothing more runs here.
  s_.Down_End_Flag = true;
  Hide();
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  if (Tray_Icon_Remove) Tray_Icon_Remove();
  forms::Do_Events();
  Unload();
  forms::End();
}

}  // namespace engine
