/*
 * Exercises windows shared between processes: finding them, sending and posting messages, and
 * changing styles and parents. ProbeMachine starts winprobe on a temporary machine and hands back
 * its window handle; the tests then compare what a call returns with the events the probe logged,
 * read through probe_actions. Windows created by the test process answer through lambdas that
 * write to local variables. The window directory belongs to the machine, so a TempMachine has to
 * exist before a window is created or a probe started.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/events.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;
using ncutest::wait_until;

// A temporary machine with winprobe installed, and its processes ended afterwards.
struct ProbeMachine {
  TempMachine m;
  // Declared after m and so destroyed before it, while the machine still exists; swapping the two
  // members would reverse that.
  ProcessReaper reaper;
  ProbeMachine() { install_program(m, "winprobe", "C:\\bin\\probe.exe"); }

  // Starts winprobe with a window and waits until the window is in the directory.
  plat::Process start(const std::string& args, const std::string& caption, plat::Hwnd* hwnd) {
    // The hidden show mode does not decide how the probe's window starts: later tests expect it to
    // be visible.
    plat::Process p = plat::start_process("C:\\bin\\probe.exe " + args, plat::kShowHide);
    EXPECT_TRUE(p.valid());
    // The lambda stores the result of each poll, so *hwnd is 0 if the wait runs out. ASSERT macros
    // cannot be used in a function that returns a value, hence callers check the handle
    // themselves. The search is by caption alone, so a caption already used on this machine could
    // yield the wrong window.
    EXPECT_TRUE(wait_until([&] { return (*hwnd = plat::find_window(std::nullopt, caption)) != 0; })) << caption;
    return p;
  }
};

// Lists what one probe did as "action:data" in log order, such as "copydata:start -tray"; an
// action without data keeps its colon, as in "command:". The log is shared by the probes of a
// machine, so events are filtered by pid, and the start event is dropped.
std::vector<std::string> probe_actions(int pid) {
  std::vector<std::string> out;
  for (const auto& e : events_of("winprobe"))
    if (plat::event_field(e, "pid") == std::to_string(pid) && plat::event_field(e, "action") != "start")
      out.push_back(plat::event_field(e, "action") + ":" + plat::event_field(e, "data"));
  return out;
}

TEST(WindowDirectory, FindsWindowsOfOtherProcesses) {
  ProbeMachine pm;
  plat::Hwnd one = 0, two = 0;
  plat::Process a = pm.start("-class ProbeClass -caption \"Probe One\"", "Probe One", &one);
  plat::Process b = pm.start("-class OtherClass -caption \"\"", "", &two);
  ASSERT_NE(one, 0u);
  ASSERT_NE(two, 0u);
  EXPECT_EQ(plat::window_process_id(one), a.pid());
  EXPECT_EQ(plat::window_process_id(two), b.pid());
  EXPECT_EQ(plat::get_class_name(one), "ProbeClass");
  EXPECT_EQ(plat::get_window_text(one), "Probe One");
  // An absent class or caption matches anything, unlike an empty string, which has to match
  // exactly. An expected handle of 0 means no window is found.
  struct Case {
    std::optional<std::string> cls;
    std::optional<std::string> caption;
    plat::Hwnd expected;
  } cases[] = {
      {"ProbeClass", "Probe One", one}, {"probeclass", std::nullopt, one},  // classes ignore case
      {std::nullopt, "Probe One", one}, {std::nullopt, "PROBE ONE", one},   // captions ignore case, as on Windows
      {std::nullopt, "Probe", 0},       {"ProbeClass", "", 0},  // an empty caption matches only an empty one
      {"OtherClass", "", two},          {"NoSuchClass", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // The views point into the strings of c, which outlive the call; an absent value stays absent
    // instead of turning into an empty string.
    std::optional<std::string_view> cls, cap;
    if (c.cls) cls = *c.cls;
    if (c.caption) cap = *c.caption;
    EXPECT_EQ(plat::find_window(cls, cap), c.expected) << c.cls.value_or("*") << "/" << c.caption.value_or("*");
  }
  const auto all = plat::enum_windows();
  ASSERT_EQ(all.size(), 2u);
  // The window started first is listed first.
  EXPECT_EQ(all[0].hwnd, one);
  EXPECT_TRUE(all[0].visible);

  // Windows of a process that is gone leave the directory.
  ASSERT_TRUE(a.terminate(0));
  // The process was ended from outside and its window was never closed by a message, yet the
  // directory drops it at once; the other probe's window stays.
  EXPECT_FALSE(plat::is_window(one));
  EXPECT_EQ(plat::find_window("ProbeClass", std::nullopt), 0u);
  EXPECT_EQ(plat::enum_windows().size(), 1u);
  EXPECT_EQ(plat::window_process_id(one), 0);
}

TEST(WindowMessages, CloseCopyDataAndCommandReachAnotherProcess) {
  ProbeMachine pm;
  plat::Hwnd w = 0;
  plat::Process p = pm.start("-class Probe -caption \"Main Window\" -exit 4", "Main Window", &w);
  ASSERT_NE(w, 0u);

  // The probe answers with the length of the text, 11 characters for "start -tray", and below it
  // answers command 41 with 42.
  EXPECT_EQ(plat::send_copydata(w, 0, 3, "start -tray"), 11);
  EXPECT_EQ(plat::send_message(w, plat::WM_COMMAND, 41), 42);
  EXPECT_TRUE(plat::post_message(w, plat::WM_COMMAND, 1));
  // A posted message returns before it is handled, so the test waits for the third action: one
  // copydata and two commands. Sending WM_CLOSE before that could change the order checked below.
  EXPECT_TRUE(wait_until([&] { return probe_actions(p.pid()).size() == 3; }));
  bool found = false;
  for (const auto& e : events_of("winprobe", "action", "copydata"))
    found = plat::event_field(e, "data") == "start -tray" && plat::event_field(e, "id") == "3";
  EXPECT_TRUE(found);

  EXPECT_EQ(plat::send_message(w, plat::WM_CLOSE), 0);
  EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));
  // The code comes from the -exit 4 argument and shows that the probe ended by itself after
  // WM_CLOSE.
  EXPECT_EQ(p.exit_code(), 4u);
  EXPECT_FALSE(plat::is_window(w));
  EXPECT_EQ(probe_actions(p.pid()),
            (std::vector<std::string>{"copydata:start -tray", "command:", "command:", "close:"}));
  // A window that no longer exists answers nothing.
  EXPECT_EQ(plat::send_message(w, plat::WM_COMMAND, 41), 0);
  EXPECT_FALSE(plat::post_message(w, plat::WM_CLOSE));
}

TEST(WindowMessages, SenderRunsMessagesSentToItWhileItWaits) {
  ProbeMachine pm;
  std::vector<std::string> got;
  // The handler keeps a reference to got, so the window has to be destroyed before got goes out of
  // scope.
  const plat::Hwnd mine = plat::create_window("TestClass", "Test Main", true, 0, [&](const plat::WindowMessage& m) {
    got.push_back(m.data);
    return int64_t{77};
  });
  ASSERT_NE(mine, 0u);
  plat::Hwnd w = 0;
  // The returned Process is dropped at once, but the probe has to go on running, since its window
  // is messaged next.
  pm.start("-class Probe -caption Echo -callback \"Test Main\"", "Echo", &w);
  // The probe answers WM_COMMAND with what our window answered to its WM_COPYDATA, which
  // it sends while we wait for that answer.
  EXPECT_EQ(plat::send_message(w, plat::WM_COMMAND, 1), 77);
  // One entry shows that the handler ran once, inside the send above; no dispatch call is made
  // here.
  EXPECT_EQ(got, std::vector<std::string>{"callback"});
  plat::destroy_window(mine);
}

TEST(WindowMessages, AWindowThatNeverAnswersCannotHoldTheSender) {
  ProbeMachine pm;
  plat::Hwnd w = 0;
  plat::Process p = pm.start("-class Probe -caption Deaf -hang", "Deaf", &w);
  plat::WindowMessage close;
  close.hwnd = w;
  close.msg = plat::WM_CLOSE;
  const auto t0 = std::chrono::steady_clock::now();
  // Starts at -1 so that the 0 checked below proves the call wrote a result even though it timed
  // out.
  int64_t result = -1;
  EXPECT_FALSE(plat::send_message_timeout(close, 200, &result));
  EXPECT_EQ(result, 0);
  // The bound is far above the 200 ms timeout, to leave room for a slow machine while still
  // catching a send that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_GE(plat::kSendMessageTimeoutMs, 1000);
  // A sender waiting on a process that ends gets its answer (none) at once.
  plat::Process killer = plat::open_process(p.pid());
  ASSERT_TRUE(killer.terminate(0));
  EXPECT_FALSE(plat::send_message_timeout(close, 60000, &result));
}

TEST(WindowMessages, DeviceChangeIsBroadcastToEveryWindow) {
  ProbeMachine pm;
  int mine_got = 0;
  const plat::Hwnd mine = plat::create_window("TestClass", "Mine", false, 0, [&](const plat::WindowMessage& m) {
    if (m.msg == plat::WM_DEVICECHANGE && m.wparam == 0x8000) ++mine_got;
    return int64_t{0};
  });
  plat::Hwnd a = 0, b = 0;
  plat::Process pa = pm.start("-class Probe -caption A", "A", &a);
  plat::Process pb = pm.start("-class Probe -caption B", "B", &b);
  plat::send_message(plat::kHwndBroadcast, plat::WM_DEVICECHANGE, 0x8000);
  EXPECT_EQ(mine_got, 1);
  // Read without waiting: the broadcast has to return only after the probes have handled and
  // logged it.
  EXPECT_EQ(probe_actions(pa.pid()), std::vector<std::string>{"devicechange:"});
  EXPECT_EQ(probe_actions(pb.pid()), std::vector<std::string>{"devicechange:"});
  plat::destroy_window(mine);
}

TEST(WindowMessages, OwnWindowsSentRunAtOncePostedAtDispatch) {
  TempMachine m;
  std::vector<std::string> log;
  plat::Hwnd owner = plat::create_window("Form", "Owner", true, 0, [&](const plat::WindowMessage& msg) {
    log.push_back("owner:" + std::to_string(msg.msg));
    return int64_t{5};
  });
  plat::Hwnd owned = plat::create_window("Form", "", false, owner, [&](const plat::WindowMessage& msg) {
    log.push_back("owned:" + std::to_string(msg.msg));
    // The owned window goes away only because its own handler destroys it on WM_CLOSE.
    if (msg.msg == plat::WM_CLOSE) plat::destroy_window(msg.hwnd);
    return int64_t{0};
  });
  ASSERT_NE(owner, 0u);
  ASSERT_NE(owned, owner);
  EXPECT_EQ(plat::window_info(owned)->owner, owner);
  EXPECT_EQ(plat::window_process_id(owner), plat::current_process_id());

  EXPECT_TRUE(plat::post_message(owned, plat::WM_CLOSE));
  EXPECT_EQ(plat::send_message(owner, plat::WM_COMMAND), 5);
  // Only the sent WM_COMMAND (273) has run; the WM_CLOSE (16) posted earlier stays queued until
  // dispatch.
  EXPECT_EQ(log, std::vector<std::string>{"owner:273"});
  // With a wait of 0 this just asks whether a message is queued, and leaves it there for the
  // dispatch, which returns the number it ran.
  EXPECT_TRUE(plat::wait_window_messages(0));
  EXPECT_EQ(plat::dispatch_window_messages(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"owner:273", "owned:16"}));
  EXPECT_FALSE(plat::is_window(owned));

  plat::set_window_caption(owner, "Renamed");
  plat::set_window_visible(owner, false);
  EXPECT_EQ(plat::find_window("form", "Renamed"), owner);
  EXPECT_FALSE(plat::window_info(owner)->visible);
  plat::destroy_window(owner);
  EXPECT_TRUE(plat::enum_windows().empty());
}

// The style of a window of another process is read from the directory and replaced through
// that process, which hears of it; the window's visibility follows WS_VISIBLE.
TEST(WindowStyles, ReadAndReplacedAcrossProcesses) {
  ProbeMachine pm;
  plat::Hwnd w = 0;
  const uint32_t start_style = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;
  plat::Process p = pm.start("-class Probe -caption \"Styled\" -style " + std::to_string(start_style), "Styled", &w);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(plat::get_window_style(w), start_style | plat::WS_VISIBLE);  // created visible

  // The call returns the style it replaced. The new value replaces the whole style and is not
  // merged, so the caption, system menu and minimize bits are gone afterwards.
  EXPECT_EQ(plat::set_window_style(w, plat::WS_VISIBLE), start_style | plat::WS_VISIBLE);
  EXPECT_EQ(plat::get_window_style(w), plat::WS_VISIBLE);
  EXPECT_TRUE(plat::window_info(w)->visible);
  EXPECT_EQ(plat::set_window_style(w, plat::WS_CAPTION), plat::WS_VISIBLE);
  EXPECT_FALSE(plat::window_info(w)->visible);
  // The probe logs the new style, not the old one, and has done so by the time each call returns,
  // so no wait is needed.
  EXPECT_EQ(probe_actions(p.pid()), (std::vector<std::string>{"stylechanged:" + std::to_string(plat::WS_VISIBLE),
                                                              "stylechanged:" + std::to_string(plat::WS_CAPTION)}));

  // A null handle or a window that is gone changes nothing.
  EXPECT_EQ(plat::set_window_style(0, plat::WS_VISIBLE), 0u);
  EXPECT_EQ(plat::get_window_style(0), 0u);
  ASSERT_TRUE(p.terminate(0));
  EXPECT_EQ(plat::set_window_style(w, plat::WS_VISIBLE), 0u);
  EXPECT_EQ(plat::get_window_style(w), 0u);
}

// SetParent makes a window of this process the child of any window, and top-level again.
TEST(WindowStyles, ParentOfOwnWindowsOnly) {
  ProbeMachine pm;
  plat::Hwnd other = 0;
  plat::Process p = pm.start("-class Probe -caption \"Main\"", "Main", &other);
  const plat::Hwnd mine = plat::create_window("Form", "Holder", false, 0, {});
  EXPECT_EQ(plat::get_parent(mine), 0u);
  // The return value is the former parent: 0 here, then the probe's window when the parent is
  // cleared again.
  EXPECT_EQ(plat::set_parent(mine, other), 0u);
  EXPECT_EQ(plat::get_parent(mine), other);
  EXPECT_EQ(plat::window_info(mine)->parent, other);
  EXPECT_EQ(plat::set_parent(mine, 0), other);
  EXPECT_EQ(plat::get_parent(mine), 0u);
  // A refusal also returns 0, the same as a former parent of none, so the parent is read again to
  // tell the two apart.
  EXPECT_EQ(plat::set_parent(other, mine), 0u);  // not ours: nothing changes
  EXPECT_EQ(plat::get_parent(other), 0u);
  plat::destroy_window(mine);
}

TEST(WindowDirectory, TwoMachinesKeepTheirWindowsApart) {
  TempMachine a;
  const plat::Hwnd in_a = plat::create_window("Form", "Shared Caption", true, 0, {});
  ASSERT_NE(in_a, 0u);
  {
    TempMachine b;
    // While b exists, lookups go to its directory, though the window of a has not been destroyed.
    EXPECT_EQ(plat::find_window(std::nullopt, "Shared Caption"), 0u);
    EXPECT_TRUE(plat::enum_windows().empty());
  }
}

}  // namespace
