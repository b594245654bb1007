#pragma once
// The display backend and the browser view are libraries of their own, built and installed in
// the folder of the library that loads them, and loaded only when a display or a view is
// wanted (so a headless program maps none of them).

#include <string>
#include <string_view>

namespace forms {

// The folder ("/.../", with its slash) of the library or program that holds an address of
// this process; "" when the address lies in none.
std::string folder_of_library(const void* here);

struct Library_Beside {
  void* handle = nullptr;  // nullptr when the library is missing or does not load
  std::string path;        // where it was looked for
  std::string why;         // the loader's reason, when it did not load
};

// Loads the library file_name from the folder of the library that holds `here` (a bare name,
// found as the loader finds one, when that folder is unknown), its symbols kept to itself.
Library_Beside load_library_beside(const void* here, std::string_view file_name);

}  // namespace forms
