// hwwizard: the platform's new-hardware wizard as the update programs meet it. Its process
// owns a window of class "NewDevClass" with an empty caption and, owned by it, the wizard's
// titled page (shown), a titled helper window (hidden) and an untitled one. A titled window
// closes on WM_CLOSE; the wizard ends when none of its titled windows is left. Every message
// a window gets is logged.

#include <set>
#include <string>

#include "platform/events.h"
#include "platform/window.h"

namespace {

std::string msg_name(uint32_t msg) {
  switch (msg) {
    case plat::WM_CLOSE: return "close";
    case plat::WM_COMMAND: return "command";
    case plat::WM_COPYDATA: return "copydata";
    case plat::WM_DEVICECHANGE: return "devicechange";
    default: return std::to_string(msg);
  }
}

std::set<plat::Hwnd> titled;

plat::Hwnd open(const char* cls, const char* caption, bool visible, plat::Hwnd owner) {
  const std::string cap = caption;
  const plat::Hwnd h =
      plat::create_window(cls, caption, visible, owner, [cap](const plat::WindowMessage& m) -> int64_t {
        plat::log_event("hwwizard", {{"action", msg_name(m.msg)}, {"caption", cap}, {"hwnd", std::to_string(m.hwnd)}});
        if (m.msg == plat::WM_CLOSE && !cap.empty()) {
          plat::destroy_window(m.hwnd);
          titled.erase(m.hwnd);
        }
        return 0;
      });
  if (!cap.empty()) titled.insert(h);
  return h;
}

}  // namespace

int main() {
  const plat::Hwnd main_window = open("NewDevClass", "", false, 0);
  if (!main_window) return 1;
  open("#32770", "Found New Hardware Wizard", true, main_window);
  open("#32770", "Hardware Installation", false, main_window);
  open("#32770", "", true, main_window);
  plat::log_event("hwwizard", {{"action", "open"}});
  while (!titled.empty()) {
    plat::wait_window_messages(1000);
    plat::dispatch_window_messages();
  }
  plat::log_event("hwwizard", {{"action", "end"}});
  return 0;
}
