/*
 * Runs the window helpers of common against real probe and wizard processes on a temporary
 * machine, and checks what they closed, how long they waited and where a popup landed. The closing
 * tests share one fixture, which installs the programs and returns from a start only once the
 * expected window or open event is seen. They then call a helper and read its effects from three
 * places: the logged close events, the processes' exit codes and the session's clock. The
 * placement test needs no process and compares a form's position with figures worked out by hand.
 */
#include <gtest/gtest.h>

#include "common/NewHw_Wizard.h"
#include "common/main_window.h"
#include "common/mod_Delreg.h"
#include "forms/form.h"
#include "forms/testing.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;
using ncutest::wait_until;

// Members are destroyed in reverse order, so the session and the reaper go before the machine they
// were built after.
struct Fixture {
  TempMachine m;
  ProcessReaper reaper;
  forms::VirtualSession session;
  Fixture() {
    install_program(m, "winprobe", "C:\\bin\\probe.exe");
    install_program(m, "hwwizard", "C:\\WINDOWS\\system32\\hwwizard.exe");
  }
  plat::Process probe(const std::string& args, const std::string& caption) {
    plat::Process p = plat::start_process("C:\\bin\\probe.exe " + args, plat::kShowHide);
    // Both the pid and the caption must match: when two probes share a caption, the first one's
    // window must not end the wait for the second.
    EXPECT_TRUE(wait_until([&] {
      for (const auto& w : plat::enum_windows())
        if (w.pid == p.pid() && w.caption == caption) return true;
      return false;
    })) << caption;
    return p;
  }
  plat::Process wizard() {
    plat::Process p = plat::start_process("C:\\WINDOWS\\system32\\hwwizard.exe", plat::kShowHide);
    EXPECT_TRUE(wait_until([] { return !events_of("hwwizard", "action", "open").empty(); }));
    return p;
  }
};

// Captions of the wizard's windows that got WM_CLOSE.
std::vector<std::string> wizard_closes() {
  std::vector<std::string> out;
  for (const auto& e : events_of("hwwizard", "action", "close")) out.push_back(plat::event_field(e, "caption"));
  return out;
}

TEST(NewHwWizardClose, ClosesEveryTitledWindowOfTheWizardProcess) {
  Fixture f;
  // Started before the wizard with the same title but another class and process, so a close by
  // title alone would reach it and fail the checks below.
  plat::Process other = f.probe("-class Probe -caption \"Found New Hardware Wizard\"", "Found New Hardware Wizard");
  plat::Process wizard = f.wizard();
  common::NewHw_Wizard_Close_Try();
  // The shown page and the hidden titled window, each handled before the call returned;
  // the untitled windows and the other program's window of the same title got nothing.
  EXPECT_EQ(wizard_closes(), (std::vector<std::string>{"Found New Hardware Wizard", "Hardware Installation"}));
  EXPECT_TRUE(wizard.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(other.exit_code(), plat::STILL_ACTIVE);
  EXPECT_TRUE(events_of("winprobe", "action", "close").empty());
  EXPECT_EQ(f.session.now(), 0) << "found at the first look";
}

TEST(NewHwWizardClose, WithoutAWizardLooksTwiceAndDoesNothing) {
  Fixture f;
  plat::Process other = f.probe("-class Other -caption Setup", "Setup");
  EXPECT_EQ(common::Window_Process_Wait("NewDevClass", ""), 0u);
  EXPECT_EQ(f.session.now(), 10);
  common::NewHw_Wizard_Close_Try();
  // The clock runs on from the 10 above, so 20 means this call also cost 10.
  EXPECT_EQ(f.session.now(), 20);
  EXPECT_TRUE(events_of("winprobe", "action", "close").empty());
  EXPECT_EQ(other.exit_code(), plat::STILL_ACTIVE);
}

TEST(NewHwWizardClose, WindowProcessWaitMatchesTheTitleExactly) {
  Fixture f;
  plat::Process p = f.probe("-class NewDevClass -caption Titled", "Titled");
  EXPECT_EQ(common::Window_Process_Wait("NewDevClass", ""), 0u) << "an empty title matches only an empty one";
  // The class matches whatever its case, while the title is given here exactly as the window has
  // it.
  EXPECT_EQ(common::Window_Process_Wait("newdevclass", "Titled"), static_cast<uint32_t>(p.pid()));
}

TEST(WindowCloseAll, ClosesEveryWindowOfTheTitle) {
  Fixture f;
  plat::Process a = f.probe("-class A -caption Attention", "Attention");
  plat::Process b = f.probe("-class B -caption Attention", "Attention");
  common::Window_Close_All("Attention");
  // No class is given, so a leftover window of either class A or B would be found.
  EXPECT_EQ(plat::find_window(std::nullopt, "Attention"), 0u);
  EXPECT_TRUE(a.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(b.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(events_of("winprobe", "action", "close").size(), 2u);
}

TEST(WindowCloseAll, WithoutSuchAWindowPausesOnce) {
  Fixture f;
  common::Window_Close_All("Attention");
  EXPECT_EQ(f.session.now(), 10);
}

TEST(WindowCloseAll, GivesUpOnAWindowThatStays) {
  Fixture f;
  plat::Process p = f.probe("-class A -caption Attention -ignoreclose", "Attention");
  common::Window_Close_All("Attention");
  // Each failed attempt costs one pause of 10 and one close message, so the clock and the event
  // count both prove the limit.
  EXPECT_EQ(f.session.now(), 10 * common::kWindowCloseAllAttempts);
  EXPECT_EQ(events_of("winprobe", "action", "close").size(), static_cast<size_t>(common::kWindowCloseAllAttempts));
  EXPECT_EQ(p.exit_code(), plat::STILL_ACTIVE);
}

// A popup of the main window stands over it, by [userinfo] main_pos; before any main window
// has shown (no readable main_pos) it stands in the middle of the screen, not at its corner.
TEST(MainPosPlace, OverTheMainWindowOrInTheMiddleOfTheScreen) {
  TempMachine m;
  // Pixels become twips at 15 each, the unit of the form's position; a width of 1024 pixels would
  // give 15360.
  const int sw = plat::get_system_metrics(plat::SM_CXSCREEN) * 15,
            sh = plat::get_system_metrics(plat::SM_CYSCREEN) * 15;
  struct Case {
    const char* main_pos;
    std::optional<common::Main_Pos> inside;
    bool read;
    int left, top;
  };
  // With no inside offset the popup is centred on an area of 9135 by 6090: left is 1200 + 3067 =
  // 4267 and top is 900 + 2295 = 3195. With an offset it is simply added: 1200 + 300 = 1500 and
  // 900 + 450 = 1350. An unreadable position ignores the offset.
  const Case cases[] = {
      {" 1200,900 ", std::nullopt, true, 1200 + (9135 - 3000) / 2, 900 + (6090 - 1500) / 2},
      {"1200,900", common::Main_Pos{300, 450}, true, 1500, 1350},
      {"", std::nullopt, false, (sw - 3000) / 2, (sh - 1500) / 2},
      {"left", common::Main_Pos{300, 450}, false, (sw - 3000) / 2, (sh - 1500) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_pos);
    forms::Form f{"popup"};
    f.Move(0, 0, 3000, 1500);
    // The result tells only whether main_pos could be read; the form is moved in both cases.
    EXPECT_EQ(common::Main_Pos_Place(f, c.main_pos, c.inside), c.read);
    EXPECT_EQ(f.Left, c.left);
    EXPECT_EQ(f.Top, c.top);
  }
}

}  // namespace
