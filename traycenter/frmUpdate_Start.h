#pragma once
// The start window that the popup's install offer and the icon's double click open.

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmUpdate_Start : public forms::Form {
 public:
  explicit frmUpdate_Start(Tray_Program& p);
  static constexpr int kWidth = 5595;
  static constexpr int kHeight = 3000;
  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Label Label4{this, "Label4"};
  forms::Label Label5{this, "Label5"};

 private:
  Tray_Program& p_;
};

}  // namespace traycenter
