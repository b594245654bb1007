// The window helpers of mod_Delreg: closing windows by title and the new-hardware wizard.

#include <exception>

#include "common/NewHw_Wizard.h"
#include "common/mod_Delreg.h"
#include "forms/loop.h"
#include "platform/window.h"

namespace common {

void NewHw_Wizard_Close_Try() {
  try {
    NewHw_Wizard_Close();
  } catch (const std::exception&) {
    // A failure to close the wizard must never stop the caller.
  }
}

void Window_Close_All(std::string_view title) {
  int attempts = 0;
  bool answered = true;
  do {
    if (const plat::Hwnd h = plat::find_window(std::nullopt, title)) {
      plat::WindowMessage close;
      close.hwnd = h;
      close.msg = plat::WM_CLOSE;
      // A window that went away meanwhile does not count as one that did not answer.
      answered = plat::send_message_timeout(close, plat::kSendMessageTimeoutMs) || !plat::is_window(h);
    }
    forms::Do_Events();
    forms::Sleep(10);
  } while (answered && ++attempts < kWindowCloseAllAttempts && plat::find_window(std::nullopt, title));
}

}  // namespace common
