/*
 * Forwards each call to the routine of the same name in hwinstall.dll. Every wrapper follows one
 * path: bind finds the export, a null result returns early, and the texts are converted to ANSI
 * before the call. The function types must agree with the library's exports, since the casts check
 * nothing.
 */
#include "common/hwinstall.h"

#include "common/App_Path.h"
#include "platform/ansi.h"
#include "platform/library.h"
#include "platform/path.h"

namespace common {

namespace {

// The library of the program folder, by its full path.
void* bind(const char* routine) {
  // With an empty folder the join would leave no full path, and Windows would search its own list
  // of folders for the library.
  const std::string folder = App_Path();
  if (folder.empty()) return nullptr;
  return plat::bind_library_export(plat::win_join(folder, "hwinstall.dll"), routine);
}

using UpdateFn = int32_t (*)(uint32_t, const char*, const char*, const char*, int32_t, int32_t, int32_t*);
using FindFn = int32_t (*)(const char*, const char*, char*);
using RemoveFn = int32_t (*)(const char*, const char*, int32_t);
using NotebookFn = int32_t (*)();
using PresentFn = void (*)(const char*);

}  // namespace

int32_t UpdateDrv4PNPDevices(plat::Hwnd owner, std::string_view hardware_id, std::string_view text,
                             std::string_view inf_path, int32_t mode, int32_t flags, int32_t& restart) {
  auto fn = reinterpret_cast<UpdateFn>(bind("UpdateDrv4PNPDevices"));
  // This 0 looks the same to the caller as a failed install, and restart keeps the value the
  // caller gave it.
  if (!fn) return 0;
  const std::string id = plat::to_ansi(hardware_id), t = plat::to_ansi(text), inf = plat::to_ansi(inf_path);
  return fn(owner, id.c_str(), t.c_str(), inf.c_str(), mode, flags, &restart);
}

int32_t FindCompHardwareId(std::string_view hardware_id, std::string_view compatible_id, std::string& buffer) {
  auto fn = reinterpret_cast<FindFn>(bind("FindCompHardwareId"));
  if (!fn) return 0;
  // The library receives only a pointer, without a length. The buffer grows only after a
  // successful bind and keeps its size afterwards, so the caller must cut the text at the NUL.
  if (buffer.size() < 256) buffer.resize(256, ' ');
  const std::string id = plat::to_ansi(hardware_id), id2 = plat::to_ansi(compatible_id);
  return fn(id.c_str(), id2.c_str(), buffer.data());
}

int32_t RemoveDevice(std::string_view text, std::string_view hardware_id, int32_t flags) {
  auto fn = reinterpret_cast<RemoveFn>(bind("RemoveDevice"));
  if (!fn) return 0;
  const std::string t = plat::to_ansi(text), id = plat::to_ansi(hardware_id);
  return fn(t.c_str(), id.c_str(), flags);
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
