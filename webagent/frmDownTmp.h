#pragma once
// The agent's download window: fetches the items of its list from the update server, with
// resume and progress as the tray program's transfer does (the same transfer), and closes
// when the download phase ends. Unpacking and running an item are its caller's next steps.
// The caller fills List1 and the run state (Agent::down) and shows it through the popup
// windows; the window reads its records from up_temp.xml.

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/forms.h"
#include "platform/net.h"
#include "webagent/agent.h"

namespace webagent {

class frmDownTmp : public forms::Form {
 public:
  explicit frmDownTmp(Agent& a);

  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  // The retry wrapper gives up waiting for the server at this pass (about 30 seconds).
  static constexpr int kServerWaitPasses = 30;
  static constexpr int kIconMs = 200;
  // The progress bar's full width in pixels.
  static constexpr int kBarPixels = 434;

  forms::RichTextBox Title_List{this, "Title_List"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_Title{this, "lbl_Title"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::Label lbl_Remain{this, "lbl_Remain"};
  forms::Label lbl_installPro{this, "lbl_installPro"};
  forms::PictureBox Pic_PicPrg{this, "Pic_PicPrg"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::Image ico_ani{this, "ico_ani"};
  forms::ControlArray<forms::Image> icon1{this, "icon1", {0, 1, 2, 3}};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::CommandButton cmd_DownCancel{this, "cmd_DownCancel"};
  forms::ListBox List1{this, "List1"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer icons{this, "icons"};

  // The transfers (Inet2) and the window's server test between attempts (Inet1).
  plat::InetTransfer Inet1;
  plat::InetTransfer Inet2;

  // The download phase was cancelled.
  bool Down_Cancel = false;
  // Alt+F4 answered Yes: the main program is ended when the window unloads.
  bool End_Main_Program = false;

  // Members of the run (public for the tests of their rules).
  void Download(std::string_view url, std::string_view destination);
  void down_Starting(std::string_view url, std::string_view destination);
  void Web_OneFile_Downloading(std::string_view id);
  int64_t Web_Download_Total_Size(std::string_view id);
  void Txt_List_Str_Set();
  // The server test of the window: an echo, else the reachability marker over HTTP.
  bool Update_Site_ConCheck();
  // The item's title: the name part of a CD id, else the record's title in up_temp.xml.
  std::string Reason_Title_Get(std::string_view id);

  int Icon_Frame() const { return frame_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void Cancel_Click();
  std::string Picture_Folder() const;

  Agent& a_;
  int frame_ = 0;
  int k_ = 0, n_ = 0;
  bool run_started_ = false;  // the run starts once per opening, however often it activates
  std::string saved_downPro_;
  int64_t item_size_ = -1;  // the current item's catalogue size; -1 unknown
};

}  // namespace webagent
