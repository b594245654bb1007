/*
 * Gives the setup wait windows their common look and mouse behaviour. The constructor places the
 * controls and ties the focus handling, Look_Load brings in the pictures, caption and window
 * shape, and Look_Activate sets colours and texts. The derived window has to call these two and
 * Progress_Fill itself, as nothing here does.
 */
#include "webagent/setup_window_look.h"

#include <algorithm>

#include "common/trans.h"
#include "common/user_Msg.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {
constexpr forms::Color kHeadingGrey = forms::RGB(113, 113, 113);
constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);
constexpr forms::Color kTitleBack = forms::RGB(250, 250, 250);
}  // namespace

Setup_Window_Look::Setup_Window_Look(std::string name, Agent& a) : Form(std::move(name)), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  // Places over the skin pd_main2.bmp: its title band takes the upper 510 twips.
  lbl_label.Move(930, 780, 5900, 300);
  lbl_label.Font.Bold = true;
  lbl_downPro.Move(930, 1140, 5900, 270);
  lbl_downPro.Font.Bold = true;
  Title_List.Move(255, 1650, 6570, 1380);
  lbl_Per.Move(285, 3180, 1800, 270);
  lbl_Per.Font.Bold = true;
  lbl_Per.Font.Size = 9.75;
  lbl_RemainTime.Move(3000, 3180, 3795, 270);
  lbl_RemainTime.Alignment = 1;
  lbl_Downsize.Move(2500, 3720, 4295, 270);
  lbl_Downsize.Alignment = 1;
  for (forms::Label* l : {&lbl_label, &lbl_downPro, &lbl_Per, &lbl_RemainTime, &lbl_Downsize}) l->BackStyle = 0;
  picProgress.Move(285, 3525, 6510, 120);
  picProgress.BorderStyle = 0;
  picProgress.BackColor = forms::RGB(255, 255, 255);
  // The fill is a child of picProgress, so its position counts from the bar's own corner; it
  // starts with no width.
  picProgress_Fill.Move(0, 0, 0, 120);
  picProgress_Fill.BorderStyle = 0;
  picProgress_Fill.BackColor = kBarColor;
  img_Cancel.Move(2955, 4245, 1170, 375);
  // These hidden images are never shown; they only store the two pictures that img_Cancel switches
  // between.
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  // Esc does what a click on the cancel picture does; Alt+F4 closes the window as a person's
  // close, unless the window keeps it.
  Cancel_Button = &img_Cancel;
  // The focus sink lies below the visible area.
  Txt_DownTmp.Move(120, 6500, 1500, 285);
  // The title list never keeps the focus: it hands it to the sink and shows the arrow.
  Title_List.MousePointer = 1;
  // The handlers can only pass the focus on while the window is loaded, hence the test.
  auto pass_focus = [this] {
    if (Loaded()) Txt_DownTmp.SetFocus();
  };
  Title_List.GotFocus = pass_focus;
  Title_List.KeyDown = [pass_focus](int&, int) { pass_focus(); };
  Title_List.MouseDown = [pass_focus](int, int, float, float) { pass_focus(); };
}

// inst_dir must already end with a backslash, as none is added here.
std::string Setup_Window_Look::Picture_Folder() const { return a_.inst_dir + "html\\img\\" + a_.img_lang + "\\"; }

void Setup_Window_Look::Look_Load() {
  const std::string skin = Picture_Folder();
  Picture = forms::LoadPicture(skin + "pd_main2.bmp");
  img_Cancel.Picture = forms::LoadPicture(skin + "pd_b_cancel.jpg");
  // Index 0 keeps the normal picture, which Form_MouseMove puts back, and index 1 the one named
  // with "_o".
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin + "pd_b_cancel_o.jpg");
  Caption = common::Lang_Msg_Get("title_msg1") + "Popup";
  Width = kWidth;
  Height = kHeight;
  // The region is given in pixels: at 15 twips a pixel the window is 472 x 322.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
}

void Setup_Window_Look::Look_Activate() {
  lbl_label.ForeColor = kHeadingGrey;
  lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg2");
  lbl_downPro.ForeColor = kLabelGrey;
  lbl_downPro.Caption = Msg_Text_Get(a_, "MSG", "23");
  for (forms::Label* l : {&lbl_Per, &lbl_RemainTime, &lbl_Downsize}) l->ForeColor = kLabelGrey;
  Title_List.BackColor = kTitleBack;
}

void Setup_Window_Look::Progress_Fill(int position) {
  // Positions outside the bar are cut to its ends: with a scale width of 6510, 7000 fills 6510 and
  // -5 fills nothing.
  picProgress_Fill.Width = std::clamp(position, 0, picProgress.ScaleWidth());
  picProgress_Fill.Height = picProgress.ScaleHeight();
  picProgress_Fill.Visible = true;
}

void Setup_Window_Look::Form_MouseMove(int Button, int, float, float) {
  // A move that reaches the form itself means the pointer is not on the cancel picture, so its
  // normal picture returns.
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  // The window has no title bar, so holding the left button anywhere on the form's own surface
  // drags it.
  if (Button == forms::vbLeftButton) Caption_Drag();
}

}  // namespace webagent
