// traystub: stands in for the tray program where a test or the demo needs only
// its window. It owns a hidden top-level window titled "Tessaly Main Tray",
// logs its start with its arguments, and ends when the window gets WM_CLOSE
// (logged) or when it is ended.

#include "platform/events.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

constexpr const char* kTrayTitle = "Tessaly Main Tray";
constexpr const char* kTrayClass = "ThunderRT6FormDC";
constexpr int kMessageWaitMs = 1000;

}  // namespace

int main() {
  plat::log_event("traystub", {{"action", "start"}, {"args", plat::command_arguments()}});
  bool closed = false;
  const plat::Hwnd hwnd = plat::create_window(kTrayClass, kTrayTitle, false, 0, [&](const plat::WindowMessage& m) {
    if (m.msg == plat::WM_CLOSE) {
      plat::log_event("traystub", {{"action", "close"}});
      closed = true;
    }
    return int64_t{0};
  });
  while (!closed) {
    plat::wait_window_messages(kMessageWaitMs);
    plat::dispatch_window_messages();
  }
  plat::destroy_window(hwnd);
  return 0;
}
