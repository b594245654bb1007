#include "platform/shell_execute.h"

#include <string>

#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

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
  if (iends_with(path, ".msi")) {
    // A package opens in the installer of the system folder, as its association says.
    if (!file_exists(path)) return done(kShellFileNotFound);
    std::string command = "\"" + win_join(system_dir(), "msiexec.exe") + "\" /i \"" + path + "\"";
    if (!parameters.empty()) command += " " + std::string(parameters);
    uint32_t error = 0;
    Process p = start_process_in(command, show, directory, &error);
    return done(p.valid() ? kShellDone : kShellNoAssociation);
  }
  if (path.find("://") != std::string::npos || istarts_with(path, "mailto:")) {
    // An address: the browser outside the machine opens it.
    return done(kShellDone);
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
