#pragma once
// The component's own windows besides the checklist: the translucent overlay, the
// prerequisite confirmation, the insert-CD dialog and the hidden window of the server test.
// One set for the component, made when first used; Unload_All unloads every loaded one.

#include <memory>
#include <string_view>

#include "forms/forms.h"
#include "pagecontrols/setupctl/frmMain.h"
#include "pagecontrols/setupctl/setup_module.h"

namespace pagecontrols {

// The overlay: a dark translucent window over the main program's window that shows its
// guest (the confirmation dialog or the download window) and reports when it has closed.
class frmPopup : public forms::Form {
 public:
  explicit frmPopup(Setup_Module& m);
  static constexpr int kWidth = 9135;
  static constexpr int kHeight = 6090;
  static constexpr int kRegionWidth = 609;
  static constexpr int kRegionHeight = 406;
  static constexpr int kAlpha = 180;
  forms::Timer Timer1{this, "Timer1"};

 protected:
  void Form_Load() override;

 private:
  void Guest_Show();
  Setup_Module& m_;
};

// The question whether the prerequisites (or dependants) of an update go along.
class frmMsgConShow : public forms::Form {
 public:
  explicit frmMsgConShow(Setup_Module& m);
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4680;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 312;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Label Label3{this, "Label3"};
  forms::RichTextBox Title_List{this, "Title_List"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::ControlArray<forms::Image> img_Yes_o{this, "img_Yes_o", {0, 1}};
  forms::ControlArray<forms::Image> img_No_o{this, "img_No_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int16_t a);
  Setup_Module& m_;
  int frame_ = 0;
};

// The request to insert the product CD (the download window asks with it).
class frmMsgCDShow : public forms::Form {
 public:
  explicit frmMsgCDShow(Setup_Module& m);
  static constexpr int kWidth = 4845;
  static constexpr int kHeight = 2850;
  static constexpr int kRegionWidth = 323;
  static constexpr int kRegionHeight = 190;
  // Its Yes and No buttons.
  static constexpr int kYesLeft = 1200;
  static constexpr int kNoLeft = 2490;
  static constexpr int kButtonTop = 2250;
  static constexpr int kButtonWidth = 1155;
  static constexpr int kButtonHeight = 420;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::ControlArray<forms::Image> img_Yes_o{this, "img_Yes_o", {0, 1}};
  forms::ControlArray<forms::Image> img_No_o{this, "img_No_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int16_t a);
  Setup_Module& m_;
};

struct Control_Windows {
  std::unique_ptr<frmPopup> Popup;
  std::unique_ptr<frmMsgConShow> MsgConShow;
  std::unique_ptr<frmMsgCDShow> MsgCDShow;
  std::unique_ptr<frmMain> Main;

  frmPopup& popup(Setup_Module& m);
  frmMsgConShow& con_show(Setup_Module& m);
  frmMsgCDShow& cd_show(Setup_Module& m);
  frmMain& main();
  // Unloads every loaded window of the component, one after the other.
  void Unload_All();
};

Control_Windows& Windows();

// Shows the overlay with its guest (the guest selector chooses it) and waits, letting
// messages run every 10 ms, until the overlay reports that it has closed.
void Popup_Show_Wait(Setup_Module& m, forms::Form* owner);

}  // namespace pagecontrols
