/*
 * Resolves the module that contains a given address and opens a library from the same folder,
 * reporting failure in the returned struct.
 */
#include "forms/library_beside.h"

#include <dlfcn.h>

namespace forms {

std::string folder_of_library(const void* here) {
  Dl_info info{};
  if (!::dladdr(here, &info) || !info.dli_fname) return {};
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

Library_Beside load_library_beside(const void* here, std::string_view file_name) {
  Library_Beside lib;
  lib.path = folder_of_library(here) + std::string(file_name);
  // RTLD_NOW makes an unresolved symbol fail here, with a reason, rather than at a later call.
  lib.handle = ::dlopen(lib.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* why = ::dlerror();
    lib.why = why ? why : "";
  }
  return lib;
}

}  // namespace forms
