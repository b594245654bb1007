#pragma once
// The plain yes/no window of the tray program.

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmMsgShow : public forms::Form {
 public:
  explicit frmMsgShow(Tray_Program& p);
  forms::Image Image1{this, "Image1"};
  forms::Label Label1{this, "Label1"};
  forms::CommandButton Command1{this, "Command1"};
  forms::CommandButton Command2{this, "Command2"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  Tray_Program& p_;
};

}  // namespace traycenter
