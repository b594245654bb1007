#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/display_session.h"
#include "platform/events.h"

namespace forms {

namespace {

void (*g_stop)() = nullptr;

bool named(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// The backend's library beside this one.
std::string backend_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&Display_Backend_Start), &info) || !info.dli_fname) return "libforms_qt.so";
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "libforms_qt.so";
}

}  // namespace

bool Display_Backend_Start() {
  if (g_stop) return true;
  // The backend answers the same for these; asked here, a headless start loads nothing.
  const char* choice = std::getenv("NCU_DISPLAY");
  if (choice && std::string_view(choice) == "headless") return false;
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return false;
  const std::string path = backend_path();
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    plat::log_event("display", {{"action", "no_backend"}, {"library", path}, {"why", why ? why : ""}});
    return false;
  }
  auto start = reinterpret_cast<bool (*)()>(::dlsym(lib, "ncu_display_start"));
  auto stop = reinterpret_cast<void (*)()>(::dlsym(lib, "ncu_display_stop"));
  if (!start || !stop || !start()) return false;
  g_stop = stop;
  return true;
}

void Display_Backend_Stop() {
  if (!g_stop) return;
  g_stop();
  g_stop = nullptr;
}

}  // namespace forms
