#pragma once
// The urgent update window: the lists and labels that the urgent-update check fills before
// the window's run starts, one second after it is armed.

#include <functional>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmPri : public forms::Form {
 public:
  explicit frmPri(Tray_Program& p);

  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 7020;

  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::RichTextBox RichTextBox1{this, "RichTextBox1"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::Timer Timer3{this, "Timer3"};

  // The urgent run that Timer3 starts (the urgent window's download and install). Empty:
  // the window only logs that the run is due.
  std::function<void()> Priority_Update_Run;

 private:
  void Timer3_Timer();
  Tray_Program& p_;
};

}  // namespace traycenter
