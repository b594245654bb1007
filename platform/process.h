#pragma once
// Processes of the machine. A program is started from a command line by the Windows rules
// (the first token names the program: quoted, or unquoted and tried by prefix where the path
// holds blanks, ".exe" added to a name without extension, a bare name searched in the
// parent's program folder, the current folder, the system folders and the Windows folder).
// The file at that Windows path is an ordinary Linux executable and runs as a real process
// with NCU_MACHINE, the current folder (NCU_CWD and the host working folder) and the
// command line (NCU_CMDLINE) of its parent.
//
// The machine keeps a process table in run/procs/, one entry a process: pid, host start
// stamp, parent, exe name, Windows path of the program file, show state, command line.
// Snapshots, opens and kills see only the entries of this machine whose process is still
// alive (checked against /proc; stale entries are dropped), so two machines on one host
// never see each other's processes.
//
// Registration: start_process enters the child before it returns, so the child is visible
// at once. A program of ours started some other way (from a shell or a test) enters itself
// at start: a static initialiser of this file runs register_self() in every program linked
// with the platform library, when NCU_MACHINE is set and the program's file lies inside the
// machine.
//
// Exit codes are 32-bit as on Windows: STILL_ACTIVE (259) while a process runs, then the
// code it ended with, the same through every handle. The host hands a status to the parent
// only, and only 8 bits of it, so every program of the machine leaves its whole code in
// run/exit/ as it ends (exit_process, or a return from main), and terminate leaves the code
// it gave; the codes stay there an hour.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr uint32_t STILL_ACTIVE = 259;
constexpr int kInfinite = -1;

// Show states of a started program's window (the values that Shell's window styles and the
// SW_ constants share).
enum ShowState : int {
  kShowHide = 0,
  kShowNormalFocus = 1,
  kShowMinimizedFocus = 2,
  kShowMaximizedFocus = 3,
  kShowNormalNoFocus = 4,
  kShowMinimizedNoFocus = 6,
  kShowDefault = 10,
};

// "hidden", "normal", "minimized", "maximized", "normal-nofocus", "minimized-nofocus",
// "default" (the names the process table and the event log use).
std::string show_state_name(int show);

// Windows error codes that the process services set.
enum ProcessError : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorAccessDenied = 5,
  kErrorInvalidParameter = 87,
  kErrorBadExeFormat = 193,
  kErrorDirectory = 267,
};

// A handle of a process (what OpenProcess or CreateProcess gives). Closing the handle leaves
// the process running.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool valid() const { return pid_ > 0; }
  int pid() const { return pid_; }

  // GetExitCodeProcess: STILL_ACTIVE while the process runs, then its exit code.
  uint32_t exit_code();

  // WaitForSingleObject on the process: true when it has ended within timeout_ms
  // (kInfinite waits without limit). Nothing else runs meanwhile.
  bool wait(int timeout_ms);

  // TerminateProcess: ends the process with this exit code; true when it was running and is
  // gone when this returns.
  bool terminate(uint32_t code);

  void close();

 private:
  friend Process start_process_in(std::string_view, int, std::string_view, uint32_t*);
  friend Process open_process(int);
  bool ended();

  int pid_ = 0;
  unsigned long long start_ = 0;
  int pidfd_ = -1;
  bool child_ = false;
  bool done_ = false;
  uint32_t code_ = 0;
};

// CreateProcess without a separate program name. An invalid handle when the program cannot
// be started; error (when given) receives the Windows error code. Logs a "process_start"
// event with the child's pid, program path, command line and show state. Windows has no
// execute bit: any file of the machine may be started (a download, a copy, an unpacked
// member); one that holds no program fails with kErrorBadExeFormat.
Process start_process(std::string_view command_line, int show, uint32_t* error = nullptr);

// The same with the child's current folder given (CreateProcess's current directory): the
// child starts there, and this process's current drive and folders stay as they are. An
// empty folder means this process's current folder; a folder that does not exist fails
// with kErrorDirectory.
Process start_process_in(std::string_view command_line, int show, std::string_view working_dir,
                         uint32_t* error = nullptr);

// OpenProcess: a handle of a live process of this machine, or an invalid one.
Process open_process(int pid);

struct ProcessEntry {
  int pid = 0;
  int parent_pid = 0;
  std::string exe_name;     // "hwscan.exe": the last part of the program's Windows path
  std::string module_path;  // "C:\Program Files\Norvik\update\hwscan.exe"
  std::string show;         // show_state_name of its start
  std::string command_line;
  std::string image;  // host identity of the program file at the start (running_image.h)
};

// The process snapshot: the live processes of this machine, oldest first.
std::vector<ProcessEntry> process_snapshot();

// EnumProcesses: writes the ids of the machine's live processes into ids (capacity_bytes
// long) and the number of bytes written into bytes_returned; a full buffer means that more
// ids may not have fitted. False when the table cannot be read.
bool enum_processes(uint32_t* ids, size_t capacity_bytes, size_t* bytes_returned);

// Full Windows path of the first module (the program file) of a live process of this
// machine; empty when there is none.
std::string process_module_path(int pid);

// Host start stamp of a live process (not a zombie); 0 when there is none. With the pid it
// tells a process from a later one that reuses the pid.
unsigned long long process_start_stamp(int pid);

// This process: its id, the Windows path of its program file (App.Path plus App.EXEName,
// empty when it does not run from the machine), and whether another live process of this
// machine runs the same program file (App.PrevInstance).
int current_process_id();
std::string program_path();
bool previous_instance();

// The command line this process was started with (GetCommandLine) and the text after the
// program's name with the blanks before it removed (Command$).
std::string command_line();
std::string command_arguments();

// The show state this process was started with (kShowDefault when not started by us).
int startup_show_state();

// ExitProcess: ends this process with a 32-bit exit code.
[[noreturn]] void exit_process(uint32_t code);

// Enters this process in the machine's process table when it is not there yet (see the
// head of this file); false when there is no machine or the program is not inside it.
bool register_self();

// Splits the text after a program's name into arguments by the C runtime's rules
// (blanks separate, double quotes group, backslashes before a quote escape).
std::vector<std::string> split_arguments(std::string_view text);

}  // namespace plat
