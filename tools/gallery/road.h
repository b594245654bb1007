#pragma once
// What the roads of the gallery share: a program of the current machine (NCU_MACHINE) started
// from its install folder on the screen and walked step by step with a person's clicks and
// keys. Each step is numbered, timed and told with what went wrong in it: its own checks, what
// the road watches while it waits (the program's windows), and what the program logged while
// the step ran (a form shown at the screen's corner, past its edges or with a text cut; a
// page script error; a refused object request). The program is ended by its id when the road
// is over.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/qt/display.h"
#include "tools/gallery/screen_x.h"

namespace road {

struct Step {
  std::string name;                 // a file name part: "03-drivers"
  std::string title;                // what the person did
  std::vector<std::string> faults;  // what went wrong; empty when the step passed
  double seconds = 0;
};

// A step told on standard output: its line (name, title, seconds, ok or FAILED), then a line
// for each fault, each line after `margin`.
void report(const Step& s, std::string_view margin = "");
bool all_passed(const std::vector<Step>& steps);

// The machine's screen (SM_CXSCREEN x SM_CYSCREEN), where the programs place their windows.
screen::Box machine_screen();
// The machine's screen as it is now, saved as DIR/NAME.png.
bool save_screen(const std::string& dir, const std::string& name);
// What a road tool does after each step: tells it, and with a folder saves the screen.
std::function<void(Step&)> tool_after_step(const std::string& dir);
// A road tool's walk: the road made with its hooks and walked, then the display stopped; the
// tool's exit code (0 when every step passed).
template <class Road, class Hooks>
int tool_walk(Hooks hooks) {
  bool all = false;
  {
    Road road(std::move(hooks));
    all = all_passed(road.run());
  }
  forms::qt::stop_display();
  return all ? 0 : 1;
}

bool sized(const screen::Box& b, int w, int h);
// Whether the screen shows something drawn over a box: text and pictures have many colours, an
// undrawn or empty place one or two. Every `stride`-th pixel of every `stride`-th row is read.
bool drawn(const screen::Box& b, int at_least = 8, int stride = 1);
// The middle of a control in pixels, from its place in twips.
constexpr int mid_px(int start, int length) { return (start + length / 2) / 15; }

// A road's program and the waits of its steps.
class Walker {
 public:
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;
  int pid() const { return pid_; }

 protected:
  // exe: the program's file in the install folder ("tessaly.exe").
  explicit Walker(std::string exe);
  virtual ~Walker();
  // What the road checks over and over while it waits (the program's windows).
  virtual void watch() {}
  // Waits until done() holds, watching meanwhile; false when timeout_ms of real time passed.
  bool wait(const std::function<bool()>& done, int timeout_ms);
  void settle(int ms);
  // Starts the program from the install folder with these arguments, on the screen (the
  // environment without the headless switch, `adjust`ed by the road); false, with the fault,
  // when it does not start.
  bool start_program(Step& s, const QStringList& args = {},
                     const std::function<void(QProcessEnvironment&)>& adjust = {});
  bool program_ended() const { return pid_ && program_.state() == QProcess::NotRunning; }

  QProcess program_;
  std::string exe_;
  std::string inst_;  // the install folder on the host, once the program was started
  int pid_ = 0;
  Step* current_ = nullptr;          // the step under way, for what watch() sees
  std::vector<unsigned long> told_;  // windows already reported

  friend class Step_Loop;
};

// A road's steps one after another, each called as go("name", "title", body): numbered ("03-"),
// timed, then given the faults the program logged while it ran and, when the program ended on
// the way, that fault too (no further step runs then), told to after_step and kept.
class Step_Loop {
 public:
  Step_Loop(Walker& road, std::function<void(Step&)> after_step);
  void operator()(const std::string& name, const std::string& title, const std::function<void(Step&)>& body);
  // The step under way may see the program end: the road's last.
  void may_end() { may_end_ = true; }
  bool stopped() const { return stopped_; }

  std::vector<Step> steps;

 private:
  void read_log(Step& s);

  Walker& road_;
  std::function<void(Step&)> after_step_;
  int number_ = 0;
  size_t events_seen_ = 0;  // what the log held before: events of earlier sessions of the machine
  bool may_end_ = false;
  bool stopped_ = false;
};

}  // namespace road
