// The message loop on the virtual clock: timers in order, coalescing, re-entrancy, End.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "installers.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using forms::Form;
using forms::Timer;

// Drives the forms message loop on a virtual clock and checks which events run, in what order and
// at which virtual millisecond. A typical test opens a VirtualSession, loads a form with timers on
// it and then moves the time. forms::advance runs the timers that come due on the way;
// forms::Sleep moves the time alone, and what it made due waits for the next forms::Do_Events. End
// leaves a running event as a ProgramEnd exception, which Program_Main turns into the exit code.
class TwoTimers : public Form {
 public:
  TwoTimers() : Form("frmTwo") {
    Timer_Minute.Interval = 60000;
    Timer_Minute.Enabled = true;
    Timer_Minute.Tick = [this] { log.push_back("m" + std::to_string(forms::GetTickCount() / 1000)); };
    Timer_Fast.Interval = 15000;
    Timer_Fast.Enabled = true;
    Timer_Fast.Tick = [this] { ++fast; };
  }
  Timer Timer_Minute{this, "Timer_Minute"};
  Timer Timer_Fast{this, "Timer_Fast"};
  std::vector<std::string> log;
  int fast = 0;
};

TEST(MessageLoop, AnHourOfMinuteTicksRunsInOrderInMilliseconds) {
  ncutest::TempMachine m;
  forms::VirtualSession s;
  TwoTimers f;
  f.Load();
  const auto started = std::chrono::steady_clock::now();
  // 3600000 ms hold 60 intervals of 60000 and 240 of 15000. The last tick of both timers falls on
  // the very end of the span, so advance must also run what is due at its final millisecond.
  forms::advance(3600 * 1000);
  const auto real = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(f.log.size(), 60u);
  for (size_t i = 0; i < f.log.size(); ++i) EXPECT_EQ(f.log[i], "m" + std::to_string(60 * (i + 1)));
  EXPECT_EQ(f.fast, 240);
  EXPECT_EQ(s.now(), 3600 * 1000);
  EXPECT_EQ(forms::Now(), (plat::LocalTime{2008, 1, 7, 10, 0, 0}));
  EXPECT_LT(real, std::chrono::seconds(2));
}

TEST(MessageLoop, TimersOfOneDueTimeRunInTheOrderTheyWereStarted) {
  forms::VirtualSession s;
  Form f("frm");
  Timer a(&f, "a"), b(&f, "b"), c(&f, "c");
  std::string order;
  f.Load();
  // Started in an order that is neither that of declaration nor of the names, so "cab" can only
  // come from the starts.
  for (auto* t : {&c, &a, &b}) {
    t->Interval = 100;
    t->Tick = [&order, t] { order += t->Name(); };
    t->Enabled = true;
  }
  forms::advance(100);
  EXPECT_EQ(order, "cab");
  // After that, each keeps its own due time: a's restart puts it last.
  a.Enabled = false;
  // The restart happens at 100, so a is due at 200 just like b and c. With the due times tied, the
  // order of the starts decides, and the second round adds "cba".
  a.Enabled = true;
  forms::advance(100);
  EXPECT_EQ(order, "cabcba");
}

TEST(MessageLoop, TimerRunsOnlyWhileEnabledAndItsFormLoaded) {
  forms::VirtualSession s;
  Form f("frm");
  Timer t(&f, "Timer1");
  int ticks = 0;
  t.Tick = [&] { ++ticks; };
  t.Interval = 100;
  t.Enabled = true;
  forms::advance(1000);
  EXPECT_EQ(ticks, 0) << "form not loaded";
  f.Load();
  forms::advance(250);
  EXPECT_EQ(ticks, 2);
  // Turning it off and on starts its interval again; a new Interval does too.
  forms::advance(30);
  // The clock is at 1280 and the next tick was due at 1300. The restart moves it to 1380, so the
  // 99 ms up to 1379 stay quiet.
  t.Enabled = false;
  t.Enabled = true;
  forms::advance(99);
  EXPECT_EQ(ticks, 2);
  forms::advance(1);
  EXPECT_EQ(ticks, 3);
  t.Interval = 1000;
  forms::advance(999);
  EXPECT_EQ(ticks, 3);
  forms::advance(1);
  EXPECT_EQ(ticks, 4);
  f.Unload();
  forms::advance(5000);
  EXPECT_EQ(ticks, 4);
  EXPECT_TRUE(t.Enabled) << "Unload keeps the property, only the window's timer goes";
}

TEST(MessageLoop, SleepRunsNothingAndMissedTicksComeOnce) {
  forms::VirtualSession s;
  Form f("frm");
  Timer t(&f, "Timer1");
  int ticks = 0;
  t.Interval = 10;
  t.Enabled = true;
  t.Tick = [&] { ++ticks; };
  f.Load();
  forms::Sleep(1000);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(s.now(), 1000);
  // The sleep passed 100 due times of the 10 ms timer, yet they collapse into a single tick. The
  // next one is due at 1010, which is why a second Do_Events at 1000 finds nothing.
  forms::Do_Events();
  EXPECT_EQ(ticks, 1);
  forms::Do_Events();
  EXPECT_EQ(ticks, 1);
  forms::advance(10);
  EXPECT_EQ(ticks, 2);
}

TEST(MessageLoop, TimerIsNotReenteredByAWaitInsideItsEvent) {
  forms::VirtualSession s;
  Form f("frm");
  Timer slow(&f, "slow"), fast(&f, "fast");
  int slow_ticks = 0, fast_ticks = 0, depth = 0, max_depth = 0;
  slow.Interval = 10;
  fast.Interval = 10;
  slow.Tick = [&] {
    ++slow_ticks;
    // depth goes up before the wait and down after it, so a nested call would raise max_depth to
    // 2. The wait runs to 110, far past slow's next due time, and gives it ten chances to do so.
    max_depth = std::max(max_depth, ++depth);
    // A wait written the usual way: let messages run between short sleeps.
    for (int i = 0; i < 10; ++i) {
      forms::Sleep(10);
      forms::Do_Events();
    }
    --depth;
  };
  fast.Tick = [&] { ++fast_ticks; };
  slow.Enabled = true;
  fast.Enabled = true;
  f.Load();
  forms::advance(10);
  EXPECT_EQ(slow_ticks, 1);
  EXPECT_EQ(max_depth, 1);
  EXPECT_GE(fast_ticks, 10);
}

class Ender : public Form {
 public:
  Ender() : Form("frmEnder") {
    Timer1.Interval = 100;
    Timer1.Enabled = true;
    Timer1.Tick = [this] {
      ++before;
      forms::End(3);
      ++after;  // never runs
    };
  }
  Timer Timer1{this, "Timer1"};
  int before = 0, after = 0;
};

TEST(MessageLoop, EndInsideAnEventUnwindsToMain) {
  ncutest::TempMachine m;
  forms::VirtualSession s;
  Ender f;
  bool after_wait = false;
  const int code = forms::Program_Main([&] {
    f.Show();
    // A wait inside the start-up: the timer ends the program from inside it.
    while (true) {
      // Ten rounds bring the clock to 100, where Timer1 is due. Its End then throws out of
      // Do_Events and through this lambda to Program_Main; the loop has no other way out, so an
      // End that returned would hang the test.
      forms::Sleep(10);
      forms::Do_Events();
    }
    after_wait = true;
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(f.before, 1);
  EXPECT_EQ(f.after, 0);
  EXPECT_FALSE(after_wait);
  EXPECT_FALSE(f.Loaded()) << "the main wrapper drops the forms";
  EXPECT_TRUE(forms::Loaded_Forms().empty());
}

// A handler for std::exception around program code must not swallow the end of the program, so
// ProgramEnd has to pass the inner catch and reach the one for its own type.
TEST(MessageLoop, EndIsNoStdException) {
  bool caught_as_std = false;
  try {
    try {
      forms::End(1);
    } catch (const std::exception&) {
      caught_as_std = true;
    }
  } catch (const forms::ProgramEnd& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  EXPECT_FALSE(caught_as_std);
}

TEST(MessageLoop, ProgramMainRunsTheLoopWhileFormsAreLoaded) {
  forms::VirtualSession s;
  Form f("frm");
  Timer t(&f, "Timer1");
  int ticks = 0;
  t.Interval = 1000;
  t.Enabled = true;
  t.Tick = [&] {
    // The fifth tick unloads the last form, which ends the loop. Program_Main then returns 0 with
    // the clock still at 5000, the time of that tick.
    if (++ticks == 5) f.Unload();
  };
  EXPECT_EQ(forms::Program_Main([&] { f.Load(); }), 0);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(s.now(), 5000);
}

TEST(MessageLoop, RunUntilStopsAtItsLimitOrWhenNothingIsLeft) {
  forms::VirtualSession s;
  Form f("frm");
  Timer t(&f, "Timer1");
  int ticks = 0;
  t.Interval = 60000;
  t.Enabled = true;
  t.Tick = [&] { ++ticks; };
  f.Load();
  EXPECT_TRUE(forms::run_until([&] { return ticks == 3; }, 3600000));
  EXPECT_EQ(s.now(), 180000);
  // The limit counts from the present time, not from the session's start: 180000 + 600005 is
  // 780005, which takes in ten more ticks, the last at 780000. An absolute limit would stop at
  // 600005 with ticks at 10.
  EXPECT_FALSE(forms::run_until([&] { return ticks == 100; }, 60000 * 10 + 5));
  EXPECT_EQ(ticks, 13);
  t.Enabled = false;
  const int64_t before = s.now();
  // With the timer off no event can ever change the result, so run_until gives up at once and
  // leaves the clock alone instead of using up its limit.
  EXPECT_FALSE(forms::run_until([] { return false; }, 1000000));
  EXPECT_EQ(s.now(), before);
}

TEST(MessageLoop, PostedActionsRunInsideTheNextDoEvents) {
  forms::VirtualSession s;
  bool flag = false;
  forms::Post([&] { flag = true; });
  EXPECT_FALSE(flag);
  int waits = 0;
  while (!flag && waits < 100) {
    forms::Sleep(10);
    forms::Do_Events();
    ++waits;
  }
  EXPECT_TRUE(flag);
  EXPECT_EQ(waits, 1);
}

TEST(Clock, VirtualLocalTimeAndWeekday) {
  forms::VirtualSession s(plat::LocalTime{2008, 2, 28, 23, 59, 30});
  // 23:59:30 plus 45.25 seconds is 00:00:15.25 on the next day, the 29th as 2008 is a leap year.
  // Now drops the fraction; Timer_Seconds counts from midnight and keeps it.
  forms::Sleep(45 * 1000 + 250);
  EXPECT_EQ(forms::Now(), (plat::LocalTime{2008, 2, 29, 0, 0, 15}));
  EXPECT_DOUBLE_EQ(forms::Timer_Seconds(), 15.25);
  EXPECT_EQ(forms::Weekday(forms::Now()), 6);                          // a Friday
  EXPECT_EQ(forms::Weekday(plat::LocalTime{2008, 1, 6, 0, 0, 0}), 1);  // a Sunday
  s.clock().set_local(plat::LocalTime{2008, 3, 3, 21, 59, 0});
  forms::Sleep(60000);
  EXPECT_EQ(forms::Now(), (plat::LocalTime{2008, 3, 3, 22, 0, 0}));
}

// What a started program does takes no virtual time, however long it takes the host: the
// clock moves on (a sleep, a timer's due time) only once the program has done its work, so
// a wait of one poll sees the setup ended and the idle program's window open.
TEST(Clock, TheVirtualClockWaitsForTheWorkOfTheMachinesPrograms) {
  ncutest::TempMachine m;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession s;
  m.write("C:\\tools\\setup.exe", ncutest::Installer().file("C:\\done.txt", "1").bytes());
  m.write("C:\\tools\\idle.exe", ncutest::idle_program());
  Form f("frm");
  Timer t(&f, "Timer1");
  t.Interval = 10;
  // Turns itself off so that one start gives one tick; its interval equals the length of the
  // sleep, so both cases move the clock by 10.
  t.Tick = [&] { t.Enabled = false; };
  f.Load();
  struct Case {
    const char* name;
    std::function<void()> move;
  } cases[] = {
      {"sleep", [] { forms::Sleep(10); }},
      {"timer",
       [&] {
         t.Enabled = true;
         forms::advance(10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Process setup = plat::start_process("\"C:\\tools\\setup.exe\"", plat::kShowHide);
    plat::Process idle = plat::start_process("\"C:\\tools\\idle.exe\"", plat::kShowHide);
    ASSERT_TRUE(setup.valid() && idle.valid());
    const int64_t before = s.now();
    c.move();
    EXPECT_EQ(s.now() - before, 10);
    EXPECT_EQ(setup.exit_code(), 0u);
    EXPECT_TRUE(plat::file_exists("C:\\done.txt"));
    EXPECT_NE(plat::find_window(std::nullopt, "idle.exe"), 0u);
    EXPECT_EQ(idle.exit_code(), plat::STILL_ACTIVE);
    // The next case must start without the idle window and without done.txt, or it would pass on
    // what this one left behind.
    idle.terminate(0);
    plat::delete_file("C:\\done.txt");
  }
}

TEST(Clock, StampsAndMinutesBetweenLocalTimes) {
  EXPECT_EQ(forms::stamp_text({2008, 1, 7, 9, 5, 59}), "08/01/07 09:05");
  // The format has a fixed width, so a one-digit hour is refused, and the date must exist.
  // Two-digit years fall into two centuries: 99 is read as 1999, 29 as 2029.
  struct Case {
    const char* text;
    std::optional<plat::LocalTime> want;
  } cases[] = {
      {"08/01/07 09:05", plat::LocalTime{2008, 1, 7, 9, 5, 0}},
      {"99/12/31 23:59", plat::LocalTime{1999, 12, 31, 23, 59, 0}},
      {"29/02/28 00:00", plat::LocalTime{2029, 2, 28, 0, 0, 0}},
      {"08/02/30 10:00", std::nullopt},
      {"08/13/01 10:00", std::nullopt},
      {"08/01/07 24:00", std::nullopt},
      {"08/01/07 9:05", std::nullopt},
      {"08-01-07 09:05", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(forms::stamp_parse(c.text), c.want) << c.text;
  // Whole minutes, seconds dropped on both sides; across a day and backwards.
  EXPECT_EQ(forms::minutes_between({2008, 1, 7, 9, 0, 59}, {2008, 1, 7, 9, 59, 0}), 59);
  EXPECT_EQ(forms::minutes_between({2008, 1, 7, 23, 30, 0}, {2008, 1, 8, 0, 30, 0}), 60);
  EXPECT_EQ(forms::minutes_between({2008, 1, 7, 10, 0, 0}, {2008, 1, 7, 9, 0, 0}), -60);
}

}  // namespace

namespace {

// What a loop that keeps work in memory sees: the order of its settling and of the events.
TEST(MessageLoop, WorkHeldInMemoryIsSettledBeforeAnyEventRunsAndOnlyThen) {
  ncutest::TempMachine m;
  forms::VirtualSession s;
  std::vector<std::string> log;
  const forms::Before_Events outer([&] { log.push_back("outer"); });
  {
    const forms::Before_Events settle([&] { log.push_back("settle"); });
    // Nothing to run: nothing settled.
    forms::Do_Events();
    EXPECT_TRUE(log.empty());

    // A queued action, a message to one of our windows and a due timer each find the work
    // settled, every live hook the newest first.
    forms::Post([&] { log.push_back("posted"); });
    forms::Do_Events();
    EXPECT_EQ(log, (std::vector<std::string>{"settle", "outer", "posted"}));

    log.clear();
    const plat::Hwnd w = plat::create_window("Probe", "Probe", false, 0, [&](const plat::WindowMessage&) {
      log.push_back("message");
      return int64_t{0};
    });
    ASSERT_TRUE(plat::post_message(w, plat::WM_COMMAND, 1));
    forms::Do_Events();
    EXPECT_EQ(log, (std::vector<std::string>{"settle", "outer", "message"}));
    // Goes before the log is cleared, so a message sent on destruction cannot show up among the
    // timer's entries.
    plat::destroy_window(w);

    log.clear();
    Form f("frmTick");
    Timer t{&f, "t"};
    t.Interval = 5;
    t.Tick = [&] {
      log.push_back("tick");
      t.Enabled = false;
    };
    f.Load();
    t.Enabled = true;
    forms::Do_Events();
    EXPECT_TRUE(log.empty());  // not due yet
    forms::Sleep(5);
    forms::Do_Events();
    EXPECT_EQ(log, (std::vector<std::string>{"settle", "outer", "tick"}));
    f.Unload();
  }
  // An End from inside an event finds the work settled too; the ended hook is not called.
  log.clear();
  // The inner hook ended with its block, so outer alone is called before the action that throws.
  forms::Post([] { forms::End(3); });
  EXPECT_THROW(forms::Do_Events(), forms::ProgramEnd);
  EXPECT_EQ(log, (std::vector<std::string>{"outer"}));
}

}  // namespace
