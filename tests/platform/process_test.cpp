/*
 * Starts small programs inside a temporary machine and compares what each child logs about itself
 * with what the parent sees through handles, the process snapshot and the window list. A typical
 * test installs a program, starts it with a Windows command line, finds the child's "start" event
 * by its pid and then waits for its end. The TempMachine is created first because installing,
 * starting and logging all act on the current machine. The ProcessReaper comes after it and so is
 * destroyed before the machine.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/machine_rest.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn below, so that a child
// started directly gets the same environment, including the variable that names the machine.
extern char** environ;

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;
using ncutest::wait_until;

// The "start" event that winprobe logged for a pid.
plat::EventFields probe_start(int pid) {
  plat::EventFields found;
  // A child logs its start some time after start_process has returned, so the log is polled. If
  // the wait runs out, the fields come back empty.
  wait_until([&] {
    for (auto& e : events_of("winprobe", "action", "start"))
      if (plat::event_field(e, "pid") == std::to_string(pid)) found = e;
    return !found.empty();
  });
  return found;
}

bool listed(std::string_view exe) {
  // The comparison is exact, so callers give the name with the letter case of the installed file.
  for (const auto& e : plat::process_snapshot())
    if (e.exe_name == exe) return true;
  return false;
}

TEST(SplitArguments, FollowsTheRuntimeRules) {
  // Backslashes count only in front of a quote: two of them give one backslash and leave the quote
  // to close the argument, as in the C:\dir case, while one makes the quote literal. Elsewhere
  // they stay, as in \\server\share. Inside quotes a doubled quote stands for one. An empty text
  // gives no argument, but a pair of quotes gives one empty argument.
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\\\\server\\share", {"\\\\server\\share"}},
      {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
      {"a\\\"b", {"a\"b"}},
      {"\"\"", {""}},
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::split_arguments(c.text), c.args) << c.text;
}

TEST(StartProcess, FindsTheProgramByTheWindowsRules) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\Program Files\\My App\\probe.exe");
  install_program(m, "winprobe", "C:\\WINDOWS\\system32\\sysprobe.exe");
  install_program(m, "winprobe", "C:\\Tools\\plain.exe");
  // The bare name plain.exe and the path ..\Tools\plain are found through this folder, while
  // sysprobe is found in system32.
  ASSERT_TRUE(plat::set_current_dir("C:\\Tools"));
  struct Case {
    std::string command;
    std::string program;  // "" when the start fails
    // Expected text after the program, passed on raw: the quotes around "b c" stay in it.
    std::string args;
  } cases[] = {
      {"\"C:\\Program Files\\My App\\probe.exe\" -a \"b c\"", "C:\\Program Files\\My App\\probe.exe", "-a \"b c\""},
      {"C:\\Program Files\\My App\\probe.exe -x", "C:\\Program Files\\My App\\probe.exe", "-x"},
      {"c:\\program files\\my app\\PROBE -x", "C:\\Program Files\\My App\\probe.exe", "-x"},
      {"  \"c:\\program files\\my app\\probe.exe\"", "C:\\Program Files\\My App\\probe.exe", ""},
      {"plain.exe one", "C:\\Tools\\plain.exe", "one"},
      {"sysprobe two", "C:\\WINDOWS\\system32\\sysprobe.exe", "two"},
      {"..\\Tools\\plain", "C:\\Tools\\plain.exe", ""},
      {"missing.exe", "", ""},
      {"\"C:\\Program Files\\My App\\probe.exe -x\"", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // The preset 99 is no expected result, so the checks prove that start_process writes the error
    // in both outcomes, and writes success too.
    uint32_t err = 99;
    plat::Process p = plat::start_process(c.command, plat::kShowHide, &err);
    if (c.program.empty()) {
      EXPECT_FALSE(p.valid()) << c.command;
      // In the quoted case that ends in -x, the quotes make the whole text one path. No shorter
      // prefix is tried, so the file is not found.
      EXPECT_EQ(err, plat::kErrorFileNotFound) << c.command;
      continue;
    }
    ASSERT_TRUE(p.valid()) << c.command;
    EXPECT_EQ(err, plat::kErrorSuccess);
    const auto e = probe_start(p.pid());
    // The child reports the path as it is stored, with .exe added, even where the command said
    // PROBE in other letter case and without an extension.
    EXPECT_EQ(plat::event_field(e, "program"), c.program) << c.command;
    EXPECT_EQ(plat::event_field(e, "args"), c.args) << c.command;
    // The full command line reaches the child unchanged, leading blanks included.
    EXPECT_EQ(plat::event_field(e, "cmdline"), c.command) << c.command;
    EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));
  }

  // An unquoted path with blanks is tried by prefix: a program at the shorter prefix wins.
  install_program(m, "winprobe", "C:\\Program Files\\My.exe");
  // The text is cut at each blank in turn. "C:\Program" matches nothing, then "C:\Program
  // Files\My" matches My.exe, and the rest, "App\probe.exe -x", becomes its arguments.
  plat::Process p = plat::start_process("C:\\Program Files\\My App\\probe.exe -x", plat::kShowHide);
  ASSERT_TRUE(p.valid());
  const auto e = probe_start(p.pid());
  EXPECT_EQ(plat::event_field(e, "program"), "C:\\Program Files\\My.exe");
  EXPECT_EQ(plat::event_field(e, "args"), "App\\probe.exe -x");
  EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));

  // A file that is not a program cannot be started.
  m.write("C:\\Tools\\notes.exe", "just text");
  uint32_t err = 0;
  EXPECT_FALSE(plat::start_process("C:\\Tools\\notes.exe", plat::kShowHide, &err).valid());
  EXPECT_NE(err, plat::kErrorSuccess);
}

TEST(StartProcess, ChildInheritsMachineFolderAndShowState) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\Program Files\\x\\probe.exe");
  // The folder is given in lower case, and the child is expected to report it with the stored
  // letter case.
  ASSERT_TRUE(plat::set_current_dir("c:\\windows\\system32"));
  for (int show : {plat::kShowHide, plat::kShowNormalFocus, plat::kShowDefault}) {
    plat::Process p = plat::start_process("\"C:\\Program Files\\x\\probe.exe\"", show);
    ASSERT_TRUE(p.valid());
    const auto e = probe_start(p.pid());
    EXPECT_EQ(plat::event_field(e, "cwd"), "C:\\WINDOWS\\system32");
    // The child's real working folder on the host has to match as well, so that plain host calls
    // in the child resolve relative paths in the same place.
    EXPECT_EQ(plat::event_field(e, "hostcwd"), (m.root() / "drives/c/WINDOWS/system32").string());
    EXPECT_EQ(plat::event_field(e, "show"), plat::show_state_name(show));
    // The parent's side logs the start too, under the child's pid. The flag stays false if no such
    // event exists.
    bool logged = false;
    for (const auto& s : events_of("process_start", "child", std::to_string(p.pid())))
      logged = plat::event_field(s, "show") == plat::show_state_name(show) &&
               plat::event_field(s, "program") == "C:\\Program Files\\x\\probe.exe";
    EXPECT_TRUE(logged) << show;
    EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));
  }
  EXPECT_EQ(plat::show_state_name(plat::kShowHide), "hidden");
  EXPECT_EQ(plat::show_state_name(plat::kShowNormalFocus), "normal");
}

// A child gets the standard streams and no other descriptor of its parent: one it kept would
// hold its other end open for as long as the child lives (a connection of the page engine
// among them, whose processes wait for the program to close it).
TEST(StartProcess, ChildGetsNoDescriptorBeyondTheStandardThree) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\x\\probe.exe");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // inheritable, as the engine's connections are
  plat::Process p = plat::start_process("C:\\x\\probe.exe", plat::kShowHide);
  ::close(ends[0]);
  ::close(ends[1]);
  // Both ends stayed open across the start, or there would have been nothing to inherit. They are
  // closed before the first assertion, so an early return leaves none behind.
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(plat::event_field(probe_start(p.pid()), "descriptors"), "");
  EXPECT_TRUE(p.wait(10000));
}

TEST(Process, ExitCodesWaitsAndTerminate) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\bin\\probe.exe");
  // A host exit status keeps only eight bits, so 70000 would come back as 112 (70000 - 273 * 256).
  // The full code therefore has to reach the handle by another way.
  struct Case {
    const char* command;
    uint32_t code;
  } cases[] = {
      {"C:\\bin\\probe.exe -exit 0", 0},
      {"C:\\bin\\probe.exe -exit 3", 3},
      // Looks like a process that still runs, though it has ended.
      {"C:\\bin\\probe.exe -exit 259", plat::STILL_ACTIVE},
      {"C:\\bin\\probe.exe -exit 70000", 70000},
  };
  for (const auto& c : cases) {
    plat::Process p = plat::start_process(c.command, plat::kShowHide);
    ASSERT_TRUE(p.valid());
    // The wait, not the exit code, proves that the process has ended: with the code 259 the two
    // states read the same.
    EXPECT_TRUE(p.wait(plat::kInfinite)) << c.command;
    EXPECT_EQ(p.exit_code(), c.code) << c.command;
    EXPECT_FALSE(p.terminate(9)) << "an ended process cannot be terminated";
  }

  // Without -exit and with a window, the probe keeps running until it is ended from outside.
  plat::Process p = plat::start_process("C:\\bin\\probe.exe -class Probe -caption Running", plat::kShowHide);
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(p.exit_code(), plat::STILL_ACTIVE);
  // A wait of zero only asks for the state and returns at once.
  EXPECT_FALSE(p.wait(0));
  // Another handle of the same process sees the same.
  plat::Process other = plat::open_process(p.pid());
  ASSERT_TRUE(other.valid());
  EXPECT_EQ(other.exit_code(), plat::STILL_ACTIVE);
  // The process is ended through the second handle, and the first must see the same end and code.
  // 300 is also beyond eight bits.
  ASSERT_TRUE(other.terminate(300));
  EXPECT_FALSE(listed("probe.exe")) << "gone from the snapshot once terminate returns";
  EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(p.exit_code(), 300u);
  EXPECT_EQ(other.exit_code(), 300u);
  // The pid can no longer be opened once the process has ended, but the handles opened before
  // still give its code.
  EXPECT_FALSE(plat::open_process(p.pid()).valid());
}

TEST(ProcessTable, SnapshotNamesPathsAndOrder) {
  TempMachine m;
  ProcessReaper reaper;
  // One program is installed under two file names, so the names in the snapshot have to come from
  // the files and not from what the program is.
  install_program(m, "traywatch", "C:\\Program Files\\Norvik\\update\\traywatch.exe");
  install_program(m, "traywatch", "C:\\Program Files\\Norvik\\update\\hwscan.exe");
  plat::Process a = plat::start_process("\"C:\\Program Files\\Norvik\\update\\traywatch.exe\"", plat::kShowHide);
  plat::Process b = plat::start_process("\"c:\\program files\\norvik\\update\\HWSCAN.EXE\" -model",
                                        plat::kShowNormalFocus);
  ASSERT_TRUE(a.valid() && b.valid());
  const auto snap = plat::process_snapshot();
  // Only the two children are listed. The test process is their parent but is no entry itself. The
  // entries are in the order of the starts.
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0].pid, a.pid());
  EXPECT_EQ(snap[0].exe_name, "traywatch.exe");
  EXPECT_EQ(snap[1].pid, b.pid());
  EXPECT_EQ(snap[1].exe_name, "hwscan.exe");
  EXPECT_EQ(snap[1].module_path, "C:\\Program Files\\Norvik\\update\\hwscan.exe");
  EXPECT_EQ(snap[1].show, "normal");
  EXPECT_EQ(snap[1].parent_pid, plat::current_process_id());
  EXPECT_EQ(plat::process_module_path(b.pid()), "C:\\Program Files\\Norvik\\update\\hwscan.exe");

  // EnumProcesses: a full buffer tells the caller to grow it.
  uint32_t ids[4] = {};
  size_t bytes = 0;
  // The call succeeds although only one of two ids fits. The byte count then equals the buffer
  // size, which a caller must take as a sign to retry with more room. With 16 bytes offered, 8 are
  // used, so that list is complete.
  ASSERT_TRUE(plat::enum_processes(ids, sizeof(uint32_t), &bytes));
  EXPECT_EQ(bytes, sizeof(uint32_t));
  ASSERT_TRUE(plat::enum_processes(ids, sizeof ids, &bytes));
  EXPECT_EQ(bytes, 2 * sizeof(uint32_t));
  EXPECT_EQ(ids[0], static_cast<uint32_t>(a.pid()));
  EXPECT_EQ(ids[1], static_cast<uint32_t>(b.pid()));

  // A process that ended some other way drops out; so does an entry whose pid now belongs
  // to a different host process.
  ASSERT_EQ(::kill(b.pid(), SIGKILL), 0);
  ASSERT_TRUE(b.wait(ncutest::kEventWaitMs));
  // The host does have a process 1, so its existence alone would make this entry look alive. The
  // start value shows that the pid belongs to another process.
  plat::host_replace(m.root() / "run/procs/1", "pid=1\nstart=12345\nppid=0\nexe=hwscan.exe\npath=C:\\hwscan.exe\n");
  const auto after = plat::process_snapshot();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].pid, a.pid());
  // The snapshot does more than hide the stale entry: its file is gone too.
  EXPECT_FALSE(std::filesystem::exists(m.root() / "run/procs/1"));
  EXPECT_FALSE(plat::open_process(1).valid());
  EXPECT_TRUE(plat::process_module_path(b.pid()).empty());
}

TEST(ProcessTable, TwoMachinesNeverSeeEachOther) {
  TempMachine a;
  ProcessReaper reaper_a;
  install_program(a, "traywatch", "C:\\x\\traywatch.exe");
  plat::Process in_a = plat::start_process("C:\\x\\traywatch.exe", plat::kShowHide);
  ASSERT_TRUE(in_a.valid());
  {
    // The inner machine becomes the current one for this block. When it is destroyed the outer one
    // is current again, which the last check of the test needs.
    TempMachine b;
    ProcessReaper reaper_b;
    EXPECT_TRUE(plat::process_snapshot().empty());
    // The process is alive on the host, but its pid is not in this machine's table, and the table
    // decides.
    EXPECT_FALSE(plat::open_process(in_a.pid()).valid());
    install_program(b, "taskend", "C:\\x\\taskend.exe");
    plat::Process end = plat::start_process("C:\\x\\taskend.exe traywatch.exe", plat::kShowHide);
    ASSERT_TRUE(end.valid());
    ASSERT_TRUE(end.wait(ncutest::kEventWaitMs));
    // taskend was told to end traywatch.exe but finds none in its own machine, so it logs no end.
    EXPECT_TRUE(events_of("taskend", "action", "end").empty());
  }
  EXPECT_EQ(in_a.exit_code(), plat::STILL_ACTIVE);
  EXPECT_TRUE(listed("traywatch.exe"));
}

TEST(ProcessTable, ProgramStartedElsewhereEntersItself) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\Program Files\\App\\app.exe");
  const std::string host = m.host("C:\\Program Files\\App\\app.exe").string();
  // The strings are taken by value because posix_spawn wants writable pointers, and they have to
  // live until the call returns. The array must end with a null pointer.
  auto spawn_direct = [&](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // This child did not come from start_process, so its pid is handed to the reaper here.
    reaper.add(pid);
    return static_cast<int>(pid);
  };
  const int first = spawn_direct({host, "-class", "App", "-caption", "first"});
  auto e = probe_start(first);
  EXPECT_EQ(plat::event_field(e, "program"), "C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(plat::event_field(e, "previnstance"), "0");
  EXPECT_EQ(plat::event_field(e, "args"), "-class App -caption first");
  // The parent made no table entry for this child. The program writes it itself, at its own pace,
  // so the check has to poll.
  ASSERT_TRUE(wait_until([&] { return !plat::process_module_path(first).empty(); }));
  EXPECT_TRUE(listed("app.exe"));

  // A second instance of the same program file sees the first.
  plat::Process second = plat::start_process("\"C:\\Program Files\\App\\app.exe\" -exit 0", plat::kShowHide);
  ASSERT_TRUE(second.valid());
  e = probe_start(second.pid());
  // The first instance has a window and no -exit, so it is still running when the second one
  // starts and looks for it.
  EXPECT_EQ(plat::event_field(e, "previnstance"), "1");
  EXPECT_TRUE(second.wait(ncutest::kEventWaitMs));
}

// The machine is at rest once its programs have done their work: a program that ends has
// ended, an idle one has opened its window and waits for messages. A watched process that
// never rests holds the wait to its limit.
TEST(MachineRest, ComesOnceEveryProgramHasEndedOrWaits) {
  TempMachine m;
  ProcessReaper reaper;
  // This program writes a file and ends with 7, the next one stays open. Together they cover both
  // ways for a program to come to rest.
  m.write("C:\\tools\\setup.exe", ncutest::Installer().file("C:\\done.txt", "1").exit(7).bytes());
  m.write("C:\\tools\\idle.exe", ncutest::idle_program());
  plat::Process setup = plat::start_process("\"C:\\tools\\setup.exe\"", plat::kShowHide);
  plat::Process idle = plat::start_process("\"C:\\tools\\idle.exe\"", plat::kShowHide);
  ASSERT_TRUE(setup.valid() && idle.valid());
  ASSERT_TRUE(plat::wait_machine_at_rest(ncutest::kEventWaitMs));
  // Neither process was waited for by its handle. The results can be read here only because rest
  // includes the end of the setup program.
  EXPECT_EQ(setup.exit_code(), 7u);
  EXPECT_TRUE(plat::file_exists("C:\\done.txt"));
  EXPECT_EQ(idle.exit_code(), plat::STILL_ACTIVE);
  // The window is looked up by its caption alone, with no class given; 0 would mean that none was
  // found.
  EXPECT_NE(plat::find_window(std::nullopt, "idle.exe"), 0u);

  // A process outside the machine that never waits.
  const pid_t busy = ::fork();
  ASSERT_GE(busy, 0);
  // The forked child must never leave this block, or it would run the rest of the test a second
  // time.
  if (busy == 0) {
    // The variable is volatile so that the compiler keeps the loop and the process really uses the
    // processor.
    volatile unsigned spins = 0;
    for (;;) spins = spins + 1;
  }
  reaper.add(busy);
  plat::rest_watch(busy, true);
  // The other programs are at rest already, so it is the watched process alone that uses up the
  // limit.
  EXPECT_FALSE(plat::wait_machine_at_rest(100));
  // Once it is no longer watched, the process does not count, although it still spins. It runs
  // until the reaper ends it.
  plat::rest_watch(busy, false);
  EXPECT_TRUE(plat::wait_machine_at_rest(ncutest::kEventWaitMs));
  idle.terminate(0);
}

}  // namespace
