#pragma once
// What the download checklist frmDown and the install checklist frmUpdate_Detail share: the
// skinned window with the scrolling checklist, the buttons to select all, unselect all and
// start, and the prerequisite question while rows are ticked and unticked. Each window says
// how it saves and reads a row's selection and what its start button runs.

#include <string>
#include <string_view>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class Check_List_Window : public forms::Form {
 public:
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 7020;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 468;
  // The white box and the elements of its first row and header.
  static constexpr int kBoxLeft = 240, kBoxTop = 1680, kBoxWidth = 6600, kBoxHeight = 4335;
  static constexpr int kScrollWidth = 255;
  static constexpr int kBarHeight = 600;
  static constexpr int kCheckLeft = 90, kCheckWidth = 6180, kCheckHeight = 375;
  static constexpr int kDescLeft = 405, kDescWidth = 5550;
  static constexpr int kLineLeft = 405, kLineRight = 5955;
  static constexpr int kCaptionLeft = 240;

  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Label Label2{this, "Label2"};
  forms::PictureBox Picture1{this, "Picture1"};
  // The rows and headers, in drawing order: a header's bar lies behind its caption.
  forms::ControlArray<forms::Image> img_Dot{this, "img_Dot", {0}, &Picture1};
  forms::ControlArray<forms::Label> Shape_T{this, "Shape_T", {0}, &Picture1};
  forms::ControlArray<forms::Label> lbl_label{this, "lbl_label", {0}, &Picture1};
  forms::ControlArray<forms::Line> Line1{this, "Line1", {0}, &Picture1};
  forms::ControlArray<forms::CheckBox> Check1{this, "Check1", {0}, &Picture1};
  forms::VScrollBar VScroll1{this, "VScroll1", &Picture1};
  forms::TextBox txtFos{this, "txtFos"};
  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::Image cmdAllSelect{this, "cmdAllSelect"};
  forms::Image cmdAllCancel{this, "cmdAllCancel"};
  forms::Image cmdStart{this, "cmdStart"};
  forms::ControlArray<forms::Image> cmdAllSelect_o{this, "cmdAllSelect_o", {0, 1}};
  forms::ControlArray<forms::Image> cmdAllCancel_o{this, "cmdAllCancel_o", {0, 1}};
  forms::ControlArray<forms::Image> cmdStart_o{this, "cmdStart_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};

  // Builds the checklist and shows the scroll bar only when the list does not fit.
  void Get_Update_ListLoad();
  // Unloads the check boxes and descriptions of rows 1 to List_Max.
  void Unload_Update_List();
  // Ticks row n and offers its unticked prerequisites.
  void Item_Select(int n);
  // Unticks row n and offers the ticked updates that need it.
  void Item_Calcel(int n);
  // The prerequisite question for the ids of parStr whose state is parSelGet; Yes sets
  // them to parSelSet through their rows, which ask in turn for their own.
  void User_Condition_Value_Check(std::string_view parStr, std::string_view parSelGet, std::string_view parSelSet,
                                  std::string_view parId);

  // The window's own: whether it is the download list, its selection flag, its start.
  virtual bool download_list() const = 0;
  virtual void select_save(std::string_view id, std::string_view value) = 0;
  virtual std::string select_get(std::string_view id) = 0;

 protected:
  struct Kind {
    const char* owner;          // the backdrop's owner name
    const char* start_picture;  // the start button's picture, without ".jpg"
    const char* check_all[2];   // the keys of the "nothing ticked" message
  };
  Check_List_Window(Tray_Program& p, std::string name, std::string design_caption, Kind kind);

  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

  // After the window and its backdrop are gone: the download or the install run.
  virtual void start_run() = 0;

  Tray_Program& p_;

 private:
  void Timer1_Timer();
  void Timer_Ani_Timer();
  void all_set(int value);
  void cmdStart_Click();
  void close_window();
  void normal_pictures();
  // Sets a row's box from code, which is no tick of the user's.
  void box_set(int n, int value);

  Kind kind_;
  std::string skin_;
  int frame_ = 0;
  bool drag_ = false;
  float press_x_ = 0, press_y_ = 0;
  bool setting_ = false;
};

}  // namespace traycenter
