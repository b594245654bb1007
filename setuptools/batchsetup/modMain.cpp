/*
 * Prepares and starts a batch run, and holds the helpers that end it. Main gathers the system
 * facts and settings, turns the stored mode into a window, runs the detection page, the scan wait
 * and the two item checks, then loads that window and returns; the window later finishes through
 * Run_End. Everything shared travels in Batch_Program, whose state must be filled in order: the
 * program folder before the facts, the install path before the detection page, and the run kind
 * before the window loads.
 */
#include "setuptools/batchsetup/modMain.h"

#include "common/App_Path.h"
#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/page_root.h"
#include "common/mod_Delreg.h"
#include "common/user_Msg.h"
#include "common/Module1.h"
#include "common/wow64.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "setuptools/batchsetup/PreInstall.h"
#include "setuptools/shared/modUpdater.h"

namespace setuptools {

namespace {

// The tray program's cycle states during which a pending option change waits.
// The backdrop of the two install windows (the shadow behind them); another owner name
// leaves it plain.
constexpr common::Trans_Look kBatchTransLooks[] = {
    {"frmupdating", "frmUpdating", 180, "pd_back.bmp", 7260, 5025, 484, 335, false, 105},
    {"frmupdatingweb", "frmUpdating_Web", 180, "pd_back.bmp", 7260, 5025, 484, 335, false, 105},
};

// While current holds one of these, Option_Tmp_Apply leaves the pending option change where it is.
constexpr std::string_view kBusyStates[] = {"downloading", "downloaded", "installing", "installed"};

// The quotes keep a path with spaces together as one argument on the command line.
std::string quoted_path(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Lets messages run and sleeps between tests until done() holds or the bound passed (on the
// program's clock); false at the bound.
template <class F>
bool wait_bounded(F done, int bound_ms) {
  const int64_t deadline = forms::GetTickCount() + bound_ms;
  // The condition is tested before the clock, so a result that arrives during the last sleep still
  // counts, and a bound of 0 still gets one test.
  while (!done()) {
    if (forms::GetTickCount() >= deadline) return false;
    forms::Do_Events();
    forms::Sleep(kWaitPollMs);
  }
  return true;
}

void Facts_Load(Batch_Program& p) {
  common::Sys_Facts f;
  common::Win_Folders_Load(f);
  p.e.Windows_Dir = f.Windows_Dir;
  p.e.System_Dir = f.System_Dir;
  p.e.Os_Code = common::Os_Short_Code(f);
  // On a 64-bit system the native folder moves to System64_Dir before System_Dir is replaced by
  // the WOW64 one; the other order would lose it.
  if (p.e.Os_Code.find("64") != std::string::npos) {
    p.e.System64_Dir = p.e.System_Dir;
    p.e.System_Dir = common::Wow64_Dir_Get();
  }
  p.st.Lang_Name = common::Language_Info_Get(f);
  p.e.Lang_Code = f.Lang_Code;
  p.e.Ui_Lang = f.Ui_Lang;
  p.e.Machine_Kind = common::Machine_Kind_Get();
  p.e.Model_Name = common::Model_Info_Load(f, p.st.Prog_Dir + "\\");
  p.e.SubSys_No = f.SubSys_No;
}

// The hidden detection page, then tessaly_job as it was before the page.
void Detect_Page_Load(Batch_Program& p) {
  // Saved before the page loads, because the page may change the key; it is written back after a
  // timeout as well.
  const std::string job = plat::trim(common::Center_Ini_Read("userinfo", "tessaly_job"));
  forms::Do_Events();
  // Cleared before navigating: a value left true would end the wait at once, and clearing it
  // afterwards could wipe out a fast page's report.
  p.st.Pool_Page_Loaded = false;
  p.Pool.WB.Navigate(p.e.Inst_Path + std::string(kDetectPage));
  if (!wait_bounded([&] { return p.st.Pool_Page_Loaded; }, kDetectPageWaitMs)) {
    plat::log_event("batchsetup", {{"action", "page_timeout"}});
    // After a timeout the page is unloaded, so that it does not go on working during the install.
    if (p.Pool.Loaded()) p.Pool.Unload();
  }
  forms::Do_Events();
  forms::Sleep(kStepPauseMs);
  common::Center_Ini_Write("userinfo", "tessaly_job", job);
}

void Hwscan_End_Wait(const Batch_Program& p) {
  forms::Do_Events();
  plat::set_current_dir(p.st.Prog_Dir);
  if (!wait_bounded([] { return !common::Process_Run_Check(kHwscanExe); }, kHwscanWaitMs))
    plat::log_event("batchsetup", {{"action", "hwscan_timeout"}});
  // Reached on both outcomes: after a timeout it ends the scan that is still running.
  common::Process_Kill(kHwscanExe);
}

}  // namespace

Batch_Mode Batch_Mode_Of(std::string_view value) {
  // For example " 7 " gives Tray, while "6", "07" and an empty text give None.
  const std::string v = plat::trim(value);
  if (v == "1") return Batch_Mode::List_Network;
  if (v == "2") return Batch_Mode::List_Local;
  if (v == "3") return Batch_Mode::Web_Drivers;
  if (v == "4") return Batch_Mode::Web_Software;
  if (v == "5") return Batch_Mode::Web_Updates;
  if (v == "7") return Batch_Mode::Tray;
  return Batch_Mode::None;
}

Batch_Window Batch_Window_Of(Batch_Mode mode) {
  switch (mode) {
    case Batch_Mode::List_Network:
    case Batch_Mode::Tray: return Batch_Window::Install;
    case Batch_Mode::List_Local:
    case Batch_Mode::Web_Drivers:
    case Batch_Mode::Web_Software:
    case Batch_Mode::Web_Updates: return Batch_Window::Web;
    case Batch_Mode::None: break;
  }
  return Batch_Window::None;
}

// List_Local loads the web window too but gives 0 here, so Main leaves Local_List_Flag false and
// that window keeps the first background picture.
int Batch_List_Job(Batch_Mode mode) {
  switch (mode) {
    case Batch_Mode::Web_Drivers: return 1;
    case Batch_Mode::Web_Software: return 2;
    case Batch_Mode::Web_Updates: return 3;
    default: return 0;
  }
}

// The members are built in declaration order, so e and st exist before the forms that are given
// their fields.
Batch_Program::Batch_Program()
    : Trans(
          common::Trans_Env{st.Trans_Owner_Name, st.Dialog_Drag_Flag, st.Lang_Name, e.Inst_Path, kBatchTransLooks, {}}),
      Updating(*this),
      Updating_Web(*this),
      MsgCDShow(install::Cd_Question_Env{[this] { return Skin_Folder(); }, st.Dialog_Answer}),
      Pool(st.Pool_Page_Loaded) {}

std::string Batch_Program::Run_List_Path() const { return plat::win_join(st.Prog_Dir, kRunListName); }

std::string Batch_Program::Skin_Folder() const {
  // Any language name but "Korean" gets the English pictures. The folder is appended directly, so
  // Inst_Path must already end with a backslash.
  return e.Inst_Path + (st.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
}

std::string Option_Tmp_Apply() {
  const std::string current = common::Center_Ini_Read("userinfo", "current");
  bool busy = false;
  for (const auto s : kBusyStates) busy = busy || current == s;
  // The new values are stored before the temporary ones are emptied, so a run cut off in between
  // still has the change pending and simply applies it again.
  if (!busy) {
    const std::string opt_tmp = common::Center_Ini_Read("userinfo", "opt_tmp");
    const std::string optdate_tmp = common::Center_Ini_Read("userinfo", "optdate_tmp");
    if (!opt_tmp.empty()) {
      common::Center_Ini_Write("userinfo", "opt", opt_tmp);
      common::Center_Ini_Write("userinfo", "optdate", optdate_tmp);
      forms::Do_Events();
      common::Center_Ini_Write("userinfo", "opt_tmp", "");
      common::Center_Ini_Write("userinfo", "optdate_tmp", "");
    }
  }
  forms::Do_Events();
  return common::Center_Ini_Read("userinfo", "opt");
}

void Updater_Restart(const Batch_Program& p) {
  Updater_Put_Back(p.st.Prog_Dir);
  const std::string updater = plat::win_join(p.st.Prog_Dir, kUpdaterExe);
  const std::string old_updater = plat::win_join(p.st.Prog_Dir, kOldUpdaterExe);
  std::string program;
  if (common::FileExists(updater)) {
    // With both programs present the old one is deleted and the new one started; with only the old
    // one present, that one is started and kept.
    if (common::FileExists(old_updater)) {
      plat::set_attributes(old_updater, plat::kAttrNormal);
      plat::delete_file(old_updater);
      forms::Do_Events();
    }
    program = updater;
  } else if (common::FileExists(old_updater)) {
    program = old_updater;
  } else {
    return;
  }
  plat::start_process(quoted_path(program) + " " + std::string(kUpdaterCaller), plat::kShowNormalFocus);
}

bool Run_Keys_Clear(const Batch_Program& p) {
  // Kind decides, not the mode: a run that ends before a window was chosen leaves current alone.
  if (p.st.Kind == Run_Kind::Install) common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  if (common::Center_Ini_Read("userinfo", "batchsetup").empty()) return true;
  plat::log_event("batchsetup", {{"action", "mode_kept"}, {"reason", "the settings file kept the install mode"}});
  return false;
}

void Run_End(Batch_Program& p, bool restart_updater) {
  // The keys are cleared before the updater starts, since an updater that still found a pending
  // mode would start this program again.
  const bool cleared = Run_Keys_Clear(p);
  if (restart_updater && cleared) Updater_Restart(p);
  forms::End();
}

void Main(Batch_Program& p, std::string_view command_line) {
  Batch_State& s = p.st;
  // A second instance ends here, before it has touched any setting the first one is using.
  if (plat::previous_instance()) forms::End();
  // Must come before Facts_Load, which builds the model data path from it.
  s.Prog_Dir = common::App_Path();
  Facts_Load(p);
  Option_Tmp_Apply();
  common::NewHw_Wizard_Close_Try();
  forms::Do_Events();
  forms::Sleep(kStepPauseMs);

  s.Command_Line = plat::trim(command_line);
  s.Srun = plat::iequals(s.Command_Line, kSrunArgument);
  s.Mode_Text = plat::trim(common::Center_Ini_Read("userinfo", "batchsetup"));
  s.Mode = Batch_Mode_Of(s.Mode_Text);
  common::Center_Ini_Write("userinfo", "dll_ocx", "1");
  forms::Do_Events();

  p.e.Inst_Path = common::Center_Ini_Read("autoplay", "inst_path");
  // The fallback adds the backslash that later joins, such as the detection page's path, rely on.
  if (p.e.Inst_Path.empty()) p.e.Inst_Path = s.Prog_Dir + "\\";
  common::set_install_page_root(p.e.Inst_Path);
  s.Setup_Dir = common::Center_Ini_Read("autoplay", "setupdir");
  s.Full_Setup_Dir = common::Center_Ini_Read("autoplay", "fullsetupdir");
  forms::Sleep(kStepPauseMs);

  const Batch_Window window = Batch_Window_Of(s.Mode);
  if (window != Batch_Window::None) {
    Detect_Page_Load(p);
    forms::Do_Events();
    Hwscan_End_Wait(p);
    forms::Do_Events();
    // Both checks come after the detection page and the hardware scan are finished or given up,
    // and before the window reads the run list.
    Special_Item_Check(p);
    Install_Window::Pause(kStepPauseMs);
    PreInstall_Check(p, s.Mode_Text);
    Install_Window::Pause(kStepPauseMs);
  }

  switch (window) {
    case Batch_Window::Install:
      // Flag and kind are set before Load, because the window's run and its ending read them.
      s.Mode7_Flag = s.Mode == Batch_Mode::Tray;
      s.Kind = Run_Kind::Install;
      p.Updating.Load();
      return;
    case Batch_Window::Web:
      s.Mode7_Flag = false;
      // Modes 3, 4 and 5 give jobs 1, 2 and 3 and set the flag; mode 2 gives 0 and clears it.
      s.Local_List_Flag = Batch_List_Job(s.Mode) != 0;
      s.Kind = Run_Kind::Web;
      p.Updating_Web.Load();
      return;
    case Batch_Window::None: break;
  }
  // No run pending; the tray state key is left as it is.
  if (s.Srun) Run_End(p, true);
  forms::End();
}

}  // namespace setuptools
