#include <gtest/gtest.h>

#include "forms/testing.h"
#include "platform/sysinfo.h"
#include "setuptools/discrun/modMain.h"
#include "temp_machine.h"

namespace {

TEST(DiscrunWindows, StatusShowsOverItsShadowWhichFollowsADrag) {
  ncutest::TempMachine m;
  forms::VirtualSession session;
  setuptools::frmDiscShadow shadow("C:\\skins\\");
  setuptools::frmDiscStatus status(shadow, "C:\\skins\\");
  shadow.Attach(status);
  status.Load();
  shadow.Load();
  EXPECT_FALSE(status.Visible.get());
  EXPECT_FALSE(shadow.Visible.get());

  // The timers place the status window on the shadow and show both, the status window owned
  // by the shadow; the shadow is translucent and centred on the screen.
  forms::advance(200);
  ASSERT_TRUE(status.Visible.get());
  ASSERT_TRUE(shadow.Visible.get());
  EXPECT_EQ(status.Owner(), &shadow);
  EXPECT_TRUE(shadow.Layered);
  EXPECT_EQ(shadow.Alpha, 180);
  EXPECT_EQ(shadow.Left, (plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel - 4725) / 2);
  EXPECT_EQ(shadow.Top, (plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel - 1620) / 2);
  EXPECT_EQ(status.Left, shadow.Left + 105);
  EXPECT_EQ(status.Top, shadow.Top + 105);
  EXPECT_EQ(status.Caption.get(), "Norvik Corvane Update");
  EXPECT_EQ(status.Width, 4545);
  EXPECT_EQ(status.Height, 1410);

  // A drag moves the status window with the mouse; the shadow hides meanwhile and comes back
  // at its place behind the window once the button is released.
  const int left = status.Left, top = status.Top;
  status.mouse_down(forms::vbLeftButton, 0, 150, 150);
  status.mouse_move(forms::vbLeftButton, 0, 450, 300);
  EXPECT_EQ(status.Left, left + 300);
  EXPECT_EQ(status.Top, top + 150);
  forms::advance(30);
  EXPECT_FALSE(shadow.Visible.get());
  status.mouse_up(forms::vbLeftButton, 0, 450, 300);
  status.mouse_move(0, 0, 900, 900);  // no button: no drag
  EXPECT_EQ(status.Left, left + 300);
  forms::advance(30);
  EXPECT_TRUE(shadow.Visible.get());
  EXPECT_EQ(shadow.Left, status.Left - 105);
  EXPECT_EQ(shadow.Top, status.Top - 105);
  // A right button does not drag.
  status.mouse_down(forms::vbRightButton, 0, 0, 0);
  status.mouse_move(forms::vbRightButton, 0, 300, 300);
  EXPECT_EQ(status.Left, left + 300);
}

}  // namespace
