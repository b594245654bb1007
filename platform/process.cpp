#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/kv_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/running_image.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

extern char** environ;

// Pulled in by the platform library's link options, so that every program linked with the
// platform enters itself in the process table (see register_self).
extern "C" {
int ncu_process_autoregister = 1;
}

namespace plat {

namespace {

// How long terminate waits for the killed process to be gone, so that a snapshot taken
// right after it no longer lists the process.
constexpr int kTerminateWaitMs = 5000;

// ---------------------------------------------------------------- host process facts

struct HostStat {
  unsigned long long start = 0;
  char state = '?';
  int ppid = 0;
  int exit_status = -1;  // a zombie's wait status, -1 when the host does not give it
};

std::optional<HostStat> host_stat(int pid) {
  if (pid <= 0) return std::nullopt;
  auto bytes = host_read("/proc/" + std::to_string(pid) + "/stat");
  if (!bytes) return std::nullopt;
  // "pid (comm) state ppid ..."; comm may hold blanks and parentheses, so fields are
  // counted from the last ')'.
  const size_t close = bytes->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  const auto fields = split(std::string_view(*bytes).substr(close + 2), ' ');
  // fields[0] is field 3 (state); starttime is field 22.
  if (fields.size() < 20 || fields[0].empty()) return std::nullopt;
  HostStat st;
  st.state = fields[0][0];
  const auto ppid = parse_int(fields[1]);
  const auto start = parse_int(fields[19]);
  if (!ppid || !start || *start < 0) return std::nullopt;
  st.ppid = static_cast<int>(*ppid);
  st.start = static_cast<unsigned long long>(*start);
  // Field 52, the exit code in wait's form, set once the process is a zombie.
  if (fields.size() > 49) st.exit_status = static_cast<int>(parse_int(fields[49]).value_or(-1));
  return st;
}

bool is_gone_state(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

unsigned long long self_start() {
  static const unsigned long long s = [] {
    auto st = host_stat(::getpid());
    return st ? st->start : 0ULL;
  }();
  return s;
}

int pidfd_open_(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// ---------------------------------------------------------------- the process table

fs::path procs_dir() { return run_dir() / "procs"; }
fs::path exit_dir() { return run_dir() / "exit"; }

fs::path exit_file(int pid, unsigned long long start) {
  return exit_dir() / (std::to_string(pid) + "-" + std::to_string(start));
}

// Exit codes stay readable this long, so that every handle of the process reads the same
// code however late it looks; older ones are removed when another process leaves its code.
constexpr auto kExitCodeKeep = std::chrono::hours(1);

void prune_exit_codes() {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(exit_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    const auto t = fs::last_write_time(it->path(), ec2);
    if (!ec2 && now - t > kExitCodeKeep) fs::remove(it->path(), ec2);
  }
}

void write_exit_code(int pid, unsigned long long start, uint32_t code) {
  std::error_code ec;
  fs::create_directories(exit_dir(), ec);
  prune_exit_codes();
  host_replace(exit_file(pid, start), std::to_string(code));
}

std::optional<uint32_t> read_exit_code(int pid, unsigned long long start) {
  auto bytes = host_read(exit_file(pid, start));
  if (!bytes) return std::nullopt;
  const auto v = parse_int(*bytes);
  if (!v || *v < 0 || *v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// The 32-bit code of a wait status; 128 + the signal for a host signal.
uint32_t code_of_wait_status(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return 0;
}

struct TableEntry {
  ProcessEntry info;
  unsigned long long start = 0;
};

std::string entry_bytes(const TableEntry& e) {
  std::string s;
  kv_put(s, "pid", std::to_string(e.info.pid));
  kv_put(s, "start", std::to_string(e.start));
  kv_put(s, "ppid", std::to_string(e.info.parent_pid));
  kv_put(s, "exe", e.info.exe_name);
  kv_put(s, "path", e.info.module_path);
  kv_put(s, "show", e.info.show);
  kv_put(s, "cmd", e.info.command_line);
  kv_put(s, "image", e.info.image);
  return s;
}

std::optional<TableEntry> parse_entry(std::string_view bytes) {
  auto kv = kv_parse(bytes);
  TableEntry e;
  const auto pid = parse_int(kv["pid"]);
  const auto start = parse_int(kv["start"]);
  const auto ppid = parse_int(kv["ppid"]);
  if (!pid || !start || !ppid || *pid > std::numeric_limits<int>::max() || *ppid < 0 ||
      *ppid > std::numeric_limits<int>::max() || *start < 0)
    return std::nullopt;
  e.info.pid = static_cast<int>(*pid);
  e.start = static_cast<unsigned long long>(*start);
  e.info.parent_pid = static_cast<int>(*ppid);
  e.info.exe_name = kv["exe"];
  e.info.module_path = kv["path"];
  e.info.show = kv["show"];
  e.info.command_line = kv["cmd"];
  e.info.image = kv["image"];
  if (e.info.pid <= 0 || e.start == 0) return std::nullopt;
  return e;
}

// The entry of a live process, or nothing (a stale entry is removed on the way).
std::optional<TableEntry> live_entry(const fs::path& file) {
  auto bytes = host_read(file);
  if (!bytes) return std::nullopt;
  auto e = parse_entry(*bytes);
  if (e) {
    auto st = host_stat(e->info.pid);
    if (st && st->start == e->start && !is_gone_state(st->state)) return e;
  }
  ::unlink(file.c_str());
  return std::nullopt;
}

std::vector<TableEntry> live_entries() {
  std::vector<TableEntry> out;
  if (machine_root().empty()) return out;
  std::error_code ec;
  for (fs::directory_iterator it(procs_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (auto e = live_entry(it->path())) out.push_back(std::move(*e));
  }
  std::sort(out.begin(), out.end(), [](const TableEntry& a, const TableEntry& b) {
    return a.start != b.start ? a.start < b.start : a.info.pid < b.info.pid;
  });
  return out;
}

void write_entry(const TableEntry& e) {
  std::error_code ec;
  fs::create_directories(procs_dir(), ec);
  host_replace(procs_dir() / std::to_string(e.info.pid), entry_bytes(e));
}

// ---------------------------------------------------------------- children of this process

// Children started here and not yet reaped, and the exit codes of those reaped, keyed by
// pid and start stamp. Every handle of such a child reads its end from here.
struct Children {
  std::mutex mu;
  std::map<int, unsigned long long> running;
  std::map<std::pair<int, unsigned long long>, uint32_t> codes;
};

Children& children() {
  static Children c;
  return c;
}

// The 32-bit exit code of a reaped child: the one it left in run/exit/ (every program of
// ours leaves it, and a terminate leaves the code it gave), else its exit status.
uint32_t code_of_status(int pid, unsigned long long start, int status, bool have_status) {
  if (auto code = read_exit_code(pid, start)) return *code;
  return have_status ? code_of_wait_status(status) : 0;
}

void reap_children_locked(Children& c) {
  for (auto it = c.running.begin(); it != c.running.end();) {
    int status = 0;
    const pid_t r = ::waitpid(it->first, &status, WNOHANG);
    if (r == it->first || (r < 0 && errno == ECHILD)) {
      c.codes[{it->first, it->second}] = code_of_status(it->first, it->second, status, r == it->first);
      it = c.running.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- command lines

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_host_file(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The Windows path (case as on disk) of the program a first token names, or "".
std::string find_program(std::string name) {
  if (name.empty()) return {};
  const std::string last = win_file_name(name);
  if (last.empty()) return {};
  if (last.find('.') == std::string::npos) name += ".exe";
  std::vector<std::string> candidates;
  if (name.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(win_full_path(name));
  } else {
    const std::string me = program_path();
    if (!me.empty()) candidates.push_back(win_join(win_parent(me), name));
    candidates.push_back(win_join(current_dir(), name));
    const std::string windir = windows_dir();
    candidates.push_back(win_join(system_dir(), name));
    candidates.push_back(win_join(win_join(windir, "system"), name));
    candidates.push_back(win_join(windir, name));
  }
  for (const auto& c : candidates) {
    if (c.empty()) continue;
    const fs::path host = host_path(c);
    if (is_host_file(host)) return win_path_of(host);
  }
  return {};
}

struct Resolved {
  std::string program;  // Windows path
  std::string args;     // the text after the program's token
};

std::optional<Resolved> resolve_command(std::string_view cmd) {
  while (!cmd.empty() && is_blank(cmd.front())) cmd.remove_prefix(1);
  if (cmd.empty()) return std::nullopt;
  if (cmd.front() == '"') {
    const size_t end = cmd.find('"', 1);
    const std::string name(cmd.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    const std::string found = find_program(name);
    if (found.empty()) return std::nullopt;
    return Resolved{found, end == std::string_view::npos ? std::string() : std::string(cmd.substr(end + 1))};
  }
  // An unquoted token is taken up to a blank; while no program is found the next blank
  // is tried, so "C:\Program Files\a b\x.exe -y" tries "C:\Program.exe" first.
  size_t pos = 0;
  for (;;) {
    size_t blank = pos;
    while (blank < cmd.size() && !is_blank(cmd[blank])) ++blank;
    const std::string found = find_program(std::string(cmd.substr(0, blank)));
    if (!found.empty()) return Resolved{found, std::string(cmd.substr(blank))};
    if (blank >= cmd.size()) return std::nullopt;
    pos = blank + 1;
  }
}

std::string quote_arg(std::string_view a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string_view::npos) return std::string(a);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::vector<std::string> self_argv() {
  std::vector<std::string> out;
  auto bytes = host_read("/proc/self/cmdline");
  if (!bytes) return out;
  size_t start = 0;
  while (start < bytes->size()) {
    size_t nul = bytes->find('\0', start);
    if (nul == std::string::npos) nul = bytes->size();
    out.push_back(bytes->substr(start, nul - start));
    start = nul + 1;
  }
  return out;
}

fs::path self_exe() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// Windows has no execute bit, so a program file that the machine wrote (a download, a
// copy, a member the cabinet expander unpacked) gets the host's before it is started.
void make_startable(const fs::path& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  constexpr mode_t kExec = S_IXUSR | S_IXGRP | S_IXOTH;
  if ((st.st_mode & kExec) == kExec) return;
  ::chmod(host.c_str(), st.st_mode | kExec);
}

// True when this process was started by start_process (its NCU_PROGRAM, NCU_CMDLINE and
// NCU_SHOW are its own and not inherited by a program that some other code started).
bool started_by_us() {
  const char* prog = std::getenv("NCU_PROGRAM");
  if (!prog || !*prog || machine_root().empty()) return false;
  const auto argv = self_argv();
  return !argv.empty() && argv[0] == prog && same_file(host_path(prog), self_exe());
}

}  // namespace

// ---------------------------------------------------------------- public

std::string show_state_name(int show) {
  switch (show) {
    case kShowHide: return "hidden";
    case kShowNormalFocus: return "normal";
    case kShowMinimizedFocus: return "minimized";
    case kShowMaximizedFocus: return "maximized";
    case kShowNormalNoFocus: return "normal-nofocus";
    case kShowMinimizedNoFocus: return "minimized-nofocus";
    case kShowDefault: return "default";
    default: return "show-" + std::to_string(show);
  }
}

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && is_blank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !is_blank(text[i]))) {
      if (text[i] == '\\') {
        size_t count = 0;
        while (i < n && text[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && text[i] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (text[i] == '"') {
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += text[i++];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

Process::~Process() { close(); }

Process::Process(Process&& o) noexcept { *this = std::move(o); }

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    close();
    pid_ = o.pid_;
    start_ = o.start_;
    pidfd_ = o.pidfd_;
    child_ = o.child_;
    done_ = o.done_;
    code_ = o.code_;
    o.pid_ = 0;
    o.pidfd_ = -1;
  }
  return *this;
}

void Process::close() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  start_ = 0;
  child_ = false;
  done_ = false;
  code_ = 0;
}

bool Process::ended() {
  if (done_ || !valid()) return true;
  if (child_) {
    auto& c = children();
    std::lock_guard lock(c.mu);
    reap_children_locked(c);
    auto it = c.codes.find({pid_, start_});
    if (it != c.codes.end()) {
      done_ = true;
      code_ = it->second;
      return true;
    }
    if (c.running.count(pid_)) return false;
  }
  auto st = host_stat(pid_);
  if (st && st->start == start_ && !is_gone_state(st->state)) return false;
  done_ = true;
  // Not our child: the code it left, else what the host shows of a zombie.
  if (auto code = read_exit_code(pid_, start_))
    code_ = *code;
  else
    code_ = st && st->start == start_ && st->exit_status >= 0 ? code_of_wait_status(st->exit_status) : 0;
  return true;
}

uint32_t Process::exit_code() {
  if (!valid()) return 0;
  return ended() ? code_ : STILL_ACTIVE;
}

bool Process::wait(int timeout_ms) {
  if (!valid()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (ended()) return true;
    int slice = 10;
    if (timeout_ms != kInfinite) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      slice = static_cast<int>(std::min<long long>(left, slice));
    }
    if (pidfd_ >= 0) {
      // Readable once the process has ended; the short slice also catches a reap elsewhere.
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, timeout_ms == kInfinite ? 1000 : slice);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
  }
}

bool Process::terminate(uint32_t code) {
  if (!valid() || ended()) return false;
  write_exit_code(pid_, start_, code);
  int rc = -1;
  if (pidfd_ >= 0) rc = static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0));
  if (rc != 0 && pidfd_ < 0) {
    auto st = host_stat(pid_);
    if (st && st->start == start_) rc = ::kill(pid_, SIGKILL);
  }
  if (rc != 0) {
    ::unlink(exit_file(pid_, start_).c_str());
    return false;
  }
  log_event("process_terminate", {{"target", std::to_string(pid_)}, {"code", std::to_string(code)}});
  wait(kTerminateWaitMs);
  return true;
}

Process start_process(std::string_view command_line, int show, uint32_t* error) {
  return start_process_in(command_line, show, "", error);
}

Process start_process_in(std::string_view command_line, int show, std::string_view working_dir, uint32_t* error) {
  auto fail = [&](uint32_t e) {
    if (error) *error = e;
    return Process();
  };
  if (error) *error = kErrorSuccess;
  if (machine_root().empty()) return fail(kErrorFileNotFound);
  std::string cwd = current_dir();
  if (!working_dir.empty()) {
    cwd = win_full_path(working_dir);
    if (cwd.size() > 3 && cwd.back() == '\\') cwd.pop_back();
    std::error_code ec;
    const fs::path h = host_path(cwd);
    if (cwd.empty() || !fs::is_directory(h, ec)) return fail(kErrorDirectory);
    cwd = win_path_of(h);  // the case of what exists
  }
  auto resolved = resolve_command(command_line);
  if (!resolved) return fail(kErrorFileNotFound);
  const fs::path host = fs::absolute(host_path(resolved->program));
  make_startable(host);

  std::vector<std::string> args{resolved->program};
  for (auto& a : split_arguments(resolved->args)) args.push_back(std::move(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string trimmed_args = resolved->args;
  while (!trimmed_args.empty() && is_blank(trimmed_args.front())) trimmed_args.erase(0, 1);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("NCU_MACHINE=") || v.starts_with("NCU_CWD=") || v.starts_with("NCU_CMDLINE=") ||
        v.starts_with("NCU_ARGS=") || v.starts_with("NCU_SHOW=") || v.starts_with("NCU_PROGRAM="))
      continue;
    env.emplace_back(v);
  }
  env.push_back("NCU_MACHINE=" + fs::absolute(machine_root()).string());
  env.push_back("NCU_CWD=" + cwd);
  env.push_back("NCU_CMDLINE=" + std::string(command_line));
  env.push_back("NCU_ARGS=" + trimmed_args);
  env.push_back("NCU_SHOW=" + std::to_string(show));
  env.push_back("NCU_PROGRAM=" + resolved->program);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const fs::path host_cwd = host_path(cwd);
  std::error_code ec;
  if (fs::is_directory(host_cwd, ec)) posix_spawn_file_actions_addchdir_np(&fa, host_cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = 0;
  {
    // Hold the children lock across the spawn so that no reap runs between the child's
    // birth and its entry in the list.
    auto& c = children();
    std::lock_guard lock(c.mu);
    rc = ::posix_spawn(&pid, host.c_str(), &fa, &attr, argv.data(), envp.data());
    if (rc == 0) {
      auto st = host_stat(pid);
      c.running[pid] = st ? st->start : 0;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (rc == ENOENT) return fail(kErrorFileNotFound);
    if (rc == ENOEXEC) return fail(kErrorBadExeFormat);
    return fail(kErrorAccessDenied);
  }

  Process p;
  p.pid_ = pid;
  p.child_ = true;
  {
    auto& c = children();
    std::lock_guard lock(c.mu);
    p.start_ = c.running.count(pid) ? c.running[pid] : 0;
  }
  p.pidfd_ = pidfd_open_(pid);
  if (p.pidfd_ >= 0) ::fcntl(p.pidfd_, F_SETFD, FD_CLOEXEC);

  TableEntry e;
  e.start = p.start_;
  e.info.pid = pid;
  e.info.parent_pid = ::getpid();
  e.info.exe_name = win_file_name(resolved->program);
  e.info.module_path = resolved->program;
  e.info.show = show_state_name(show);
  e.info.command_line = std::string(command_line);
  e.info.image = host_file_identity(host_path(resolved->program));
  if (e.start) write_entry(e);
  log_event("process_start", {{"child", std::to_string(pid)},
                              {"program", resolved->program},
                              {"command", std::string(command_line)},
                              {"show", e.info.show}});
  return p;
}

Process open_process(int pid) {
  if (pid <= 0 || machine_root().empty()) return {};
  auto e = live_entry(procs_dir() / std::to_string(pid));
  if (!e) return {};
  Process p;
  p.pid_ = pid;
  p.start_ = e->start;
  p.pidfd_ = pidfd_open_(pid);
  if (p.pidfd_ >= 0) ::fcntl(p.pidfd_, F_SETFD, FD_CLOEXEC);
  // The pid may have been reused between the table read and the open.
  auto st = host_stat(pid);
  if (!st || st->start != e->start || is_gone_state(st->state)) return {};
  auto& c = children();
  std::lock_guard lock(c.mu);
  auto it = c.running.find(pid);
  p.child_ = it != c.running.end() && it->second == e->start;
  return p;
}

std::vector<ProcessEntry> process_snapshot() {
  std::vector<ProcessEntry> out;
  for (auto& e : live_entries()) out.push_back(std::move(e.info));
  return out;
}

bool enum_processes(uint32_t* ids, size_t capacity_bytes, size_t* bytes_returned) {
  if (bytes_returned) *bytes_returned = 0;
  if (machine_root().empty() || !ids) return false;
  const auto entries = live_entries();
  const size_t fit = std::min(entries.size(), capacity_bytes / sizeof(uint32_t));
  for (size_t i = 0; i < fit; ++i) ids[i] = static_cast<uint32_t>(entries[i].info.pid);
  if (bytes_returned) *bytes_returned = fit * sizeof(uint32_t);
  return true;
}

std::string process_module_path(int pid) {
  if (pid <= 0 || machine_root().empty()) return {};
  auto e = live_entry(procs_dir() / std::to_string(pid));
  return e ? e->info.module_path : std::string();
}

unsigned long long process_start_stamp(int pid) {
  auto st = host_stat(pid);
  return st && !is_gone_state(st->state) ? st->start : 0;
}

int current_process_id() { return static_cast<int>(::getpid()); }

std::string program_path() {
  if (machine_root().empty()) return {};
  const fs::path exe = self_exe();
  if (const char* prog = std::getenv("NCU_PROGRAM"); prog && *prog) {
    const fs::path h = host_path(prog);
    if (same_file(h, exe)) return win_path_of(h);
  }
  if (std::string w = win_path_of(exe); !w.empty()) return w;
  const auto argv = self_argv();
  if (!argv.empty() && !argv[0].empty()) {
    fs::path h = drive_letter(argv[0]) ? host_path(argv[0]) : fs::absolute(fs::path(argv[0])).lexically_normal();
    if (same_file(h, exe)) return win_path_of(h);
  }
  return {};
}

bool previous_instance() {
  const std::string me = program_path();
  if (me.empty()) return false;
  for (const auto& e : process_snapshot())
    if (e.pid != ::getpid() && iequals(e.module_path, me)) return true;
  return false;
}

std::string command_line() {
  if (started_by_us()) return std::getenv("NCU_CMDLINE") ? std::getenv("NCU_CMDLINE") : "";
  const auto argv = self_argv();
  std::string prog = program_path();
  if (prog.empty() && !argv.empty()) prog = argv[0];
  std::string out = quote_arg(prog);
  for (size_t i = 1; i < argv.size(); ++i) out += " " + quote_arg(argv[i]);
  return out;
}

std::string command_arguments() {
  if (started_by_us()) return std::getenv("NCU_ARGS") ? std::getenv("NCU_ARGS") : "";
  const auto argv = self_argv();
  std::string out;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) out += ' ';
    out += quote_arg(argv[i]);
  }
  return out;
}

int startup_show_state() {
  if (!started_by_us()) return kShowDefault;
  const auto show = parse_int(std::getenv("NCU_SHOW") ? std::getenv("NCU_SHOW") : "");
  return show && *show >= 0 && *show <= 0xFFFF ? static_cast<int>(*show) : kShowDefault;
}

namespace {

// A program of the machine leaves its 32-bit exit code in run/exit/ as it ends, so that
// every handle reads the same code: its parent, and any process that opened it by its id
// (the host gives a process's status to its parent only, and only 8 bits of it).
std::atomic<bool> exit_code_left{false};

void leave_exit_code(int status, void*) {
  if (exit_code_left.exchange(true)) return;
  write_exit_code(::getpid(), self_start(), static_cast<uint32_t>(status));
}

}  // namespace

void exit_process(uint32_t code) {
  if (!machine_root().empty() && !exit_code_left.exchange(true)) write_exit_code(::getpid(), self_start(), code);
  std::exit(static_cast<int>(code & 0xFF));
}

bool register_self() {
  if (machine_root().empty()) return false;
  const std::string path = program_path();
  if (path.empty()) return false;
  const unsigned long long start = self_start();
  if (!start) return false;
  const fs::path file = procs_dir() / std::to_string(::getpid());
  if (auto bytes = host_read(file)) {
    auto e = parse_entry(*bytes);
    if (e && e->start == start) return true;  // our parent entered us
  }
  TableEntry e;
  e.start = start;
  e.info.pid = ::getpid();
  e.info.parent_pid = static_cast<int>(::getppid());
  e.info.exe_name = win_file_name(path);
  e.info.module_path = path;
  e.info.show = show_state_name(startup_show_state());
  e.info.command_line = command_line();
  e.info.image = host_file_identity(host_path(path));
  std::error_code ec;
  fs::create_directories(procs_dir(), ec);
  // Link a finished file in place, so an entry that the parent writes meanwhile (it holds
  // the show state) is never overwritten; a stale entry of a dead process is replaced.
  const fs::path tmp = procs_dir() / (".self." + std::to_string(::getpid()));
  if (!host_replace(tmp, entry_bytes(e))) return false;
  bool ok = ::link(tmp.c_str(), file.c_str()) == 0;
  if (!ok && errno == EEXIST) {
    auto bytes = host_read(file);
    auto cur = bytes ? parse_entry(*bytes) : std::nullopt;
    ok = (cur && cur->start == start) || ::rename(tmp.c_str(), file.c_str()) == 0;
  }
  ::unlink(tmp.c_str());
  return ok;
}

namespace {

struct AutoRegister {
  AutoRegister() {
    if (!std::getenv("NCU_MACHINE")) return;
    try {
      if (register_self()) ::on_exit(leave_exit_code, nullptr);
    } catch (...) {
    }
  }
};
const AutoRegister auto_register;

}  // namespace

}  // namespace plat
