#pragma once
// The tooltip window of the common controls: a tip bound to the window of one control (its
// owner) that shows when the mouse rests over the owner. Its text, colours, margins, delays
// and maximum width are state. The display backend shows the tip of the control under the
// mouse; headless, Show_Over does what resting the mouse does. Either way the showing is
// recorded in the event log ("tooltip").
//
// Without a maximum width a tip is one line: its line breaks show as blanks. With one, the
// tip honours its line breaks and wraps longer lines at that width.

#include <string>
#include <vector>

#include "forms/picture.h"
#include "platform/window.h"

namespace forms {

class ToolTip {
 public:
  // The delay kinds of DelayTime (TTDT_AUTOMATIC, TTDT_RESHOW, TTDT_AUTOPOP, TTDT_INITIAL).
  static constexpr int kDelayAutomatic = 0;
  static constexpr int kDelayReshow = 1;
  static constexpr int kDelayAutopop = 2;
  static constexpr int kDelayInitial = 3;

  // A tip for the control (or form) whose window this is.
  ToolTip(plat::Hwnd owner, std::string text, int flags);
  ~ToolTip();
  ToolTip(const ToolTip&) = delete;
  ToolTip& operator=(const ToolTip&) = delete;

  // The tip's own window handle.
  plat::Hwnd hWnd() const { return hwnd_; }
  plat::Hwnd Owner() const { return owner_; }

  std::string Text;
  int Flags = 0;
  Color BackColor = RGB(255, 255, 225);
  Color TextColor = RGB(0, 0, 0);
  int MaxTipWidth = -1;  // pixels; -1: none
  struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
  } Margin;
  int DelayTime(int kind) const;
  void set_DelayTime(int kind, int ms);

  // The owner's client rectangle in pixels, measured at creation and by Measure.
  int Rect_Width() const { return rect_width_; }
  int Rect_Height() const { return rect_height_; }
  void Measure();

  // The lines the tip shows (see above; the wrapping at the width is the display's).
  std::vector<std::string> Lines() const;

  // What resting the mouse over the owner does: the tip shows and the showing is recorded
  // (a tip without text shows nothing).
  void Show_Over();
  // The mouse left the owner.
  void Hide_Tip() { showing_ = false; }
  bool Showing() const { return showing_; }

 private:
  plat::Hwnd hwnd_;
  plat::Hwnd owner_;
  int rect_width_ = 0, rect_height_ = 0;
  int delays_[4] = {500, 100, 5000, 500};
  bool showing_ = false;
};

// The tip of a window: the one made last for it that still exists; nullptr when none.
ToolTip* ToolTip_Of(plat::Hwnd owner);

}  // namespace forms
