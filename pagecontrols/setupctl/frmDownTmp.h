#pragma once
// The download-and-install window of the list-and-setup control. The install start hands it
// the run (the ids in install order) and shows it over the overlay; 100 ms after it is shown
// its start-up timer runs the whole run: every selected item that is not yet on disk is
// fetched from the update server with resume, then the items are installed one by one from
// their update folder, the local setup sources or the product CD, and the window closes.
// Every step marks the run list batchsetup.xml and the item list up_list.xml before its
// setup starts, so that a run cut short anywhere leaves what was done on disk.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/fileDownloading.h"
#include "engine/frmDownTmp.h"
#include "engine/install_order.h"
#include "forms/forms.h"
#include "install/Install_Steps.h"
#include "pagecontrols/setupctl/setup_module.h"
#include "platform/net.h"

namespace pagecontrols {

class frmDownTmp : public forms::Form, public Down_Window, private install::Install_Host {
 public:
  explicit frmDownTmp(Setup_Module& m);
  ~frmDownTmp() override;

  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  static constexpr int kRegionWidth = 472;
  static constexpr int kRegionHeight = 322;
  static constexpr int kBarPixels = 434;

  forms::RichTextBox Title_List{this, "Title_List"};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Image img_MAni{this, "img_MAni"};
  forms::ControlArray<forms::Image> img_AAni{this, "img_AAni", {0, 1, 2, 3}};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::CommandButton cmd_DownCancel{this, "cmd_DownCancel"};
  forms::ListBox List1{this, "List1"};
  forms::ListBox List2{this, "List2"};
  forms::ListBox List3{this, "List3"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer_Ani{this, "Timer_Ani"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer_Dumy{this, "Timer_Dumy"};
  plat::InetTransfer Inet2;

  // What the install start hands over (Down_Window).
  engine::Order_Lists& Lists() override { return lists_; }
  void Element_Set(std::string_view element, std::optional<std::string> caption, std::optional<bool> visible) override;
  void Show_Owned(forms::Form& overlay) override;

  // One transfer of a file into the destination, resuming what is there; its outcome is in
  // the transfer state (stop, done, error). Gives 0.
  int Download(std::string_view url, std::string_view destination);
  // A transfer with its retry rule: while the transfer ends with an error, the window waits
  // for the server (about a second a test, 29 tests) and resumes; the 30th pass cancels the
  // run. size: the catalogue's size of the file, 0 or less when it gives none.
  void down_Starting(std::string_view url, std::string_view destination, int64_t size = 0);
  void Web_OneFile_Downloading(std::string_view id);
  // The item of up_list.xml comes from the network and is not downloaded yet.
  bool Web_Download_PreCheck(std::string_view id);
  // up_filesize of the item's catalogue record; 0 when there is none.
  int64_t Web_Download_Total_Size(std::string_view id);
  void Txt_List_Str_Set();
  // The up_list.xml marks before an item's setup runs (source "0" update folder, "1" local).
  void Web_OneFile_RunCheck(std::string_view id, std::string_view source);
  // The up_list.xml marks after an item's setup returned.
  void Web_OneFile_Installing_OK(std::string_view id);
  void User_Reboot_Check();

  // Whether the download phase was cancelled, and whether the last transfer completed.
  bool Down_Cancel() const { return down_cancel_; }
  bool Down_Done() const { return s_.Down_Done_Flag; }
  const std::string& Down_Error() const { return s_.Down_Error_Text; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void Download_Phase(int n);
  void Install_Phase();
  // Installs item i of the run; false when the run was cancelled meanwhile.
  bool Install_Item(int i, int n, const std::string& run_list);
  void Timer_Ani_Timer();
  void Timer2_Timer();
  void Timer_Dumy_Timer();
  void img_Cancel_Click();
  void cmd_DownCancel_Click();
  void Frames_Load(const char* prefix);
  void Bar_Set(int percent);
  void Stop_Set();
  // The transfer's byte counts taken into the control's run state.
  void Sizes_Keep();
  std::string Title_Of(std::string_view id);

  // Install_Host: the install steps stop on the run's cancel, and ask for the CD through the
  // control's insert-CD dialog.
  const bool& Install_Cancel_Flag() const override { return m_.Run.Setup_Cancel; }
  bool CD_Question() override;

  Setup_Module& m_;
  engine::Order_Lists lists_;
  std::string pictures_;
  bool down_cancel_ = false;
  bool started_ = false;  // the run of this opening has begun
  int item_no_ = 0;       // k of the progress caption
  int item_count_ = 0;    // n
  std::string saved_downPro_;
  int frame_ = 0;
  std::string netuse_;
  int64_t catalogue_size_ = engine::kSizeUnknown;  // of the file being fetched
  // Install phase: the item being installed and the silent-progress ticks.
  int install_index_ = 0;
  int ticks_ = 0;
  bool rtlupd_seen_ = false;

  // The engine's transfer works on its shared state and on the controls it is given (this
  // window's); the tray's progress window it also names stays unloaded.
  engine::Down_State s_;
  engine::Tray_Link no_tray_;
  engine::frmDownTmp unused_tray_window_;
  std::unique_ptr<install::Install_Steps> steps_;
};

// Makes the download-and-install window of a run (the install start's Down_Window_Make).
std::unique_ptr<Down_Window> Down_Window_Create(Setup_Module& m);

}  // namespace pagecontrols
