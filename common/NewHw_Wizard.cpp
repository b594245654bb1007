/*
 * Looks up the wizard's process by window class, then walks the top-level windows and closes the
 * titled ones of that process. The process id is the only link between the two steps.
 */
#include "common/NewHw_Wizard.h"

#include <string>

#include "forms/loop.h"
#include "platform/ansi.h"

namespace common {

namespace {

// Class names and titles are read into 260 characters with the terminator.
constexpr size_t kWindowTextBuffer = 260;

std::string window_text_cut(const std::string& text) {
  // 259 bytes are kept, leaving one of the 260 for the terminator; text after a NUL is dropped
  // too.
  std::string ansi(plat::ansi_prefix(plat::to_ansi(text), kWindowTextBuffer - 1));
  if (const auto nul = ansi.find('\0'); nul != std::string::npos) ansi.resize(nul);
  return plat::from_ansi(ansi);
}

}  // namespace

uint32_t Window_Process_Wait(std::string_view class_name, std::string_view title) {
  for (;;) {
    if (const plat::Hwnd h = plat::find_window(class_name, title))
      return static_cast<uint32_t>(plat::window_process_id(h));
    forms::Do_Events();
    forms::Sleep(10);
    // This second look only decides whether to go round again; the process id is read at the top
    // of the loop. A window that vanishes in between leads to another wait.
    if (!plat::find_window(class_name, title)) return 0;
  }
}

int32_t NewHw_Window_Enum(plat::Hwnd window, uint32_t wizard_pid) {
  const std::string class_name = window_text_cut(plat::get_class_name(window));
  const std::string title = window_text_cut(plat::get_window_text(window));
  if (title.empty()) return 1;
  if (static_cast<uint32_t>(plat::window_process_id(window)) == wizard_pid) plat::send_message(window, plat::WM_CLOSE);
  return 1;
}

void NewHw_Wizard_Close() {
  // The wizard's process id goes to the callback as the enumeration's parameter.
  const uint32_t wizard_pid = Window_Process_Wait("NewDevClass", "");
  // Without this exit the enumeration would run with process id 0, which stands for no wizard
  // found.
  if (wizard_pid == 0) return;
  for (const auto& w : plat::enum_windows())
    if (!NewHw_Window_Enum(w.hwnd, wizard_pid)) break;
}

}  // namespace common
