// The form check with the display's own text measure: a text that needs more lines than its
// label's height, a caption wider than its option or button, a text running past its frame or
// the window, and what is no fault: a fitting text, a control out of sight, rows scrolled out
// of a picture box.

#include <gtest/gtest.h>

#include <functional>

#include "forms/form_check.h"
#include "forms/forms.h"
#include "forms/qt/display.h"
#include "temp_machine.h"

namespace {

using namespace forms;

class frmTexts : public Form {
 public:
  frmTexts() : Form("frmTexts") {
    BorderStyle = vbBSNone;
    Move(1500, 1500, 6000, 3000);
    Frame1.Move(120, 120, 3000, 1500);
    Picture1.Move(3300, 120, 2400, 1500);
  }
  Frame Frame1{this, "Frame1"};
  PictureBox Picture1{this, "Picture1"};
  Label Label1{this, "Label1"};
  Label Inner{this, "Inner", &Frame1};
  Label Row{this, "Row", &Picture1};
  OptionButton Option1{this, "Option1"};
  CommandButton Command1{this, "Command1"};
};

constexpr const char* kLong = "Download updates and notify me when they are ready to install";

TEST(FormCheckDisplay, TextsAreMeasuredAsTheDisplayDrawsThem) {
  if (!qt::start_display(qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << qt::display_refusal();
  ncutest::TempMachine m;
  struct Case {
    const char* what;
    std::function<void(frmTexts&)> set;
    const char* fault;  // the beginning of the one fault found; nullptr for none
  };
  const std::vector<Case> cases = {
      {"a label its text fits", [](frmTexts& f) { f.Label1.Move(120, 1800, 5700, 300), f.Label1.Caption = "Ready"; },
       nullptr},
      {"a wrapped text taller than its label",
       [](frmTexts& f) { f.Label1.Move(120, 1800, 1500, 240), f.Label1.Caption = kLong; },
       "Label1: \"Download updates and notify me when they are ready to install\" needs "},
      {"a word wider than its label",
       [](frmTexts& f) { f.Label1.Move(120, 1800, 300, 900), f.Label1.Caption = "Download"; },
       "Label1: \"Download\" needs "},
      {"a label running past its frame's foot",
       [](frmTexts& f) { f.Inner.Move(120, 1320, 2700, 600), f.Inner.Caption = "Ready"; },
       "Inner: \"Ready\" runs past the edge of Frame1"},
      {"a label out of its frame's sight",
       [](frmTexts& f) { f.Inner.Move(120, 1800, 2700, 300), f.Inner.Caption = "Ready"; }, nullptr},
      {"a row scrolled past a picture box",
       [](frmTexts& f) { f.Row.Move(120, 1320, 2000, 300), f.Row.Caption = "Row"; }, nullptr},
      {"an option narrower than its caption and its mark",
       [](frmTexts& f) { f.Option1.Move(120, 1800, 3000, 255), f.Option1.Caption = kLong; }, "Option1: "},
      {"an option its caption fits",
       [](frmTexts& f) { f.Option1.Move(120, 1800, 5700, 255), f.Option1.Caption = "OK"; }, nullptr},
      {"a button narrower than its caption",
       [](frmTexts& f) { f.Command1.Move(120, 1800, 300, 375), f.Command1.Caption = "Cancel"; }, "Command1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmTexts f;
    c.set(f);
    f.Show();
    const std::vector<std::string> found = Text_Faults(f);
    if (!c.fault) {
      EXPECT_EQ(found, std::vector<std::string>{});
    } else {
      ASSERT_EQ(found.size(), 1u) << (found.empty() ? "" : found.front());
      EXPECT_EQ(found[0].rfind(c.fault, 0), 0u) << found[0];
    }
    f.Unload();
  }
}

}  // namespace
