// What the toolkit finds wrong with a form as it is shown: where the window stands against the
// screen, a text with no room, and each fault logged once while the form stays shown.

#include <gtest/gtest.h>

#include "forms/form_check.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// A form of its own class, as every form of a program is.
class frmSample : public Form {
 public:
  frmSample() : Form("frmSample") {
    BorderStyle = vbBSNone;
    Width = 3000;
    Height = 1500;
    Frame1.Move(120, 120, 2700, 1200);
    Label1.Move(120, 240, 2400, 300);
    Label1.Caption = "Ready";
  }
  Frame Frame1{this, "Frame1"};
  Label Label1{this, "Label1", &Frame1};
};

// The faults told since the first `from` of them.
std::vector<std::string> faults(size_t from = 0) {
  std::vector<std::string> out;
  const auto all = ncutest::events_of("form_fault");
  for (size_t i = from; i < all.size(); ++i) out.push_back(plat::event_field(all[i], "fault"));
  return out;
}

TEST(FormCheck, AWindowMustOpenOnTheScreenAwayFromItsCorner) {
  ncutest::TempMachine m;
  VirtualSession s;
  const int sw = plat::get_system_metrics(plat::SM_CXSCREEN) * TwipsPerPixel;
  const int sh = plat::get_system_metrics(plat::SM_CYSCREEN) * TwipsPerPixel;
  struct Case {
    const char* what;
    int left, top, width, height;
    std::vector<std::string> found;  // beginnings of the faults
  };
  const std::vector<Case> cases = {
      {"in the middle", (sw - 3000) / 2, (sh - 1500) / 2, 3000, 1500, {}},
      {"at the corner", 0, 0, 3000, 1500, {"opens at the screen's corner: 200x100 at 0,0"}},
      {"as large as the screen, at its corner", 0, 0, sw, sh, {}},
      {"past the right edge", sw - 1500, 600, 3000, 1500, {"reaches past the screen"}},
      {"above the top", 600, -150, 3000, 1500, {"reaches past the screen"}},
      {"below the bottom", 600, sh - 600, 3000, 1500, {"reaches past the screen"}},
      {"a holder out of sight", -3000, -3000, 15, 15, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = faults().size();
    frmSample f;
    f.Move(c.left, c.top, c.width, c.height);
    f.Show();
    const std::vector<std::string> found = faults(before);
    ASSERT_EQ(found.size(), c.found.size()) << (found.empty() ? "" : found.front());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].rfind(c.found[i], 0), 0u) << found[i];
    const auto shown = ncutest::events_of("form_shown").back();
    EXPECT_EQ(plat::event_field(shown, "type"), "frmSample");
    EXPECT_EQ(plat::event_field(shown, "left"), std::to_string(c.left / TwipsPerPixel));
    f.Unload();
  }
}

TEST(FormCheck, ALabelWithTextNeedsRoomAndEachFaultIsToldOncePerShow) {
  ncutest::TempMachine m;
  VirtualSession s;
  frmSample f;
  f.Move(1500, 1500);
  f.Label1.Move(120, 240, 2400, 0);  // a width and no height
  f.Show();
  ASSERT_EQ(faults().size(), 1u);
  EXPECT_EQ(faults()[0], "Label1: the text \"Ready\" has no room (160x0 px)");
  EXPECT_EQ(plat::event_field(ncutest::events_of("form_fault")[0], "type"), "frmSample");
  // Checked again without a change: nothing new is told.
  detail::form_check_changed(f);
  EXPECT_EQ(faults().size(), 1u);
  // Shown anew, the fault is told anew.
  f.Hide();
  f.Show();
  EXPECT_EQ(faults().size(), 2u);

  // A label that shows nothing, or sits in a hidden frame, is no fault; nor is an empty one.
  f.Hide();
  const size_t told = faults().size();
  f.Label1.Caption = "";
  f.Show();
  f.Hide();
  f.Label1.Caption = "Ready";
  f.Label1.Visible = false;
  f.Show();
  f.Hide();
  f.Label1.Visible = true;
  f.Frame1.Visible = false;
  f.Show();
  // A label never given a size holds a text the program reads back.
  f.Hide();
  f.Frame1.Visible = true;
  f.Label1.Move(0, 0, 0, 0);
  f.Show();
  EXPECT_EQ(faults(told), std::vector<std::string>{});

  // A plain form is a page control's window or a holder: its host places it.
  Form plain{"plain"};
  Label inner{&plain, "inner"};
  inner.Caption = "text";
  plain.Show();
  EXPECT_EQ(faults(told), std::vector<std::string>{});
}

}  // namespace
