/*
 * Places the tray program's windows and runs the quit that Alt+F4 starts in them. Both placement
 * functions work out a wished position from the size of a maximised window and pass it through one
 * clamp that leaves room for the backdrop. The key handler filters the key and hands over to the
 * quit, which asks first and then changes anything.
 */
#include "traycenter/skin.h"

#include <algorithm>

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "platform/sysinfo.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {

// The backdrop reaches this far left of and above its dialog, and as far right and below.
constexpr int kBackdropLeft = 90, kBackdropTop = 120;
constexpr int kTrayRightMargin = 210, kTrayBottomMargin = 240;

int Work_Width() { return plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel; }
int Work_Height() { return plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel; }
int Screen_Width() { return plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel; }

// Keeps the window with its backdrop inside the screen's width and the work area's height.
void Keep_On_Screen(forms::Form& f, int left, int top) {
  // The upper limit applies first and the lower one last, so a window too wide for the screen
  // keeps its left edge at 90. With a screen of 15360 twips and a window of 4845, left ends
  // between 90 and 10425.
  left = std::max(kBackdropLeft, std::min(left, Screen_Width() - f.Width - kBackdropLeft));
  top = std::max(kBackdropTop, std::min(top, Work_Height() - f.Height - kBackdropTop));
  f.Move(left, top);
}

}  // namespace

void Place_Near_Tray(forms::Form& f) {
  Keep_On_Screen(f, Work_Width() - f.Width - kTrayRightMargin, Work_Height() - f.Height - kTrayBottomMargin);
}

void Place_Centred(forms::Form& f) { Keep_On_Screen(f, (Work_Width() - f.Width) / 2, (Work_Height() - f.Height) / 2); }

std::string Skin_Folder(const Tray_Program& p) {
  return p.e.Inst_Path + (p.st.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
}

void Alt_F4_Quit(Tray_Program& p, forms::Form& f, const char* question_key) {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  if (forms::MsgBox(title + " " + common::Lang_Msg_Get(question_key), forms::vbYesNo + forms::vbQuestion, title) !=
      forms::vbYes)
    return;
  f.Hide();
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  p.Icon_Remove();
  f.Unload();
  forms::End();
}

void Alt_F4_Key(Tray_Program& p, forms::Form& f, int& KeyCode, int Shift) {
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // Cleared before the question, so the key counts as handled even when the answer is No.
  KeyCode = 0;
  Alt_F4_Quit(p, f, "altmsg3");
}

}  // namespace traycenter
