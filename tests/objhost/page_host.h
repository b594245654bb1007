#pragma once
// A temporary machine with the page fixture library installed and registered in the install
// folder, the page root set to its html\ folder, and the virtual clock.

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "forms/testing.h"
#include "objhost/host.h"
#include "objhost/server.h"
#include "programs.h"
#include "temp_machine.h"

namespace pagetest {

namespace fs = std::filesystem;

constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kHtml = "C:\\Program Files\\Norvik\\update\\html\\";
constexpr const char* kFixture = "C:\\Program Files\\Norvik\\update\\pagefixture.dll";
constexpr const char* kArgsClsid = "{5E0C1A10-7B1E-4C55-9D61-0A1F00000001}";
constexpr const char* kNavClsid = "{5E0C1A10-7B1E-4C55-9D61-0A1F00000002}";
constexpr const char* kUnsafeClsid = "{5E0C1A10-7B1E-4C55-9D61-0A1F00000003}";

// Copies the built fixture into the machine (a copy, not a link: each machine's library is
// a file of its own, so the loader names it by the machine's path).
inline void install_fixture(const ncutest::TempMachine& m) {
  const fs::path to = m.host(kFixture);
  fs::create_directories(to.parent_path());
  fs::copy_file(ncutest::bin_path("pagefixture.dll"), to, fs::copy_options::overwrite_existing);
}

// Calls the installed library's DllRegisterServer or DllUnregisterServer in this process.
inline objhost::HRESULT call_registration(const ncutest::TempMachine& m, const char* entry) {
  void* h = ::dlopen(m.host(kFixture).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return objhost::CO_E_ERRORINDLL;
  auto fn = reinterpret_cast<objhost::RegisterFn>(::dlsym(h, entry));
  return fn ? fn() : objhost::CO_E_ERRORINDLL;
}

// The fixture's events' actions and details, "action:detail" each, in order.
inline std::vector<std::string> fixture_events() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("fixture")) {
    std::string line = plat::event_field(e, "action");
    const std::string detail = plat::event_field(e, "detail");
    if (!detail.empty()) line += ":" + detail;
    out.push_back(line);
  }
  return out;
}

class PageHost {
 public:
  PageHost() {
    install_fixture(machine);
    registered = call_registration(machine, "DllRegisterServer");
    objhost::set_page_root(kHtml);
  }
  ~PageHost() { objhost::set_page_root(""); }

  // Writes a page (or any file) below html\.
  void page(std::string_view name, std::string_view text) const {
    machine.write(std::string(kHtml) + std::string(name), text);
  }
  // Copies one of our page files (pages/<name>) into html\.
  void our_file(std::string_view name) const {
    const fs::path to = machine.host(std::string(kHtml) + std::string(name));
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(NCU_SOURCE_DIR) / "pages" / std::string(name), to, fs::copy_options::overwrite_existing);
  }

  ncutest::TempMachine machine;
  forms::VirtualSession session;
  objhost::HRESULT registered = objhost::E_FAIL;
};

}  // namespace pagetest
