/*
 * Shows the update window and the translucent backdrop behind it, and starts the run from timers.
 * Loading frmTrans centres the backdrop and starts its Timer1, which places and loads frmMain and
 * then starts frmMain's own Timer1, so On_Timer1 has to be set before the backdrop loads. The
 * shared counters are turned into label texts and bar widths. In a drag frmMain moves itself,
 * while the backdrop's Timer2 hides the backdrop and later puts it back.
 */
#include "setuptools/tslautoup/frmMain.h"

#include <algorithm>

#include "common/trans.h"
#include "forms/loop.h"
#include "forms/picture.h"
#include "platform/sysinfo.h"
#include "setuptools/shared/modUpdate.h"

namespace setuptools::autoup {

namespace {

constexpr forms::Color kLogBack = forms::RGB(250, 250, 250);
constexpr forms::Color kLogText = forms::RGB(77, 77, 77);
constexpr forms::Color kVersionText = forms::RGB(0, 5, 112);
constexpr forms::Color kLabelText = forms::RGB(84, 84, 84);
constexpr forms::Color kBarColor = forms::RGB(0, 5, 112);
constexpr const char* kFontName = "Gulim";

// Rounds down, so 999 of 1000 gives 99. A whole of 0 gives 0 instead of a division by zero, and a
// part above the whole is held at 100.
int percent_of(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  const int64_t p = part * 100 / whole;
  return static_cast<int>(std::clamp<int64_t>(p, 0, 100));
}

// Divides before going to twips, so a bar grows by whole pixels: 25 percent is 25 * 434 / 100 =
// 108 pixels, or 1620 twips.
int bar_twips(int percent) { return percent * kBarPixels / 100 * kTwipsPerPixel; }

}  // namespace

frmMain::frmMain(std::string skin_folder, frmTrans& backdrop)
    : forms::Form("frmMain"), skin_(std::move(skin_folder)), trans_(backdrop) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kMainWidth;
  Height = kMainHeight;
  img_MAni.Move(555, 780, 480, 480);
  // The four frames lie beyond the window's width of 7080 twips and only store pictures; img_MAni
  // shows one at a time.
  for (int i = 0; i < 4; ++i) img_AAni(i).Move(7320 + i * 480, 120, 480, 480);
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled.set_raw(false);
  Timer_Ani.Tick = [this] {
    forms::Do_Events();
    forms::Sleep(10);
    img_MAni.Picture = img_AAni(frame_).Picture;
    frame_ = (frame_ + 1) % 4;
  };
  Label4.Move(1500, 960, 5200, 270);
  Label4.BackStyle = 0;
  Label4.Font.Name = kFontName;
  Label4.Font.Size = 9.75;
  Label4.Font.Bold = true;
  Text2.Move(270, 1710, 6570, 1085);
  Text2.MultiLine = true;
  Text2.Locked = true;
  Text1.Move(7320, 1710, 100, 100);
  // The log never keeps the focus: the caret would blink in it.
  Text2.GotFocus = [this] { Text1.SetFocus(); };
  for (forms::Label* l : {&Label5, &lbl_downPro, &lbl_Per, &lbl_Downsize}) {
    l->BackStyle = 0;
    l->Font.Name = kFontName;
    l->Font.Size = 9;
    l->Font.Bold = true;
  }
  // Fixed boxes as wide as the bars: the texts change with every piece received.
  Label5.Move(330, 3210, 6435, 270);
  lbl_downPro.Move(330, 4065, 6435, 270);
  lbl_Per.Move(330, 4620, 1500, 270);
  lbl_Downsize.Move(3840, 4620, 2955, 270);
  lbl_Downsize.Alignment = 1;
  Pic_PicPrg1.Move(285, 3510, 6510, 120);
  Pic_PicPrg.Move(285, 4365, 6510, 120);
  for (forms::PictureBox* p : {&Pic_PicPrg1, &Pic_PicPrg}) {
    p->Visible.set_raw(false);
    p->BorderStyle = 0;
    p->BackColor = kBarColor;
  }
  Timer1.Interval = kRunTimerMs;
  Timer1.Enabled.set_raw(false);
  Timer1.Tick = [this] {
    // Stopped first, so a step that lets messages run is not entered again by the next tick.
    Timer1.Enabled = false;
    if (On_Timer1) On_Timer1();
  };
  Timer2.Interval = kRunTimerMs;
  Timer2.Enabled.set_raw(false);
  Timer2.Tick = [this] {
    Timer2.Enabled = false;
    if (On_Timer2) On_Timer2();
  };
}

void frmMain::Form_Load() {
  Picture = forms::LoadPicture(skin_ + "ol_main.bmp");
  for (int i = 0; i < 4; ++i) img_AAni(i).Picture = forms::LoadPicture(skin_ + "ic1_" + std::to_string(i + 1) + ".bmp");
  img_MAni.Picture = img_AAni(0).Picture;
  Timer_Ani.Enabled = true;
  Width = kMainWidth;
  Height = kMainHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kMainRegionW, kMainRegionH);
}

void frmMain::Form_Unload(int&) {
  Inet1.cancel();
  Timer_Ani.Enabled = false;
}

void frmMain::Log_Line(std::string_view text) {
  Text2.Text = Text2.Text.get() + "\r\n " + std::string(text);
  // Selects the last character. The text has just gained a line break and a blank, so the start
  // can't be negative.
  Text2.SelStart = static_cast<int>(Text2.Text.get().size()) - 1;
  Text2.SelLength = 1;
  forms::Do_Events();
}

void frmMain::Colors_Set() {
  Text2.BackColor = kLogBack;
  Text2.ForeColor = kLogText;
  Label4.ForeColor = kVersionText;
  for (forms::Label* l : {&Label5, &lbl_downPro, &lbl_Per, &lbl_Downsize}) l->ForeColor = kLabelText;
}

// Reads counters.file_size, so the caller has to set it for the new file first.
void frmMain::File_Counter_Set(int fetched, int changed) {
  lbl_downPro.Caption = Down_Base + " ( " + std::to_string(fetched) + " / " + std::to_string(changed) + " => " +
                        Size_Text_Make(counters.file_size) + " )";
}

void frmMain::Progress_Show() {
  const Trans_Counters& c = counters;
  // Without sizes in the list the total is 0: the bars stay empty until the end.
  const int all = c.total > 0 && c.received_all >= c.total ? 100 : percent_of(c.received_all, c.total);
  lbl_Per.Caption = std::to_string(all) + "%";
  // More bytes than announced, say 2100 of 2000, are shown as 2000 to agree with the 100 percent.
  // With a total of 0 the received amount stays as it is.
  const int64_t shown = c.total > 0 && c.received_all >= c.total ? c.total : c.received_all;
  lbl_Downsize.Caption = Size_Text_Make(shown) + " / " + Size_Text_Make(c.total);
  Pic_PicPrg.Visible = true;
  Pic_PicPrg.Width = bar_twips(all);
  const int file = c.file_size > 0 && c.received_file >= c.file_size ? 100 : percent_of(c.received_file, c.file_size);
  Pic_PicPrg1.Visible = true;
  Pic_PicPrg1.Width = bar_twips(file);
}

void frmMain::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  drag_x_ = X;
  drag_y_ = Y;
  dragging_ = true;
  trans_.Timer2.Enabled = true;
}

void frmMain::Form_MouseMove(int, int, float X, float Y) {
  if (!dragging_) return;
  // X and Y are measured inside the window, so it moves by the pointer's distance from the grabbed
  // point, which brings that point back under the pointer.
  Move(Left + static_cast<int>(X - drag_x_), Top + static_cast<int>(Y - drag_y_));
}

void frmMain::Form_MouseUp(int, int, float, float) { dragging_ = false; }

frmTrans::frmTrans(std::string skin_folder) : forms::Form("frmTrans"), skin_(std::move(skin_folder)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Timer1.Interval = kTransTimerMs;
  Timer1.Enabled.set_raw(false);
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Interval = kTransTimerMs;
  Timer2.Enabled.set_raw(false);
  Timer2.Tick = [this] { Timer2_Timer(); };
}

void frmTrans::Form_Load() {
  Picture = forms::LoadPicture(skin_ + "ol_back.bmp");
  Width = kTransWidth;
  Height = kTransHeight;
  const int screen_w = plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel;
  const int screen_h = plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel;
  Move((screen_w - Width) / 2, (screen_h - Height) / 2);
  common::Layered_Style_Set(hWnd());
  common::Layered_Alpha_Set(hWnd(), kTransAlpha);
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kTransRegionW, kTransRegionH);
  // Must follow the Move above, as Timer1_Timer derives the update window's position from Left and
  // Top.
  Timer1.Enabled = true;
}

void frmTrans::Timer1_Timer() {
  Timer1.Enabled = false;
  Main_Window.Move(Left + kMainOffsetLeft, Top + kMainOffsetTop);
  Main_Window.Load();
  Main_Window.Timer1.Enabled = true;
}

// Ticks from the mouse press on. During the drag it hides the backdrop and keeps polling; after
// the release it applies Timer1_Timer's offsets in reverse, shows the backdrop and stops. A window
// at 1090, 1105 puts the backdrop at 1000, 1000.
void frmTrans::Timer2_Timer() {
  forms::Do_Events();
  if (Main_Window.dragging_) {
    if (Visible.get()) Hide();
    return;
  }
  Move(Main_Window.Left - kMainOffsetLeft, Main_Window.Top - kMainOffsetTop);
  Show();
  Timer2.Enabled = false;
}

}  // namespace setuptools::autoup
