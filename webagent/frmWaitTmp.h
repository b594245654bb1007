#pragma once
// The driver-update wait window: installs the driver of one present device from an INF file
// through the device-install library while it shows the item's title, an animated icon and
// a bar that advances with time, then offers the restart. The caller fills Title_List,
// s_path (the INF file) and hw_id (the device's hardware ID) and shows it modally; the
// install starts 100 ms after it is activated, and the window closes itself.

#include <string>

#include "webagent/setup_window_look.h"

namespace webagent {

class frmWaitTmp : public Setup_Window_Look {
 public:
  explicit frmWaitTmp(Agent& a);

  forms::TextBox hw_id{this, "hw_id"};
  forms::TextBox s_path{this, "s_path"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Image ico_ani{this, "ico_ani"};
  forms::ControlArray<forms::Image> icon1{this, "icon1", {0, 1, 2, 3}};
  forms::Timer icons{this, "icons"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  // The last item index of the download window's run that shows this window (0 for one
  // item): the bar spreads over its items.
  int Run_Last = 0;

  // The install step: Device_Driver_Update with this window.
  void setup_xp(const std::string& hardware_id, const std::string& inf_path);

  // Whether the install step installed the driver.
  bool Installed() const { return installed_; }
  int Frame_Index() const { return frame_; }
  int Tick_Count() const { return ticks_; }

  // The full bar's width in pixels.
  static constexpr int kBarPixels = 434;
  // How long the full bar stays before the window closes.
  static constexpr int kFullBarPauseMs = 1000;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  void icons_Timer();

  int frame_ = 0;
  int ticks_ = 0;
  int item_index_ = 0;
  bool installed_ = false;
};

}  // namespace webagent
