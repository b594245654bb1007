#include "traycenter/Updating_Window.h"

#include "platform/events.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

void Updating_Window_Open(Tray_Program& p) {
  (void)p;
  // The install window is not part of this program yet: the request is only recorded.
  plat::log_event("window_load", {{"form", "frmUpdating"}});
}

}  // namespace traycenter
