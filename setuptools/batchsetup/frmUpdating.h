#pragma once
// batchsetup's install windows. frmUpdating installs the run lists of modes 1 and 7 (item
// ids and flags; the install data comes from the catalogue, the download folders and the
// local lists), frmUpdating_Web those of modes 2 to 5 (full item records). Both show the
// names of every item of the run list, install the pending ones one after another with a
// progress bar, mark each item in the run list before its setup starts and end the program.
// What the two share lives in Install_Window.

#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"
#include "install/Install_Steps.h"

namespace setuptools {

class Batch_Program;

// Marks the item being installed in the run list at path: setup "1" and usersetup set to
// the value (added or replaced); the list is saved and messages run. The item is the
// index-th item element (0-based, document order) when its id equals id; otherwise the
// first item whose id equals id (exactly), so that of two items with one id each gets its
// own mark. False when no item was marked.
bool Setup_List_Item_Mark(std::string_view id, std::string_view path, std::string_view value, int index = -1);

// Places a form in the middle of the screen.
void Screen_Centre(forms::Form& f);

// How often the wait for a running setup reads its exit code.
constexpr int64_t kSetupPollMs = 100;

class Install_Window : public forms::Form, public install::Install_Host {
 public:
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 322;
  static constexpr int kBarPixels = 434;

  forms::RichTextBox Title_List{this, "Title_List"};
  forms::ListBox List1{this, "List1"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer_Dumy{this, "Timer_Dumy"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};

  // The run state.
  int Item_Count = 0;        // N: every item of the run list, done ones included
  int Item_No = 0;           // n: position of the current item
  int Creep = 0;             // Timer2's creep counter
  bool Cancelled = false;    // set by a confirmed Cancel
  int Last_Index = -1;       // last index of List1 when the names were loaded
  bool Rtlupd_Seen = false;  // the audio installer has been seen running

  // The install of one item; it remembers the last setup program started (Cancel ends it).
  install::Install_Steps Steps;

  // What the install steps ask of the window.
  const bool& Install_Cancel_Flag() const override { return Cancelled; }
  bool CD_Question() override;

  // The item names into List1 ("1" this window's kind: catalogue titles; "2" the web
  // window's: the records' setup_desc), from the run list.
  void Item_Names_Load(std::string_view kind);
  // The names of List1 into Title_List, one line each.
  void Txt_List_Str_Set();
  // Line n (1-based) of Title_List bold and dark blue, the others black and plain.
  void Title_Line_Mark(int n);
  // The bar and lbl_Per for item n of N.
  void Progress_Show(int n);
  // Timer2's start for item n: the creep begins again.
  void Creep_Start(int n, bool run);

  // What the item loop does while it waits: messages run, then a pause.
  static void Pause(int ms);

 protected:
  Install_Window(Batch_Program& p, std::string name, std::string owner_name);
  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

  // The window's background picture.
  virtual std::string Background_Picture() const { return "pd_main.bmp"; }
  // The first tick of Timer1: the whole run.
  virtual void Run() = 0;
  // Whether this run owns [userinfo] current.
  virtual bool Owns_Current() const = 0;

  // Shows the window over its shadow window.
  void Window_Show();
  // Hides and unloads both windows.
  void Window_Close();

  Batch_Program& p_;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer_Dumy_Timer();
  void Timer_Ani_Timer();
  void Cancel_Click();
  void Focus_Away();

  std::string owner_name_;
  int ani_frame_ = 0;
  bool dragging_ = false;
  float drag_x_ = 0, drag_y_ = 0;
};

class frmUpdating : public Install_Window {
 public:
  explicit frmUpdating(Batch_Program& p);

  // The item loop.
  void User_Update_Starting();
  // Item flags runsetup "1" and setupsrc in the item list of the mode.
  void Web_OneFile_RunCheck(std::string_view parId, std::string_view parStr);
  // Installs one item from the CD or hard-disk copy that the last lookup found.
  void User_CD_Install_Start(std::string_view parId);
  // The item list of the mode: the tray program's for its run (mode 7), else the pages'.
  engine::Item_List Run_Items() const;

 protected:
  void Run() override;
  bool Owns_Current() const override { return true; }
};

}  // namespace setuptools
