/*
 * Turns a page's request for an object into a live object or a logged refusal. create_for_page
 * checks the document against the page root, resolves the name to a CLSID, finds and loads the
 * registered library, takes an object from it and then negotiates the safety options. The page
 * root and the library handles are shared by the whole process, each behind its own mutex. The
 * root must be set first, since an empty one refuses every document. create_instance does neither
 * the page check nor the negotiation.
 */
#include "objhost/host.h"

#include <dlfcn.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "objhost/registry_text.h"
#include "objhost/server.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace objhost {

namespace fs = std::filesystem;

namespace {

// Function-local statics are built on first use, so the root can be set or read while other static
// objects are still being constructed.
std::mutex& root_mutex() {
  static std::mutex m;
  return m;
}
std::string& root_store() {
  static std::string r;
  return r;
}

std::string hex_text(HRESULT hr) {
  static const char* digits = "0123456789ABCDEF";
  auto v = static_cast<uint32_t>(hr);
  std::string s(8, '0');
  // Fills from the right, one digit per four bits: for 0x80070005 the 5 goes to s[7] first and the
  // 8 to s[0] last, and leading zeros are kept.
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 0xf];
  return "0x" + s;
}

void log_refusal(std::string_view document, std::string_view class_name, std::string_view why, HRESULT hr) {
  plat::log_event("objhost", {{"action", "refused"},
                              {"document", std::string(document)},
                              {"class", std::string(class_name)},
                              {"reason", std::string(why)},
                              {"hresult", hex_text(hr)}});
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A Windows path as a folder prefix: full, upper-cased, ending with "\".
std::string folder_prefix(std::string_view win) {
  std::string full = plat::win_full_path(win);
  if (full.empty()) return {};
  if (full.back() != '\\') full += '\\';
  return upper(full);
}

// Compares part by part, so "/a/bc" is not below "/a/b". Equal paths count as below; a caller that
// must leave out the folder itself tests for that separately.
bool below(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the trailing separator of a folder
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// A text is a braced CLSID: {8-4-4-4-12 hex digits}.
bool is_clsid_text(std::string_view s) {
  static constexpr size_t kLength = 38;
  if (s.size() != kLength || s.front() != '{' || s.back() != '}') return false;
  // With the opening brace at 0, the digit groups fill 1-8, 10-13, 15-18, 20-23 and 25-36, which
  // leaves the dashes at 9, 14, 19 and 24 and the closing brace at 37.
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Whether a library's real file (every link resolved) lies inside the machine's drives. A
// registration, or a link placed in the install folder, that leads outside the machine must
// never get a library's code run in a program of the machine: loading alone runs its
// constructors.
bool library_inside_machine(const fs::path& host) {
  const fs::path root = plat::machine_root();
  if (root.empty()) return false;
  std::error_code ec;
  const fs::path drives = fs::canonical(root / "drives", ec);
  if (ec) return false;
  // canonical fails on a file that does not exist, so a missing library is refused here as well.
  const fs::path real = fs::canonical(host, ec);
  if (ec || real == drives) return false;
  return below(real, drives);
}

// Libraries stay loaded for the life of the process, as in-process servers do.
void* library_handle(const std::string& host) {
  static std::mutex mu;
  static std::map<std::string, void*> handles;
  std::lock_guard lock(mu);
  // A failed load leaves a null entry, so the next request for the same path tries again. The lock
  // is held through dlopen, which keeps two threads from loading at once.
  void*& h = handles[host];
  if (!h) h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  return h;
}

}  // namespace

void set_page_root(std::string_view win_folder) {
  std::lock_guard lock(root_mutex());
  root_store() = std::string(win_folder);
}

std::string page_root() {
  std::lock_guard lock(root_mutex());
  return root_store();
}

bool page_allowed(std::string_view document_path) {
  const std::string root = page_root();
  return !root.empty() && path_below(root, document_path);
}

bool path_below(std::string_view folder, std::string_view path) {
  const std::string prefix = folder_prefix(folder);
  const std::string full = plat::win_full_path(path);
  if (prefix.empty() || full.empty()) return false;
  const std::string full_upper = upper(full);
  if (full_upper.size() <= prefix.size() || full_upper.compare(0, prefix.size(), prefix) != 0) return false;
  // The real files: a link inside the folder that leads out of it does not count as inside.
  std::error_code ec;
  const fs::path real_folder = fs::canonical(plat::host_path(folder), ec);
  if (ec) return false;
  // weakly_canonical accepts a path whose last parts do not exist, so a file yet to be made can be
  // judged too; the folder must exist, or canonical has already failed.
  const fs::path real_path = fs::weakly_canonical(plat::host_path(full), ec);
  if (ec) return false;
  return below(real_path, real_folder);
}

std::string resolve_clsid(std::string_view class_name) {
  std::string name(plat::trim(class_name));
  // Cuts off the six characters of the prefix and adds braces, so both CLSID spellings take the
  // same branch below. A malformed one fails the form test and is looked up as a ProgID.
  if (plat::istarts_with(name, "clsid:")) name = "{" + plat::trim(name.substr(6)) + "}";
  if (is_clsid_text(name)) {
    name = upper(name);
    return hkcr_read("CLSID\\" + name + "\\InprocServer32", "") ? name : std::string();
  }
  if (name.empty()) return {};
  const auto clsid = hkcr_read(name + "\\CLSID", "");
  if (!clsid || !is_clsid_text(*clsid)) return {};
  return upper(*clsid);
}

namespace {

// create_instance, with the reason of a failure for the log.
HRESULT create_checked(std::string_view class_name, std::unique_ptr<Object>& out, std::string& why) {
  out.reset();
  why = "not created";
  const std::string clsid = resolve_clsid(class_name);
  if (clsid.empty()) return REGDB_E_CLASSNOTREG;
  const auto server = hkcr_read("CLSID\\" + clsid + "\\InprocServer32", "");
  if (!server || server->empty()) return REGDB_E_CLASSNOTREG;
  const std::string full = plat::win_full_path(*server);
  const fs::path host = full.empty() ? fs::path() : plat::host_path(full);
  if (host.empty()) return CO_E_ERRORINDLL;
  if (!library_inside_machine(host)) {
    why = "library outside the machine";
    return CO_E_ERRORINDLL;
  }
  void* h = library_handle(host.string());
  if (!h) return CO_E_ERRORINDLL;
  auto get = reinterpret_cast<GetClassObjectFn>(::dlsym(h, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  Object* obj = nullptr;
  // The export hands back the object itself, not a class factory. Whatever it stores in obj
  // belongs to the host, which deletes it even when the call reports a failure.
  const HRESULT hr = get(clsid.c_str(), &obj);
  if (FAILED(hr)) {
    delete obj;
    return hr;
  }
  if (!obj) return E_FAIL;
  out.reset(obj);
  return S_OK;
}

}  // namespace

HRESULT create_instance(std::string_view class_name, std::unique_ptr<Object>& out) {
  std::string why;
  return create_checked(class_name, out, why);
}

void log_refused_request(std::string_view document_path, std::string_view request, std::string_view target,
                         std::string_view why, HRESULT hr) {
  const char* field = request == "create" ? "class" : request == "read" ? "file" : "member";
  plat::log_event("objhost", {{"action", "refused"},
                              {"document", std::string(document_path)},
                              {"request", std::string(request)},
                              {field, std::string(target)},
                              {"reason", std::string(why)},
                              {"hresult", hex_text(hr)}});
}

HRESULT negotiate_safety(Object& obj, bool for_initialisation) {
  uint32_t supported = 0, enabled = 0;
  // Each interface is asked what it supports before an option is set, so an object lacking the
  // option gives E_FAIL and is not told to enable it. The enabled bits it reports are not used.
  HRESULT hr = obj.GetInterfaceSafetyOptions(IID_IDispatch, supported, enabled);
  if (FAILED(hr)) return hr;
  if (!(supported & INTERFACESAFE_FOR_UNTRUSTED_CALLER)) return E_FAIL;
  hr = obj.SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                     INTERFACESAFE_FOR_UNTRUSTED_CALLER);
  if (FAILED(hr)) return hr;
  if (!for_initialisation) return S_OK;
  supported = enabled = 0;
  hr = obj.GetInterfaceSafetyOptions(IID_IPersistPropertyBag, supported, enabled);
  if (FAILED(hr)) return hr;
  if (!(supported & INTERFACESAFE_FOR_UNTRUSTED_DATA)) return E_FAIL;
  return obj.SetInterfaceSafetyOptions(IID_IPersistPropertyBag, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                       INTERFACESAFE_FOR_UNTRUSTED_DATA);
}

HRESULT create_for_page(std::string_view document_path, std::string_view class_name, std::unique_ptr<Object>& out) {
  out.reset();
  if (!page_allowed(document_path)) {
    log_refusal(document_path, class_name, "page outside the page root", E_ACCESSDENIED);
    return E_ACCESSDENIED;
  }
  std::unique_ptr<Object> obj;
  std::string why;
  HRESULT hr = create_checked(class_name, obj, why);
  if (FAILED(hr)) {
    log_refusal(document_path, class_name, why, hr);
    return hr;
  }
  // Only a control is also asked for the initialisation option. The object stays in the local obj
  // until the negotiation passes, so a refusal destroys it and leaves out empty.
  hr = negotiate_safety(*obj, obj->as_control() != nullptr);
  if (FAILED(hr)) {
    log_refusal(document_path, class_name, "not safe", hr);
    return hr;
  }
  out = std::move(obj);
  return S_OK;
}

}  // namespace objhost
