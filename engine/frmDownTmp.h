#pragma once
// The download progress window of the tray program. It holds the two transfer controls and
// the work lists of a download run and shows its progress; the run and the transfer write
// its labels whether it is shown or not.

#include <string>

#include "forms/forms.h"
#include "platform/net.h"

namespace engine {

struct Engine;
struct Down_State;

class frmDownTmp : public forms::Form {
 public:
  // The window reads the install folder and the user's language for its skin, and the
  // shared download state for its start-up timer and Alt+F4.
  frmDownTmp(const Engine& e, Down_State& s);

  // Size of the window and of its region (pixels), and the progress bar's full width.
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  static constexpr int kBarPixels = 434;

  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::RichTextBox Title_List{this, "Title_List"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Image img_MAni{this, "img_MAni"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::ListBox List3{this, "List3"};
  forms::ListBox List4{this, "List4"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};

  // The transfer controls: Inet2 carries every file transfer, Inet1 the server test.
  plat::InetTransfer Inet1;
  plat::InetTransfer Inet2;

  // What Alt+F4 answered Yes does besides ending the program: the tray program removes its
  // icon there. Empty: nothing more.
  std::function<void()> Tray_Icon_Remove;
  // The backdrop's part of a drag: on at the press (the backdrop hides and follows the
  // window), off at the release. Empty: the window moves alone.
  std::function<void(bool on)> Backdrop_Drag;

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void Timer_Ani_Timer();
  void Hide_Window();

  const Engine& e_;
  Down_State& s_;
  std::string skin_;
  int ani_frame_ = 0;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
};

}  // namespace engine
