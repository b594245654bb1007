#pragma once
// The self-updater's two windows: the update window frmMain (an animated icon, the
// version line, a running log, the current file, two progress bars and the counters)
// and its translucent backdrop frmTrans. Both stay hidden for a run the tray program
// started; they appear only for the callers tessaly and update, and only when there
// are files to fetch. frmMain also owns the transfer control every fetch goes
// through.

#include <functional>
#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"
#include "platform/net.h"
#include "setuptools/shared/modTransfer.h"

namespace setuptools::autoup {

// Window sizes (twips) and the region sizes (pixels) of the skins.
constexpr int kMainWidth = 7080, kMainHeight = 5145;
constexpr int kMainRegionW = 472, kMainRegionH = 343;
constexpr int kTransWidth = 7260, kTransHeight = 5355;
constexpr int kTransRegionW = 484, kTransRegionH = 357;
constexpr int kTransAlpha = 180;
// Where the update window lies inside its backdrop.
constexpr int kMainOffsetLeft = 90, kMainOffsetTop = 105;
constexpr int kAniMs = 250;
constexpr int kRunTimerMs = 100;
constexpr int kTransTimerMs = 10;
// The full width of a progress bar, in pixels.
constexpr int kBarPixels = 434;
constexpr int kTwipsPerPixel = 15;

class frmTrans;

class frmMain : public forms::Form {
 public:
  // skin_folder: html\img\kor\ or html\img\eng\ of the program folder, ending with "\".
  frmMain(std::string skin_folder, frmTrans& backdrop);

  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Timer Timer_Ani{this, "Timer_Ani"};
  forms::Label Label4{this, "Label4"};
  forms::TextBox Text2{this, "Text2"};
  forms::TextBox Text1{this, "Text1"};
  forms::Label Label5{this, "Label5"};
  forms::PictureBox Pic_PicPrg1{this, "Pic_PicPrg1"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  plat::InetTransfer Inet1;

  // The steps of the run the timers start (the program sets them).
  std::function<void()> On_Timer1, On_Timer2;

  // The run's counters, shown by the labels and bars.
  Trans_Counters counters;

  // Text2: a line break, a blank and the text; the caret at its end.
  void Log_Line(std::string_view text);
  // The colours of a run that fetches.
  void Colors_Set();
  // The labels and bars from the counters (overall, and the current file).
  void Progress_Show();
  // The file counter's base text and the line for one file.
  std::string Down_Base;
  void File_Counter_Set(int fetched, int changed);

 protected:
  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  friend class frmTrans;
  std::string skin_;
  frmTrans& trans_;
  int frame_ = 0;
  bool dragging_ = false;
  float drag_x_ = 0, drag_y_ = 0;
};

class frmTrans : public forms::Form {
  std::string skin_;  // first: the update window takes it at construction

 public:
  explicit frmTrans(std::string skin_folder);

  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  frmMain Main_Window{skin_, *this};

 protected:
  void Form_Load() override;

 private:
  friend class frmMain;
  void Timer1_Timer();
  void Timer2_Timer();
};

}  // namespace setuptools::autoup
