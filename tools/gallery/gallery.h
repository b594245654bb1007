#pragma once
// The forms of the system, filled as a person sees them during a run, for a look at the real
// windows: the progress window with its backdrop, the driver-install dialog, a message box
// and a skinned question. The screenshot test and the demo's gallery show the same forms.
//
// The current machine (NCU_MACHINE) gets what the forms read: the skins in the install
// folder's html\img\kor\ and eng\, the text tables, the install folder as program folder.

#include <memory>
#include <string>

#include "common/Module1_Tray.h"
#include "common/frmTrans.h"
#include "common/frmwait.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"
#include "engine/frmDownTmp.h"
#include "forms/forms.h"

namespace gallery {

// The install folder of the sample forms.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

// A skinned yes/no question in the look of the tray program's small dialogs: background,
// two labels, yes and no buttons with hover pictures, a close spot that answers no, dragged
// by its body. Answer: 1 yes, 0 no.
class frmQuestion : public forms::Form {
 public:
  explicit frmQuestion(const std::string& skin_folder);

  static constexpr int kWidth = 4845;
  static constexpr int kHeight = 2850;

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::ControlArray<forms::Image> img_Yes_o{this, "img_Yes_o", {0, 1}};
  forms::ControlArray<forms::Image> img_No_o{this, "img_No_o", {0, 1}};

  int Answer = 0;

 protected:
  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Close_With(int answer);
  std::string skin_;
};

// Every kind of control of the toolkit on one bordered form, for a look at how each is drawn.
class frmControls : public forms::Form {
 public:
  frmControls();
  forms::Frame Frame1{this, "Frame1"};
  forms::Label Label1{this, "Label1", &Frame1};
  forms::CheckBox Check1{this, "Check1", &Frame1};
  forms::ControlArray<forms::OptionButton> Option1{this, "Option1", {0, 1}, &Frame1};
  forms::TextBox Text1{this, "Text1"};
  forms::ComboBox Combo1{this, "Combo1"};
  forms::ListBox List1{this, "List1"};
  forms::VScrollBar VScroll1{this, "VScroll1"};
  forms::RichTextBox Rich1{this, "Rich1"};
  forms::PictureBox Picture1{this, "Picture1"};
  forms::Shape Shape1{this, "Shape1"};
  forms::Line Line1{this, "Line1"};
  forms::CommandButton Command1{this, "Command1"};
  forms::CommandButton Command2{this, "Command2"};
};

class Samples {
 public:
  // Prepares the current machine (skins, text tables, program folder). error says why not.
  Samples();
  ~Samples();
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool korean() const { return korean_; }
  std::string skin_folder() const;

  // Each shows its form modeless at a place in pixels and returns it.
  engine::frmDownTmp& show_progress(int left, int top);
  // The backdrop of the progress window, placed behind it as the tray program places it.
  common::frmTrans& show_backdrop();
  // The driver-install dialog under its "installing" label (its install does not start).
  common::frmwait& show_driver(int left, int top);
  frmControls& show_controls(int left, int top);
  // The question, modal: returns its answer.
  int ask_question(int left, int top);
  // The Alt+F4 question of the progress window as a message box: returns the answer.
  int ask_message_box();

  engine::Engine e;
  engine::Down_State s;
  std::unique_ptr<engine::frmDownTmp> progress;
  std::unique_ptr<common::frmTrans> backdrop;
  std::unique_ptr<common::frmwait> driver;
  std::unique_ptr<frmQuestion> question;
  std::unique_ptr<frmControls> controls;
  forms::Form main_form{"frmMain"};

 private:
  std::string Trans_Owner_Name_;
  bool Dialog_Drag_Flag_ = false;
  std::string Pri_Phase_;
  std::string Lang_Name_;
  std::string Inst_Path_ = kInst;
  common::Tray_Icon_State Tray_Icon_;
  std::string error_;
  bool korean_ = false;
};

}  // namespace gallery
