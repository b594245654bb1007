#include "traycenter/frmUpdate_Start.h"

#include "traycenter/Tray_Program.h"

namespace traycenter {

frmUpdate_Start::frmUpdate_Start(Tray_Program& p) : Form("frmUpdate_Start"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  (void)p_;
}

}  // namespace traycenter
