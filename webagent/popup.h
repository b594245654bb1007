#pragma once
// The agent's popup windows. Every window a one-item run or a CD setup shows goes through
// one protocol (Popup_Show): an invisible holder made a child of the main program's window
// shows a translucent overlay over the main window, the overlay shows the requested window,
// and the caller waits until all three have closed, the main window locked meanwhile (no
// minimise box). The requested windows: the setup watch frm_find, the unpack wait frm_wait
// and the download window frmDownTmp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"
#include "webagent/agent.h"
#include "webagent/frmDownTmp.h"
#include "webagent/item_actions.h"

namespace webagent {

inline constexpr std::string_view kUpFrmFind = "Up_frm_find";
inline constexpr std::string_view kUpFrmWait = "Up_frm_wait";
inline constexpr std::string_view kUpFrmDownTmp = "Up_frm_downtmp";
// The longest the page waits for the batch setup program that installs a whole list.
inline constexpr int64_t kBatchWaitLimitMs = 4 * 60 * 60 * 1000;

// Starts a command line (show: plat::kShow*) in the current folder and waits, letting
// messages run, until it ends or limit_ms have passed. The exit code; nullopt when it could
// not be started or the bound ended the wait (*started tells which).
std::optional<uint32_t> Bounded_Run_Wait(std::string_view command_line, int show, bool* started = nullptr,
                                         int64_t limit_ms = kItemWaitLimitMs);

// The holder: 15 x 15 twips out of sight inside the main window; its timer shows the overlay.
class frmPopTmp : public forms::Form {
 public:
  explicit frmPopTmp(Agent& a);
  forms::Timer Timer1{this, "Timer1"};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void Timer1_Timer();
  Agent& a_;
};

// The overlay: placed where the main window last was ([userinfo] main_pos); its timer shows
// the requested window and waits for it.
class frmPopup : public forms::Form {
 public:
  explicit frmPopup(Agent& a);
  static constexpr int kWidth = 9135;
  static constexpr int kHeight = 6090;
  static constexpr uint8_t kAlphaSetup = 10;
  static constexpr uint8_t kAlphaDownload = 180;
  forms::Timer Timer1{this, "Timer1"};

 protected:
  void Form_Load() override;

 private:
  void Timer1_Timer();
  Agent& a_;
};

// The setup watch: runs setup_text and waits for it, then while the setup's program or a
// name of find_txt still runs (a list: every name but the last).
class frm_find : public forms::Form {
 public:
  explicit frm_find(Agent& a);
  forms::TextBox find_txt{this, "find_txt"};
  forms::TextBox setup_text{this, "setup_text"};
  forms::Timer Timer1{this, "Timer1"};

  // The longest the watch lasts after the setup ended.
  static constexpr int64_t kWatchLimitMs = 30 * 60 * 1000;
  static constexpr int kWatchPollMs = 100;

  // The setup's exit code (nullopt: it did not start or did not end within the bound).
  std::optional<uint32_t> Exit_Code() const { return exit_code_; }
  const std::vector<std::string>& Watch_List() const { return watch_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void Timer1_Timer();
  void Failure_Show();
  Agent& a_;
  std::vector<std::string> watch_;
  std::optional<uint32_t> exit_code_;
  int64_t watch_start_ = 0;
  bool ran_ = false;
};

// The unpack wait: runs setup_text hidden, waits for it and closes.
class frm_wait : public forms::Form {
 public:
  explicit frm_wait(Agent& a);
  static constexpr int kWidth = 6060;
  static constexpr int kHeight = 1380;
  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::TextBox setup_text{this, "setup_text"};
  forms::Timer Timer1{this, "Timer1"};

  std::optional<uint32_t> Exit_Code() const { return exit_code_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  Agent& a_;
  std::optional<uint32_t> exit_code_;
  bool ran_ = false;
};

// The popup windows of one agent, made when first asked for.
class Agent_Windows {
 public:
  explicit Agent_Windows(Agent& a) : holder(a), overlay(a), find(a), wait(a), down(a) {}
  frmPopTmp holder;
  frmPopup overlay;
  frm_find find;
  frm_wait wait;
  frmDownTmp down;
};
Agent_Windows& Windows_Of(Agent& a);

// Runs the protocol for the request and returns when the holder has closed. The caller fills
// the requested window's fields first (Windows_Of(a)).
void Popup_Show(Agent& a, std::string_view request);

}  // namespace webagent
