#include "webagent/frmSetupTmp.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/text.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

// The number a text starts with (Val): 0 for a text that starts with none.
double leading_number(std::string_view text) {
  const std::string t = plat::trim(text, " ");
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return end == t.c_str() || !std::isfinite(v) ? 0.0 : v;
}

// The file name the watch looks for: the setup's name, cut after ".exe" (or ".msi") so that
// parameters behind it do not count.
std::string watch_name_of(std::string_view setup_path) {
  std::string name = File_Name_Get(setup_path);
  for (std::string_view ext : {".exe", ".msi"}) {
    const size_t p = name.find(ext);
    if (p != std::string::npos) return name.substr(0, p + ext.size());
  }
  return name;
}

// The program and its parameters: the text up to its first ".exe" (any case) is the
// program, what follows the parameters. Started by its quoted path, a program whose path
// holds blanks is never taken for a shorter one ("C:\Program.exe").
void split_program(std::string_view text, std::string& program, std::string& parameters) {
  const std::string t = plat::trim(text, " ");
  const size_t p = plat::ascii_lower(t).find(".exe");
  if (p == std::string::npos) {
    program = t;
    parameters.clear();
    return;
  }
  program = t.substr(0, p + 4);
  parameters = plat::trim(t.substr(p + 4), " ");
}

}  // namespace

frmSetupTmp::frmSetupTmp(Agent& a) : Setup_Window_Look("frmSetupTmp", a) {
  for (forms::TextBox* t : {&setup_path, &showing, &find_txt, &time_length}) t->Visible.set_raw(false);
  Label2.Move(930, 2400, 5900, 270);
  Label2.BackStyle = 0;
  Label2.ForeColor = forms::RGB(84, 84, 84);
  Title_List.Visible.set_raw(false);
  Timer1.Interval = 100;
  Timer1.Enabled.set_raw(false);
  Timer1.Tick = [this] { Timer1_Timer(); };
  exe_check.Interval = kWatchPollMs;
  exe_check.Enabled.set_raw(false);
  exe_check.Tick = [this] { exe_check_Timer(); };
  Timer2.Interval = 100;
  Timer2.Enabled.set_raw(false);
  Timer2.Tick = [this] { Timer2_Timer(); };
}

void frmSetupTmp::Form_Load() {
  Look_Load();
  position_ = 0;
  Progress_Fill(0);
  Timer2.Enabled = true;
}

void frmSetupTmp::Form_Activate() {
  Look_Activate();
  watch_.clear();
  const std::string names = plat::trim(find_txt.Text.get(), " ");
  if (names.find(',') == std::string::npos) {
    if (!names.empty()) watch_.push_back(names);
  } else {
    watch_ = plat::split(names, ',');
  }
  lbl_Per.Caption = "0 %";
  Timer1.Enabled = true;
}

void frmSetupTmp::Timer1_Timer() {
  Timer1.Enabled = false;
  if (!plat::trim(setup_path.Text.get(), " ").empty()) Setup_Start();
  watch_start_ = forms::GetTickCount();
  exe_check.Enabled = true;
}

void frmSetupTmp::Setup_Start() {
  forms::Do_Events();
  const std::string path = setup_path.Text;
  a_.setup_exe_name = watch_name_of(path);
  const bool hidden = showing.Text.get() == "0";
  std::string program, parameters;
  split_program(path, program, parameters);
  if (plat::iequals(File_Ext_Get(program), "msi")) {
    plat::shell_execute(hWnd(), "open", program, "", "", hidden ? plat::kShowHide : plat::kShowNormalFocus);
    return;
  }
  std::string command = "\"" + program + "\"";
  if (!parameters.empty()) command += " " + parameters;
  // A setup that cannot be started is skipped: the watch then finds nothing and closes.
  plat::start_process(command, hidden ? plat::kShowHide : plat::kShowNormalFocus);
}

bool frmSetupTmp::Watched_Running() const {
  if (Process_Run_Check(a_.setup_exe_name)) return true;
  for (const auto& name : watch_)
    if (Process_Run_Check(name)) return true;
  return false;
}

void frmSetupTmp::exe_check_Timer() {
  exe_check.Enabled = false;
  if (Watched_Running() && forms::GetTickCount() - watch_start_ < kWatchLimitMs) {
    // On the virtual clock the watched programs still need their time in the real world.
    if (forms::virtual_clock()) std::this_thread::sleep_for(std::chrono::milliseconds(kWatchPollMs));
    exe_check.Enabled = true;
    return;
  }
  Timer2.Enabled = false;
  forms::Do_Events();
  position_ = picProgress.ScaleWidth();
  Progress_Fill(position_);
  lbl_Per.Caption = "100 %";
  forms::Sleep(100);
  Unload();
}

void frmSetupTmp::Timer2_Timer() {
  const std::string step = time_length.Text;
  const int next = plat::trim(step, " ").empty() ? position_ + 15
                                                 : static_cast<int>(std::lround(leading_number(step) * 5 + position_));
  const int width = picProgress.ScaleWidth();
  if (next > width) {
    Timer2.Enabled = false;
    return;
  }
  position_ = next;
  Progress_Fill(position_);
  lbl_Per.Caption = std::to_string(width > 0 ? std::lround(100.0 * position_ / width) : 0) + " %";
  forms::Do_Events();
  forms::Sleep(10);
}

void frmSetupTmp::Form_QueryUnload(int&, int UnloadMode) {
  if (Closing) Closing(UnloadMode);
}

}  // namespace webagent
