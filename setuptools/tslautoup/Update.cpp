// The self-update run: server and model, the version decision, the lists, the fetch of
// every changed file into the private staging folder, then (only when every file arrived
// whole) the stop of the system's programs, the placing of all files in one step, the
// kept list and last the version.

#include <set>

#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/mod_str_Ver.h"
#include "common/modregistry.h"
#include "common/txt_con.h"
#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/path_guard.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "setuptools/shared/modStop.h"
#include "setuptools/shared/modPlace.h"
#include "setuptools/shared/modSecu.h"
#include "setuptools/shared/modTransfer.h"
#include "setuptools/tslautoup/modMain.h"
#include "setuptools/tslautoup/frmMain.h"

namespace setuptools::autoup {

namespace {

constexpr size_t kIniBuffer = 128;
constexpr int kLinePauseMs = 10;
constexpr int kClosingPauseMs = 500;
constexpr int kAfterCopyPauseMs = 500;
constexpr int kModelReadPauseMs = 100;
constexpr std::string_view kStagingFolder = "files";
constexpr std::string_view kKeptPlainName = "filedate_old.ini";
constexpr std::string_view kUpdaterCopies[] = {"autopatch.new", "tslautoup.new"};

void let_messages_run() { forms::Do_Events(); }

void pause(int ms) {
  let_messages_run();
  forms::Sleep(ms);
}

void log_run(std::string_view action, std::vector<std::pair<std::string, std::string>> more = {}) {
  plat::EventFields fields = {{"action", std::string(action)}};
  for (auto& f : more) fields.push_back(std::move(f));
  plat::log_event("autoup", fields);
}

std::string first_line(const std::optional<std::string>& bytes) {
  if (!bytes) return "";
  const std::string& s = *bytes;
  return plat::trim(s.substr(0, s.find_first_of("\r\n")));
}

std::string work_path(const Autoup_Program& p, std::string_view name) { return plat::win_join(p.Work_Dir, name); }

void work_remove(Autoup_Program& p) {
  if (!p.Work_Dir.empty() && plat::dir_exists(p.Work_Dir)) plat::remove_tree(p.Work_Dir);
}

// The run ends without touching the installation: the staging folder goes, the caller
// starts with the files it has.
[[noreturn]] void run_failed(Autoup_Program& p, std::string_view reason, std::string_view file = "") {
  log_run("failed", {{"reason", std::string(reason)}, {"file", std::string(file)}});
  work_remove(p);
  Caller_Restart(p);
}

// A list file fetched plainly into the work folder; false when it did not arrive whole.
bool fetch_list(Autoup_Program& p, std::string_view name) {
  const std::string dest = work_path(p, name);
  plat::delete_file(dest);
  Trans_Counters unused;
  const Fetch_Result r = Download(p.Main_Form->Inet1, p.Area_Url + "/" + std::string(name), dest, false, unused,
                                  std::nullopt);
  if (r != Fetch_Result::Complete) {
    plat::delete_file(dest);
    return false;
  }
  return true;
}

std::string ini_read(const std::string& file, std::string_view section, std::string_view key) {
  std::string value;
  plat::get_private_profile_string(section, key, "", value, kIniBuffer, file);
  return value;
}

bool batch_install_runs() {
  return common::Process_Run_Check("batchsetup.exe") ||
         plat::trim(common::Center_Ini_Read("userinfo", "current")) == "installing";
}

// One changed entry of the list.
struct Changed_File {
  Update_Entry entry;
  Update_Target target;
  std::optional<int64_t> size;  // sizeinfo, when it is a number
};

std::string url_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Waits for the server after a failed fetch; true once it answers.
bool server_answers_again(Autoup_Program& p) {
  for (int round = 1; round <= kServerWaitRounds; ++round) {
    pause(10);
    if (round == kServerWaitRounds) break;
    // The second passes in short steps, so the window keeps moving meanwhile.
    for (int waited = 0; waited < kServerWaitMs; waited += kLinePauseMs) pause(kLinePauseMs);
    if (common::Server_Online_Check(p.Server, p.Main_Form->Inet1, p.Down_End_Flag)) return true;
  }
  return false;
}

[[noreturn]] void server_gone(Autoup_Program& p) {
  forms::MsgBox(common::Lang_Msg_Get("server_msg1") + "\r\n\r\n" + common::Lang_Msg_Get("server_msg2"),
                forms::vbInformation, p.Main_Form->Caption.get());
  // Nothing was stopped or replaced yet: the caller goes on with the files it has.
  run_failed(p, "server_silent");
}

void file_shown(Autoup_Program& p, const Changed_File& f) {
  frmMain& w = *p.Main_Form;
  w.counters.file_size = f.size.value_or(0);
  w.counters.received_file = 0;
  w.Pic_PicPrg1.Width = 0;
  w.File_Counter_Set(p.Fetched_Count, p.Changed_Count);
  w.Log_Line(common::Lang_Msg_Get("auto_msg6") + " => " + f.entry.name + " ( " + Size_Text_Make(f.size.value_or(0)) +
             " )");
  w.Label5.Caption = common::Lang_Msg_Get("auto_msg14") + " => " + std::to_string(p.Fetched_Count) + ". " +
                     f.entry.name;
}

// Fetches one entry into its staging folder, resuming a cut transfer a bounded number of
// times while the server answers; false when it did not arrive whole.
bool Update_File(Autoup_Program& p, const Changed_File& f) {
  if (!plat::dir_exists(f.target.staging_dir) && !plat::make_dirs(f.target.staging_dir)) return false;
  const std::string staged = plat::win_join(f.target.staging_dir, f.target.file_name);
  for (const auto copy : kUpdaterCopies)
    if (f.entry.name == copy) p.Updater_Replaced = true;
  file_shown(p, f);
  frmMain& w = *p.Main_Form;
  const std::string url = p.Area_Url + "/data/" + url_name(f.entry.name);
  // The first attempt starts from nothing; a resume goes on only from this entry's bytes.
  if (plat::file_exists(staged) && !plat::delete_file(staged)) return false;
  for (int resumes = 0;; ++resumes) {
    std::string error;
    const Fetch_Result r = Download(w.Inet1, url, staged, true, w.counters, f.size, &error,
                                    [&w] { w.Progress_Show(); });
    if (r == Fetch_Result::Complete) return true;
    if (r == Fetch_Result::Refused) return false;
    log_run("cut", {{"file", f.entry.name}, {"error", error}});
    if (resumes >= kResumeAttempts) return false;
    if (!server_answers_again(p)) server_gone(p);
    // The resumed fetch counts the bytes held again.
    const int64_t held = plat::file_length(staged).value_or(0);
    w.counters.received_all -= held;
    w.counters.received_file -= held;
  }
}

void Programs_Stop() {
  Window_Close_ByTitle(kTrayWindowTitle);
  let_messages_run();
  for (const auto name : kStopPrograms) {
    common::Process_Kill(name);
    let_messages_run();
  }
}

// The fetched file-date list becomes the kept list, scrambled, in one atomic write.
void Update_End_Check(Autoup_Program& p, bool lists_whole) {
  if (!lists_whole) return;
  const auto plain = plat::read_file(work_path(p, kDateFile));
  if (!plain) return;
  const std::string kept = p.Program_Folder + std::string(kKeptListName);
  if (plat::file_exists(kept)) plat::set_attributes(kept, plat::kAttrNormal);
  if (!plat::write_file(kept, list_scrambled(*plain))) log_run("kept_list_not_written");
}

[[noreturn]] void run_end(Autoup_Program& p) {
  work_remove(p);
  if (p.Updater_Replaced) {
    log_run("linkmaker");
    plat::start_process(Quoted(p.Program_Folder + "linkmaker.exe") + " " + p.Caller, plat::kShowHide);
    if (p.Main_Form->Loaded()) p.Main_Form->Unload();
    forms::End(0);
  }
  Components_Register(p);
  pause(100);
  Caller_Restart(p);
}

// The kept list in plain form, in the work folder where its dates are looked up; the
// file in the program folder stays as it is until a run completes.
void kept_list_load(Autoup_Program& p) {
  const auto bytes = plat::read_file(p.Program_Folder + std::string(kKeptListName));
  if (!bytes) return;
  const auto plain = list_unscrambled(*bytes);
  plat::write_file(work_path(p, kKeptPlainName), plain ? *plain : *bytes);
}

Update_Roots roots_of(const Autoup_Program& p) {
  Update_Roots r;
  r.Windows_Dir = p.Windows_Dir;
  r.System_Dir = p.System_Dir;
  r.System64_Dir = p.System64_Dir;
  r.App_Dir = p.Program_Folder.substr(0, p.Program_Folder.size() - 1);
  r.Drive_Root = p.Windows_Dir.substr(0, 3);
  r.Staging_Dir = work_path(p, kStagingFolder);
  return r;
}

void window_show(Autoup_Program& p) {
  frmMain& w = *p.Main_Form;
  if (!Caller_Is(p.Caller, kCallerUpdcenter)) {
    w.Show(forms::vbModeless, p.Trans.get());
    pause(10);
    p.Trans->Show();
    p.Window_Shown = true;
  }
  w.Label4.Caption = common::Lang_Msg_Get("auto_msg0") + " : " + p.Server_Version;
  w.Text2.Text = " " + common::Lang_Msg_Get("auto_msg1");
  w.Down_Base = common::Lang_Msg_Get("auto_msg11");
  w.lbl_downPro.Caption = w.Down_Base;
}

void Update_Run(Autoup_Program& p) {
  frmMain& w = *p.Main_Form;
  w.counters = Trans_Counters{};
  if (batch_install_runs()) run_failed(p, "batch_install_runs");
  const bool have_list = fetch_list(p, kListFile);
  const bool have_dates = fetch_list(p, kDateFile);
  kept_list_load(p);

  // Get_Update_Count: the changed entries, their count and total size.
  const std::string dates = work_path(p, kDateFile), kept = work_path(p, kKeptPlainName);
  const std::string fallback = common::Center_Ini_Read("userinfo", "filedate");
  std::vector<Changed_File> changed;
  const auto list = have_list ? plat::read_file(work_path(p, kListFile)) : std::nullopt;
  for (const auto& e : Update_Dat_Parse(list.value_or(""))) {
    const std::string new_date = ini_read(dates, "dateinfo", e.name);
    const std::string old_date = ini_read(kept, "dateinfo", e.name);
    if (User_Update_File_Check(old_date, new_date, fallback)) {
      Changed_File f{e, {}, plat::parse_int(plat::trim(ini_read(dates, "sizeinfo", e.name)))};
      changed.push_back(std::move(f));
    }
    pause(kLinePauseMs);
  }
  w.Colors_Set();

  // Every place and name the server gave must stay inside its root; one staging file
  // per entry.
  const Update_Roots roots = roots_of(p);
  std::vector<Changed_File> fetch;
  std::set<std::string> staged, placed;
  for (auto& f : changed) {
    const Target_Result r = Update_Target_Resolve(f.entry, roots, f.target);
    if (r == Target_Result::Skipped) continue;
    const std::string stage_key = Update_File_Key(f.target.staging_dir, f.target.file_name);
    const std::string target_key = Update_File_Key(f.target.target_dir, f.target.file_name);
    if (r == Target_Result::Refused || stage_key.empty() || target_key.empty())
      run_failed(p, "entry_refused", f.entry.name + "=" + f.entry.place);
    // Names the file system takes as one file are one entry: a second one would resume
    // the first one's staged bytes, or replace its placed file.
    if (!staged.insert(stage_key).second || !placed.insert(target_key).second)
      run_failed(p, "entry_twice", f.entry.name + "=" + f.entry.place);
    fetch.push_back(f);
  }
  p.Changed_Count = static_cast<int>(fetch.size());
  // The sizes only feed the counters, but a sum no real set of files reaches means a broken
  // list: the run ends before anything is fetched.
  for (const auto& f : fetch)
    if (!engine::Size_Sum_Add(w.counters.total, f.size.value_or(0))) run_failed(p, "size_overflow", f.entry.name);
  log_run("changed", {{"count", std::to_string(p.Changed_Count)}});
  if (fetch.empty()) {
    Update_End_Check(p, have_list && have_dates);
    run_end(p);
  }

  window_show(p);
  // update_check / txt_load: every changed file, whole, into staging.
  w.Log_Line(common::Lang_Msg_Get("auto_msg12"));
  w.Log_Line(common::Lang_Msg_Get("auto_msg13"));
  w.Pic_PicPrg.Width = 0;
  for (const auto& f : fetch) {
    ++p.Fetched_Count;
    if (!Update_File(p, f)) run_failed(p, "fetch_failed", f.entry.name);
    pause(kLinePauseMs);
  }
  w.Log_Line(common::Lang_Msg_Get("auto_msg15"));

  // Only now is anything of the installation touched.
  if (batch_install_runs()) run_failed(p, "batch_install_runs");
  Programs_Stop();
  std::vector<Place_Item> items;
  for (const auto& f : fetch)
    items.push_back({plat::win_join(f.target.staging_dir, f.target.file_name),
                     plat::win_join(f.target.target_dir, f.target.file_name)});
  if (!Files_Place_All(items)) run_failed(p, "place_failed");
  forms::Sleep(kAfterCopyPauseMs);
  Update_End_Check(p, have_list && have_dates);

  for (const char* key : {"auto_msg2", "auto_msg3", p.Updater_Replaced ? "auto_msg4" : "auto_msg5"}) {
    w.Log_Line(common::Lang_Msg_Get(key));
    pause(kClosingPauseMs);
  }
  // Every file is in place: only now does the installation carry the new version.
  common::Center_Ini_Write("userinfo", "filever", p.Server_Version);
  const std::string guid = plat::trim(common::Center_Ini_Read("userinfo", "guid"));
  if (engine::Plain_Name_Ok(guid))
    common::Reg_Sz_Write(plat::HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + guid, "DisplayVersion",
                         p.Server_Version);
  log_run("updated", {{"version", p.Server_Version}, {"files", std::to_string(p.Changed_Count)}});
  run_end(p);
}

}  // namespace

void User_Internet_Link(Autoup_Program& p) {
  const std::string ip = plat::trim(
      common::Text_Unscramble(first_line(plat::read_file(p.Program_Folder + std::string(kServerIpFile)))));
  std::string base = plat::trim(
      common::Text_Unscramble(first_line(plat::read_file(p.Program_Folder + std::string(kServerFile)))));
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (ip.empty() || base.empty()) {
    log_run("no_server_address");
    Caller_Restart(p);
  }
  p.Server.Server_Host = ip;
  p.Server.Server_Site = base;
  if (!common::Server_Online_Check(p.Server, p.Main_Form->Inet1, p.Down_End_Flag)) {
    log_run("offline");
    Caller_Restart(p);
  }
  common::Sys_Facts facts;
  std::string model = common::Model_Info_Load(facts, p.Program_Folder);
  if (model.empty()) {
    plat::set_current_dir(p.Program_Folder);
    Run_Wait_Bounded(Quoted(p.Program_Folder + "hwscan.exe") + " -model", p.Program_Folder, kHwscanModelWaitMs);
    pause(kModelReadPauseMs);
    model = common::Model_Info_Load(facts, p.Program_Folder);
  }
  if (model.empty()) model = plat::trim(common::Center_Ini_Read("userinfo", "cmodel"));
  // The model names a folder of the server's area.
  if (!engine::Plain_Name_Ok(model)) {
    log_run("no_model", {{"model", model}});
    Caller_Restart(p);
  }
  p.Model = model;
  p.Lang_Name = common::Language_Info_Get(facts);
  p.Lang_Code = facts.Lang_Code;
  const std::string_view lang = p.Lang_Code == kLangKorean ? kLangKorean : kLangDefault;
  p.Area_Url = base + "/" + std::string(kAreaFolder) + "/" + model + "/" + std::string(lang);
  p.Main_Form->Caption = common::Lang_Msg_Get("title_msg1");
  p.Main_Form->Timer2.Enabled = true;
}

void Version_Decision(Autoup_Program& p) {
  plat::set_current_dir(p.Program_Folder);
  // A fresh private work folder for the lists and the staged files.
  p.Work_Dir = p.Program_Folder + std::string(kWorkFolderName);
  if (plat::dir_exists(p.Work_Dir)) plat::remove_tree(p.Work_Dir);
  if (plat::dir_exists(p.Work_Dir) || !plat::make_dirs(p.Work_Dir)) {
    p.Work_Dir.clear();
    log_run("no_work_folder");
    Caller_Restart(p);
  }
  fetch_list(p, kVersionFile);
  p.Server_Version = first_line(plat::read_file(work_path(p, kVersionFile)));
  plat::delete_file(work_path(p, kVersionFile));
  const std::string recorded = plat::trim(common::Center_Ini_Read("userinfo", "filever"));
  log_run("versions", {{"server", p.Server_Version}, {"recorded", recorded}});
  const bool newer = !p.Server_Version.empty() && common::Version_Compare(p.Server_Version, recorded) == 1;
  const bool programs_missing = !plat::file_exists(p.Program_Folder + "updcenter.exe") ||
                                !plat::file_exists(p.Program_Folder + "tessaly.exe");
  if (recorded.empty() || newer || programs_missing) Update_Run(p);
  work_remove(p);
  Caller_Restart(p);
}

}  // namespace setuptools::autoup
