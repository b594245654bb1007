#pragma once
// The skinned yes/no window that asks for the product CD when an item's install data is
// found neither downloaded nor on the CD or hard-disk copy. Both programs that install
// items (the tray program and the batch setup program) show it modally; Yes answers 1
// (look again), No and the close mark 0 (skip the item).

#include <functional>
#include <string>

#include "forms/forms.h"

namespace install {

// What the program that asks supplies.
struct Cd_Question_Env {
  std::function<std::string()> Skin_Folder;  // the pictures for the user's language, ending with "\"
  int& Dialog_Answer;                        // receives the answer
  // Alt+F4 on the question (the tray program asks whether to quit); empty: the key does
  // nothing.
  std::function<void(forms::Form&)> Alt_F4 = {};
};

class frmMsgCDShow : public forms::Form {
 public:
  explicit frmMsgCDShow(Cd_Question_Env env);
  static constexpr int kWidth = 4845;
  static constexpr int kHeight = 2850;
  static constexpr int kRegionWidth = 323;
  static constexpr int kRegionHeight = 190;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};

  // Shows the question modally, centred on over (the screen when null), and returns once
  // it is answered; the answer is in Dialog_Answer.
  void Ask(forms::Form* over);

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int a);
  void Centre(const forms::Form* over);
  Cd_Question_Env env_;
  std::string skin_;
};

}  // namespace install
