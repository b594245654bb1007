#include "traycenter/Updating_Window.h"

#include "platform/events.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/frmUpdating.h"

namespace traycenter {

bool Install_Run_Claim(Tray_Program& p) {
  if (p.st.Install_Run_Claimed) {
    plat::log_event("install_start_refused", {{"reason", "An install run is under way"}});
    return false;
  }
  p.st.Install_Run_Claimed = true;
  return true;
}

void Updating_Window_Open(Tray_Program& p) {
  // The callers have ended the main program already; the log shows the order.
  plat::log_event("window_load", {{"form", "frmUpdating"}});
  Updating_Labels_Set(p.Updating);
  p.Updating.Load();
}

}  // namespace traycenter
