// The self-updater's windows headless: the backdrop places and starts the update window,
// the drag hides the backdrop and brings it back beside the window, and the labels and
// bars follow the counters.

#include <gtest/gtest.h>

#include "forms/testing.h"
#include "setuptools/tslautoup/frmMain.h"
#include "temp_machine.h"

namespace {

using namespace setuptools::autoup;

constexpr const char* kSkins = "C:\\Program Files\\Norvik\\update\\html\\img\\eng\\";

TEST(AutoupWindow, BackdropStartsTheRunAndFollowsADrag) {
  ncutest::TempMachine m;
  forms::VirtualSession session;
  frmTrans trans(kSkins);
  int runs = 0;
  // Set before Load so that the handler is in place when the timer first fires; it stands in for
  // the real update run and only counts.
  trans.Main_Window.On_Timer1 = [&runs] { ++runs; };
  trans.Load();
  EXPECT_TRUE(trans.Layered);
  EXPECT_EQ(trans.Alpha, kTransAlpha);
  // Loading the backdrop does not load the update window; that waits for the backdrop's first
  // timer tick.
  EXPECT_FALSE(trans.Main_Window.Loaded());
  forms::advance(kTransTimerMs);
  frmMain& w = trans.Main_Window;
  ASSERT_TRUE(w.Loaded());
  EXPECT_EQ(w.Left, trans.Left + kMainOffsetLeft);
  EXPECT_EQ(w.Top, trans.Top + kMainOffsetTop);
  EXPECT_FALSE(w.Visible.get()) << "hidden until the run has files to fetch";
  forms::advance(kRunTimerMs);
  EXPECT_EQ(runs, 1);
  forms::advance(10 * kRunTimerMs);
  EXPECT_EQ(runs, 1) << "the first timer fires once";

  // The run would show the window once it has files. The handler above does not, so the test shows
  // both windows itself before dragging.
  w.Show(forms::vbModeless, &trans);
  trans.Show();
  w.mouse_down(forms::vbLeftButton, 0, 100, 100);
  // The backdrop notices the start and the end of a drag on its own timer, so each needs a tick
  // before its effect can be checked.
  forms::advance(kTransTimerMs);
  EXPECT_FALSE(trans.Visible.get()) << "the backdrop hides while the window is dragged";
  w.mouse_move(forms::vbLeftButton, 0, 400, 250);
  w.mouse_up(forms::vbLeftButton, 0, 400, 250);
  forms::advance(kTransTimerMs);
  EXPECT_TRUE(trans.Visible.get());
  // The placing at the start in reverse: the window has moved, so the backdrop now takes its
  // position from the window.
  EXPECT_EQ(trans.Left, w.Left - kMainOffsetLeft);
  EXPECT_EQ(trans.Top, w.Top - kMainOffsetTop);
}

TEST(AutoupWindow, LabelsAndBarsFollowTheCounters) {
  ncutest::TempMachine m;
  forms::VirtualSession session;
  frmTrans trans(kSkins);
  frmMain& w = trans.Main_Window;
  struct Case {
    int64_t all, total, file, file_size;
    const char* percent;
    const char* sizes;
    int bar_px, file_bar_px;
  };
  // A full bar is 434 pixels, so 2048 of 4096 gives 217. Amounts above the announced size are held
  // to it, so 5000 of 4096 still reads 4.0KB and 100%. A total of zero gives 0% and empty bars
  // instead of a division by zero, and the received bytes are then shown as they are.
  const Case cases[] = {
      {0, 4096, 0, 2048, "0%", "0bytes / 4.0KB", 0, 0},
      {2048, 4096, 1024, 2048, "50%", "2.0KB / 4.0KB", 217, 217},
      {4096, 4096, 2048, 2048, "100%", "4.0KB / 4.0KB", 434, 434},
      {5000, 4096, 3000, 2048, "100%", "4.0KB / 4.0KB", 434, 434},  // more than announced
      {512, 0, 512, 0, "0%", "512bytes / 0bytes", 0, 0},            // a list without sizes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent + std::string(" ") + c.sizes);
    // The order differs from Case: both received amounts come first, then both announced sizes.
    w.counters = {c.all, c.file, c.total, c.file_size};
    w.Progress_Show();
    EXPECT_EQ(w.lbl_Per.Caption.get(), c.percent);
    EXPECT_EQ(w.lbl_Downsize.Caption.get(), c.sizes);
    EXPECT_EQ(w.Pic_PicPrg.Width, c.bar_px * kTwipsPerPixel);
    EXPECT_EQ(w.Pic_PicPrg1.Width, c.file_bar_px * kTwipsPerPixel);
  }
  w.Down_Base = "Files fetched";
  // 1536000 / 1048576 is 1.4648, shown as 1.46MB in the label below.
  w.counters.file_size = 1536000;
  w.File_Counter_Set(2, 3);
  EXPECT_EQ(w.lbl_downPro.Caption.get(), "Files fetched ( 2 / 3 => 1.46MB )");
  // Log_Line adds a line break and a space before its text, so the existing first line stays as it
  // is.
  w.Text2.Text = " first";
  w.Log_Line("second");
  EXPECT_EQ(w.Text2.Text.get(), " first\r\n second");
}

}  // namespace
