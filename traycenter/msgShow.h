#pragma once
// The popup that slides up at the bottom right of the screen and offers the download of new
// updates or the install of downloaded ones, and the decision whether there is anything to
// offer at all.

#include <string>
#include <string_view>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class msgShow : public forms::Form {
 public:
  explicit msgShow(Tray_Program& p);

  static constexpr int kWidth = 4845;
  static constexpr int kHeight = 1980;
  static constexpr int kRegionWidth = 323;
  static constexpr int kRegionHeight = 132;
  static constexpr int kAlpha = 204;
  // Twips the popup keeps from the right and bottom edges of a maximised window.
  static constexpr int kRightMargin = 210;
  static constexpr int kBottomMargin = 225;
  // The slide: twips per step.
  static constexpr int kSlideStep = 10;

  forms::Label Label2{this, "Label2"};
  forms::Label lbl_Msg{this, "lbl_Msg"};
  forms::Image ImgExit{this, "ImgExit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};

  // Where the popup rests.
  int Rest_Top() const;

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void lbl_Msg_Click();
  void ImgExit_Click();

  Tray_Program& p_;
  int slide_ = 0;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
};

// Shows the popup for a message key ("opt1_msg1" download offer, "opt2_msg1" install offer),
// or ends the program when nothing is left to offer.
void Update_Popup_Show(Tray_Program& p, std::string_view key);

// "down_start": an offerable item is neither downloaded nor installed. Any other kind: an
// offerable item is downloaded and not installed.
bool Popup_Items_Check(Tray_Program& p, std::string_view kind);

// Whether an item of the item list is offerable: its catalogue entry's priority is not "0".
bool Item_Offerable(Tray_Program& p, std::string_view id);

}  // namespace traycenter
