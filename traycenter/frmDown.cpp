#include "traycenter/frmDown.h"

#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

frmDown::frmDown(Tray_Program& p) : Form("frmDown"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  (void)p_;
}

}  // namespace traycenter
