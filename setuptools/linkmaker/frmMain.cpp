/*
 * Puts waiting new copies of the updater in place, writes its start entry to the registry, starts
 * it and creates its desktop and program menu links. All of this happens in a single timer tick:
 * Form_Load arms Timer1, and the tick swaps the files, calls finish_pass and unloads the form. The
 * swaps must come before finish_pass, which starts the updater and would thereby lock the file to
 * be replaced.
 */
#include "setuptools/linkmaker/frmMain.h"

#include "common/modregistry.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "platform/text.h"

namespace setuptools {

namespace {

void let_messages_run() { forms::Do_Events(); }

bool remove_file(const std::string& win) {
  // Windows refuses to delete a read-only file, so the attributes are reset first.
  plat::set_attributes(win, plat::kAttrNormal);
  return plat::delete_file(win);
}

// Puts fresh in place of target in one step, so that the folder holds the old copy or the
// new one whenever the program stops, never neither. A copy that cannot be replaced (still
// running, read-only) stays, and the new one waits under its .new name for the next run.
bool swap_in(const std::string& target, const std::string& fresh) {
  if (!plat::replace_file(fresh, target)) return false;
  let_messages_run();
  return true;
}

std::string quoted_path(std::string_view path) { return "\"" + std::string(path) + "\""; }

}  // namespace

std::string Run_Entry_Text(std::string_view program_folder) {
  // The quotes keep a folder such as C:\Program Files whole; without them the command could be
  // split at the space.
  return quoted_path(plat::win_join(program_folder, kUpdaterName)) + " " + std::string(kRunCaller);
}

frmMain::frmMain(std::string program_folder, std::string command_line)
    : forms::Form("frmMain"), folder_(std::move(program_folder)), command_(plat::trim(command_line)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Timer1.Interval = kStartDelayMs;
  Timer1.Enabled.set_raw(false);
  Timer1.Tick = [this] { Timer1_Timer(); };
}

std::string frmMain::path(std::string_view name) const { return plat::win_join(folder_, name); }

void frmMain::Form_Load() { Timer1.Enabled = true; }

void frmMain::Timer1_Timer() {
  // Off before the work begins, because the steps below let messages run and a further tick could
  // start them again.
  Timer1.Enabled = false;
  Updater_Put_Back(folder_);
  // The chain ends at its first failure: if the old updater cannot be swapped, the updater is not
  // touched. finish_pass then gets one more try with the files that are there, and only its
  // failure is logged.
  const bool first_pass = swap_old_updater() && swap_updater() && finish_pass();
  if (!first_pass && !finish_pass()) plat::log_event("linkmaker", {{"action", "failed"}, {"folder", folder_}});
  Unload();
}

// Waits until no updater of this folder runs any more, so that its file can be
// swapped.
void frmMain::wait_for_updaters() {
  const int self = plat::current_process_id();
  const std::string names[] = {path(kUpdaterName), path(kOldUpdaterName)};
  auto running = [&] {
    for (const auto& e : plat::process_snapshot()) {
      if (e.pid == self) continue;
      // Whole paths are compared, without regard to case, so an updater running from another
      // folder does not hold up the swap.
      for (const auto& n : names)
        if (plat::iequals(e.module_path, n)) return true;
    }
    return false;
  };
  // Gives up at kUpdaterEndWaitMs without telling the caller; the swap is then tried anyway and
  // reports the failure itself.
  for (int waited = 0; running() && waited < kUpdaterEndWaitMs; waited += kUpdaterEndPollMs) {
    forms::Sleep(kUpdaterEndPollMs);
    let_messages_run();
  }
}

bool frmMain::swap_old_updater() {
  // With either of the two files absent there is nothing to swap, which counts as success.
  if (!plat::file_exists(path(kOldUpdaterName)) || !plat::file_exists(path(kOldUpdaterNewName))) return true;
  wait_for_updaters();
  return swap_in(path(kOldUpdaterName), path(kOldUpdaterNewName));
}

bool frmMain::swap_updater() {
  if (!plat::file_exists(path(kUpdaterNewName))) return true;
  wait_for_updaters();
  return swap_in(path(kUpdaterName), path(kUpdaterNewName));
}

bool frmMain::start_program(std::string_view name) {
  std::string line = quoted_path(path(name));
  // Hands this program's own trimmed command line on to the updater.
  if (!command_.empty()) line += " " + command_;
  plat::Process p = plat::start_process(line, plat::kShowHide);
  return p.valid();
}

// With the updater present, it registers and starts it, deletes the old one and makes the links.
// With only the old updater present, that one is started and no links are made; with neither, the
// pass succeeds without doing anything.
bool frmMain::finish_pass() {
  if (plat::file_exists(path(kUpdaterName))) {
    common::Reg_Sz_Write(plat::HKEY_LOCAL_MACHINE, kRunKey, kRunValue, Run_Entry_Text(folder_));
    let_messages_run();
    if (plat::file_exists(path(kOldUpdaterName)) && !remove_file(path(kOldUpdaterName))) return false;
    // started_ outlives a pass that fails at the links, so the second pass does not start another
    // copy.
    if (!started_) {
      if (!start_program(kUpdaterName)) return false;
      started_ = true;
    }
    let_messages_run();
    if (!Create_SIcon()) return false;
    let_messages_run();
    forms::Sleep(100);
    return true;
  }
  if (plat::file_exists(path(kOldUpdaterName)) && !started_) {
    if (!start_program(kOldUpdaterName)) return false;
    started_ = true;
  }
  return true;
}

bool frmMain::Create_SIcon() {
  // Both links are tried before the results are combined, so a failed desktop link does not cost
  // the menu link.
  const bool desk = Create_DeskIcon();
  let_messages_run();
  forms::Sleep(10);
  const bool programs = Create_ProgramIcon();
  return desk && programs;
}

namespace {

plat::ShellLink updater_link(const std::string& folder) {
  plat::ShellLink link;
  link.target = plat::win_join(folder, kUpdaterName);
  link.arguments = kLinkArguments;
  link.description = kLinkDescription;
  link.working_dir = folder;
  link.show_command = static_cast<uint32_t>(plat::LinkShow::Normal);
  link.icon_location = plat::win_join(folder, kIconName);
  return link;
}

}  // namespace

bool frmMain::Create_DeskIcon() {
  const std::string desktop = plat::shell_special_folder("Desktop");
  if (desktop.empty()) return false;
  return plat::save_shell_link(plat::win_join(desktop, kLinkName), updater_link(folder_));
}

bool frmMain::Create_ProgramIcon() {
  // The programs menu of the same user profile as the desktop.
  const std::string programs = plat::shell_special_folder("Programs");
  // An unknown folder counts as a failure, which makes finish_pass return false.
  if (programs.empty()) return false;
  const std::string folder = plat::win_join(programs, kLinkFolder);
  if (!plat::dir_exists(folder)) {
    if (!plat::make_dir(folder)) return false;
    let_messages_run();
  }
  return plat::save_shell_link(plat::win_join(folder, kLinkName), updater_link(folder_));
}

}  // namespace setuptools
