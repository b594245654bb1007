/*
 * Starts an installed program as a child process and runs a list of steps against it, gathering
 * what goes wrong as text in each step's faults. Waiting goes through Walker::wait, which runs
 * Qt's events and the road's watch() on each round. Step_Loop runs each body, lets the program
 * settle, reads the new log events and checks that the program still lives, then passes the step
 * on and keeps it. The two share the process, its id and current_, the step under way. The program
 * has to be started through start_program, since the log's form faults are matched by the id set
 * there.
 */
#include "tools/gallery/road.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "common/get_userinfo.h"
#include "forms/qt/display.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "tools/gallery/tool_start.h"

namespace road {

void report(const Step& s, std::string_view margin) {
  const std::string m(margin);
  std::printf("%s%-22s %-55s %5.1fs %s\n", m.c_str(), s.name.c_str(), s.title.c_str(), s.seconds,
              s.faults.empty() ? "ok" : "FAILED");
  for (const auto& f : s.faults) std::printf("%s    %s\n", m.c_str(), f.c_str());
  std::fflush(stdout);
}

bool all_passed(const std::vector<Step>& steps) {
  for (const auto& s : steps)
    if (!s.faults.empty()) return false;
  // A road that ran no step at all counts as failed.
  return !steps.empty();
}

screen::Box machine_screen() {
  return screen::Box{0, 0, plat::get_system_metrics(plat::SM_CXSCREEN), plat::get_system_metrics(plat::SM_CYSCREEN)};
}

bool save_screen(const std::string& dir, const std::string& name) {
  const screen::Box b = machine_screen();
  return gallery::save_image(forms::qt::grab_screen(b.x, b.y, b.w, b.h), dir, name.c_str());
}

std::function<void(Step&)> tool_after_step(const std::string& dir) {
  return [dir](Step& s) {
    report(s);
    if (!dir.empty()) save_screen(dir, s.name);
  };
}

bool sized(const screen::Box& b, int w, int h) { return b.w == w && b.h == h; }

bool drawn(const screen::Box& b, int at_least, int stride) {
  const QImage img = forms::qt::grab_screen(b.x, b.y, b.w, b.h);
  QSet<QRgb> colours;
  // Both loops stop as soon as enough colours are found. A box of 100 x 40 with stride 4 costs at
  // most 25 x 10 = 250 pixels; stride must be at least 1, or the loops do not advance.
  for (int y = 0; y < img.height() && colours.size() < at_least; y += stride)
    for (int x = 0; x < img.width() && colours.size() < at_least; x += stride) colours.insert(img.pixel(x, y));
  return colours.size() >= at_least;
}

// ---- the program and the waits ----

Walker::Walker(std::string exe) : exe_(std::move(exe)) {}

Walker::~Walker() {
  if (pid_ && program_.state() != QProcess::NotRunning) {
    program_.kill();
    program_.waitForFinished(5000);
  }
}

// done() is asked first, so a condition that already holds returns without a watch(). The time is
// checked once a round, so a wait can run over by the 100 ms sleep and what watch() takes.
bool Walker::wait(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents();
    watch();
    QThread::msleep(100);
  }
  return true;
}

// The condition never holds, so the full time passes with watch() still running; the false that
// comes back means nothing here.
void Walker::settle(int ms) {
  wait([] { return false; }, ms);
}

bool Walker::start_program(Step& s, const QStringList& args, const std::function<void(QProcessEnvironment&)>& adjust) {
  inst_ = plat::host_path(common::Center_Ini_Read("autoplay", "inst_path")).string();
  if (inst_.empty()) {
    s.faults.push_back("the machine has no install folder");
    return false;
  }
  program_.setWorkingDirectory(QString::fromStdString(inst_));
  program_.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NCU_DISPLAY");  // the road is walked on the screen
  // The browser engine deletes some of its own objects through a base of another size; the
  // program's leaks are the headless tests' to find.
  env.remove("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  // Called after the settings above, so that a road can overrule them.
  if (adjust) adjust(env);
  program_.setProcessEnvironment(env);
  program_.start(QString::fromStdString(inst_ + "/" + exe_), args);
  if (!program_.waitForStarted(10000)) {
    s.faults.push_back(exe_ + " does not start");
    return false;
  }
  // Set only after a start that worked: while it is 0, program_ended() stays false and the
  // destructor kills nothing.
  pid_ = static_cast<int>(program_.processId());
  return true;
}

// ---- the steps ----

Step_Loop::Step_Loop(Walker& road, std::function<void(Step&)> after_step)
    : road_(road), after_step_(std::move(after_step)), events_seen_(plat::read_events().size()) {}

void Step_Loop::operator()(const std::string& name, const std::string& title, const std::function<void(Step&)>& body) {
  if (stopped_) return;
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d-", ++number_);
  Step s{prefix + name, title, {}, 0};
  // watch() can add its faults to this step while the body waits. The step is a local, so the
  // pointer is cleared before it goes.
  road_.current_ = &s;
  QElapsedTimer t;
  t.start();
  body(s);
  // Windows and log events that come just after the body still count for this step.
  road_.settle(300);
  read_log(s);
  s.seconds = t.elapsed() / 1000.0;
  // A program that ended on the way leaves no road to walk.
  if (!may_end_ && road_.program_ended()) {
    s.faults.push_back(road_.exe_ + " ended (exit code " + std::to_string(road_.program_.exitCode()) + ")");
    stopped_ = true;
  }
  // Runs before the step is kept, so faults added by the hook are in steps too.
  if (after_step_) after_step_(s);
  road_.current_ = nullptr;
  steps.push_back(s);
}

// What the program found wrong with its own forms as they showed, and what its pages and their
// objects ran into.
void Step_Loop::read_log(Step& s) {
  const auto events = plat::read_events();
  const std::string pid = std::to_string(road_.pid_);
  for (size_t i = events_seen_; i < events.size(); ++i) {
    const auto& e = events[i];
    const std::string kind = plat::event_field(e, "kind");
    if (kind == "form_fault" && plat::event_field(e, "pid") == pid)
      s.faults.push_back(plat::event_field(e, "form") + ": " + plat::event_field(e, "fault"));
    if (kind == "page" && plat::event_field(e, "action") == "script error")
      s.faults.push_back("script error in " + plat::event_field(e, "document") + ": " +
                         plat::event_field(e, "message"));
    if (kind == "objhost" && plat::event_field(e, "action") == "refused")
      s.faults.push_back("object request refused: " + plat::event_field(e, "document") + " " +
                         plat::event_field(e, "request") + " (" + plat::event_field(e, "reason") + ")");
  }
  // Taken from the list just read, not from a new read, so an event logged meanwhile falls to the
  // next step.
  events_seen_ = events.size();
}

}  // namespace road
