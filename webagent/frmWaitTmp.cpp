#include "webagent/frmWaitTmp.h"

#include "platform/file.h"
#include "webagent/item_actions.h"

namespace webagent {

frmWaitTmp::frmWaitTmp(Agent& a) : Setup_Window_Look("frmWaitTmp", a) {
  hw_id.Visible.set_raw(false);
  s_path.Visible.set_raw(false);
  Pic_PicPrg.Move(285, 3525, 0, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  ico_ani.Move(300, 720, 480, 480);
  for (int i : icon1.Indexes()) icon1(i).Visible = false;
  icons.Interval = 200;
  icons.Enabled.set_raw(false);
  icons.Tick = [this] { icons_Timer(); };
  Timer1.Interval = 100;
  Timer1.Enabled.set_raw(false);
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Interval = 100;
  Timer2.Enabled.set_raw(false);
  Timer2.Tick = [this] { Timer2_Timer(); };
  KeyPreview = true;
}

void frmWaitTmp::Form_KeyUp(int& KeyCode, int Shift) {
  // The driver's install runs inside the window's wait and is not stopped by closing it: the
  // window stays until the install step is over.
  if (KeyCode == forms::vbKeyF4 && Shift == forms::vbAltMask) KeyCode = 0;
}

void frmWaitTmp::Form_Load() {
  Look_Load();
  const std::string skin = Picture_Folder();
  if (plat::file_exists(skin + "ic1_1.bmp")) {
    frame_ = 1;
    ico_ani.Picture = forms::LoadPicture(skin + "ic5_1.bmp");
    icon1(0).Picture = ico_ani.Picture;
    for (int i = 1; i <= 3; ++i) icon1(i).Picture = forms::LoadPicture(skin + "ic5_" + std::to_string(i + 1) + ".bmp");
    icons.Enabled = true;
  }
  picProgress.Visible = true;
  Progress_Fill(0);
  Pic_PicPrg.Width = 0;
  Pic_PicPrg.Visible = true;
  ticks_ = 0;
  Timer2.Enabled = true;
}

void frmWaitTmp::Form_Activate() {
  Look_Activate();
  lbl_Per.Caption = "0 %";
  Timer1.Enabled = true;
}

void frmWaitTmp::Timer1_Timer() {
  Timer1.Enabled = false;
  setup_xp(hw_id.Text, s_path.Text);
  // The install step may have closed the window already (a failure, an answer that closes);
  // a window still open shows the full bar for a moment.
  if (!Loaded()) return;
  Progress_Fill(picProgress.ScaleWidth());
  forms::Sleep(kFullBarPauseMs);
  forms::Do_Events();
  Unload();
}

void frmWaitTmp::setup_xp(const std::string& hardware_id, const std::string& inf_path) {
  installed_ = Device_Driver_Update(a_, hardware_id, inf_path, this);
}

void frmWaitTmp::Timer2_Timer() {
  forms::Do_Events();
  ++ticks_;
  const int t = item_index_ * 1000 + ticks_;
  // The bar reaches 100 % at the item's thousandth tick.
  if (t > item_index_ * 1000 + 1000) {
    Timer2.Enabled = false;
    return;
  }
  const int percent = static_cast<int>(static_cast<double>(t) / ((Run_Last + 1) * 1000) * 100);
  lbl_Per.Caption = std::to_string(percent) + "%";
  Pic_PicPrg.Width = percent * kBarPixels / 100 * forms::TwipsPerPixel;
  forms::Do_Events();
  forms::Sleep(10);
}

void frmWaitTmp::icons_Timer() {
  frame_ = frame_ >= 3 ? 0 : frame_ + 1;
  ico_ani.Picture = icon1(frame_).Picture;
}

}  // namespace webagent
