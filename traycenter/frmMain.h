#pragma once
// The tray program's hidden main window "Tessaly Main Tray": its timers run the start
// sequence, the state dispatcher over [userinfo] current and the hourly retries; its
// picture box receives the tray icon's messages and its menu is the tray menu. Other
// programs find it by its caption and close it with WM_CLOSE.

#include <string>
#include <string_view>

#include "forms/forms.h"
#include "platform/net.h"

namespace traycenter {

class Tray_Program;

// The caption other programs look for.
inline constexpr std::string_view kMainCaption = "Tessaly Main Tray";
// Ticks of the 60-second retry timers that make one hour.
inline constexpr int kHourTicks = 60;
// How long the start sequence waits for the hidden update-find page before it goes on.
inline constexpr int64_t kPageWaitLimitMs = 60 * 1000;

class frmMain : public forms::Form {
 public:
  explicit frmMain(Tray_Program& p);

  forms::Timer Timer_FStart{this, "Timer_FStart"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer_Start{this, "Timer_Start"};
  forms::Timer Timer_iCheck{this, "Timer_iCheck"};
  forms::Timer Timer_Downloading{this, "Timer_Downloading"};
  forms::Timer Timer_Pri{this, "Timer_Pri"};
  forms::Timer Timer_Later{this, "Timer_Later"};
  forms::Timer Timer_Option{this, "Timer_Option"};
  forms::Timer Timer_Downtray{this, "Timer_Downtray"};
  forms::ListBox List1{this, "List1"};
  forms::PictureBox picTemp{this, "picTemp"};
  // The transfer control's last state, as text.
  forms::TextBox Text2{this, "Text2"};
  forms::Menu mnuMain{this, "mnuMain"};
  forms::Menu mnu_Temp{this, "mnu_Temp", &mnuMain};
  forms::Menu mnu_Prg_Info{this, "mnu_Prg_Info", &mnuMain};
  forms::Menu mnu_Line{this, "mnu_Line", &mnuMain};
  forms::Menu mnu_Tsl_Run{this, "mnu_Tsl_Run", &mnuMain};
  forms::Menu mnu_Opt{this, "mnu_Opt", &mnuMain};
  forms::Menu mnu_Line1{this, "mnu_Line1", &mnuMain};
  forms::Menu mnu_Exit{this, "mnu_Exit", &mnuMain};
  forms::Menu mnu_Pause{this, "mnu_Pause", &mnuMain};
  forms::Menu mnu_Cancel{this, "mnu_Cancel", &mnuMain};

  // The transfer control of the server test and the catalogue fetch.
  plat::InetTransfer Inet1;

  void Get_UserInformation();
  void GetHwscan_Run();
  void First_Run_Check();
  void User_Later_TimeOut();
  void Tessaly_Link_Check();
  void Top_Priority_Check();
  int Priority_List_Setting_Count();
  bool Get_Updata_Priority(std::string_view id);
  void Set_Priority_Txt(std::string_view id, int number);

  // The cleanup of the window's close: [userinfo] pri emptied, the icon removed, a running
  // transfer told to return. Every close ends the program.
  void Main_Close_End();

  // The server test with this window's transfer control.
  bool Server_Test();

 protected:
  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

 private:
  void Timer_FStart_Timer();
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer_Hourly(forms::Timer& t);
  void Timer_Later_Timer();
  void Timer_Option_Timer();
  void Timer_Downtray_Timer();
  void Hourly_Start(forms::Timer& t);
  void Page_Load_Wait();
  void Later_Or_Dispatch();
  void picTemp_MouseMove(float X);
  void Icon_Message(int message);
  void Menu_Items_Show();
  void mnu_Exit_Click();
  void mnu_Pause_Click();
  void mnu_Cancel_Click();

  Tray_Program& p_;
  bool closing_ = false;
};

}  // namespace traycenter
