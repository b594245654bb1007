#pragma once
// The start window that the popup's install offer and the icon's double click open: the
// downloaded updates are ready; Install runs them, Details opens the install checklist.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmUpdate_Start : public forms::Form {
 public:
  explicit frmUpdate_Start(Tray_Program& p);
  static constexpr int kWidth = 5595;
  static constexpr int kHeight = 3000;
  static constexpr int kRegionWidth = 373;
  static constexpr int kRegionHeight = 200;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Label Label5{this, "Label5"};
  forms::Label Label4{this, "Label4"};
  forms::Image cmd_detail{this, "cmd_detail"};
  forms::Image cmdinstall{this, "cmdinstall"};
  forms::ControlArray<forms::Image> cmd_detail_o{this, "cmd_detail_o", {0, 1}};
  forms::ControlArray<forms::Image> cmdinstall_o{this, "cmdinstall_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void cmdinstall_Click();
  void cmd_detail_Click();
  void close_window();

  Tray_Program& p_;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
};

}  // namespace traycenter
