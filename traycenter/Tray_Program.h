#pragma once
// The tray program updcenter.exe as one object: its program-wide state, its forms and the
// links the update engine's download run uses to reach the tray. The program holds one for
// its life; tests hold one per case and drive it on the virtual clock.

#include <string>
#include <string_view>

#include "common/Module1_Tray.h"
#include "common/frmPool.h"
#include "common/frmTrans.h"
#include "common/modinternet.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"
#include "engine/frmDownTmp.h"
#include "install/frmMsgCDShow.h"
#include "traycenter/frmDown.h"
#include "traycenter/frmInfo.h"
#include "traycenter/frmMain.h"
#include "traycenter/frmMsgConShow.h"
#include "traycenter/frmMsgShow.h"
#include "traycenter/frmOption.h"
#include "traycenter/frmPri.h"
#include "traycenter/frmUpdate_Detail.h"
#include "traycenter/frmUpdate_End.h"
#include "traycenter/frmUpdate_Start.h"
#include "traycenter/frmUpdating.h"
#include "traycenter/frm_End.h"
#include "traycenter/msgShow.h"
#include "traycenter/user_Scroll.h"

namespace traycenter {

class Tray_Program;

// The program-wide values that the tray program declares once.
struct Tray_State {
  // The trimmed command line; only "-opt" means something.
  std::string Command_Line;
  // "Korean" or "English" (picks the skin folders); the codes live in the engine's facts.
  std::string Lang_Name;
  // [autoplay] setupdir and fullsetupdir as stored.
  std::string Setup_Dir;
  std::string Full_Setup_Dir;
  // The held copies of [userinfo] current and opt.
  std::string Held_State;
  std::string Held_Option;
  // An urgent run is prepared or active / has ended; the urgent window's phase.
  bool Urgent_Run_Active = false;
  bool Urgent_Run_Done = false;
  std::string Pri_Phase;
  // The answer of the yes/no windows: 1 yes, 0 no.
  int Dialog_Answer = 0;
  // What a double click on the icon opens: "down", "inst" or "".
  std::string Dbl_Click_Target;
  // What the popup offers: "down_start" or "down_end".
  std::string Popup_Kind;
  // On while the icon's handler runs; callbacks meanwhile are dropped.
  bool Click_Guard = false;
  // The hourly counter shared by the four retry timers.
  int Hour_Counter = 0;
  // The skinned dialog the backdrop belongs to, and the drag flag it follows.
  std::string Trans_Owner_Name;
  bool Dialog_Drag_Flag = false;
  // Set when the hidden update-find page has loaded.
  bool Pool_Page_Loaded = false;
  // Set by the install window's Cancel; every install wait stops on it.
  bool Install_Cancel_Flag = false;
  // An install start has begun the program's one install run (Install_Run_Claim).
  bool Install_Run_Claimed = false;
};

// What the download run asks of the tray.
class Tray_Links : public engine::Tray_Link {
 public:
  explicit Tray_Links(Tray_Program& p) : p_(p) {}
  void Tray_Tip_Set(std::string_view key, std::string_view value) override;
  bool Tray_Icon_Shown() const override;
  void Tray_Icon_Add() override;
  void Tray_Icon_Remove() override;
  void Tray_Menu_Text_Set() override;
  bool Timer_Downtray_Running() const override;
  void Timer_Downtray_Stop() override;
  void Held_State_Set(std::string_view state) override;
  void DownTmp_Labels_Set(engine::frmDownTmp& f) override;
  void Title_List_Fill(engine::frmDownTmp& f) override;
  void Title_Line_Mark(engine::frmDownTmp& f, int line) override;
  void Update_Popup_Show(std::string_view key) override;
  void Timer_Option_Start() override;
  void Trans_Unload() override;

 private:
  Tray_Program& p_;
};

class Tray_Program {
 public:
  Tray_Program();
  Tray_Program(const Tray_Program&) = delete;
  Tray_Program& operator=(const Tray_Program&) = delete;

  engine::Engine e;
  engine::Down_State down;
  common::Server_State server;
  common::Tray_Icon_State icon;
  Tray_State st;

  frmMain Main_Form;
  common::frmTrans Trans;
  msgShow Popup;
  frmOption Option;
  engine::frmDownTmp DownTmp;
  frmPri Pri;
  frmDown Down;
  frmUpdate_Start Update_Start;
  frmMsgConShow MsgConShow;
  install::frmMsgCDShow MsgCDShow;
  frmMsgShow MsgShow;
  frmInfo Info;
  common::frmPool Pool;
  frmUpdating Updating;

  Tray_Links Links;
  engine::Download_Run Run;

  // The install checklist, the two end notices and the checklists' values.
  frmUpdate_Detail Update_Detail{*this};
  frmUpdate_End Update_End{*this};
  frm_End End_Form{*this};
  Check_List_State lists;

  // The icon's add and remove on the main window.
  void Icon_Add();
  void Icon_Remove();
  // Shows a skinned dialog owned by the backdrop, the backdrop behind it in the dialog's look.
  void Backdrop_Show(forms::Form& dialog, std::string_view owner_name);
  // The background download with an option ([userinfo] opt).
  void Download(std::string_view option);
};

}  // namespace traycenter
