#include "platform/window.h"

// Placeholder until the cross-process window directory lands: windows are numbered but
// not yet visible to other processes.

namespace plat {

namespace {
Hwnd next_hwnd = 0x100;
}

Hwnd create_window(std::string_view, std::string_view, bool, Hwnd, WindowProc) { return next_hwnd++; }
void destroy_window(Hwnd) {}
void set_window_caption(Hwnd, std::string_view) {}
void set_window_visible(Hwnd, bool) {}
int dispatch_window_messages() { return 0; }

}  // namespace plat
