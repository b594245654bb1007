#include "platform/environ.h"

#include "platform/machine.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

std::optional<std::string> environment_variable(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // machine_fact cannot tell a missing key from an empty value; a marker default can.
  constexpr std::string_view kUnset = "\x01unset";
  const std::string v = machine_fact("environment", name, kUnset);
  if (v != kUnset) return v;
  if (iequals(name, "ProgramFiles"))
    return std::string(is_64bit_windows() ? "C:\\Program Files (x86)" : "C:\\Program Files");
  if (iequals(name, "SystemRoot") || iequals(name, "windir")) return windows_dir();
  if (iequals(name, "SystemDrive")) return windows_dir().substr(0, 2);
  return std::nullopt;
}

}  // namespace plat
