#pragma once
// The message loop. One thread per program runs it: Do_Events runs the timers that are due,
// the messages other processes sent to this program's windows, and what a test queued; a
// modal form and the program's idle loop run it until they are done. Sleep blocks on the
// clock service and runs nothing (programs write "Sleep 10: Do_Events" in their waits).

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

// Thrown by End: unwinds every event and wait back to the program's main wrapper, so that
// no later statement of the event runs. It is not a std::exception: handlers that catch
// std::exception let it pass. Code that catches (...) must rethrow it.
struct ProgramEnd {
  int exit_code = 0;
};

// Ends the program from wherever it runs.
[[noreturn]] void End(int exit_code = 0);

// Lets messages run once: due timers (each at most once), window messages from other
// processes, queued actions. Re-entrant; a timer does not fire again while its own event
// runs.
void Do_Events();

// Blocks for ms milliseconds on the clock service.
void Sleep(int64_t ms);

// Work that a loop keeps in memory and that events must find done (the received bytes of a
// transfer, gathered before they are written): while a Before_Events lives, Do_Events calls
// its action before it runs anything (a queued action, a window message, a due timer, the
// display's events, an End), and so does every wait that lets the display run events. When
// nothing is there to run, the action is not called. The action must not throw. Hooks nest;
// every live one is called, the newest first.
class Before_Events {
 public:
  explicit Before_Events(std::function<void()> action);
  ~Before_Events();
  Before_Events(const Before_Events&) = delete;
  Before_Events& operator=(const Before_Events&) = delete;

 private:
  friend void settle_before_events();
  std::function<void()> action_;
  Before_Events* outer_;
};

// Calls the actions of every live Before_Events (the toolkit does, before events run).
void settle_before_events();

// Runs an action inside the next Do_Events (a test's way of clicking while a program waits).
void Post(std::function<void()> action);

// Tests on the virtual clock: moves the clock on by ms, running every timer at its due time,
// in order, as an idle program would. On the real clock it runs the loop for that long.
void advance(int64_t ms);

// Runs the idle loop until done() is true; false when limit_ms passed first (on the virtual
// clock also when nothing is left that could change anything).
bool run_until(const std::function<bool()>& done, int64_t limit_ms);

// The program's message loop after its start-up: runs while a form is loaded.
void Run();

// The program's main wrapper: runs start() and then the message loop; returns the exit
// code (End's, or 0). Forms still loaded are dropped without events, their windows
// removed.
int Program_Main(const std::function<void()>& start);

// Drops every form, timer, queued action and tray icon of this process without events
// (tests, between cases; and Program_Main on its way out).
void reset_all();

}  // namespace forms
