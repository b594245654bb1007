#pragma once
// batchsetup's insert-CD prompt: the skinned yes/no window shown when an item's setup is
// found neither downloaded nor on the CD or hard-disk copy. Modal; Yes answers 1 (look
// again), No and the close mark 0 (skip the item). The answer lands in the program's
// Dialog_Answer.

#include <string>

#include "forms/forms.h"

namespace setuptools {

class Batch_Program;

class frmMsgCDShow : public forms::Form {
 public:
  explicit frmMsgCDShow(Batch_Program& p);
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

 protected:
  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int a);
  Batch_Program& p_;
  std::string skin_;
};

}  // namespace setuptools
