#pragma once
// Libraries of the machine, loaded by their full Windows path (LoadLibrary with a full
// path, then GetProcAddress): the file at that path is an ordinary Linux shared library.
// A library stays loaded for the life of the process, once per file. A bare name or a
// relative path is refused, so a library is never picked up from the current folder.

#include <string>
#include <string_view>

namespace plat {

// The export of the library at the full Windows path; nullptr when the path is not a full
// path of this machine, the file is missing or no library, or it has no such export.
// error (when given) receives ERROR_BAD_PATHNAME, ERROR_FILE_NOT_FOUND (2),
// ERROR_BAD_EXE_FORMAT or ERROR_PROC_NOT_FOUND (127).
void* bind_library_export(std::string_view win_path, std::string_view export_name, long* error = nullptr);

// Typed form: bind_library_export<int32_t (*)(const char*)>(path, "Name").
template <typename Fn>
Fn bind_library_export(std::string_view win_path, std::string_view export_name, long* error = nullptr) {
  return reinterpret_cast<Fn>(bind_library_export(win_path, export_name, error));
}

// The Windows path of the library (or program) file that holds an address of this process;
// empty when it lies outside the machine.
std::string module_path_of(const void* address);

}  // namespace plat
