#include "webagent/Run.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/killapp.h"
#include "engine/setup_list.h"
#include "forms/loop.h"
#include "install/Install_Steps.h"
#include "platform/environ.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/text.h"
#include "platform/window.h"
#include "webagent/agent_env.h"
#include "webagent/item_actions.h"
#include "webagent/item_run.h"
#include "webagent/popup.h"
#include "webagent/setup_fields.h"
#include "webagent/status_jobs.h"

namespace webagent::runs {

namespace {

constexpr std::string_view kTrayWindowTitle = "Tessaly Main Tray";
constexpr std::string_view kTrayExe = "updcenter.exe";
constexpr std::string_view kBatchExe = "batchsetup.exe";
constexpr std::string_view kRunListName = "batchsetup.xml";
constexpr std::string_view kPageJobBusy = "99";
constexpr int kTrayClosePauseMs = 100;
// The separator of the install fields of a list entry (U+2542).
constexpr std::string_view kFieldSeparator = "\xE2\x95\x82";
// The attributes of a run list item, named by the position of the entry's install field.
constexpr const char* kFieldNames[] = {"setup_desc", "server",     "zipfile", "setup_path",       "setup_type",
                                       "silent",     "silent_par", "excep",   "up_uninstall_con", "up_uninstall_str"};

std::string list_of(const Agent& a, int dev_type) {
  switch (dev_type) {
    case 1: return a.inst_dir + "driver_g.xml";
    case 2: return a.inst_dir + "software.xml";
    case 3: return a.inst_dir + "w_update.xml";
    default: return {};
  }
}

// [userinfo] tessaly_job after a member's work: the page of the device type; another type
// leaves the value the work left.
void page_job_done(const Agent& a, int dev_type) {
  if (dev_type >= 1 && dev_type <= 3) Center_Ini_Write(a, "userinfo", "tessaly_job", std::to_string(dev_type + 1));
}

void image_language_load(Agent& a) {
  const std::string ui = Center_Ini_Read(a, "OS", "UI_lang");
  a.lang_folder = Lang_Code_Name(a, ui);
  Img_Lang_Set(a, ui);
  if (a.img_lang == "etc") a.img_lang = "eng";
}

// The tray program is closed before anything of it is installed: its window asked to close,
// then any updcenter.exe left ended.
void tray_close() {
  if (const plat::Hwnd tray = plat::find_window(std::nullopt, kTrayWindowTitle))
    plat::send_message(tray, plat::WM_CLOSE);
  forms::Do_Events();
  common::Process_Kill(kTrayExe);
  forms::Sleep(kTrayClosePauseMs);
}

// The update site's check, when the user allows the network.
void site_check(Agent& a) {
  a.online_flag = false;
  if (plat::trim(Center_Ini_Read(a, "userinfo", "netuse"), " ") != "1") return;
  Site_Connect_Check(a);
  a.online_flag = a.site_online;
}

void run_list_write(Agent& a, int16_t& dev_type, const std::string& Setuplist_str, int16_t wheresetup);

// The steps every member that runs one item starts with: the item becomes the only item of
// a new run list, marked as run by the user, and the install mode is set.
void item_record(Agent& a, int dev_type, const std::string& setup_detect) {
  // The driver list keeps device ids with doubled backslashes.
  const std::string detect = dev_type == 1 ? Backslash_Double(setup_detect) : setup_detect;
  tray_close();
  int16_t type = static_cast<int16_t>(dev_type);
  run_list_write(a, type, detect + ",", 1);
}

// An install of a Run member, from its first step (the first point at which messages run)
// to its return. The waits let the page's timers and calls run, and a second install that a
// page starts then would run its setups beside the first one's: it is refused. A refused
// member that has a busy answer of its own shows it (busy_error); the others do nothing.
class Install_Claim {
 public:
  Install_Claim(Agent& a, std::string_view member, int busy_error = 0) : a_(a) {
    if (a.install_under_way) {
      plat::log_event("webagent", {{"op", std::string(member)}, {"result", "refused: an install is under way"}});
      if (busy_error) {
        // The member's own first step: its message comes from the install folder's table.
        Inst_Paths_Load(a);
        Show_Error_Msg(a, busy_error);
      }
      return;
    }
    a.install_under_way = owner_ = true;
  }
  ~Install_Claim() {
    if (owner_) a_.install_under_way = false;
  }
  Install_Claim(const Install_Claim&) = delete;
  Install_Claim& operator=(const Install_Claim&) = delete;
  bool refused() const { return !owner_; }

 private:
  Agent& a_;
  bool owner_ = false;
};

// ERROR 11: the batch setup program, or another install, runs.
constexpr int kErrorInstallRuns = 11;

int dev_type_of(std::string_view text) {
  const auto v = plat::parse_int(plat::trim(text, " "));
  return v && *v >= 0 && *v <= 0x7FFF ? static_cast<int>(*v) : 0;
}

}  // namespace

void Setup_All(Agent& a, int16_t& dev_type, std::string& Setuplist_str, int16_t wheresetup) {
  Install_Claim claim(a, "Setup_All", kErrorInstallRuns);
  if (claim.refused()) return;
  run_list_write(a, dev_type, Setuplist_str, wheresetup);
}

namespace {

void run_list_write(Agent& a, int16_t& dev_type, const std::string& Setuplist_str, int16_t wheresetup) {
  Inst_Paths_Load(a);
  a.job_type = dev_type;
  Win_Folders_Load(a);
  image_language_load(a);
  std::vector<std::string> ids;
  // An id named twice is one item: a second copy would stay "not run" beside the first one
  // and batch setup would install it again at the next logon.
  for (const auto& part : plat::split(Setuplist_str, ','))
    if (!plat::trim(part, " ").empty() && std::find(ids.begin(), ids.end(), part) == ids.end()) ids.push_back(part);
  if (ids.empty()) {
    Show_Error_Msg(a, 10);
    return;
  }
  if (Process_Run_Check(kBatchExe)) {
    Show_Error_Msg(a, kErrorInstallRuns);
    return;
  }
  // One run list, written through the writer the tray program and batch setup use.
  const std::string path = a.inst_dir + std::string(kRunListName);
  engine::Setup_List_Create(path);
  const std::string list = list_of(a, dev_type);
  for (const std::string& id : ids) {
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string text = list.empty() ? std::string() : Setup_Fields_Get(a, list, id);
    if (!text.empty()) {
      std::vector<std::string> parts;
      for (size_t from = 0;;) {
        const size_t at = text.find(kFieldSeparator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + kFieldSeparator.size();
      }
      for (size_t i = 0; i < parts.size() && i < std::size(kFieldNames); ++i)
        fields.emplace_back(kFieldNames[i], parts[i]);
    }
    engine::Setup_List_Item_Add(id, path, fields);
    if (wheresetup == 1) engine::Setup_List_Item_Done(id, path, "1");
  }
  if (dev_type >= 1 && dev_type <= 3) Center_Ini_Write(a, "UserInfo", "batchsetup", std::to_string(dev_type + 2));
  if (wheresetup == 1) return;
  // The batch setup program installs the list: the tray program closed first, the program
  // started by its full path.
  tray_close();
  const std::string command = "\"" + a.inst_dir + std::string(kBatchExe) + "\" web";
  Bounded_Run_Wait(command, plat::kShowNormalFocus, nullptr, kBatchWaitLimitMs);
}

}  // namespace

void Run(Agent& a, std::string& dn_id, std::string& dev_type, const std::string&, const std::string& setup_detect) {
  Install_Claim claim(a, "Run");
  if (claim.refused()) return;
  const int type = dev_type_of(dev_type);
  item_record(a, type, setup_detect);
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  site_check(a);
  Center_Ini_Write(a, "userinfo", "tessaly_job", kPageJobBusy);
  Update_Item_Run(a, dn_id, dev_type);
  page_job_done(a, type);
}

int16_t RunFromNetwork(Agent& a, std::string& dn_id, std::string& dev_type, const std::string& hw_id,
                       const std::string& setup_detect) {
  Install_Claim claim(a, "RunFromNetwork");
  if (claim.refused()) return 0;
  const int type = dev_type_of(dev_type);
  a.down.download_failed = false;
  item_record(a, type, setup_detect);
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  Center_Ini_Write(a, "userinfo", "tessaly_job", kPageJobBusy);
  int16_t result = 0;
  if (plat::trim(Center_Ini_Read(a, "userinfo", "netuse"), " ") != "1") {
    a.online_flag = false;
    Show_Error_Msg(a, 27);
  } else {
    site_check(a);
    if (a.online_flag) {
      Update_Item_DownRun(a, dn_id, dev_type, hw_id);
      result = a.down.download_failed ? 0 : 1;
    } else {
      Show_Error_Msg(a, 28);
    }
  }
  page_job_done(a, type);
  return result;
}

void Run1(Agent& a, std::string& fname) {
  if (!File_Exist_Check(fname)) {
    // The message table is the install folder's: a page may call Run1 before any other
    // member has loaded it.
    Inst_Paths_Load(a);
    Show_Error_Msg(a, 2);
    return;
  }
  install::Folder_Enter(plat::win_parent(fname));
  a.setup_exe_name = File_Name_Get(fname);
  uint32_t error = 0;
  plat::Process p = plat::start_process("\"" + fname + "\"", plat::kShowHide, &error);
  if (!p.valid())
    plat::log_event("webagent",
                    {{"op", "Run1"}, {"file", fname}, {"result", "not started"}, {"error", std::to_string(error)}});
}

void shellexe(Agent&, int16_t& run_type) {
  const std::string program_files = plat::environment_variable("ProgramFiles").value_or("");
  const std::string system_root = plat::environment_variable("SystemRoot").value_or("");
  std::string program;
  switch (run_type) {
    case 1: program = program_files + "\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe"; break;
    case 2: program = system_root + "\\System32\\cleanmgr.exe"; break;
    case 3:
      // A console file: opened through the shell, owned by the desktop.
      plat::shell_execute(0, "open", system_root + "\\System32\\dfrg.msc", "", "", plat::kShowDefault);
      return;
    case 4: program = system_root + "\\System32\\restore\\rstrui.exe"; break;
    default: return;
  }
  uint32_t error = 0;
  plat::Process p = plat::start_process("\"" + program + "\"", plat::kShowNormalFocus, &error);
  if (!p.valid())
    plat::log_event("webagent", {{"op", "shellexe"},
                                 {"program", program},
                                 {"result", "not started"},
                                 {"error", std::to_string(error)}});
}

namespace {

void setup_run(Agent& a, bool from_cd, const std::string& setup_type, std::string& filePath1, std::string& filepath2,
               const std::string& btn_name, const std::string& Silent_Par, const std::string& find_str,
               const std::string& time_length, const std::string& setup_detect, int16_t dev_type) {
  Install_Claim claim(a, from_cd ? "Run_fromCD" : "Run_fromWin");
  if (claim.refused()) return;
  item_record(a, dev_type, setup_detect);
  Center_Ini_Write(a, "userinfo", "tessaly_job", kPageJobBusy);
  Win_Folders_Load(a);
  site_check(a);
  if (from_cd) {
    Setup_From_Cd(a, setup_type, filePath1, filepath2, btn_name, "none", Silent_Par, find_str, time_length);
  } else {
    // The hard-disk copy's folder replaces the caller's.
    std::string hdd = plat::trim(Center_Ini_Read(a, "hdd", "path"), " ");
    if (!hdd.empty() && hdd.back() != '\\') hdd += '\\';
    filePath1 = hdd;
    Setup_From_Win(a, setup_type, filePath1, filepath2, btn_name, "none", Silent_Par, find_str, time_length);
  }
  page_job_done(a, dev_type);
}

}  // namespace

void Run_fromCD(Agent& a, const std::string& setup_type, std::string& filePath1, std::string& filepath2,
                const std::string& btn_name, const std::string& Silent_Par, const std::string& find_str,
                const std::string& time_length, const std::string& setup_detect, int16_t dev_type) {
  setup_run(a, true, setup_type, filePath1, filepath2, btn_name, Silent_Par, find_str, time_length, setup_detect,
            dev_type);
}

void Run_fromWin(Agent& a, const std::string& setup_type, std::string& filePath1, std::string& filepath2,
                 const std::string& btn_name, const std::string& Silent_Par, const std::string& find_str,
                 const std::string& time_length, const std::string& setup_detect, int16_t dev_type) {
  setup_run(a, false, setup_type, filePath1, filepath2, btn_name, Silent_Par, find_str, time_length, setup_detect,
            dev_type);
}

int16_t Install_Exe(Agent& a, int16_t dev_type, const std::string& detect_val, int16_t P_no) {
  if (plat::trim(detect_val, " ").empty()) return 0;
  Install_Claim claim(a, "Install_Exe", kErrorInstallRuns);
  if (claim.refused()) return 0;
  Inst_Paths_Load(a);
  a.job_type = dev_type;
  if (Process_Run_Check(kBatchExe)) {
    Show_Error_Msg(a, kErrorInstallRuns);
    return 0;
  }
  Win_Folders_Load(a);
  image_language_load(a);
  const std::string list = list_of(a, dev_type);
  if (list.empty()) return 0;
  return Catalog_Item_Install(a, list, detect_val, P_no) ? 1 : 0;
}

}  // namespace webagent::runs
