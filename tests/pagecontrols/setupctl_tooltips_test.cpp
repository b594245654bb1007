// The checklist's tooltip classes: a tip's window exists from CreateToolTip on and goes with
// its object; a collection counts, finds and releases its tips; line breaks show only with a
// maximum width.

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "forms/tooltip.h"
#include "pagecontrols/setupctl/cTTip.h"

namespace {

using pagecontrols::cTTip;
using pagecontrols::cTTips;

TEST(SetupctlTooltips, TipWithoutWindowOnlyStores) {
  forms::VirtualSession session;
  cTTip tip;
  tip.set_Caption("stored");
  tip.set_MaxTipWidth(400);
  tip.set_BackColor(forms::RGB(1, 2, 3));
  tip.set_DelayTime(forms::ToolTip::kDelayInitial, 10);
  EXPECT_EQ(tip.Caption(), "stored");
  EXPECT_EQ(tip.window(), nullptr);
  EXPECT_EQ(tip.MaxTipWidth(), 0);
  EXPECT_EQ(tip.BackColor(), 0u);
  EXPECT_EQ(tip.DelayTime(forms::ToolTip::kDelayInitial), 0);
}

TEST(SetupctlTooltips, CreatedTipFollowsItsOwnerAndSetters) {
  forms::VirtualSession session;
  forms::Form f("Owner");
  forms::Label label(&f, "Label1");
  label.Move(0, 0, 1500, 300);
  cTTip tip;
  tip.CreateToolTip("first@line", label.hWnd(), 2);
  ASSERT_NE(tip.window(), nullptr);
  EXPECT_EQ(forms::ToolTip_Of(label.hWnd()), tip.window());
  EXPECT_EQ(tip.Tool_Flags(), 2 | cTTip::TTF_SUBCLASS);
  EXPECT_EQ(tip.window()->Rect_Width(), 100);
  tip.set_Caption("Line one\r\nLine two");
  // One line until a maximum width is set.
  EXPECT_EQ(tip.window()->Lines(), (std::vector<std::string>{"Line one Line two"}));
  tip.set_MaxTipWidth(400);
  EXPECT_EQ(tip.window()->Lines(), (std::vector<std::string>{"Line one", "Line two"}));
  // The position changes the stored value, not the registered flags.
  tip.set_Position(8);
  EXPECT_EQ(tip.Position(), 8);
  EXPECT_EQ(tip.Tool_Flags(), 2 | cTTip::TTF_SUBCLASS);
  // The owner kept when -1 is given.
  tip.CreateToolTip("again", cTTip::kKeepOwner, 0);
  EXPECT_EQ(tip.hWndCtrl(), label.hWnd());
  tip.window()->Show_Over();
  EXPECT_TRUE(tip.window()->Showing());
}

TEST(SetupctlTooltips, CollectionCountsFindsAndReleases) {
  forms::VirtualSession session;
  forms::Form f("Owner");
  forms::Label a(&f, "A"), b(&f, "B");
  auto tips = std::make_unique<cTTips>();
  EXPECT_EQ(tips->Count(), 0);
  tips->Add("tip a", a.hWnd(), 0);
  tips->Add("tip b", b.hWnd(), 0, "bee");
  EXPECT_EQ(tips->Count(), 2);
  EXPECT_EQ(tips->Item(1)->Caption(), "tip a");
  EXPECT_EQ(tips->Item("BEE")->Caption(), "tip b");
  EXPECT_EQ(tips->Item(3), nullptr);
  EXPECT_EQ(tips->Item(""), nullptr);
  tips->Remove("bee");
  EXPECT_EQ(tips->Count(), 1);
  EXPECT_EQ(forms::ToolTip_Of(b.hWnd()), nullptr);
  // Releasing the collection removes every tip it held.
  tips.reset();
  EXPECT_EQ(forms::ToolTip_Of(a.hWnd()), nullptr);
}

}  // namespace
