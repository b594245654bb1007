/*
 * Finds the display backend at run time and pairs one successful start with one stop. A start
 * passes the environment checks, the library load and the two symbol lookups in turn; g_stop is
 * set only after the library's own start returned true, so a non-null g_stop marks a running
 * backend.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/display_session.h"
#include "forms/library_beside.h"
#include "platform/events.h"

namespace forms {

namespace {

void (*g_stop)() = nullptr;

bool named(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

}  // namespace

bool Display_Backend_Start() {
  if (g_stop) return true;
  // The backend answers the same for these; asked here, a headless start loads nothing.
  const char* choice = std::getenv("NCU_DISPLAY");
  if (choice && std::string_view(choice) == "headless") return false;
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return false;
  const Library_Beside lib = load_library_beside(reinterpret_cast<const void*>(&Display_Backend_Start),
                                                 "libforms_qt.so");
  if (!lib.handle) {
    plat::log_event("display", {{"action", "no_backend"}, {"library", lib.path}, {"why", lib.why}});
    return false;
  }
  auto start = reinterpret_cast<bool (*)()>(::dlsym(lib.handle, "ncu_display_start"));
  auto stop = reinterpret_cast<void (*)()>(::dlsym(lib.handle, "ncu_display_stop"));
  if (!start || !stop || !start()) return false;
  g_stop = stop;
  return true;
}

void Display_Backend_Stop() {
  // Clearing the pointer below makes a second stop do nothing and lets a later start run again.
  if (!g_stop) return;
  g_stop();
  g_stop = nullptr;
}

}  // namespace forms
