#include "platform/machine_rest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace plat {

namespace {

// The virtual clock asks at every step, often tens of thousands of times in a test, so a
// look costs few calls into the host: each process's stat file stays open and is read
// again from its start, and the table's folder is listed again only when it changed.
constexpr size_t kSmallFileBytes = 1024;

// A folder changed within this time of its listing may change again under the same
// modification time (the host's file times advance in coarse steps): it is listed again.
constexpr int64_t kListingSettleNs = 50'000'000;

unsigned long long number_at(std::string_view text, size_t& at) {
  unsigned long long v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') v = v * 10 + static_cast<unsigned>(text[at++] - '0');
  return v;
}

struct Stat {
  char state = '?';
  unsigned long long threads = 1;
  unsigned long long start = 0;
};

// State (field 3), thread count (field 20) and start stamp (field 22) of the text of a stat
// file of /proc; the name in parentheses may hold blanks, so fields are counted from the
// last ')'.
bool parse_stat(std::string_view text, Stat& st) {
  const size_t close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) return false;
  st.state = text[close + 2];
  size_t at = close + 2;
  for (int field = 3; at < text.size(); ++field) {
    if (field == 20) st.threads = number_at(text, at);
    if (field == 22) {
      st.start = number_at(text, at);
      return true;
    }
    while (at < text.size() && text[at] != ' ') ++at;
    ++at;
  }
  return false;
}

// Reads a stat file from its start through an open descriptor.
bool read_stat(int fd, Stat& st) {
  char buf[kSmallFileBytes];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  return n > 0 && parse_stat(std::string_view(buf, static_cast<size_t>(n)), st);
}

bool read_stat(const std::string& path, Stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = read_stat(fd, st);
  ::close(fd);
  return ok;
}

// A thread at work: running or ready to run, in an uninterruptible wait (a disc read, a
// parent while its child is spawned), or held by a tracer (a leak check at a program's end).
bool is_working(char state) { return state == 'R' || state == 'D' || state == 't' || state == 'W'; }

bool is_gone(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// Whether a wchan file names a wait ("0" when the thread is on a run queue).
bool names_a_wait(int wchan_fd) {
  char buf[kSmallFileBytes];
  const ssize_t n = wchan_fd >= 0 ? ::pread(wchan_fd, buf, sizeof buf, 0) : -1;
  return n > 0 && !(n == 1 && buf[0] == '0');
}

bool wait_names_given() {
  static const bool given = [] {
    for (const std::string& pid : {std::string("1"), std::to_string(::getppid())}) {
      const int fd = ::open(("/proc/" + pid + "/wchan").c_str(), O_RDONLY | O_CLOEXEC);
      const bool named = names_a_wait(fd);
      if (fd >= 0) ::close(fd);
      if (named) return true;
    }
    return false;
  }();
  return given;
}

// Whether a thread that shows no working state waits indeed: the kernel names where it
// waits (its wchan file) only while it is off every run queue. A thread shows the state of
// its wait from the moment it prepares to wait, while it still runs (an ending program that
// reaps its leak checker's tracer) or is preempted before it sleeps.
//
// A kernel may name no waits (built without its symbol table, or to a reader without the
// right to trace): asked once, of the host's first process and of this one's parent, which
// nearly always wait. Where it names none, a thread's state stands for its wait, and the
// second look alone holds.
bool waits(int wchan_fd) { return !wait_names_given() || names_a_wait(wchan_fd); }

int open_wchan(const std::string& folder) { return ::open((folder + "/wchan").c_str(), O_RDONLY | O_CLOEXEC); }

// What a look saw of the threads that wait: each one's id, how long it has run and how
// often it was put on a processor (its schedstat file; the figures of a thread off the run
// queues are up to date). A thread that has run between two looks shows other figures in
// the second.
using Runs = std::vector<unsigned long long>;

void note_runs(int fd, unsigned long long tid, Runs& runs) {
  char buf[kSmallFileBytes];
  const ssize_t n = fd >= 0 ? ::pread(fd, buf, sizeof buf, 0) : -1;
  // "run time, time waiting for a processor, times run"; without the file (a host that
  // does not keep it) the figures are 0 and only the thread's id is compared.
  const std::string_view text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  size_t at = 0;
  const unsigned long long ran_ns = number_at(text, at);
  ++at;
  number_at(text, at);
  ++at;
  const unsigned long long times = number_at(text, at);
  runs.insert(runs.end(), {tid, ran_ns, times});
}

int open_schedstat(const std::string& folder) { return ::open((folder + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC); }

// The stat, wchan and schedstat files of one thread, open.
struct Task {
  int tid = 0;
  int fd = -1;
  int wchan_fd = -1;
  int sched_fd = -1;
};

// A process looked at: its start stamp, its main thread's stat, wchan and schedstat files
// and list of children, open.
struct Looked {
  unsigned long long start = 0;
  int fd = -1;
  int wchan_fd = -1;
  int sched_fd = -1;
  int children_fd = -1;
  bool seen = false;  // in the last look
  // The files of the other threads of a process that has more, and how many threads it had
  // when they were listed.
  std::vector<Task> tasks;
  unsigned long long tasks_listed = 0;
};

void close_tasks(Looked& l) {
  for (const Task& t : l.tasks) {
    ::close(t.fd);
    if (t.wchan_fd >= 0) ::close(t.wchan_fd);
    if (t.sched_fd >= 0) ::close(t.sched_fd);
  }
  l.tasks.clear();
  l.tasks_listed = 0;
}

// Opens the stat file of every thread of the process but its main thread.
void tasks_list(int pid, Looked& l, unsigned long long threads) {
  close_tasks(l);
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return;
  const std::string main_thread = std::to_string(pid);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9' || main_thread == e->d_name) continue;
    const std::string folder = tasks + "/" + e->d_name;
    const int fd = ::open((folder + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) l.tasks.push_back({std::atoi(e->d_name), fd, open_wchan(folder), open_schedstat(folder)});
  }
  ::closedir(dir);
  l.tasks_listed = threads;
}

struct Watch {
  std::mutex mu;
  std::map<int, unsigned long long> outside;  // pid and start stamp
  std::map<int, Looked> looked;               // by pid
  // The machine whose table is looked at, its table's folder and the folder's last listing:
  // its modification time, when it was listed (host clock), and each entry's pid and start.
  std::string machine, table;
  struct timespec listed_time {};
  int64_t listed_at_ns = 0;
  std::vector<std::pair<int, unsigned long long>> entries;
};

Watch& watch() {
  static Watch w;
  return w;
}

void forget(std::map<int, Looked>::iterator it, Watch& w) {
  close_tasks(it->second);
  if (it->second.fd >= 0) ::close(it->second.fd);
  if (it->second.wchan_fd >= 0) ::close(it->second.wchan_fd);
  if (it->second.sched_fd >= 0) ::close(it->second.sched_fd);
  if (it->second.children_fd >= 0) ::close(it->second.children_fd);
  w.looked.erase(it);
}

// Whether a child of the process's main thread that is no program of the machine is at
// work: a leak checker's tracer, which the ending program waits for. Notes the runs of
// those that wait.
bool child_at_work(const Looked& l, Runs& runs) {
  char buf[kSmallFileBytes];
  const ssize_t n = l.children_fd >= 0 ? ::pread(l.children_fd, buf, sizeof buf, 0) : -1;
  const std::string_view children(buf, n > 0 ? static_cast<size_t>(n) : 0);
  for (size_t at = 0; at < children.size(); ++at) {
    const unsigned long long child = number_at(children, at);
    Stat st;
    const std::string folder = "/proc/" + std::to_string(child);
    if (child == 0 || !read_stat(folder + "/stat", st) || is_gone(st.state)) continue;
    const int wchan_fd = is_working(st.state) ? -1 : open_wchan(folder);
    const bool waiting = waits(wchan_fd);
    if (wchan_fd >= 0) ::close(wchan_fd);
    if (!waiting) return true;
    const int fd = open_schedstat(folder);
    note_runs(fd, child, runs);
    if (fd >= 0) ::close(fd);
  }
  return false;
}

// Whether the process with this id, started at `start`, has a thread at work; nullopt when
// no such process lives (it ended, or the id is another's now). Notes the runs of the
// threads that wait.
std::optional<bool> process_at_work(Watch& w, int pid, unsigned long long start, Runs& runs) {
  auto it = w.looked.find(pid);
  if (it != w.looked.end() && it->second.start != start) {
    forget(it, w);
    it = w.looked.end();
  }
  if (it == w.looked.end()) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const int fd = ::open((proc + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const int children_fd = ::open((proc + "/task/" + std::to_string(pid) + "/children").c_str(), O_RDONLY | O_CLOEXEC);
    Looked l;
    l.start = start;
    l.fd = fd;
    l.wchan_fd = open_wchan(proc);
    l.sched_fd = open_schedstat(proc);
    l.children_fd = children_fd;
    it = w.looked.emplace(pid, std::move(l)).first;
  }
  it->second.seen = true;
  Stat st;
  if (!read_stat(it->second.fd, st) || st.start != start || is_gone(st.state)) {
    forget(it, w);
    return std::nullopt;
  }
  if (is_working(st.state) || !waits(it->second.wchan_fd) || child_at_work(it->second, runs)) return true;
  note_runs(it->second.sched_fd, static_cast<unsigned long long>(pid), runs);
  if (st.threads <= 1) {
    close_tasks(it->second);
    return false;
  }
  // The threads are listed again when their number changed or one of them ended.
  Looked& l = it->second;
  const size_t noted = runs.size();
  for (int round = 0; round < 2; ++round) {
    runs.resize(noted);
    if (l.tasks_listed != st.threads) tasks_list(pid, l, st.threads);
    bool ended = false;
    for (const Task& task : l.tasks) {
      Stat t;
      if (!read_stat(task.fd, t) || is_gone(t.state)) {
        ended = true;
        continue;
      }
      if (is_working(t.state) || !waits(task.wchan_fd)) return true;
      note_runs(task.sched_fd, static_cast<unsigned long long>(task.tid), runs);
    }
    if (!ended) return false;
    l.tasks_listed = 0;
  }
  return false;
}

// The number after "key=" at the start of a line of a table entry ("key=value" lines).
unsigned long long entry_number(std::string_view entry, std::string_view key) {
  for (size_t at = 0; at < entry.size();) {
    size_t end = entry.find('\n', at);
    if (end == std::string_view::npos) end = entry.size();
    const std::string_view line = entry.substr(at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      size_t digits = key.size() + 1;
      return number_at(line, digits);
    }
    at = end + 1;
  }
  return 0;
}

int64_t host_now_ns() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Lists the machine's process table again when its folder may have changed since.
void table_list(Watch& w) {
  const char* machine = std::getenv("NCU_MACHINE");
  if (!machine || !*machine) {
    w.machine.clear();
    w.entries.clear();
    return;
  }
  if (w.machine != machine) {
    w.machine = machine;
    w.table = (run_dir() / "procs").string();
    w.listed_at_ns = 0;
  }
  struct stat folder {};
  if (::stat(w.table.c_str(), &folder) != 0) {
    w.entries.clear();
    w.listed_at_ns = 0;
    return;
  }
  const int64_t changed_ns = static_cast<int64_t>(folder.st_mtim.tv_sec) * 1'000'000'000 + folder.st_mtim.tv_nsec;
  if (w.listed_at_ns != 0 && folder.st_mtim.tv_sec == w.listed_time.tv_sec &&
      folder.st_mtim.tv_nsec == w.listed_time.tv_nsec && w.listed_at_ns - changed_ns > kListingSettleNs)
    return;
  w.listed_at_ns = host_now_ns();
  w.listed_time = folder.st_mtim;
  w.entries.clear();
  DIR* dir = ::opendir(w.table.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' || e->d_name[0] == '\0') continue;
    const std::string path = w.table + "/" + e->d_name;
    char buf[kSmallFileBytes];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    const std::string_view entry(buf, n > 0 ? static_cast<size_t>(n) : 0);
    const unsigned long long pid = entry_number(entry, "pid"), start = entry_number(entry, "start");
    if (pid > 0 && pid <= 0x7fffffff && start > 0) w.entries.emplace_back(static_cast<int>(pid), start);
  }
  ::closedir(dir);
}

// Whether a process of the machine other than this one, or a watched one, is at work; when
// none is, `runs` holds the runs of every thread looked at.
bool at_work(Runs& runs) {
  auto& w = watch();
  std::lock_guard lock(w.mu);
  runs.clear();
  for (auto& [pid, l] : w.looked) l.seen = false;
  table_list(w);
  const int self = static_cast<int>(::getpid());
  bool working = false;
  for (const auto& [pid, start] : w.entries)
    if (pid != self && process_at_work(w, pid, start, runs).value_or(false)) {
      working = true;
      break;
    }
  if (!working)
    for (const auto& [pid, start] : w.outside)
      if (process_at_work(w, pid, start, runs).value_or(false)) {
        working = true;
        break;
      }
  // Processes no longer listed are not looked at again.
  if (!working)
    for (auto it = w.looked.begin(); it != w.looked.end();) {
      auto next = std::next(it);
      if (!it->second.seen) forget(it, w);
      it = next;
    }
  return working;
}

}  // namespace

void rest_watch(int pid, bool on) {
  auto& w = watch();
  std::lock_guard lock(w.mu);
  if (!on) {
    w.outside.erase(pid);
    return;
  }
  Stat st;
  if (read_stat("/proc/" + std::to_string(pid) + "/stat", st) && !is_gone(st.state)) w.outside[pid] = st.start;
}

bool wait_machine_at_rest(int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // A look reads the threads one after another, not at one instant: a thread read while it
  // waits may be woken by one read after it, which then waits or ends (an ending program
  // waits for its leak checker's tracer, which ends and wakes it), and the look finds both
  // waiting. So rest has come only when a second look finds every thread waiting again
  // and none of them run since the first: then all of them waited at once, at the end of
  // the first look.
  Runs before, now;
  bool rest_before = false;
  for (;;) {
    const bool working = at_work(now);
    if (!working && rest_before && now == before) return true;
    const bool look_again = !working && !rest_before;
    rest_before = !working;
    before.swap(now);
    if (look_again) continue;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace plat
