#pragma once
// The setup watch window: runs one setup program or MSI package (or none, when the caller
// started one already), waits while it and the processes the caller names still run, and
// shows a bar that advances with time. The caller sets setup_path, showing, find_txt and
// time_length (and may set Label2) and shows it modally; it closes itself when nothing it
// watches runs any more, or when the watch has lasted kWatchLimitMs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webagent/setup_window_look.h"

namespace webagent {

class frmSetupTmp : public Setup_Window_Look {
 public:
  explicit frmSetupTmp(Agent& a);

  forms::TextBox setup_path{this, "setup_path"};
  forms::TextBox showing{this, "showing"};
  forms::TextBox find_txt{this, "find_txt"};
  forms::TextBox time_length{this, "time_length"};
  forms::Label Label2{this, "Label2"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer exe_check{this, "exe_check"};
  forms::Timer Timer2{this, "Timer2"};

  // What the window's closing tells the download window that showed it (its stop flag and
  // transfer, and whether the user closed it: unload mode 0). Empty: nothing.
  std::function<void(int unload_mode)> Closing;

  // The longest a watch lasts: a process that never ends (or a name that some process of the
  // machine always carries) does not hold the page for good.
  static constexpr int64_t kWatchLimitMs = 30 * 60 * 1000;
  static constexpr int kWatchPollMs = 100;

  // The names the window waits for besides the setup (from find_txt at activation).
  const std::vector<std::string>& Watch_List() const { return watch_; }
  int Position() const { return position_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  void Timer1_Timer();
  void exe_check_Timer();
  void Timer2_Timer();
  void Setup_Start();
  bool Watched_Running() const;

  std::vector<std::string> watch_;
  int position_ = 0;
  int64_t watch_start_ = 0;
};

}  // namespace webagent
