#pragma once
// The end notice without a backdrop: OK empties the urgent and batch marks, records what
// the urgent run installed (or removes the icon) and lets the update cycle go on. No step
// of the program opens it; it is loaded directly.

#include "traycenter/end_notice.h"

namespace traycenter {

class frm_End : public End_Notice {
 public:
  explicit frm_End(Tray_Program& p);

 protected:
  void ok_click() override;
  void Timer1_Timer() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
};

}  // namespace traycenter
