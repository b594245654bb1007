/*
 * Maps a full Windows path to its host file, opens that file through a process-wide table of
 * handles and looks the export up; module_path_of goes the other way, from an address to a Windows
 * path.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/path.h"
#include "platform/running_image.h"
#include "platform/winerror.h"

namespace plat {

namespace {
constexpr long kErrorProcNotFound = 127;
}

void* bind_library_export(std::string_view win_path, std::string_view export_name, long* error) {
  auto fail = [&](long code) -> void* {
    if (error) *error = code;
    return nullptr;
  };
  // Only a full path names a library: "C:\..." as given, nothing taken from the current folder.
  if (win_path.size() < 3 || !drive_letter(win_path) || win_path[2] != '\\') return fail(ERROR_BAD_PATHNAME);
  const fs::path host = host_path(win_path);
  std::error_code ec;
  if (host.empty() || !fs::is_regular_file(host, ec)) return fail(ERROR_FILE_NOT_FOUND);
  static std::mutex mu;
  static std::map<std::string, void*> handles;
  void* h = nullptr;
  {
    std::lock_guard lock(mu);
    // A reference into the table: after a failed dlopen the slot stays null, so the next call
    // tries the file again.
    void*& slot = handles[host.string()];
    if (!slot) {
      slot = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (slot) note_loaded_library(host);
    }
    h = slot;
  }
  if (!h) return fail(ERROR_BAD_EXE_FORMAT);
  // The copy gives dlsym the terminating NUL that a string_view need not have.
  void* fn = ::dlsym(h, std::string(export_name).c_str());
  if (!fn) return fail(kErrorProcNotFound);
  if (error) *error = ERROR_SUCCESS;
  return fn;
}

std::string module_path_of(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname) return {};
  std::error_code ec;
  const fs::path p = fs::absolute(info.dli_fname, ec);
  return win_path_of(p);
}

}  // namespace plat
