// The install start: the Install button checks that something is selected and can be
// fetched, makes the tray program give way, orders the selection so that prerequisites come
// first and hands the run to the download-and-install window over the overlay; when that
// window has closed, the page goes to the update-find page.

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/main_window.h"
#include "common/user_Msg.h"
#include "engine/install_order.h"
#include "forms/scope_end.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "pagecontrols/setupctl/mod_WSelect.h"
#include "pagecontrols/setupctl/tessalyausetup.h"

namespace pagecontrols {

namespace {

constexpr int kKillPauseMs = 100;
constexpr const char* kDownGuest = "frmdowntmp_name";
constexpr const char* kTrayExe = "updcenter.exe";
constexpr const char* kFindPage = "html\\update\\update_find.htm";

std::string Msg(std::string_view key) { return common::Lang_Msg_Get(key); }

// A message box text of two keys: the first key's text, two line breaks, the second's.
std::string Two_Keys(std::string_view first, std::string_view second) { return Msg(first) + "\r\n\r\n" + Msg(second); }

Down_Window& Down_Of(Setup_Module& m) {
  if (!m.Down) m.Down = m.Down_Window_Make(m);
  return *m.Down;
}

// Claims the run for the caller's scope: however the scope ends (a start that stops before
// its hand-off, a failure, the hand-off's end), the control is idle again.
[[nodiscard]] auto claim_run(Run_State& run) {
  run.Stage = Run_Stage::Starting;
  return forms::Scope_End([&run] { run.Stage = Run_Stage::Idle; });
}

}  // namespace

void tessalyausetup::cmd_Setup_Total_Click() {
  if (m_.Last_Row < 0) return;
  if (Get_File_Count() <= 0) {
    common::Main_Window_Lock lock;
    forms::MsgBox(Two_Keys("user_select1", "user_select2"), forms::vbInformation, Msg("title_msg1"));
    lock.unlock();
    return;
  }
  if (!cmd_Setup_Total.Enabled || !cmd_Setup_Total.Visible || m_.Run.Run_Busy()) return;
  // The run is under way from here: the server test, the messages and the tray program's
  // end below all let messages run, and an Install that arrives meanwhile (a page timer, a
  // double click on a slow server) must find it busy.
  auto claim = claim_run(m_.Run);

  if (Network_Item_Check(m_)) {
    Server_Online_Check(m_, Windows().main());
    if (!m_.Server.Online_Flag && !WebSelect_Local_Keep(m_)) {
      forms::MsgBox(Two_Keys("user_network1", "user_network2"), forms::vbInformation, Msg("title_msg1"));
      return;
    }
  }

  if (common::Process_Run_Check(kTrayExe)) {
    const std::string current = common::Center_Ini_Read("userinfo", "current");
    const std::string pri = common::Center_Ini_Read("userinfo", "pri");
    std::string question;
    if (current == "downloading" || pri == "1")
      question = Two_Keys("user_setup_msg2", "user_setup_msg3");
    else if (current == "installing")
      question = Two_Keys("user_setup_msg4", "user_setup_msg5");
    if (!question.empty()) {
      if (forms::MsgBox(question, forms::vbYesNo + forms::vbQuestion, Msg("title_msg1")) != forms::vbYes) return;
      forms::Do_Events();
    }
    Window_Close_ByTitle(kTrayWindowTitle);
    forms::Do_Events();
    common::Process_Kill(kTrayExe);
    forms::Sleep(kKillPauseMs);
  }

  m_.Run.Down_Stop = false;
  saved_row_ = m_.Last_Row;
  // A failure from here on reaches the page; the run is over all the same, so a later
  // Install is not refused for good.
  try {
    m_.Down = m_.Down_Window_Make(m_);
    engine::Order_Lists& lists = m_.Down->Lists();
    lists = {};
    for (int i = 0; i <= m_.Last_Row; ++i) {
      const std::string id = List1.List(i);
      if (!Row_Selected(i) || !Get_CurSelect_Case(id)) continue;
      lists.List2.push_back(id);
      const std::string condition = engine::Condition_Get(m_.Engine, id);
      lists.List3.push_back(condition.empty() ? "0" : condition);
    }
    engine::Install_Order_Make(lists);
    forms::Do_Events();
    m_.Last_Row = Get_File_Count() - 1;
    m_.Run.Run_Last = m_.Last_Row;
    m_.Run.Current_Item = lists.List1.empty() ? std::string() : lists.List1.front();
    Run_Hand_Off();
  } catch (...) {
    m_.Last_Row = saved_row_;
    throw;
  }
}

// The hand-off is a member of the control too. A page that called it while a run waits would
// take that run's overlay and window from under it, and the run would never end: a run that
// is under way refuses it, and one it starts is busy as Install's is.
void tessalyausetup::cmd_Setup_Total_Click_Check() {
  if (m_.Run.Run_Busy()) return;
  auto claim = claim_run(m_.Run);
  Run_Hand_Off();
}

void tessalyausetup::Run_Hand_Off() {
  m_.Run.Stage = Run_Stage::Handed_Off;
  m_.Run.Total_Size = 0;
  m_.Run.Received_Size = 0;
  common::Center_Ini_Write("userinfo", "tessaly_job", "99");
  forms::Do_Events();
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  m_.Run.User_Cancel = "no";
  if (Network_Item_Check(m_)) {
    m_.Run.Run_Mode = m_.Run.Run_Phase = "down";
    User_SelectItem_Msg();
  } else {
    m_.Run.Run_Mode = m_.Run.Run_Phase = "setup";
    Updating_Labels_Set();
  }
  common::Main_Window_Lock lock;
  m_.Run.Setup_Cancel = false;
  m_.Guest_Selector = kDownGuest;
  Popup_Show_Wait(m_, &form());
  lock.unlock();
  m_.Last_Row = saved_row_;
  if (m_.Run.User_Cancel == "yes") {
    forms::Do_Events();
    m_.Run.Down_Stop = true;
  }
  m_.Down.reset();
  Restart_UserControl();
}

void tessalyausetup::User_SelectItem_Msg() {
  Down_Window& d = Down_Of(m_);
  d.Element_Set("lbl_label", Msg("web_down_ins_msg1"), true);
  d.Element_Set("lbl_downPro", Msg("web_down_ins_msg3"), true);
  d.Element_Set("lbl_Remain", Msg("new_down1"), true);
  d.Element_Set("lbl_installPro", Msg("web_down_ins_msg4"), true);
  d.Element_Set("cmd_DownCancel", Msg("web_down_ins_msg7"), true);
  for (const char* e : {"lbl_Title", "lbl_Downsize", "lbl_RemainTime"}) d.Element_Set(e, std::nullopt, true);
}

void tessalyausetup::Updating_Labels_Set() {
  Down_Window& d = Down_Of(m_);
  d.Element_Set("lbl_label", Msg("web_down_ins_msg2"), true);
  d.Element_Set("lbl_downPro", Msg("web_down_ins_msg4"), true);
  d.Element_Set("lbl_Per", "0%", std::nullopt);
  d.Element_Set("lbl_Remain", "", false);
  d.Element_Set("lbl_installPro", "", false);
  d.Element_Set("cmd_DownCancel", Msg("web_down_ins_msg7"), true);
  d.Element_Set("lbl_Title", std::nullopt, true);
  d.Element_Set("lbl_Downsize", std::nullopt, false);
  d.Element_Set("lbl_RemainTime", std::nullopt, false);
}

void tessalyausetup::Restart_UserControl() {
  Picture1.Visible = false;
  Navigate_Page(m_.Data_Folder + kFindPage);
}

}  // namespace pagecontrols
