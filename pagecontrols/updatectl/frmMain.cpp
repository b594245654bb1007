/*
 * Keeps the window off the taskbar and cancels its transfer when closing is queried.
 */
#include "pagecontrols/updatectl/frmMain.h"

namespace pagecontrols {

frmMain::frmMain() : Form("frmMain") { ShowInTaskbar = false; }

void frmMain::Form_QueryUnload(int& Cancel, int UnloadMode) {
  (void)Cancel, (void)UnloadMode;
  Inet1.cancel();
}

}  // namespace pagecontrols
