#include "pagecontrols/setupctl/setup_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>

#include "common/get_userinfo.h"
#include "forms/forms.h"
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
    s.Down_Window_Make = Down_Window_Standin;
    return s;
  }();
  return m;
}

std::string Component_Folder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&Component_Folder), &info) || !info.dli_fname) return {};
  std::error_code ec;
  std::string win = plat::win_path_of(std::filesystem::absolute(info.dli_fname, ec));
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

namespace {

// The download window's place until it exists: it takes the run and closes.
class Down_Standin : public Down_Window {
 public:
  explicit Down_Standin(Setup_Module& m) : m_(m) {}
  engine::Order_Lists& Lists() override { return lists_; }
  void Element_Set(std::string_view element, std::optional<std::string> caption, std::optional<bool> visible) override {
    auto& e = elements_[std::string(element)];
    if (caption) e.first = *caption;
    if (visible) e.second = *visible;
  }
  void Show_Owned(forms::Form&) override {
    std::string order;
    for (const auto& id : lists_.List1) order += (order.empty() ? "" : ",") + id;
    plat::log_event("setupctl", {{"action", "run"},
                                 {"mode", m_.Run.Run_Mode},
                                 {"order", order},
                                 {"label", elements_["lbl_label"].first}});
    Setup_Module* m = &m_;
    forms::Post([m] { m->Run.Window_Closed = true; });
  }

 private:
  Setup_Module& m_;
  engine::Order_Lists lists_;
  std::map<std::string, std::pair<std::string, bool>> elements_;
};

}  // namespace

std::unique_ptr<Down_Window> Down_Window_Standin(Setup_Module& m) { return std::make_unique<Down_Standin>(m); }

}  // namespace pagecontrols
