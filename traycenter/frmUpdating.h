#pragma once
// The install window: installs, in one run, every downloaded update the user confirmed, in
// install order (update type, then prerequisites first), writes the install run list, marks
// each item before its setup starts, shows progress, lets the user cancel, watches for the
// new-hardware wizard and the audio installer's "Attention" window, and ends the tray
// program when the run is over.

#include <memory>
#include <string>
#include <string_view>

#include "forms/forms.h"
#include "platform/xml.h"
#include "install/Install_Steps.h"

namespace traycenter {

// The install steps that the window runs, from the library below the programs.
using namespace install;

class Tray_Program;

class frmUpdating : public forms::Form {
 public:
  explicit frmUpdating(Tray_Program& p);
  ~frmUpdating() override;

  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 322;

  forms::RichTextBox Title_List{this, "Title_List"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Image Imgcur{this, "Imgcur"};
  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::ListBox List3{this, "List3"};
  forms::ListBox List4{this, "List4"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};
  forms::Timer Timer_Dumy{this, "Timer_Dumy"};

  // Builds the run and installs every item.
  void User_Update_Starting();
  // The one-item install steps (shared with the other install windows).
  Setup_Result File_Installing(std::string_view id);
  Setup_Result User_CD_Install_Start(std::string_view id);
  // Sets runsetup "1" on the item of the item list and saves it (no caller in the run).
  void Web_OneFile_RunCheck(std::string_view id);
  // The Cancel of the run (img_Cancel, Img_Exit, and a close from outside during the run):
  // asks, and on Yes ends the setup, undoes the current item's marks and ends the program.
  void Cancel();
  // Starts (1) or ends (0) dragging the window.
  void Frm_Mouse_Drag(int flag);

  Install_Steps& Steps() { return *steps_; }
  // The run is between its start and its end (a close then goes through Cancel).
  bool Run_Active() const { return run_active_; }
  // Number of items of the run.
  int Item_Count() const { return n_; }

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  class Host;
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer_Ani_Timer();
  void Timer_Dumy_Timer();
  void Run_Build();
  void Item_Install(int i, const std::string& id);
  void Item_Mark(const std::string& id, std::string_view setupsrc);
  void Item_Mark_Revert();
  void Progress_Show(int percent);
  void Focus_Away();

  Tray_Program& p_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Install_Steps> steps_;
  std::string skin_;
  // The item list of the run, kept in memory and saved after each item.
  plat::XmlDoc list_;
  std::string list_path_;
  // The item being installed: its marks before the run set them (undone on Cancel, or when
  // its setup never started).
  pugi::xml_node marked_;
  std::string marked_id_;  // as the run list names it
  std::string marked_runsetup_, marked_setupsrc_;
  bool marked_had_setupsrc_ = false;
  int n_ = 0;
  int item_i_ = 0;
  int creep_tick_ = 0;
  int ani_frame_ = 0;
  bool rtlupd_seen_ = false;
  bool run_active_ = false;
  bool dragging_ = false;
  float drag_x_ = 0, drag_y_ = 0;
};

// Sets the labels of the install window before it opens.
void Updating_Labels_Set(frmUpdating& f);

}  // namespace traycenter
