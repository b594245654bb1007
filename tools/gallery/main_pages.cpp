// ncu-mainpages: the main program (tessaly.exe of the current machine, NCU_MACHINE) on the
// screen with its pages, as a person sees it. The tool starts the program from its install
// folder, waits for its window (found by its caption in the machine's window directory) and
// for each page the program opens, and saves what the screen shows over the window:
//   main-start.png        the start page, after the first show
//   main-version.png      the start page's version link: the agent's version window over the
//                         main window (the next step's switch closes it)
//   main-drivers.png      the drivers page: the updates road (the tray's "-tray" switch handed
//                         over by a second start), then a click on the drivers sub-menu item
//   main-update-menu.png  the update menu: a click on the home item, whose finder sends the
//                         page on to the update menu with its checklist
//   main-options.png      the options button: the options page with its own left menu
//   main-options-net.png  that menu's second item: the network and menu panel
//   main-minimised.png    the help button (its viewer starts), then the minimise button: the
//                         place where the window stood, empty
//   main-restored.png     a second start with "start": the window restored and in front
// The clicks are real pointer clicks of the display. The program is ended by its id.
//   ncu-mainpages --screenshots DIR    (without a folder: the pages are shown in turn)
#include <dlfcn.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/get_userinfo.h"
#include "forms/qt/display.h"
#include "mainapp/frmMain.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tools/gallery/tool_start.h"

namespace {

constexpr int kTwips = 15;
constexpr int kPageSettleMs = 4000;  // after a page's navigation: the engine draws it
constexpr int kPageWaitMs = 60000;

// Pumps the tool's own events until done() or timeout_ms; true when done.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
  return true;
}

void settle(int ms) {
  wait_for([] { return false; }, ms);
}

// The program's main window in the window directory (0 while it is not shown).
plat::Hwnd main_window(int pid) {
  for (const auto& w : plat::enum_windows())
    if (w.pid == pid && w.visible && plat::iends_with(w.caption, mainapp::kMainCaptionTail)) return w.hwnd;
  return 0;
}

// How many navigations the program made so far, and whether one after `from` went to a page
// whose address ends with `page`.
size_t navigations(int pid, std::string_view page = {}, size_t from = 0, bool* found = nullptr) {
  size_t n = 0;
  for (const auto& e : plat::read_events()) {
    if (plat::event_field(e, "kind") != "browser" || plat::event_field(e, "action") != "navigate" ||
        plat::event_field(e, "pid") != std::to_string(pid))
      continue;
    if (found && n >= from && plat::iends_with(plat::event_field(e, "url"), page)) *found = true;
    ++n;
  }
  return n;
}

bool wait_page(int pid, std::string_view page, size_t from) {
  const bool ok = wait_for(
      [&] {
        bool found = false;
        navigations(pid, page, from, &found);
        return found;
      },
      kPageWaitMs);
  if (!ok) std::fprintf(stderr, "ncu-mainpages: the program did not open %s\n", std::string(page).c_str());
  return ok;
}

// A person's click of the left button at a point of the screen, through the display's test
// extension (its libraries are loaded when the first click is made).
bool click_screen(int x, int y) {
  using Open = void* (*)(const char*);
  using Motion = int (*)(void*, int, int, int, unsigned long);
  using Button = int (*)(void*, unsigned, int, unsigned long);
  using Flush = int (*)(void*);
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  static void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  if (!x11 || !xtst) return false;
  static void* display = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"))(nullptr);
  auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
  auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  if (!display || !motion || !button || !flush) return false;
  motion(display, -1, x, y, 0);
  flush(display);
  settle(200);
  button(display, 1, 1, 0);
  flush(display);
  settle(100);
  button(display, 1, 0, 0);
  flush(display);
  return true;
}

struct Main_Run {
  std::string dir;
  QProcess program;
  int left = 0, top = 0;  // the window's place on the screen, in pixels

  bool save(const char* name) {
    settle(kPageSettleMs);
    if (dir.empty()) {
      std::printf("%s is shown.\n", name);
      settle(4000);
      return true;
    }
    return gallery::save_image(forms::qt::grab_screen(left, top, mainapp::kMainWidth / kTwips,
                                                      mainapp::kMainHeight / kTwips),
                               dir, name);
  }
};

// The install folder on the host ("" when the machine has none).
std::string install_folder() {
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  return inst.empty() ? std::string() : plat::host_path(inst).string();
}

}  // namespace

int main(int argc, char** argv) {
  Main_Run run;
  if (const int code = gallery::tool_start(argc, argv, "ncu-mainpages", run.dir)) return code;
  const std::string inst = install_folder();
  if (inst.empty()) {
    std::fprintf(stderr, "ncu-mainpages: the machine has no install folder\n");
    forms::qt::stop_display();
    return 2;
  }
  const QString exe = QString::fromStdString(inst + "/tessaly.exe");
  common::Center_Ini_Write("userinfo", "main_pos", "");
  run.program.setWorkingDirectory(QString::fromStdString(inst));
  run.program.setProcessChannelMode(QProcess::ForwardedChannels);
  // The page engine's graphics process finds no usable GPU on a virtual display and leaves
  // the browser area blank on the screen; drawn in software, the pages reach the window.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains("QT_QUICK_BACKEND")) env.insert("QT_QUICK_BACKEND", "software");
  if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS")) env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  run.program.setProcessEnvironment(env);
  run.program.start(exe, {});
  bool ok = run.program.waitForStarted(10000);
  const int pid = ok ? static_cast<int>(run.program.processId()) : 0;
  if (!ok) std::fprintf(stderr, "ncu-mainpages: cannot start %s\n", exe.toStdString().c_str());

  // The start page, after the first show (the program writes its place when it shows).
  ok = ok && wait_for([&] { return main_window(pid) != 0; }, kPageWaitMs) &&
       wait_for([] { return !common::Center_Ini_Read("userinfo", "main_pos").empty(); }, 5000);
  if (ok) {
    const std::string pos = common::Center_Ini_Read("userinfo", "main_pos");
    const size_t comma = pos.find(',');
    run.left = std::atoi(pos.c_str()) / kTwips;
    run.top = comma == std::string::npos ? 0 : std::atoi(pos.c_str() + comma + 1) / kTwips;
    ok = run.save("main-start");
  } else if (pid) {
    std::fprintf(stderr, "ncu-mainpages: the main window was not shown\n");
  }

  // The version link of the start page: the agent's version window inside the main window.
  // The link sits where the start page's text puts it: a page laid out anew may move it, and
  // the road goes on without this picture.
  plat::Hwnd version = 0;
  if (ok) {
    common::Center_Ini_Write("userinfo", "Frm_ver", "");
    const bool opened = click_screen(run.left + 210, run.top + 282) &&
                        wait_for(
                            [&] {
                              const auto h = plat::parse_int(common::Center_Ini_Read("userinfo", "Frm_ver"));
                              version = h ? static_cast<plat::Hwnd>(*h) : 0;
                              return version != 0 && plat::is_window(version);
                            },
                            10000);
    if (opened)
      ok = run.save("main-version");
    else
      std::fprintf(stderr, "ncu-mainpages: no version window (the link was not where it was looked for)\n");
  }

  // The updates road by the tray's switch, then the drivers item of its sub-menu.
  if (ok) {
    const size_t before = navigations(pid);
    // The second start hands its switch to the running program and ends; one that does not
    // end is ended by its id.
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(inst));
    second.start(exe, {"-tray"});
    if (second.waitForStarted(10000) && !second.waitForFinished(30000)) {
      second.kill();
      second.waitForFinished(5000);
    }
    ok = wait_page(pid, "start2.htm", before);
    settle(2000);  // the sub-menu slides open
    // The switch closed the version window first.
    if (ok && version && plat::is_window(version)) {
      std::fprintf(stderr, "ncu-mainpages: the version window is still open\n");
      ok = false;
    }
  }
  if (ok) {
    const size_t before = navigations(pid);
    // The drivers item: the left panel (91 px down), its sub-menu box (8, 84), the item (12, 4).
    ok = click_screen(run.left + 8 + 12 + 40, run.top + 91 + 84 + 4 + 5) && wait_page(pid, "driver.htm", before) &&
         run.save("main-drivers");
  }
  // The home item: its finder sends the page on to the update menu.
  if (ok) {
    const size_t before = navigations(pid);
    ok = click_screen(run.left + 4 + 60, run.top + 91 + 12 + 18) && wait_page(pid, "update_menu.htm", before) &&
         run.save("main-update-menu");
  }

  // The options page and its left menu's second item.
  if (ok) {
    const size_t before = navigations(pid);
    // The options button: the top bar (28 px down), the button at 144, 10 (119 x 48).
    ok = click_screen(run.left + 144 + 60, run.top + 28 + 10 + 24) && wait_page(pid, "Option1.htm", before) &&
         run.save("main-options");
  }
  if (ok) {
    // The options menu's item 1: the left panel (91 px down), the item at 4, 47 (135 x 33).
    ok = click_screen(run.left + 4 + 67, run.top + 91 + 47 + 16) && run.save("main-options-net");
  }
  // Help starts the help viewer; minimise takes the window off the screen.
  int viewer = 0;
  if (ok) {
    ok = click_screen(run.left + 263 + 60, run.top + 28 + 10 + 24) &&
         wait_for(
             [&] {
               for (const auto& e : plat::read_events())
                 if (plat::event_field(e, "kind") == "hh") viewer = std::atoi(plat::event_field(e, "pid").c_str());
               return viewer != 0;
             },
             kPageWaitMs);
    if (!ok) std::fprintf(stderr, "ncu-mainpages: help did not start its viewer\n");
    // The viewer stand-in stays until it is ended: by its id.
    if (viewer) plat::open_process(viewer).terminate(0);
  }
  if (ok) ok = click_screen(run.left + 564 + 5, run.top + 14 + 5) && run.save("main-minimised");
  if (ok) {
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(inst));
    second.start(exe, {"start"});
    if (second.waitForStarted(10000) && !second.waitForFinished(30000)) {
      second.kill();
      second.waitForFinished(5000);
    }
    ok = run.save("main-restored");
  }

  if (pid) {
    run.program.kill();
    run.program.waitForFinished(5000);
  }
  forms::qt::stop_display();
  return ok ? 0 : 1;
}
