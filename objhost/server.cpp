/*
 * Turns a library's class table into registry keys, removes those keys again, and creates objects
 * from the same table. Registration and removal build the class key through one helper, so both
 * address the same place. Creation reads only the table and does not depend on registration having
 * run.
 */
#include "objhost/server.h"

#include <dlfcn.h>

#include <filesystem>

#include "objhost/registry_text.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace objhost {

namespace {

constexpr const char* kThreadingModel = "Apartment";

std::string clsid_key(const char* clsid) { return std::string("CLSID\\") + clsid; }

}  // namespace

HRESULT register_server(const ClassEntry* classes, size_t count, const void* library_address) {
  // dladdr names the loaded file that contains the address, so the library needs no knowledge of
  // its own path.
  Dl_info info{};
  if (!::dladdr(library_address, &info) || !info.dli_fname) return SELFREG_E_CLASS;
  // The library's file as it was loaded; through its real path when the machine's folder
  // is reached through a link.
  std::error_code ec;
  std::string win = plat::win_path_of(std::filesystem::absolute(info.dli_fname, ec));
  if (win.empty()) {
    const auto real = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) win = plat::win_path_of(real);
  }
  if (win.empty()) return SELFREG_E_CLASS;  // a library outside the machine cannot be registered in it
  for (size_t i = 0; i < count; ++i) {
    const ClassEntry& c = classes[i];
    const std::string key = clsid_key(c.clsid);
    // The && chain stops at the first failed write, and keys written before it stay.
    const bool ok = hkcr_write(c.progid, "", c.description) &&
                    hkcr_write(std::string(c.progid) + "\\CLSID", "", c.clsid) && hkcr_write(key, "", c.description) &&
                    hkcr_write(key + "\\ProgID", "", c.progid) && hkcr_write(key + "\\InprocServer32", "", win) &&
                    hkcr_write(key + "\\InprocServer32", "ThreadingModel", kThreadingModel) &&
                    (!c.control || hkcr_write(key + "\\Control", "", ""));
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT unregister_server(const ClassEntry* classes, size_t count) {
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    // Deleting comes before && ok, so a failure does not keep the later trees from being removed.
    ok = hkcr_delete_tree(classes[i].progid) && ok;
    ok = hkcr_delete_tree(clsid_key(classes[i].clsid)) && ok;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

// Clears *out before the search, so a failed call leaves null there. A created object is handed
// over as a raw pointer and nothing here keeps hold of it. The class id matches in either case of
// letters.
HRESULT class_object(const ClassEntry* classes, size_t count, const char* clsid, Object** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (clsid && plat::iequals(classes[i].clsid, clsid)) {
      *out = classes[i].create();
      return *out ? S_OK : E_FAIL;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace objhost
