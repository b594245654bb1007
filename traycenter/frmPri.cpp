#include "traycenter/frmPri.h"

#include "common/user_Msg.h"
#include "platform/events.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {
constexpr int kRunDelayMs = 1000;
}

frmPri::frmPri(Tray_Program& p) : Form("frmPri"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  List1.Visible = false;
  List2.Visible = false;
  List2.Sorted = true;
  Timer3.Interval = kRunDelayMs;
  Timer3.Enabled = false;
  Timer3.Tick = [this] { Timer3_Timer(); };
}

void frmPri::Timer3_Timer() {
  Timer3.Enabled = false;
  Label1.Caption = common::Lang_Msg_Get("pri_msg7");
  if (Priority_Update_Run) {
    Priority_Update_Run();
    return;
  }
  plat::log_event("urgent_run", {{"items", std::to_string(List1.ListCount())}});
}

}  // namespace traycenter
