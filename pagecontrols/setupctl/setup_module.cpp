/*
 * Supplies the one module state that the control and its windows share, finds the component's own
 * folder and picture folder, and reads the page code that gates the control's start.
 */
#include "pagecontrols/setupctl/setup_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>

#include "common/get_userinfo.h"
#include "forms/forms.h"
#include "pagecontrols/setupctl/frmDownTmp.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"

namespace pagecontrols {

std::string Setup_Module::Picture_Folder() const {
  return Data_Folder + (Language == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
}

Setup_Module& Module() {
  static Setup_Module m = [] {
    Setup_Module s;
    // Set while the state is being built, so whoever gets the module finds the window maker in
    // place.
    s.Down_Window_Make = Down_Window_Create;
    return s;
  }();
  return m;
}

std::string Component_Folder() {
  Dl_info info{};
  // Passing this function's own address makes dladdr name the library that holds it.
  if (!::dladdr(reinterpret_cast<const void*>(&Component_Folder), &info) || !info.dli_fname) return {};
  std::error_code ec;
  std::string win = plat::win_path_of(std::filesystem::absolute(info.dli_fname, ec));
  // A path without a Windows form is tried again with its links resolved.
  if (win.empty()) {
    const auto real = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) win = plat::win_path_of(real);
  }
  const size_t cut = win.rfind('\\');
  return cut == std::string::npos ? std::string() : win.substr(0, cut + 1);
}

bool Page_Check(Setup_Module& m) {
  m.Page_Code = common::Center_Ini_Read("userinfo", "dll_ocx");
  return m.Page_Code == "1";
}

}  // namespace pagecontrols
