#pragma once
// What the two end notices frmUpdate_End and frm_End share: the skinned window with its
// centred line, the OK button and the close spot, the delayed showing of the line, the
// Alt+F4 question and dragging. Each notice says what OK does and how it is shown.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class End_Notice : public forms::Form {
 public:
  static constexpr int kWidth = 5595;
  static constexpr int kHeight = 3000;
  static constexpr int kRegionWidth = 373;
  static constexpr int kRegionHeight = 200;

  forms::Label lbl_label_1{this, "lbl_label_1"};
  forms::Image img_OK{this, "img_OK"};
  forms::ControlArray<forms::Image> img_OK_o{this, "img_OK_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};

 protected:
  // with_backdrop: shown on the backdrop, which hides while the window is dragged.
  End_Notice(Tray_Program& p, std::string name, bool with_backdrop);

  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

  // img_OK and Img_Exit.
  virtual void ok_click() = 0;
  virtual void Timer1_Timer() = 0;

  Tray_Program& p_;

 private:
  bool with_backdrop_;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
};

}  // namespace traycenter
