#pragma once
// Restart requests. A program asks Windows to restart (ExitWindowsEx); the machine records
// the request in its event log (kind "restart") instead of restarting anything. On the NT
// family the caller must first enable the shutdown privilege in its own token, which the
// machine grants unless machine.ini says otherwise:
//
// [user]
//   shutdown_privilege   0: enabling SeShutdownPrivilege fails [1]

#include <cstdint>
#include <string_view>

namespace plat {

constexpr uint32_t EWX_LOGOFF = 0x0;
constexpr uint32_t EWX_SHUTDOWN = 0x1;
constexpr uint32_t EWX_REBOOT = 0x2;
constexpr uint32_t EWX_FORCE = 0x4;
constexpr uint32_t EWX_POWEROFF = 0x8;

// OpenProcessToken + LookupPrivilegeValue + AdjustTokenPrivileges for one privilege of this
// process: true when it is now enabled. Only "SeShutdownPrivilege" is known.
bool enable_privilege(std::string_view name);

// ExitWindowsEx: true when the request was accepted and recorded. Refused on the NT family
// while this process has not enabled the shutdown privilege.
bool exit_windows(uint32_t flags);

}  // namespace plat
