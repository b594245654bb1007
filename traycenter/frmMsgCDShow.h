#pragma once
// The skinned yes/no window that asks for the product CD when an item's install data is
// not found. Modal; its answer is the program's dialog answer.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmMsgCDShow : public forms::Form {
 public:
  explicit frmMsgCDShow(Tray_Program& p);
  static constexpr int kWidth = 4845;
  static constexpr int kHeight = 2850;
  static constexpr int kRegionWidth = 323;
  static constexpr int kRegionHeight = 190;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int a);
  Tray_Program& p_;
  std::string skin_;
};

}  // namespace traycenter
