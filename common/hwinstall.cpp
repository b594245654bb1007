#include "common/hwinstall.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "common/App_Path.h"
#include "platform/ansi.h"
#include "platform/path.h"

namespace common {

namespace {

// The library of the program folder, opened once per host path for the life of the process.
void* bind(const char* routine) {
  const std::string folder = App_Path();
  if (folder.empty()) return nullptr;
  const std::string host = plat::host_path(plat::win_join(folder, "hwinstall.dll")).string();
  if (host.empty() || host.front() != '/') return nullptr;
  static std::mutex mu;
  static std::map<std::string, void*> handles;
  std::lock_guard lock(mu);
  void*& h = handles[host];
  if (!h) h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  return h ? ::dlsym(h, routine) : nullptr;
}

using UpdateFn = int32_t (*)(uint32_t, const char*, const char*, const char*, int32_t, int32_t, int32_t*);
using FindFn = int32_t (*)(const char*, const char*, char*);
using NotebookFn = int32_t (*)();
using PresentFn = void (*)(const char*);

}  // namespace

int32_t UpdateDrv4PNPDevices(plat::Hwnd owner, std::string_view hardware_id, std::string_view text,
                             std::string_view inf_path, int32_t mode, int32_t flags, int32_t& restart) {
  auto fn = reinterpret_cast<UpdateFn>(bind("UpdateDrv4PNPDevices"));
  if (!fn) return 0;
  const std::string id = plat::to_ansi(hardware_id), t = plat::to_ansi(text), inf = plat::to_ansi(inf_path);
  return fn(owner, id.c_str(), t.c_str(), inf.c_str(), mode, flags, &restart);
}

int32_t FindCompHardwareId(std::string_view hardware_id, std::string_view compatible_id, std::string& buffer) {
  auto fn = reinterpret_cast<FindFn>(bind("FindCompHardwareId"));
  if (!fn) return 0;
  if (buffer.size() < 256) buffer.resize(256, ' ');
  const std::string id = plat::to_ansi(hardware_id), id2 = plat::to_ansi(compatible_id);
  return fn(id.c_str(), id2.c_str(), buffer.data());
}

int32_t Is_Notebook() {
  auto fn = reinterpret_cast<NotebookFn>(bind("Is_Notebook"));
  return fn ? fn() : 0;
}

void Get_Present(std::string_view text) {
  auto fn = reinterpret_cast<PresentFn>(bind("Get_Present"));
  if (!fn) return;
  const std::string t = plat::to_ansi(text);
  fn(t.c_str());
}

}  // namespace common
