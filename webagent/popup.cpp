/*
 * Runs the agent's popup windows as a chain in which each opener shows the next window and waits,
 * with messages running, until that window reports its end. Popup_Show loads the holder, the
 * holder's timer shows the overlay, and the overlay's timer shows the window that Popup_Request
 * names. Closing runs back the same way through flags in a.popup: Window_Closed, then Popup_Done,
 * then Holder_Done. An opener clears its flag before it shows the window, so that a value left
 * from an earlier run cannot end the wait at once. The setup watch and the unpack wait start their
 * command line once per load and set Window_Closed when they unload.
 */
#include "webagent/popup.h"

#include <stdexcept>

#include "common/ShellAndWait.h"
#include "common/main_window.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "webagent/agent_env.h"
#include "webagent/item_actions.h"
#include "webagent/status_jobs.h"

namespace webagent {

namespace {

constexpr int kTimerMs = 100;
constexpr int kWaitStepMs = 10;
constexpr int kCloseDelayMs = 100;
constexpr forms::Color kWaitGrey = forms::RGB(113, 113, 113);
// The overlay's own background: a dark system colour under its picture.
constexpr forms::Color kOverlayBack = forms::RGB(64, 64, 64);
constexpr int kOverlayRegionWidth = 609;
constexpr int kOverlayRegionHeight = 406;

// Waits, letting messages run every 10 ms, until the flag is set.
void Wait_For(const bool& flag) {
  // There is no time limit here: the flag must be set by a handler that Do_Events runs.
  while (!flag) {
    forms::Do_Events();
    forms::Sleep(kWaitStepMs);
  }
}

bool request_is(std::string_view request, std::string_view name) { return plat::iequals(request, name); }

}  // namespace

std::optional<uint32_t> Bounded_Run_Wait(std::string_view command_line, int show, bool* started, int64_t limit_ms) {
  uint32_t error = 0;
  plat::Process p = plat::start_process(command_line, show, &error);
  // Written before the early return, so nullopt with *started true means that the time limit ended
  // the wait.
  if (started) *started = p.valid();
  if (!p.valid()) {
    plat::log_event("webagent", {{"op", "run"},
                                 {"command", std::string(command_line)},
                                 {"result", "not started"},
                                 {"error", std::to_string(error)}});
    return std::nullopt;
  }
  const int64_t start = forms::GetTickCount();
  for (;;) {
    const uint32_t code = p.exit_code();
    // The exit code is looked at before the clock, so a program that has ended is reported even
    // when the limit has passed too.
    if (code != plat::STILL_ACTIVE) return code;
    if (forms::GetTickCount() - start >= limit_ms) {
      plat::log_event("webagent", {{"op", "run"}, {"command", std::string(command_line)}, {"result", "gave up"}});
      return std::nullopt;
    }
    common::Process_Poll(p, kWaitStepMs);
  }
}

Agent_Windows& Windows_Of(Agent& a) {
  // The windows are made once and kept in the agent, so the fields a caller fills before
  // Popup_Show belong to the same windows that are shown. They hold a reference to this agent,
  // which must outlive them.
  if (!a.windows) a.windows = std::make_shared<Agent_Windows>(a);
  return *a.windows;
}

// ---- the protocol ----

void Popup_Show(Agent& a, std::string_view request) {
  Agent_Windows& w = Windows_Of(a);
  a.popup.Popup_Request = std::string(request);
  a.popup.Holder_Done = false;
  // A holder left loaded by a protocol that was cut short starts afresh.
  if (w.holder.Loaded()) w.holder.Unload();
  // Unloading a leftover holder runs its Form_QueryUnload, which sets Holder_Done. Without this
  // second clearing the wait below would end at once.
  a.popup.Holder_Done = false;
  w.holder.Load();
  // Without a main window the holder stays a top-level window.
  plat::set_parent(w.holder.hWnd(), common::Main_Window_Find());
  common::Main_Window_Lock lock;
  w.holder.Show(forms::vbModeless);
  Wait_For(a.popup.Holder_Done);
  lock.unlock();
}

frmPopTmp::frmPopTmp(Agent& a) : Form("frmPopTmp"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Timer1.Interval = kTimerMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmPopTmp::Form_Load() {
  Move(-100, -100, 15, 15);
  // The overlay is left to the timer because Load has to return first: Popup_Show still has to set
  // the parent and show the holder.
  Timer1.Enabled = true;
}

void frmPopTmp::Timer1_Timer() {
  // One tick only: Wait_For below runs messages, so a timer left on would enter this handler again
  // while it waits.
  Timer1.Enabled = false;
  a_.popup.Popup_Done = false;
  frmPopup& overlay = Windows_Of(a_).overlay;
  // Unloading first makes Form_Load run again, which reads the main window's position and the
  // picture afresh.
  if (overlay.Loaded()) overlay.Unload();
  overlay.Load();
  common::Layered_Style_Set(overlay.hWnd());
  const std::string& request = a_.popup.Popup_Request;
  // On the scale of 0 to 255, alpha 10 leaves the overlay almost invisible behind the setup
  // windows, while 180 clearly darkens the main window behind the download window.
  if (request_is(request, kUpFrmFind) || request_is(request, kUpFrmWait))
    common::Layered_Alpha_Set(overlay.hWnd(), frmPopup::kAlphaSetup);
  else if (request_is(request, kUpFrmDownTmp))
    common::Layered_Alpha_Set(overlay.hWnd(), frmPopup::kAlphaDownload);
  forms::Do_Events();
  overlay.Show(forms::vbModeless, this);
  Wait_For(a_.popup.Popup_Done);
  Unload();
}

// Tied to the unload rather than to the timer's end, so the wait in Popup_Show also ends when the
// holder is closed some other way.
void frmPopTmp::Form_QueryUnload(int&, int) { a_.popup.Holder_Done = true; }

frmPopup::frmPopup(Agent& a) : Form("frmPopup"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  BackColor = kOverlayBack;
  Width = kWidth;
  Height = kHeight;
  Timer1.Interval = kTimerMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frmPopup::Form_Load() {
  // Over the main program's window, where it last wrote itself to be; a value that is not two
  // numbers leaves the overlay where it was.
  common::Main_Pos_Place(*this, Center_Ini_Read(a_, "userinfo", "main_pos"), common::Main_Pos{});
  Picture = forms::LoadPicture(a_.inst_dir + "html\\img\\" + a_.img_lang + "\\pop_back.bmp");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kOverlayRegionWidth, kOverlayRegionHeight);
  Timer1.Enabled = true;
}

void frmPopup::Timer1_Timer() {
  Timer1.Enabled = false;
  a_.popup.Window_Closed = false;
  Agent_Windows& w = Windows_Of(a_);
  const std::string& request = a_.popup.Popup_Request;
  forms::Form* shown = nullptr;
  if (request_is(request, kUpFrmFind))
    shown = &w.find;
  else if (request_is(request, kUpFrmWait))
    shown = &w.wait;
  else if (request_is(request, kUpFrmDownTmp))
    shown = &w.down;
  // A request that matches none of the names skips both the showing and the wait. The chain then
  // closes down normally instead of waiting for a Window_Closed that no window would set.
  if (shown) {
    shown->Show(forms::vbModeless, this);
    Wait_For(a_.popup.Window_Closed);
  }
  // The holder's wait lies further up the call stack and looks at the flag only after this handler
  // has returned, so the overlay is already unloaded when the holder goes on.
  a_.popup.Popup_Done = true;
  Hide();
  Unload();
}

// ---- setup watch ----

frm_find::frm_find(Agent& a) : Form("frm_find"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  MinButton = MaxButton = false;
  find_txt.Visible = false;
  setup_text.Visible = false;
  Timer1.Interval = kWatchPollMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
}

void frm_find::Form_Load() {
  Width = 15;
  Height = 15;
  Left = -40;
  // The window object is used again for later setups; clearing these lets the next showing run its
  // own command line and not report an old exit code.
  ran_ = false;
  exit_code_.reset();
}

// The second line of the message is text 26 in online mode and text 13 otherwise. The unload sets
// Window_Closed, so the caller goes on after a failed start as well.
void frm_find::Failure_Show() {
  forms::MsgBox(Msg_Text_Get(a_, "ERROR", "12") + "\r\n" + Msg_Text_Get(a_, "ERROR", a_.online_flag ? "26" : "13"),
                forms::vbOKOnly, a_.title_text);
  Unload();
}

void frm_find::Form_Activate() {
  // Runs once per showing: activated again later (a window of the setup closed), it waits on.
  if (ran_) return;
  // Set before the setup starts, because its wait runs messages and a second activation could
  // arrive meanwhile and start the setup again.
  ran_ = true;
  watch_.clear();
  const std::string names = plat::trim(find_txt.Text.get(), " ");
  // An empty text or "0" means that there are no names to watch; Timer1_Timer then depends on
  // Setup_Proc_Running alone.
  if (!names.empty() && names != "0") {
    if (names.find(',') == std::string::npos)
      watch_.push_back(names);
    else
      watch_ = plat::split(names, ',');
  }
  if (plat::trim(setup_text.Text.get(), " ").empty()) {
    Unload();
    return;
  }
  bool started = false;
  exit_code_ = Bounded_Run_Wait(setup_text.Text.get(), plat::kShowNormalFocus, &started);
  // Only a failed start shows the message. When the time limit ended the wait, started is true and
  // the watch below begins all the same.
  if (!started) return Failure_Show();
  // Taken after the setup's own run, so that time does not count against kWatchLimitMs.
  watch_start_ = forms::GetTickCount();
  Timer1.Enabled = true;
}

void frm_find::Timer1_Timer() {
  Timer1.Enabled = false;
  const bool bounded_out = forms::GetTickCount() - watch_start_ >= kWatchLimitMs;
  auto running = [this] {
    if (Setup_Proc_Running(a_)) return true;
    // A list is watched up to the name before its last; one name alone is watched.
    const size_t watched = watch_.size() > 1 ? watch_.size() - 1 : watch_.size();
    // For "a.exe,b.exe,c.exe" the list holds three names, watched is 2, and only a.exe and b.exe
    // are checked.
    for (size_t i = 0; i < watched; ++i)
      if (!plat::trim(watch_[i], " ").empty() && Process_Run_Check(plat::trim(watch_[i], " "))) return true;
    return false;
  };
  if (!bounded_out && running()) {
    // Switched on again only after the check is done, so a slow check never overlaps the next one.
    Timer1.Enabled = true;
    return;
  }
  if (bounded_out) plat::log_event("webagent", {{"op", "frm_find"}, {"result", "gave up"}});
  forms::Sleep(kCloseDelayMs);
  Unload();
}

void frm_find::Form_QueryUnload(int&, int) {
  Timer1.Enabled = false;
  a_.popup.Window_Closed = true;
}

// ---- unpack wait ----

frm_wait::frm_wait(Agent& a) : Form("frm_wait"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  MinButton = MaxButton = false;
  Label1.Move(300, 555, 5460, 270);
  Label2.Move(300, 900, 5460, 270);
  for (forms::Label* l : {&Label1, &Label2}) {
    l->Alignment = 2;
    l->BackStyle = 0;
  }
  setup_text.Visible = false;
  Timer1.Interval = kTimerMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] {
    Timer1.Enabled = false;
    Unload();
  };
}

void frm_wait::Form_Load() {
  Width = kWidth;
  Height = kHeight;
  // Over the main program's window, as its overlay is.
  common::Main_Pos_Place(*this, Center_Ini_Read(a_, "userinfo", "main_pos"));
  Picture = forms::LoadPicture(a_.inst_dir + "html\\img\\" + a_.img_lang + "\\wait_back.bmp");
  // Adding 7 before the division rounds to the nearest pixel. At 15 twips a pixel, 6067 / 15 gives
  // 404 and 1387 / 15 gives 92.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, static_cast<int16_t>((kWidth + 7) / forms::TwipsPerPixel),
                            static_cast<int16_t>((kHeight + 7) / forms::TwipsPerPixel));
  for (forms::Label* l : {&Label1, &Label2}) {
    l->ForeColor = kWaitGrey;
    l->Font.Bold = true;
  }
  Label1.Caption = Msg_Text_Get(a_, "MSG", "9");
  Label2.Caption = Msg_Text_Get(a_, "MSG", "12");
  ran_ = false;
  exit_code_.reset();
}

void frm_wait::Form_Activate() {
  if (ran_) return;
  ran_ = true;
  // No message is shown for a failed start or a passed limit: the window closes either way, and a
  // caller can tell from Exit_Code being empty.
  exit_code_ = Bounded_Run_Wait(setup_text.Text.get(), plat::kShowHide);
  // Closing is left to the timer so that Form_Activate has returned before the window unloads.
  Timer1.Enabled = true;
}

void frm_wait::Form_QueryUnload(int&, int) {
  Timer1.Enabled = false;
  a_.popup.Window_Closed = true;
}

}  // namespace webagent
