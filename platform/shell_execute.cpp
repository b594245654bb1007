#include "platform/shell_execute.h"

#include <string>

#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

namespace {

// A text that names a scheme ("http:", "https:", "mailto:", ...; two characters or more, so
// a drive letter is none) or holds "://" anywhere is an address, never a file.
bool is_address(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return true;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !alpha(text[0])) return false;
  size_t i = 1;
  while (i < text.size() && (alpha(text[i]) || digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == ':';
}

}  // namespace

intptr_t shell_execute(uint32_t owner, std::string_view verb, std::string_view file, std::string_view parameters,
                       std::string_view directory, int show) {
  auto done = [&](intptr_t result) {
    log_event("shell_open", {{"verb", verb.empty() ? "open" : std::string(verb)},
                             {"file", std::string(file)},
                             {"parameters", std::string(parameters)},
                             {"folder", std::string(directory)},
                             {"show", show_state_name(show)},
                             {"owner", owner ? std::to_string(owner) : "desktop"},
                             {"result", std::to_string(result)}});
    return result;
  };
  if (!verb.empty() && !iequals(verb, "open")) return done(kShellNoAssociation);
  if (!directory.empty() && !dir_exists(directory)) return done(kShellPathNotFound);
  const std::string path(file);
  if (is_address(path)) {
    // An address, whatever it ends with: the browser outside the machine opens it. It never
    // becomes a path, a program or a package.
    return done(kShellDone);
  }
  if (iends_with(path, ".msi")) {
    // A package opens in the installer of the system folder, as its association says.
    if (!file_exists(path)) return done(kShellFileNotFound);
    std::string command = "\"" + win_join(system_dir(), "msiexec.exe") + "\" /i \"" + path + "\"";
    if (!parameters.empty()) command += " " + std::string(parameters);
    uint32_t error = 0;
    Process p = start_process_in(command, show, directory, &error);
    return done(p.valid() ? kShellDone : kShellNoAssociation);
  }
  if (!iends_with(path, ".exe")) {
    // A document: its viewer is outside the machine, the request itself is what shows.
    return done(file_exists(path) ? kShellDone : kShellFileNotFound);
  }
  std::string command = "\"" + path + "\"";
  if (!parameters.empty()) command += " " + std::string(parameters);
  uint32_t error = 0;
  Process p = start_process_in(command, show, directory, &error);
  if (p.valid()) return done(kShellDone);
  switch (error) {
    case kErrorBadExeFormat: return done(kShellBadFormat);
    case kErrorDirectory: return done(kShellPathNotFound);
    default: return done(kShellFileNotFound);
  }
}

}  // namespace plat
