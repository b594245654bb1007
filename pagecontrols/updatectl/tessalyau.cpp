/*
 * Puts the update finder on a page as a control of zero size that works when it is shown. The
 * constructor registers the scripting members; the page sets the run's mode through UpFind or
 * User_D_S_Start. UserControl_Show then hands that mode, the window from Main_Form and a
 * navigation callback to a new Finder and returns when its run ends, so the mode must be set
 * beforehand.
 */
#include "pagecontrols/updatectl/tessalyau.h"

#include <dlfcn.h>

#include <filesystem>

#include "forms/dialogs.h"
#include "forms/loop.h"
#include "pagecontrols/updatectl/frmMain.h"
#include "pagecontrols/updatectl/modFinder.h"
#include "platform/path.h"

namespace pagecontrols {

using objhost::Args;
using objhost::HRESULT;
using objhost::Value;
using objhost::VarType;

namespace {

// Dispatch ids, in the order of the control's interface.
enum Dispid : int32_t {
  // The ids count up from 1 to 8 for kOCX_Start, so inserting an entry renumbers those after it.
  kUpFind = 1,
  kSafe,
  kUnSafe,
  kASafeFunctionToCall,
  kAnUnSafeFunction,
  kUser_WebRun_Check,
  kUser_D_S_Start,
  kOCX_Start,
};

bool Persistence_Iid(std::string_view iid) {
  return iid == objhost::IID_IPersistPropertyBag || iid == objhost::IID_IPersistStream ||
         iid == objhost::IID_IPersistStorage;
}

}  // namespace

// Looks up the module holding this function's own address, which gives the control library's
// folder rather than the host program's. Empty when the lookup or both path conversions fail.
std::string Control_Folder() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<const void*>(&Control_Folder), &info) || !info.dli_fname) return {};
  std::error_code ec;
  std::string win = plat::win_path_of(std::filesystem::absolute(info.dli_fname, ec));
  if (win.empty()) {
    // absolute() keeps symbolic links, so a path without a Windows form is tried again with links
    // resolved.
    const auto real = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) win = plat::win_path_of(real);
  }
  return win.empty() ? std::string() : plat::win_parent(win);
}

tessalyau::tessalyau() : UserControl("tessalyau") {
  property_get("UpFind", kUpFind, VarType::Bstr, [this](Args&, Value& r) {
    r = Value::bstr(Text1.Text.get());
    return objhost::S_OK;
  });
  property_put("UpFind", kUpFind, VarType::Bstr, [this](Args& a, Value&) {
    UpFind_Let(a[0].as_text());
    return objhost::S_OK;
  });
  sample_members({kSafe, kUnSafe, kASafeFunctionToCall, kAnUnSafeFunction}, &Safe_, &safe_for_scripting_, 0,
                 [](std::string_view text) { forms::MsgBox(text); });
  property_get("User_WebRun_Check", kUser_WebRun_Check, VarType::Bstr, [this](Args&, Value& r) {
    r = Value::bstr(User_WebRun_Check);
    return objhost::S_OK;
  });
  property_put("User_WebRun_Check", kUser_WebRun_Check, VarType::Bstr, [this](Args& a, Value&) {
    User_WebRun_Check = a[0].as_text();
    return objhost::S_OK;
  });
  property_get("User_D_S_Start", kUser_D_S_Start, VarType::Bstr, [this](Args&, Value& r) {
    r = Value::bstr(User_D_S_Start);
    return objhost::S_OK;
  });
  // Sets the same mode as writing UpFind does; the last write before a Show decides.
  property_put("User_D_S_Start", kUser_D_S_Start, VarType::Bstr, [this](Args& a, Value&) {
    User_D_S_Start = a[0].as_text();
    return objhost::S_OK;
  });
  method("OCX_Start", kOCX_Start, {}, VarType::Empty, [](Args&, Value&) { return objhost::S_OK; });
}

tessalyau::~tessalyau() = default;

HRESULT tessalyau::GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) {
  supported = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER | objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
  if (iid == objhost::IID_IDispatch) {
    enabled = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    return objhost::S_OK;
  }
  if (Persistence_Iid(iid)) {
    enabled |= objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return objhost::S_OK;
  }
  return objhost::E_NOINTERFACE;
}

// Only bits set in both mask and enabled count, and they must equal the interface's one option:
// for IDispatch, a mask of both bits succeeds with just the caller bit enabled and fails with
// both.
HRESULT tessalyau::SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) {
  const uint32_t wanted = mask & enabled;
  if (iid == objhost::IID_IDispatch) {
    if (wanted != objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER) return objhost::E_FAIL;
    safe_for_scripting_ = true;
    return objhost::S_OK;
  }
  if (Persistence_Iid(iid))
    return wanted == objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA ? objhost::S_OK : objhost::E_FAIL;
  return objhost::E_NOINTERFACE;
}

void tessalyau::UpFind_Let(const std::string& value) {
  // The property changed (nothing keeps the bag); the mode is what the run reads.
  User_D_S_Start = value;
}

void tessalyau::UserControl_ReadProperties(const objhost::PropertyBag& bag) {
  Value v = Value::bstr(Text1.Text.get());  // the current UpFind value is the default
  bag.Read("UpFind", v);
  UpFind_Let(v.as_text());
}

// The window is made at the first Show and reused later, loaded again if it was unloaded.
frmMain& tessalyau::Main_Form() {
  if (!main_) main_ = std::make_unique<frmMain>();
  if (!main_->Loaded()) main_->Load();
  return *main_;
}

void tessalyau::UserControl_Show() {
  form().Width = 0;
  form().Height = 0;
  Finder finder(
      Main_Form(), [this](const std::string& url) { Navigate_Page(url); }, Control_Folder());
  finder.Show_Run(User_D_S_Start);
}

void tessalyau::UserControl_Hide() { forms::Do_Events(); }

void tessalyau::UserControl_Terminate() {
  if (!main_) return;
  // Unload comes before the reset so that the window's close handler can still cancel a running
  // transfer.
  if (main_->Loaded()) main_->Unload();
  main_.reset();
}

}  // namespace pagecontrols
