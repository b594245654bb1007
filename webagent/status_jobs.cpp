#include "webagent/status_jobs.h"

#include <string>

#include "common/main_window.h"
#include "common/modinternet.h"
#include "common/System.h"
#include "common/user_Msg.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/net.h"
#include "platform/shell_execute.h"
#include "platform/text.h"
#include "webagent/Frm_ver.h"
#include "webagent/agent_env.h"
#include "webagent/job_run.h"
#include "webagent/popup.h"
#include "webagent/web_options.h"

namespace webagent {

namespace {

constexpr int kHwscanPollMs = 50;
constexpr int kPopupPollMs = 10;
constexpr int kShowDefault = 10;  // SW_SHOWDEFAULT

// The page code ([userinfo] dll_ocx) of the page that owns a job; nullptr for a job that
// any page may run.
const char* Job_Page_Code(int16_t par_type) {
  switch (par_type) {
    case 1: return "20";
    case 2: return "21";
    case 3: return "22";
    case 4: return "3";
    case 5: return "0";
    case 11:
    case 22:
    case 33: return "1";
    default: return nullptr;
  }
}

bool Start_Page_Job(int16_t par_type) { return par_type == 11 || par_type == 22 || par_type == 33; }

// The agent's hidden transfer form: it holds the transfer control of the site check and is
// never shown.
class frmMain : public forms::Form {
 public:
  frmMain() : Form("frmMain") {}
  plat::InetTransfer Inet1;

 protected:
  void Form_QueryUnload(int&, int) override { Inet1.cancel(); }
};

// The text table copy of the system information and version jobs: the pool's localized
// texts in the user's language over the install folder's.
void Loc_Strings_Copy(Agent& a) {
  a.img_lang = User_Lang_Code() == "0012" ? "kor" : "eng";
  File_Copy_Over(a.html_dir + "pool\\" + a.img_lang + "\\loc_strings.xml", a.inst_dir + "loc_strings.xml");
}

// Shows a popup of the agent over the main program: its handle recorded under [userinfo]
// key (the main program closes it through that), the main window locked, and the thread's
// messages running until the popup reports its end through popup_done.
void Popup_Run(Agent& a, forms::Form& popup, std::string_view key) {
  popup.Load();
  if (const plat::Hwnd main = common::Main_Window_Find()) plat::set_parent(popup.hWnd(), main);
  Center_Ini_Write(a, "userinfo", key, std::to_string(popup.hWnd()));
  a.popup_done = false;
  common::Main_Window_Lock lock;
  popup.Show(forms::vbModeless);
  while (!a.popup_done) {
    forms::Do_Events();
    forms::Sleep(kPopupPollMs);
  }
  lock.unlock();
}

void Version_Window_Show(Agent& a) {
  // Asked for while one is on show (the version link clicked again): that one comes to the
  // front, and no second one opens.
  if (forms::Form* open = forms::Find_Form("Frm_ver"); open && open->Visible) {
    forms::SetForegroundWindow(open->hWnd());
    return;
  }
  Frm_ver window(a);
  Popup_Run(a, window, "Frm_ver");
  if (window.Loaded()) window.Unload();
}

}  // namespace

void Save_Path(Agent& a, int16_t par_type) {
  a.job_type = par_type;
  Agent_Init(a);
}

void Save_Value(Agent& a, std::string_view term, std::string_view value) {
  Inst_Paths_Load(a);
  Master_Value_Save(a, term, value);
}

int16_t Status_Job(Agent& a, int16_t par_type) {
  Inst_Paths_Load(a);
  if (const char* code = Job_Page_Code(par_type))
    if (plat::trim(Center_Ini_Read(a, "userinfo", "dll_ocx"), " ") != code) return 0;
  if (par_type <= 3 || Start_Page_Job(par_type))
    while (Process_Run_Check("hwscan.exe")) {
      forms::Do_Events();
      forms::Sleep(kHwscanPollMs);
    }
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, a.os_name);
  if (par_type != a.job_type) return 0;
  a.job_type = Start_Page_Job(par_type) ? par_type / 11 : par_type;
  Tablet_Flag_Set(a);
  Master_WebDetect_Reset(a);
  a.end_main_program = false;
  if (par_type >= 1 && par_type <= 3) {
    a.online_flag = false;
    if (plat::trim(Center_Ini_Read(a, "userinfo", "netuse"), " ") == "1") {
      Site_Connect_Check(a);
      a.online_flag = plat::trim(Center_Ini_Read(a, "userinfo", "iconnect"), " ") == "1";
    }
  } else if (Start_Page_Job(par_type)) {
    a.online_flag = false;
  }
  switch (a.job_type) {
    case 1:
    case 2:
    case 3: Detect_Job_Work(a, a.job_type); break;
    case 4:
      Loc_Strings_Copy(a);
      Detect_Job_Work(a, 4);
      break;
    case 5: Master_Opt_Copy(a); break;
    case 6:
      Loc_Strings_Copy(a);
      Version_Window_Show(a);
      break;
    default: break;
  }
  a.job_type = par_type;
  if (par_type >= 1 && par_type <= 3) Center_Ini_Write(a, "userinfo", "tessaly_job", std::to_string(par_type + 1));
  if (a.end_main_program) plat::shell_execute(0, "open", a.inst_dir + "taskend.exe", "tessaly.exe", "", kShowDefault);
  return 1;
}

void Site_Connect_Check(Agent& a) {
  frmMain form;
  common::Server_State server;
  common::Server_Names_Load(server);
  bool transfer_ended = false;
  a.site_online = common::Server_Online_Check(server, form.Inet1, transfer_ended);
  Center_Ini_Write(a, "userinfo", "iconnect", a.site_online ? "1" : "0");
}

}  // namespace webagent
