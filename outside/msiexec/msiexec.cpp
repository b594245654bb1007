// msiexec: stands in for the Windows installer of MSI packages, as the shell opens a package
// and as uninstall commands name it.
//
//   msiexec /i PACKAGE [options]   installs a package: the package file is an action trailer
//                                  (outside/installer/trailer.h) without a program in front;
//                                  its actions run in order and its exit action gives the
//                                  exit code (0 installed, 1603 failed, 3010 restart needed)
//   msiexec /x {PRODUCT-CODE} [..] removes a product: its key below the Uninstall key of
//                                  HKEY_LOCAL_MACHINE goes with everything below it
//
// Options such as /qn or /norestart are recorded only. Every call and action is written to
// the event log with the kind "msiexec". Exit codes for the failures: 1619 the package cannot
// be opened, 1620 it is no package, 1605 the product is not installed, 1639 the command line
// names nothing to do.

#include <string>
#include <vector>

#include "outside/installer/actions.h"
#include "outside/installer/trailer.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kPackageOpenFailed = 1619;
constexpr uint32_t kPackageInvalid = 1620;
constexpr uint32_t kUnknownProduct = 1605;
constexpr uint32_t kInvalidCommandLine = 1639;
constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

[[noreturn]] void finish(uint32_t code) {
  installer::log_action("exit", {{"code", std::to_string(code)}});
  plat::exit_process(code);
}

// A path as given, or below the current folder.
std::string full_path(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path;
  return plat::win_join(plat::current_dir(), path);
}

// Deletes a key with every key below it.
long delete_tree(plat::HKey root, const std::string& path) {
  plat::HKey k = 0;
  long rc = plat::reg_open_key(root, path, plat::KEY_ALL_ACCESS, k);
  if (rc != plat::ERROR_SUCCESS) return rc;
  std::vector<std::string> subkeys;
  std::string name;
  for (uint32_t i = 0; plat::reg_enum_key(k, i, name) == plat::ERROR_SUCCESS; ++i) subkeys.push_back(name);
  plat::reg_close_key(k);
  for (const auto& s : subkeys) delete_tree(root, path + "\\" + s);
  return plat::reg_delete_key(root, path);
}

void install(const std::string& package) {
  const std::string path = full_path(package);
  const auto bytes = plat::read_file(path);
  installer::log_action("install", {{"package", path}});
  if (!bytes) finish(kPackageOpenFailed);
  if (!installer::body_length(*bytes)) finish(kPackageInvalid);
  uint32_t code = 0;
  for (const auto& a : installer::trailer_read(*bytes)) installer::run_action(a, code);
  finish(code);
}

void remove(const std::string& product) {
  const std::string code = plat::trim(product);
  installer::log_action("remove", {{"product", code}});
  if (code.size() < 3 || code.front() != '{' || code.back() != '}' || code.find('\\') != std::string::npos)
    finish(kUnknownProduct);
  const long rc = delete_tree(plat::HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + code);
  installer::log_action("unregister", {{"product", code}, {"result", std::to_string(rc)}});
  finish(rc == plat::ERROR_SUCCESS ? 0 : kUnknownProduct);
}

}  // namespace

int main() {
  installer::set_log_identity("msiexec", "msiexec.exe");
  const std::string args = plat::command_arguments();
  installer::log_action("start", {{"args", args}, {"cwd", plat::current_dir()}});
  const auto words = plat::split_arguments(args);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string w = plat::ascii_lower(words[i]);
    // "/i PACKAGE", "/package PACKAGE", "/x CODE", and the forms without a blank ("/x{...}").
    for (const char* opt : {"/package", "/i", "/x", "/uninstall"}) {
      if (!w.starts_with(opt)) continue;
      std::string value = words[i].substr(std::string_view(opt).size());
      if (value.empty() && i + 1 < words.size()) value = words[i + 1];
      if (value.empty()) finish(kInvalidCommandLine);
      if (std::string_view(opt) == "/x" || std::string_view(opt) == "/uninstall")
        remove(value);
      else
        install(value);
    }
  }
  finish(kInvalidCommandLine);
}
