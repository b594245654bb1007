#pragma once
// The urgent update window. The urgent-update check fills its lists and labels and arms
// Timer3; one second later the window downloads the urgent items with resume (hidden unless
// the user opens it from the tray icon), shows itself, installs them one after the other
// without asking, gives the other pending items their selection back and hands the program
// back to its cycle.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"
#include "platform/net.h"
#include "install/Install_Steps.h"

namespace traycenter {

// The install steps that the window runs, from the library below the programs.
using namespace install;

class Tray_Program;

// The urgent run's phase (Tray_State::Pri_Phase).
inline constexpr std::string_view kPhaseDown = "down";
inline constexpr std::string_view kPhaseSetup = "setup";

class frmPri : public forms::Form, private Install_Host {
 public:
  explicit frmPri(Tray_Program& p);

  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 7020;
  // The window region (pixels) and the progress bar's full width (pixels).
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 468;
  static constexpr int kBarPixels = 434;

  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::RichTextBox RichTextBox1{this, "RichTextBox1"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Image img_MAni{this, "img_MAni"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  // The transfer control's last state, as text.
  forms::TextBox Text2{this, "Text2"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer3{this, "Timer3"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};

  // The transfer control of the window's own downloads.
  plat::InetTransfer Inet2;

  // Set by the window's close and by Alt+F4: the downloads stop and nothing is installed.
  bool Pri_Stop_Request = false;

  // One urgent item's file, with resume; its item marked downloaded when it completed.
  void Priority_File_Downloading(std::string_view id);
  // One transfer with retries while the server answers; may end the program.
  void down_Starting(std::string_view url, std::string_view path, int64_t catalogue_size);
  // Installs one downloaded item; false when its setup never started.
  bool Web_File_Installing(std::string_view id);
  // The item's setupselect and runsetup "1" (its setup has started).
  void Web_OneFile_RunCheck(std::string_view id);
  // The item's downselect and setupselect "1"; download "1" with a complete file only.
  void Web_OneFile_Installing_OK(std::string_view id, bool file_complete);
  // The end of the run: selections back, history, the cycle goes on.
  void Priority_Reboot_Check();
  // Starts (1) or ends (0) the drag of the window; its backdrop follows once it ends.
  void Frm_Mouse_Drag(int flag);
  // The text before (front) or after the last separator.
  static std::string find_Data(std::string_view text, std::string_view separator, bool front);

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  // What the one-item install asks of this window: there is no Cancel during the urgent
  // installs and no CD to ask for (the files are downloaded); an item is marked run once
  // its setup started.
  const bool& Install_Cancel_Flag() const override;
  bool CD_Question() override { return false; }
  void Setup_Started(std::string_view id) override { Web_OneFile_RunCheck(id); }

  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer_Ani_Timer();
  void Priority_Update_Run();
  void Download_Phase();
  void Install_Phase();
  void Install_Item(int k, const std::string& run_list);
  // The end of a run that installs nothing: selections back and the cycle going on.
  void Urgent_Run_Release();
  // What every end of the run, also an end of the program, leaves in the files.
  void Selections_Restore();
  void Cycle_Rearm();
  void Window_Show();
  void Hide_Both();
  void Bar_Set(int percent);

  Tray_Program& p_;
  std::string saved_downPro_;
  int item_count_ = 0;  // urgent items of the run
  int item_no_ = 0;     // 1-based number of the item being downloaded
  // Per entry of List1: its file lies complete in its folder (fetched whole in this run, or
  // already there at the catalogue's size).
  std::vector<bool> file_ok_;
  int creep_item_ = 0;  // 1-based number of the item whose silent setup runs
  int creep_tick_ = 0;
  int blink_ = 0;
  int ani_frame_ = 0;
  bool restored_ = false;
  bool dragging_ = false;
  float drag_x_ = 0, drag_y_ = 0;
};

}  // namespace traycenter
