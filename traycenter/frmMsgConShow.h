#pragma once
// The skinned yes/no window that asks about the prerequisites of an item (select and cancel
// of an item in the checklists). Modal; its answer is the program's dialog answer.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmMsgConShow : public forms::Form {
 public:
  explicit frmMsgConShow(Tray_Program& p);
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4680;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 312;

  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Label Label3{this, "Label3"};
  forms::RichTextBox Title_List{this, "Title_List"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};
  forms::ListBox List1{this, "List1"};

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int a);
  Tray_Program& p_;
  std::string skin_;
  int frame_ = 0;
};

}  // namespace traycenter
