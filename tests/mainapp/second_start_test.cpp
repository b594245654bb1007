// The main program as a running process seen from outside: a second start's switch handed
// over to it, the product CD put into the machine while a page job runs, and Alt+F4 pressed
// on its window.

#include <gtest/gtest.h>

#include <fstream>

#include "forms/testing.h"
#include "main_fixture.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

using namespace maintest;

// The pages the main window of a process opened, oldest first.
std::vector<std::string> Pages_Of(int pid) {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("browser", "action", "navigate"))
    if (plat::event_field(e, "pid") == std::to_string(pid)) out.push_back(plat::event_field(e, "url"));
  return out;
}

// The first instance, started and shown; its window's handle.
struct Running_Main {
  explicit Running_Main(const Main_Machine&, std::string_view sw = "start")
      : process(plat::start_process(Quoted(kInst + "tessaly.exe") + " " + std::string(sw), plat::kShowHide)) {
    ncutest::wait_until([&] { return (window = Main_Machine::Main_Window_Of(process.pid())) != 0; });
    // The first page is open once the first show has ended.
    ncutest::wait_until([&] { return !Ini("userinfo", "main_pos").empty(); });
  }
  ~Running_Main() {
    if (process.exit_code() == 259) process.terminate(1);
  }
  plat::Process process;
  plat::Hwnd window = 0;
};

// The files a running process has mapped whose names hold one of the marks.
std::vector<std::string> Mapped(int pid, std::initializer_list<std::string_view> marks) {
  std::vector<std::string> out;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    for (const std::string_view mark : marks)
      if (line.find(mark) != std::string::npos && (out.empty() || out.back() != line.substr(line.find('/'))))
        out.push_back(line.substr(line.find('/')));
  return out;
}

// Started without a display, the program shows its window and first page headless and maps
// none of the display's or the browser engine's libraries.
TEST(SecondStart, AHeadlessStartLoadsNoDisplayLibraries) {
  forms::VirtualSession session;
  Main_Machine r;
  r.install();
  Running_Main first(r);
  ASSERT_NE(first.window, 0u);
  EXPECT_FALSE(Pages_Of(first.process.pid()).empty());
  EXPECT_FALSE(Mapped(first.process.pid(), {"libforms.so"}).empty()) << "the maps are read";
  EXPECT_EQ(Mapped(first.process.pid(),
                   {"libQt6Gui", "libQt6Widgets", "libQt6WebEngine", "libQt6Quick", "libforms_qt", "libforms_web"}),
            std::vector<std::string>{});
}

TEST(SecondStart, EachSwitchIsHandedToTheRunningInstance) {
  struct Case {
    const char* sw;
    const char* dll_ocx;  // after the hand-over; "keep": untouched
    const char* page;     // the first instance opens it; "" none
  } cases[] = {
      {"-opt", "0", "html\\Option\\Option1.htm"},
      {"-TRAY", "2", "html\\html\\start2.htm"},
      {"-proinfo", "4", "html\\html\\start_eng.htm"},
      {"start", "keep", ""},
      {"", "keep", ""},
      {"-other", "keep", ""},
  };
  forms::VirtualSession session;
  Main_Machine r;
  r.install();
  Running_Main first(r);
  ASSERT_NE(first.window, 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sw);
    Ini_Set("userinfo", "dll_ocx", "keep");
    const size_t pages_before = Pages_Of(first.process.pid()).size();
    const auto second = r.start(c.sw);
    EXPECT_EQ(second.exit_code, 0u) << "the second start ends";
    EXPECT_FALSE(second.window);
    // SendMessage waited for the first to handle the switch before the second ended.
    EXPECT_EQ(Ini("userinfo", "dll_ocx"), c.dll_ocx);
    const auto pages = Pages_Of(first.process.pid());
    if (*c.page) {
      ASSERT_GT(pages.size(), pages_before);
      EXPECT_EQ(pages.back(), kInst + c.page);
    } else {
      EXPECT_EQ(pages.size(), pages_before);
    }
    EXPECT_EQ(first.process.exit_code(), 259u);
  }
  // Only "start" and the three forwarded switches look for the first window and raise it:
  // the first instance's own window hears of it and comes to the front.
  EXPECT_EQ(ncutest::events_of("foreground", "hwnd", std::to_string(first.window)).size(), 4u);
  ASSERT_TRUE(ncutest::wait_until(
      [&] { return ncutest::events_of("activated", "pid", std::to_string(first.process.pid())).size() == 4u; }));
  for (const auto& e : ncutest::events_of("activated", "pid", std::to_string(first.process.pid())))
    EXPECT_EQ(plat::event_field(e, "form"), "frmMain");
}

TEST(SecondStart, TheProductCdInsertedReopensTheJobsPage) {
  forms::VirtualSession session;
  Main_Machine r;
  r.install();
  r.m.set_fact("drives", "D", "cdrom");
  Ini_Set("autoplay", "setupdir", "D:\\");
  Ini_Set("autoplay", "fullsetupdir", "D:\\");
  Ini_Set("userinfo", "cdmodel", "NT-R560");
  Ini_Set("userinfo", "cdver", "1.0.0.0");
  // The product disc waits outside the drive.
  const auto disc = r.m.root() / "product-disc";
  std::filesystem::create_directories(disc / "setup");
  std::ofstream(disc / "NORVIKMASTER.001") << "x";
  std::ofstream(disc / "setup" / "cdver.ini") << "[CD]\r\nMODEL=NT-R560\r\nVER=1.0.0.0\r\n";
  Running_Main first(r);
  ASSERT_NE(first.window, 0u);
  Ini_Set("userinfo", "tessaly_job", "3");  // the software page's job runs

  int rc = -1;
  const std::string tool = ncutest::bin_path("ncumachine").string();
  ncutest::run_command(tool + " cd insert D: '" + disc.string() + "'", rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Ini("userinfo", "cdinout"), "18");
  ASSERT_FALSE(Pages_Of(first.process.pid()).empty());
  EXPECT_EQ(Pages_Of(first.process.pid()).back(), kInst + "html\\software\\software.htm");

  // Taken out again: the page is reopened once more and the CD counts as gone.
  ncutest::run_command(tool + " cd eject", rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Ini("userinfo", "cdinout"), "13");
  EXPECT_EQ(Ini("userinfo", "cdinoutcnt"), "2");
  const auto pages = Pages_Of(first.process.pid());
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[pages.size() - 2], pages.back());
}

TEST(SecondStart, AltF4OnTheWindowAsksAndYesEndsIt) {
  for (const char* answer : {"img_No", "img_Yes"}) {
    SCOPED_TRACE(answer);
    forms::VirtualSession session;
    Main_Machine r;
    r.install();
    ncutest::install_program(r.m, "taskend", kInst + "taskend.exe");
    ncutest::install_program(r.m, "traywatch", kInst + "traywatch.exe");
    std::ofstream(r.m.root() / "answers.txt") << "shown:frmMsgCDShow = " << answer << "\n";
    Ini_Set("userinfo", "batchsetup", "2");
    Running_Main first(r);
    ASSERT_NE(first.window, 0u);
    ASSERT_TRUE(plat::post_key(first.window, 115, true));
    ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("form_rule", "form", "frmMsgCDShow").empty(); }));
    if (std::string(answer) == "img_No") {
      ASSERT_TRUE(ncutest::wait_until([&] { return !plat::is_window(plat::find_window(std::nullopt, "Main")); }));
      EXPECT_EQ(first.process.exit_code(), 259u);
      EXPECT_EQ(Ini("userinfo", "batchsetup"), "2");
      EXPECT_TRUE(plat::window_info(first.window)->visible);
    } else {
      EXPECT_TRUE(first.process.wait(ncutest::kEventWaitMs)) << "the program and its lingering instances end";
      EXPECT_EQ(Ini("userinfo", "batchsetup"), "");
      EXPECT_EQ(ncutest::events_of("process_start", "program", kInst + "traywatch.exe").size(), 1u);
    }
  }
}

}  // namespace
