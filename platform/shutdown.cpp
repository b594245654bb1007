/*
 * Decides whether a restart, shutdown or logoff request is accepted and logs it; no restart takes
 * place. On the NT family enable_privilege must succeed before exit_windows accepts, and the two
 * share one string that remembers for which machine root the privilege was granted.
 */
#include "platform/shutdown.h"

#include <string>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

namespace {

// Whether this process enabled the shutdown privilege, and in which machine.
std::string& enabled_in() {
  // Holding the root instead of a flag makes the grant lapse when the process turns to another
  // machine.
  static std::string machine;
  return machine;
}

}  // namespace

bool enable_privilege(std::string_view name) {
  if (machine_root().empty() || !iequals(name, "SeShutdownPrivilege")) return false;
  if (!machine_fact_flag("user", "shutdown_privilege", true)) return false;
  enabled_in() = machine_root().string();
  return true;
}

bool exit_windows(uint32_t flags) {
  if (machine_root().empty()) return false;
  const auto v = get_version();
  // An unreadable version counts as NT, the stricter case.
  const bool nt = !v || v->platform_id == VER_PLATFORM_WIN32_NT;
  const bool ok = !nt || enabled_in() == machine_root().string();
  // Reboot is tested first, so flags 0xA (reboot and power off) log "reboot".
  std::string action = (flags & EWX_REBOOT)                      ? "reboot"
                       : (flags & (EWX_SHUTDOWN | EWX_POWEROFF)) ? "shutdown"
                                                                 : "logoff";
  log_event("restart", {{"action", action}, {"flags", std::to_string(flags)}, {"accepted", ok ? "1" : "0"}});
  return ok;
}

}  // namespace plat
