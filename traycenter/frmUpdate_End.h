#pragma once
// The end notice on its backdrop: the updates are installed; OK ends the tray program with
// a fresh cycle for the next start. No step of the program opens it; it is loaded directly.

#include "traycenter/end_notice.h"

namespace traycenter {

class frmUpdate_End : public End_Notice {
 public:
  explicit frmUpdate_End(Tray_Program& p);

 protected:
  void ok_click() override;
  void Timer1_Timer() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
};

}  // namespace traycenter
