// The main program's page engine ends with the program. tessaly.exe is started on the display
// of a Korean notebook made as the demo makes it, its start page in the browser view, and is
// ended each way the system ends it: the quit question's Yes (which starts the tray watcher,
// a helper that stays, and taskend), taskend, Process_Kill and a kill by its id. Afterwards
// no process of its page engine remains.

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "forms/qt/display.h"
#include "mainapp/frmMain.h"
#include "mainapp/frmTrans.h"
#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "machine_tool.h"
#include "programs.h"
#include "temp_machine.h"
#include "tools/gallery/road.h"
#include "tools/gallery/screen_x.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
// The main window's close button, and the quit question's size and its Yes, in pixels from
// the windows' top-left corners.
using road::mid_px;
constexpr int kCloseX = mid_px(mainapp::kCloseButPlace.left, mainapp::kCloseButPlace.width);
constexpr int kCloseY = mid_px(mainapp::kCloseButPlace.top, mainapp::kCloseButPlace.height);
constexpr int kQuitW = mainapp::kQuestionWidth / 15, kQuitH = mainapp::kQuestionHeight / 15;
constexpr int kQuitYesX = mid_px(mainapp::kQuestionYesLeft, mainapp::kQuestionButtonWidth);
constexpr int kQuitYesY = mid_px(mainapp::kQuestionButtonTop, mainapp::kQuestionButtonHeight);
// Bounds of real time for the program's start and its page engine (15-25 s on a machine loaded
// five times beyond its cores), and for processes to go.
constexpr int kStartMs = 120000;
constexpr int kGoneMs = 30000;

bool Wait_For(const std::function<bool()>& done, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += 100) {
    if (done()) return true;
    QThread::msleep(100);
  }
  return done();
}

// A process of the host: its parent, its state and its start (pids are reused).
struct Host_Process {
  int parent = 0;
  char state = '?';
  unsigned long long start = 0;
  std::string exe;
};

std::map<int, Host_Process> Host_Processes() {
  std::map<int, Host_Process> out;
  for (const auto& d : fs::directory_iterator("/proc")) {
    const std::string name = d.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(d.path() / "stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    Host_Process p;
    std::string skip;
    fields >> p.state >> p.parent;
    for (int i = 0; i < 17 && fields >> skip; ++i) {
    }
    fields >> p.start;
    std::error_code ec;
    p.exe = fs::read_symlink(d.path() / "exe", ec).filename().string();
    out[std::stoi(name)] = p;
  }
  return out;
}

// The page engine's processes below a process, with their starts.
std::map<int, unsigned long long> Engine_Processes(int root) {
  const auto all = Host_Processes();
  std::map<int, unsigned long long> out;
  std::vector<int> below{root};
  while (!below.empty()) {
    const int parent = below.back();
    below.pop_back();
    for (const auto& [pid, p] : all) {
      if (p.parent != parent) continue;
      below.push_back(pid);
      if (p.exe == "QtWebEngineProcess") out[pid] = p.start;
    }
  }
  return out;
}

// Those of the processes that still run (a zombie runs no more).
std::vector<int> Still_Running(const std::map<int, unsigned long long>& processes) {
  const auto all = Host_Processes();
  std::vector<int> out;
  for (const auto& [pid, start] : processes) {
    const auto it = all.find(pid);
    if (it != all.end() && it->second.start == start && it->second.state != 'Z') out.push_back(pid);
  }
  return out;
}

// The demo's notebook: the programs and pages installed, the CD's pools, the hardware scan.
class EngineEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new ncutest::TempMachine(ncutest::kKoreanNotebook);
    ncutest::make_tool_machine(machine_->root() / "notebook", "korean-notebook");
    if (::testing::Test::HasFatalFailure()) return;
    ncutest::add_demo_parts();
    ready_ = !::testing::Test::HasFatalFailure();
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }

  void SetUp() override {
    if (!screen::available()) GTEST_SKIP() << "no display with the test extension";
    ASSERT_TRUE(ready_) << "the notebook could not be made";
  }

  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
    // The helpers the quit starts are ended by their ids.
    for (const auto& e : plat::process_snapshot())
      if (plat::iequals(e.exe_name, "traywatch.exe") || plat::iequals(e.exe_name, "taskend.exe"))
        plat::open_process(e.pid).terminate(1);
    for (int pid : Still_Running(engine_)) ::kill(pid, SIGKILL);
  }

  // tessaly.exe on the display, its main window shown and its page engine running.
  void start() {
    common::Center_Ini_Write("userinfo", "main_pos", "");
    const std::string inst = plat::host_path(kInst).string();
    program_.setWorkingDirectory(QString::fromStdString(inst));
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    env.remove("NCU_DISPLAY");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    program_.setProcessEnvironment(env);
    program_.start(QString::fromStdString(inst + "/tessaly.exe"), {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    pid_ = static_cast<int>(program_.processId());
    const bool shown = Wait_For(
        [&] {
          for (const auto& w : screen::windows_of(pid_))
            if (w.box.w == mainapp::kMainWidth / 15 && w.box.h == mainapp::kMainHeight / 15 &&
                plat::iends_with(w.title, mainapp::kMainCaptionTail)) {
              main_ = w.box;
              return true;
            }
          return false;
        },
        kStartMs);
    if (!shown) {
      std::string seen;
      for (const auto& w : screen::windows_of(pid_)) seen += " \"" + w.title + "\" " + w.box.text() + ";";
      const auto events = plat::read_events();
      for (size_t i = events.size() > 8 ? events.size() - 8 : 0; i < events.size(); ++i) {
        seen += "\n ";
        for (const auto& [k, v] : events[i]) seen += " " + k + "=" + v;
      }
      FAIL() << "the main window is not shown; windows:" << seen;
    }
    ASSERT_TRUE(Wait_For([&] { return !Engine_Processes(pid_).empty(); }, kStartMs)) << "no page engine";
  }

  // The program has ended: then none of its engine's processes may remain.
  void check_ended(const char* how) {
    ASSERT_TRUE(program_.waitForFinished(kStartMs)) << how << ": the program does not end";
    const bool gone = Wait_For([&] { return Still_Running(engine_).empty(); }, kGoneMs);
    std::string left;
    for (int pid : Still_Running(engine_)) left += " " + std::to_string(pid);
    EXPECT_TRUE(gone) << how << ": page engine processes remain:" << left;
  }

  static ncutest::TempMachine* machine_;
  static bool ready_;
  QProcess program_;
  int pid_ = 0;
  screen::Box main_;
  std::map<int, unsigned long long> engine_;
};

ncutest::TempMachine* EngineEnd::machine_ = nullptr;
bool EngineEnd::ready_ = false;

TEST_F(EngineEnd, QuitQuestionsYes) {
  start();
  engine_ = Engine_Processes(pid_);
  ASSERT_TRUE(screen::click(main_.x + kCloseX, main_.y + kCloseY));
  screen::Box question;
  ASSERT_TRUE(Wait_For(
      [&] {
        for (const auto& w : screen::windows_of(pid_))
          if (w.box.w == kQuitW && w.box.h == kQuitH) {
            question = w.box;
            return true;
          }
        return false;
      },
      10000))
      << "the close button asks no question";
  ASSERT_TRUE(screen::click(question.x + kQuitYesX, question.y + kQuitYesY));
  check_ended("the quit question's Yes");
  // The quit left its helper running, as it is meant to.
  bool watcher = false;
  for (const auto& e : plat::process_snapshot()) watcher = watcher || plat::iequals(e.exe_name, "traywatch.exe");
  EXPECT_TRUE(watcher) << "the quit started no tray watcher";
}

TEST_F(EngineEnd, Taskend) {
  start();
  engine_ = Engine_Processes(pid_);
  plat::Process t = plat::start_process("\"" + kInst + "taskend.exe\" tessaly.exe", plat::kShowHide);
  ASSERT_TRUE(t.valid() && t.wait(kStartMs));
  check_ended("taskend");
}

TEST_F(EngineEnd, ProcessKill) {
  start();
  engine_ = Engine_Processes(pid_);
  ASSERT_TRUE(common::Process_Kill("tessaly.exe"));
  check_ended("Process_Kill");
}

TEST_F(EngineEnd, KillById) {
  start();
  engine_ = Engine_Processes(pid_);
  ASSERT_EQ(::kill(pid_, SIGKILL), 0);
  check_ended("a kill by its id");
}

}  // namespace
