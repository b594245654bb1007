#include "webagent/Frm_ver.h"

#include "common/main_window.h"
#include "common/trans.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {
constexpr forms::Color kDarkBlue = forms::RGB(0, 5, 112);
constexpr forms::Color kGrey = forms::RGB(101, 101, 101);
}  // namespace

Frm_ver::Frm_ver(Agent& a) : Form("Frm_ver"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  MinButton = false;
  MaxButton = false;
  KeyPreview = true;
  // Places over the skin i_back.bmp: the two lines of the version, the model below them and
  // the exit picture in the upper right corner.
  Label1(0).Move(360, 600, 5100, 270);
  Label1(1).Move(360, 900, 5100, 270);
  Label1(2).Move(360, 1140, 5100, 270);
  Label1(3).Move(360, 1380, 5100, 270);
  for (int i : Label1.Indexes()) Label1(i).BackStyle = 0;
  Img_Exit.Move(kExitLeft, kExitTop, kExitSize, kExitSize);
  Img_Exit.Click = [this] { Unload(); };
  // Enter and Esc close it as its exit picture does.
  Key_Buttons = {&Img_Exit};
  Cancel_Button = &Img_Exit;
}

void Frm_ver::Form_Load() {
  // Its place inside the main program's window, whose child it becomes.
  if (!common::Main_Pos_Place(*this, Center_Ini_Read(a_, "userinfo", "main_pos"), common::Main_Pos{kLeft, kTop}))
    Move(kLeft, kTop);
  Picture = forms::LoadPicture(a_.html_dir + "img\\" + a_.img_lang + "\\i_back.bmp");
  Caption = Loc_Text_Get(a_, "HTML_4", "1");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
  for (int i : {0, 1}) {
    Label1(i).ForeColor = kDarkBlue;
    Label1(i).Font.Bold = true;
  }
  Label1(3).ForeColor = kGrey;
  Label1(0).Caption = Loc_Text_Get(a_, "HTML_4", "4") + " " + Loc_Text_Get(a_, "HTML_4", "2") + " " +
                      Center_Ini_Read(a_, "userinfo", "filever");
  Label1(1).Caption = Loc_Text_Get(a_, "HTML_4", "5");
  Label1(3).Caption = Loc_Text_Get(a_, "HTML_4", "3") + " : " + Center_Ini_Read(a_, "userinfo", "applymodel");
  a_.end_main_program = false;
}

void Frm_ver::Form_MouseMove(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void Frm_ver::Form_KeyUp(int& KeyCode, int Shift) {
  if (KeyCode != kF4 || Shift != kAltMask) return;
  // Alt+F4 asks its own question; the window closes only on its answer.
  KeyCode = 0;
  if (forms::MsgBox(Msg_Text_Get(a_, "MSG", "26"), forms::vbYesNo + forms::vbQuestion, a_.title_text) == forms::vbNo)
    return;
  a_.end_main_program = true;
  Unload();
}

void Frm_ver::Form_QueryUnload(int&, int) { a_.popup_done = true; }

}  // namespace webagent
