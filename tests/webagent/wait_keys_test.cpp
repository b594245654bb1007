// The keyboard on the agent's setup waits: Esc does what their cancel picture does (nothing:
// the setup goes on); Alt+F4 closes the setup watch as a person's close (the run learns that
// the user cancelled), while the driver-install wait stays until its install step is over.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "programs.h"
#include "webagent/frmSetupTmp.h"
#include "webagent/frmWaitTmp.h"

namespace {

struct Key {
  int code;
  int shift = 0;
};

TEST(SetupWaits, KeysLeaveTheWaitsToTheirSetupSaveAPersonsCloseOfTheWatch) {
  const Key esc{forms::vbKeyEscape}, enter{forms::vbKeyReturn}, alt_f4{forms::vbKeyF4, forms::vbAltMask};
  struct Case {
    const char* window;
    Key key;
    bool closes;
  };
  const Case cases[] = {
      {"watch", esc, false},  {"watch", enter, false},  {"watch", alt_f4, true},
      {"driver", esc, false}, {"driver", enter, false}, {"driver", alt_f4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.key.code));
    agenttest::Rig rig;
    forms::VirtualSession session;
    ncutest::ProcessReaper reaper;
    rig.machine.write("C:\\tools\\slow.exe", ncutest::idle_program());
    plat::Process slow = plat::start_process("\"C:\\tools\\slow.exe\"", plat::kShowHide);
    ASSERT_TRUE(slow.valid());
    webagent::frmSetupTmp watch(rig.a);
    webagent::frmWaitTmp driver(rig.a);
    forms::Form& w = std::string(c.window) == "watch" ? static_cast<forms::Form&>(watch) : driver;
    watch.find_txt.Text = "slow.exe";
    driver.hw_id.Text = "not found";  // its install step finds nothing and closes the wait
    std::string unload_mode = "none";
    watch.Closing = [&](int mode) { unload_mode = std::to_string(mode); };
    bool open_after_key = false;
    forms::dialogs().on_modal = [&](forms::Form& f) {
      f.key_down(c.key.code, c.key.shift);
      if (f.Loaded()) f.key_up(c.key.code, c.key.shift);
      open_after_key = f.Loaded();
      slow.terminate(0);  // the watched setup ends: the watch closes by itself
    };
    w.Show(forms::vbModal);
    forms::dialogs().on_modal = nullptr;
    EXPECT_EQ(open_after_key, !c.closes);
    EXPECT_FALSE(w.Loaded());
    if (&w == &watch) {
      EXPECT_EQ(unload_mode, c.closes ? std::to_string(forms::vbFormControlMenu) : std::to_string(forms::vbFormCode));
    }
  }
}

}  // namespace
