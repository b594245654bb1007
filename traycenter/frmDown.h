#pragma once
// The download checklist window that the popup's download offer and the icon's double
// click open.

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmDown : public forms::Form {
 public:
  explicit frmDown(Tray_Program& p);
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 7020;
  forms::Label Label2{this, "Label2"};

 private:
  Tray_Program& p_;
};

}  // namespace traycenter
