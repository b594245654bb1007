/*
 * Takes a start from its argument through a chain of gates and hands the run to the timers of the
 * windows. Main checks the caller and fills in the program's paths, then Start_Check goes through
 * the gates in order; one that stops the start logs its reason and ends the program, in some cases
 * after starting another program to take over. The gates share Autoup_Program and the settings
 * file, where several values are reset around their use so that an old answer can't count twice.
 * Caller_Restart is the way back to the caller's program.
 */
#include "setuptools/tslautoup/modMain.h"

#include <chrono>

#include "common/Module1_Tray.h"
#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/user_Msg.h"
#include "common/wow64.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "setuptools/tslautoup/frmMain.h"

namespace setuptools::autoup {

namespace {

constexpr std::string_view kGroupAdmin = "ADMIN";

void let_messages_run() { forms::Do_Events(); }

void log_gate(std::string_view gate, const Autoup_Program& p) {
  plat::log_event("autoup", {{"action", "gate"}, {"gate", std::string(gate)}, {"caller", p.Caller}});
}

[[noreturn]] void end_program() { forms::End(0); }

std::string program_path_of(const Autoup_Program& p, std::string_view name) {
  return p.Program_Folder + std::string(name);
}

bool start_normal(const std::string& command) { return plat::start_process(command, plat::kShowNormalFocus).valid(); }

std::string skin_folder(const Autoup_Program& p) {
  return p.Program_Folder + (p.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
}

}  // namespace

// Both are defined here because the header only declares frmTrans, and the unique_ptr needs the
// full type to delete it.
Autoup_Program::Autoup_Program() = default;
Autoup_Program::~Autoup_Program() = default;

std::optional<std::string_view> Caller_Kind(std::string_view caller) {
  for (const auto kind : {kCallerTessaly, kCallerUpdcenter, kCallerUpdate})
    if (plat::iequals(caller, kind)) return kind;
  return std::nullopt;
}

bool Caller_Is(std::string_view caller, std::string_view kind) { return plat::iequals(caller, kind); }

std::string Quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Polls instead of blocking, so the windows stay responsive. The child's exit code is not passed
// on: true means that it ended in time, not that it succeeded. A child that can't be started gives
// false at once.
bool Run_Wait_Bounded(const std::string& command_line, std::string_view folder, int bound_ms) {
  plat::Process child = plat::start_process_in(command_line, plat::kShowHide, folder);
  if (!child.valid()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (child.exit_code() == plat::STILL_ACTIVE) {
    let_messages_run();
    forms::Sleep(kChildPollMs);
    if (std::chrono::steady_clock::now() > deadline) {
      child.terminate(1);
      plat::log_event("autoup", {{"action", "child_timeout"}, {"command", command_line}});
      return false;
    }
  }
  return true;
}

// Needs folders_load first, since System_Dir decides which regsvr32 runs. The results are ignored,
// so one failing component doesn't hold back the rest, and /s keeps regsvr32 from waiting on a
// message box nobody would see.
void Components_Register(const Autoup_Program& p) {
  const std::string regsvr = Quoted(plat::win_join(p.System_Dir, "regsvr32.exe"));
  for (const auto file : kComponents) {
    const std::string path = plat::win_join(p.System_Dir, file);
    if (!plat::file_exists(path)) continue;
    Run_Wait_Bounded(regsvr + " " + Quoted(path) + " /s", "", kRegisterWaitMs);
  }
}

void Caller_Restart(Autoup_Program& p) {
  const std::string command = Caller_Is(p.Caller, kCallerUpdcenter)
                                  ? Quoted(program_path_of(p, "updcenter.exe"))
                                  : Quoted(program_path_of(p, "tessaly.exe")) + " start";
  plat::log_event("autoup", {{"action", "restart"}, {"command", command}});
  start_normal(command);
  // Main_Form is null until Start_Check has built the windows. Unloading cancels a transfer still
  // under way.
  if (p.Main_Form && p.Main_Form->Loaded()) p.Main_Form->Unload();
  end_program();
}

namespace {

void folders_load(Autoup_Program& p) {
  common::Sys_Facts facts;
  common::Win_Folders_Load(facts);
  p.Windows_Dir = facts.Windows_Dir;
  p.System_Dir = facts.System_Dir;
  if (common::Os_Short_Code(facts).find("64") != std::string::npos) {
    // Our programs see the 64-bit system folder through its Sysnative name.
    p.System64_Dir = plat::win_join(p.Windows_Dir, "Sysnative");
    // On 64-bit Windows the 32-bit system folder replaces the first value; on 32-bit Windows
    // System64_Dir stays empty.
    p.System_Dir = common::Wow64_Dir_Get();
  }
}

// A 64-bit XP or Media Center edition set up from the CD opens the main program once.
void cd_setup_caller(Autoup_Program& p) {
  common::Sys_Facts facts;
  const std::string os = common::Os_Short_Code(facts);
  bool edition64 = false;
  for (const auto e : kEditions64) edition64 = edition64 || os.find(e) != std::string::npos;
  if (!edition64) return;
  const std::string value = common::Center_Ini_Read("userinfo", "cdprgsetup");
  let_messages_run();
  // Cleared before the value is used, so the mark changes the caller for one start only.
  common::Center_Ini_Write("userinfo", "cdprgsetup", "0");
  let_messages_run();
  if (plat::trim(value) == "1") p.Caller = std::string(kCallerTessaly);
}

// The answer is read from the settings file once langprobe.exe has ended. Start_Check writes "0"
// there beforehand, so a probe that fails to start can't leave an old ADMIN in force, and the
// reset after reading makes the next start ask again.
bool rights_ok(Autoup_Program& p) {
  Run_Wait_Bounded(Quoted(program_path_of(p, "langprobe.exe")), "", kLangprobeWaitMs);
  const std::string group = common::Center_Ini_Read("LOGON", "GROUP");
  common::Center_Ini_Write("LOGON", "GROUP", "0");
  return plat::ascii_upper(plat::trim(group)) == kGroupAdmin;
}

// A second start ends: quietly while the first one's window shows, else after asking
// taskend to end the updater that may hang without a window.
void second_start(Autoup_Program& p) {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  if (!title.empty() && plat::find_window(std::nullopt, title)) {
    log_gate("second_start_window", p);
    end_program();
  }
  log_gate("second_start_taskend", p);
  // For the caller tessaly the argument reads "tslautoup.exe,tslautoup.exe-tessaly".
  common::Shell_Open(program_path_of(p, "taskend.exe"), p.Exe_Name + "," + p.Exe_Name + "-" + p.Caller);
  end_program();
}

bool batch_mode_pending() {
  const std::string mode = plat::trim(common::Center_Ini_Read("userinfo", "batchsetup"));
  forms::Sleep(kBatchModeReadPauseMs);
  for (const auto m : kPendingBatchModes)
    if (mode == m) return true;
  return false;
}

}  // namespace

void Start_Check(Autoup_Program& p) {
  let_messages_run();
  if (Caller_Is(p.Caller, kCallerTessaly) && common::Process_Run_Check("tessaly.exe")) {
    log_gate("tessaly_running", p);
    start_normal(Quoted(program_path_of(p, "tessaly.exe")) + " start");
    end_program();
  }
  folders_load(p);
  cd_setup_caller(p);
  common::Sys_Facts facts;
  p.Lang_Name = common::Language_Info_Get(facts);
  p.Lang_Code = facts.Lang_Code;
  Components_Register(p);
  // Whether the settings file takes writes: batch setup must be able to clear a pending
  // mode, or the two programs would hand the start to each other for ever.
  const bool settings_writable = common::Center_Ini_Write("userinfo", "getsrv", "0");
  let_messages_run();
  common::Center_Ini_Write("LOGON", "GROUP", "0");
  let_messages_run();
  if (!rights_ok(p)) {
    log_gate("no_admin", p);
    if (!Caller_Is(p.Caller, kCallerUpdcenter))
      forms::MsgBox(common::Lang_Msg_Get("hw_msg3"), forms::vbInformation, common::Lang_Msg_Get("title_msg1"));
    end_program();
  }
  if (plat::previous_instance()) second_start(p);
  // With a read-only settings file the start is not handed to batch setup but goes on through the
  // remaining gates as an ordinary update.
  if (Caller_Is(p.Caller, kCallerUpdcenter) && batch_mode_pending()) {
    if (settings_writable) {
      log_gate("batch_pending", p);
      start_normal(Quoted(program_path_of(p, "batchsetup.exe")) + " -srun");
      end_program();
    }
    log_gate("batch_pending_settings_read_only", p);
  }
  if (!Caller_Is(p.Caller, kCallerUpdcenter) && common::Process_Run_Check("updcenter.exe") &&
      plat::trim(common::Center_Ini_Read("userinfo", "current")) == "downloading") {
    log_gate("tray_downloading", p);
    common::Center_Ini_Write("userinfo", "batchsetup_cancel", "0");
    start_normal(Quoted(program_path_of(p, "tessaly.exe")) + " start");
    end_program();
  }
  // Only starts by updcenter obey this option; tessaly and update go on to the update regardless.
  if (Caller_Is(p.Caller, kCallerUpdcenter) && plat::trim(common::Center_Ini_Read("userinfo", "opt")) == kOptionOff) {
    log_gate("option_off", p);
    end_program();
  }
  common::Center_Ini_Write("userinfo", "batchsetup_cancel", "0");
  p.Trans = std::make_unique<frmTrans>(skin_folder(p));
  p.Main_Form = &p.Trans->Main_Window;
  // The handlers are set before Load, which sets off the timers leading to On_Timer1. They hold p
  // by reference, so p has to outlive the windows; main declares it outside the message loop.
  p.Main_Form->On_Timer1 = [&p] { User_Internet_Link(p); };
  p.Main_Form->On_Timer2 = [&p] { Version_Decision(p); };
  p.Trans->Load();
}

// An unknown or empty argument ends the program before any setting is touched. For
// C:\App\tslautoup.exe the folder becomes "C:\App\", with the closing backslash that
// program_path_of relies on.
void Main(Autoup_Program& p, std::string_view command) {
  p.Caller = plat::trim(command);
  if (!Caller_Kind(p.Caller)) end_program();
  p.Program_Folder = plat::win_parent(plat::program_path()) + "\\";
  p.Exe_Name = plat::win_file_name(plat::program_path());
  let_messages_run();
  Start_Check(p);
}

}  // namespace setuptools::autoup
