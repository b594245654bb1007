/*
 * Checks that a reboot is accepted on platform 2 only with the shutdown privilege held and
 * enabled, while platform 1 asks for neither. Facts on the machine set up each case, and the
 * outcome is read from the return value and the restart event, which a refused attempt leaves too.
 */
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/shutdown.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(Shutdown, RestartNeedsTheEnabledPrivilegeOnNtOnly) {
  struct Case {
    const char* platform_id;
    const char* privilege;  // machine.ini [user] shutdown_privilege
    bool enable;            // the program enables the privilege first
    // What enable_privilege returns; compared only where enable is set.
    bool enabled;
    bool accepted;
  } cases[] = {
      {"2", "1", true, true, true},
      {"2", "1", false, false, false},
      {"2", "0", true, false, false},
      {"1", "0", false, false, true},  // Windows 9x has no privileges
  };
  for (const auto& c : cases) {
    // A new machine per case, so exactly one restart event is expected.
    TempMachine m;
    m.set_fact("system", "platform_id", c.platform_id);
    m.set_fact("user", "shutdown_privilege", c.privilege);
    if (c.enable) {
      EXPECT_EQ(plat::enable_privilege("SeShutdownPrivilege"), c.enabled);
    }
    EXPECT_EQ(plat::exit_windows(plat::EWX_REBOOT), c.accepted) << c.platform_id << c.privilege << c.enable;
    const auto ev = ncutest::events_of("restart");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(plat::event_field(ev[0], "action"), "reboot");
    EXPECT_EQ(plat::event_field(ev[0], "accepted"), c.accepted ? "1" : "0");
  }
  TempMachine m;
  EXPECT_FALSE(plat::enable_privilege("SeDebugPrivilege"));
}

}  // namespace
