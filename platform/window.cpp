/*
 * Lets processes of one machine create windows, find each other's and exchange messages, using
 * record files and Unix sockets in place of a window server. Each window is a small file in
 * run/windows that any process can read; its owner also keeps it in the process-wide channel, with
 * the procedure, the listening socket and the queue of posted messages. A message to a window of
 * this process runs or is queued directly, while one to another process travels as a frame over a
 * new connection. Incoming frames are taken only when the owner dispatches or waits for an answer,
 * so a program with windows must dispatch regularly.
 */
#include "platform/window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>

#include "platform/events.h"
#include "platform/hostfile.h"
#include "platform/kv_lines.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/text.h"

namespace plat {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A peer that connected must deliver its whole message within this time.
constexpr int kFrameReadTimeoutMs = 2000;
constexpr uint32_t kFrameMagic = 0x57554E43;  // "NCUW"
// 64 MiB (67108864 bytes). The reader compares the announced size with this before it allocates,
// so a bad header cannot make it reserve gigabytes.
constexpr uint32_t kMaxFrameData = 64u << 20;
constexpr Hwnd kFirstHwnd = 0x10010;
// The platform's own message that carries SetWindowLong to the window's process; it never
// reaches a window procedure.
constexpr uint32_t kMsgStyleSet = 0x7FF1;

// The values go over the wire. A send frame keeps its connection open for an 8-byte result; a post
// frame gets no reply.
enum FrameKind : uint8_t { kFrameSend = 1, kFramePost = 2 };

fs::path windows_dir() { return run_dir() / "windows"; }
fs::path msg_dir() { return run_dir() / "msg"; }

// The record's file name: eight lower-case digits padded with zeros, so 0x10010 becomes
// "00010010".
std::string hwnd_name(Hwnd h) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

// The start stamp is part of the name because the system reuses process ids: pid 1234 started at
// stamp 5678 listens on "1234-5678.sock", and a later process 1234 gets another path.
fs::path socket_path(const fs::path& machine, int pid, unsigned long long start) {
  return machine / "run" / "msg" / (std::to_string(pid) + "-" + std::to_string(start) + ".sock");
}

unsigned long long self_stamp() { return process_start_stamp(::getpid()); }

// ---------------------------------------------------------------- records

struct Record {
  WindowInfo info;
  // Start stamp of the owning process. With the pid it tells the real owner from a later process
  // that got the same pid.
  unsigned long long start = 0;
};

// Numbers are written in decimal. The keys must stay those parse_record reads, since programs
// built at different times share the folder.
std::string record_bytes(const Record& r) {
  std::string s;
  kv_put(s, "hwnd", std::to_string(r.info.hwnd));
  kv_put(s, "pid", std::to_string(r.info.pid));
  kv_put(s, "start", std::to_string(r.start));
  kv_put(s, "class", r.info.class_name);
  kv_put(s, "caption", r.info.caption);
  kv_put(s, "visible", r.info.visible ? "1" : "0");
  kv_put(s, "owner", std::to_string(r.info.owner));
  kv_put(s, "style", std::to_string(r.info.style));
  kv_put(s, "parent", std::to_string(r.info.parent));
  return s;
}

// Handle, pid, start stamp and owner are required, and a record without them is refused as a
// whole; a bad style or parent just keeps its default.
std::optional<Record> parse_record(std::string_view bytes) {
  auto kv = kv_parse(bytes);
  Record r;
  const auto hwnd = parse_int(kv["hwnd"]);
  const auto pid = parse_int(kv["pid"]);
  const auto start = parse_int(kv["start"]);
  const auto owner = parse_int(kv["owner"]);
  constexpr long long kMaxHwnd = 0xFFFFFFFFLL;
  // Ranges are checked on the 64-bit values, before the casts: a handle of 4294967296 is refused
  // here, where a cast first would have turned it into 0.
  if (!hwnd || !pid || !start || !owner || *hwnd < 0 || *hwnd > kMaxHwnd || *owner < 0 || *owner > kMaxHwnd ||
      *pid > std::numeric_limits<int>::max() || *start < 0)
    return std::nullopt;
  r.info.hwnd = static_cast<Hwnd>(*hwnd);
  r.info.pid = static_cast<int>(*pid);
  r.start = static_cast<unsigned long long>(*start);
  r.info.owner = static_cast<Hwnd>(*owner);
  r.info.class_name = kv["class"];
  r.info.caption = kv["caption"];
  r.info.visible = kv["visible"] == "1";
  // Style and parent: absent in records of older programs, read as none.
  const auto style = parse_int(kv["style"]);
  const auto parent = parse_int(kv["parent"]);
  if (style && *style >= 0 && *style <= kMaxHwnd) r.info.style = static_cast<uint32_t>(*style);
  if (parent && *parent >= 0 && *parent <= kMaxHwnd) r.info.parent = static_cast<Hwnd>(*parent);
  if (!r.info.hwnd || r.info.pid <= 0) return std::nullopt;
  return r;
}

// Reads the directory; records of processes that are gone are removed with their sockets.
std::vector<Record> live_records() {
  std::vector<Record> out;
  if (machine_root().empty()) return out;
  // One stamp lookup for each process, however many windows it has; this also judges all its
  // records in one pass by the same answer.
  std::map<int, unsigned long long> stamps;
  std::error_code ec;
  for (fs::directory_iterator it(windows_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Dot files are not windows. The handle counter ".next" lives in this folder and would
    // otherwise be deleted below as an unreadable record.
    if (name.empty() || name[0] == '.') continue;
    auto bytes = host_read(it->path());
    if (!bytes) continue;
    auto r = parse_record(*bytes);
    if (r) {
      auto st = stamps.find(r->info.pid);
      if (st == stamps.end()) st = stamps.emplace(r->info.pid, process_start_stamp(r->info.pid)).first;
      // A stamp that differs means the owner ended, even if its pid is in use again. Such a record
      // falls through to the removal, as does one that could not be parsed.
      if (st->second == r->start) {
        out.push_back(std::move(*r));
        continue;
      }
      ::unlink(socket_path(machine_root(), r->info.pid, r->start).c_str());
    }
    ::unlink(it->path().c_str());
  }
  // Directory order is arbitrary; sorting by handle makes enumeration repeatable and lets
  // find_window settle on the lowest matching handle.
  std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.info.hwnd < b.info.hwnd; });
  return out;
}

// Reads just the one file, with the same liveness test and cleanup as live_records. Looking up a
// window can therefore delete its record when the owner is gone.
std::optional<Record> live_record(Hwnd h) {
  if (!h || machine_root().empty()) return std::nullopt;
  const fs::path file = windows_dir() / hwnd_name(h);
  auto bytes = host_read(file);
  if (!bytes) return std::nullopt;
  auto r = parse_record(*bytes);
  if (r && process_start_stamp(r->info.pid) == r->start) return r;
  if (r) ::unlink(socket_path(machine_root(), r->info.pid, r->start).c_str());
  ::unlink(file.c_str());
  return std::nullopt;
}

Hwnd allocate_hwnd() {
  std::error_code ec;
  fs::create_directories(windows_dir(), ec);
  // Reading and advancing the counter must happen under one lock, or two processes could be given
  // the same handle.
  HostLock lock(windows_dir());
  const fs::path counter = windows_dir() / ".next";
  Hwnd next = kFirstHwnd;
  if (auto bytes = host_read(counter)) {
    if (auto n = parse_int(*bytes); n && *n >= 0 && *n <= 0xFFFFFFFFLL) next = static_cast<Hwnd>(*n);
  }
  // Handles are even, never 0 and never the broadcast handle.
  if (next < kFirstHwnd || next >= 0xFFFFFF00u) next = kFirstHwnd;
  Hwnd h = next;
  if (h == kHwndBroadcast) h += 2;
  // The counter holds the next handle in decimal. With no counter file the first call returns
  // 0x10010 (65552) and stores 65554, which the second call returns.
  host_replace(counter, std::to_string(h + 2));
  return h;
}

// ---------------------------------------------------------------- sockets

// Binds or connects fd to a socket path; a path too long for sun_path is reached through
// its folder's descriptor.
int socket_call(int fd, const fs::path& path, bool bind_it) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  int dirfd = -1;
  std::string target = path.string();
  // The size must stay below that of sun_path, because the terminating zero is copied as well.
  if (target.size() >= sizeof a.sun_path) {
    dirfd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    // The kernel resolves this short path through the open folder, so dirfd has to stay open until
    // bind or connect has returned.
    target = "/proc/self/fd/" + std::to_string(dirfd) + "/" + path.filename().string();
    if (target.size() >= sizeof a.sun_path) {
      ::close(dirfd);
      errno = ENAMETOOLONG;
      return -1;
    }
  }
  std::memcpy(a.sun_path, target.c_str(), target.size() + 1);
  const int rc = bind_it ? ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a)
                         : ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // close may change errno, and connect_to decides from it whether to try again.
  const int saved = errno;
  if (dirfd >= 0) ::close(dirfd);
  errno = saved;
  return rc;
}

// Whole milliseconds, rounded down, so less than one left counts as expired. The cap keeps the
// value within the int that poll takes.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Sends everything or returns false; on false a part may already have gone out. The deadline is
// looked at only when the socket is full, so a send that never blocks succeeds even with no time
// left.
bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a peer that has closed into an error return; without it SIGPIPE could end
    // this process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = ms_left(deadline);
      if (left == 0) return false;
      // The result of poll is not needed: the loop sends again, and that call or the deadline
      // decides.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, left);
      continue;
    }
    return false;
  }
  return true;
}

// Fills exactly size bytes or fails. The peer closing early is a failure too, so a cut-off frame
// is never taken for a whole one.
bool read_all(int fd, char* buf, size_t size, Clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, buf + done, size - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int left = ms_left(deadline);
    if (left == 0) return false;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return true;
}

// Copies the value in the host's own byte order, which is enough because both ends run on the same
// host. memcpy also avoids unaligned access, since the one-byte kind shifts the fields after it.
template <typename T>
void put(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

// Moves p past the value, so the reads in decode must keep the order of the writes in encode.
template <typename T>
T get(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  p += sizeof(T);
  return v;
}

// Magic, kind, handle, message, wparam, lparam, copydata id and data length: 41 bytes without
// padding. It must change together with encode and decode.
constexpr size_t kFrameHead = 4 + 1 + 4 + 4 + 8 + 8 + 8 + 4;

std::string encode(FrameKind kind, const WindowMessage& m) {
  std::string s;
  put<uint32_t>(s, kFrameMagic);
  put<uint8_t>(s, kind);
  put<uint32_t>(s, m.hwnd);
  put<uint32_t>(s, m.msg);
  put<uint64_t>(s, m.wparam);
  put<int64_t>(s, m.lparam);
  put<uint64_t>(s, m.copydata_id);
  put<uint32_t>(s, static_cast<uint32_t>(m.data.size()));
  s += m.data;
  return s;
}

bool decode(int fd, FrameKind& kind, WindowMessage& m) {
  // One deadline covers header and data together, so a slow peer holds up the dispatching process
  // for about two seconds at most.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kFrameReadTimeoutMs);
  char head[kFrameHead];
  if (!read_all(fd, head, sizeof head, deadline)) return false;
  const char* p = head;
  if (get<uint32_t>(p) != kFrameMagic) return false;
  // The kind is not checked here; take_incoming closes a connection of another kind without acting
  // on it.
  kind = static_cast<FrameKind>(get<uint8_t>(p));
  m.hwnd = get<uint32_t>(p);
  m.msg = get<uint32_t>(p);
  m.wparam = get<uint64_t>(p);
  m.lparam = get<int64_t>(p);
  m.copydata_id = get<uint64_t>(p);
  const uint32_t size = get<uint32_t>(p);
  if (size > kMaxFrameData) return false;
  m.data.assign(size, '\0');
  return size == 0 || read_all(fd, m.data.data(), size, deadline);
}

// Opens a connection to the process that owns a window; -1 when it is gone.
int connect_to(const Record& r, Clock::time_point deadline) {
  const fs::path path = socket_path(machine_root(), r.info.pid, r.start);
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (socket_call(fd, path, false) == 0) return fd;
    const int err = errno;
    ::close(fd);
    // A full queue of pending connections: the owner is busy; try again until the bound.
    if ((err == EAGAIN || err == EINTR) && ms_left(deadline) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    return -1;
  }
}

// ---------------------------------------------------------------- this process's windows

struct OwnWindow {
  // The owner's working copy. Changes are made here first and then written to the file that other
  // processes read.
  Record rec;
  // May be empty; messages to such a window then give 0.
  WindowProc proc;
};

struct Channel {
  fs::path machine;     // the machine whose directory holds our windows
  std::string spelled;  // NCU_MACHINE as it named that machine
  bool known = false;   // spelled names the machine of this channel
  // This process's start stamp, used in its records and its socket name.
  unsigned long long start = 0;
  // Stays -1 until the first window is created, then serves all windows of the process.
  int listen_fd = -1;
  std::map<Hwnd, OwnWindow> windows;
  // Posted messages in order of arrival, for all windows together.
  std::deque<WindowMessage> posted;

  ~Channel() { reset(); }

  // The files are removed first, because their paths need machine, start and the window list that
  // are cleared afterwards. It also runs from the destructor, so a normal exit leaves no records
  // behind.
  void reset() {
    if (!machine.empty()) {
      for (const auto& [h, w] : windows) ::unlink((machine / "run" / "windows" / hwnd_name(h)).c_str());
      if (listen_fd >= 0) ::unlink(socket_path(machine, ::getpid(), start).c_str());
    }
    if (listen_fd >= 0) ::close(listen_fd);
    listen_fd = -1;
    windows.clear();
    posted.clear();
    machine.clear();
    known = false;
  }
};

// One channel for the process. Nothing here locks it, so window calls and dispatching belong on
// one thread.
Channel& chan() {
  static Channel c;
  return c;
}

// The channel of the current machine; a process (a test) that moved to another machine
// leaves its windows of the old one behind.
Channel& current_channel() {
  Channel& c = chan();
  // The machine's root is a function of how NCU_MACHINE spells it (machine_root keeps it by
  // the spelling), so an unchanged spelling is the same machine: the dispatch after every
  // piece of a transfer does no path work.
  const char* v = std::getenv("NCU_MACHINE");
  const std::string_view spelled = v ? v : "";
  if (c.known && c.spelled == spelled) return c;
  const fs::path root = machine_root();
  // Another spelling of the same root keeps the windows; only a different root resets the channel.
  if (c.machine != root) {
    c.reset();
    c.machine = root;
    c.start = self_stamp();
  }
  c.spelled = spelled;
  c.known = true;
  return c;
}

// Does nothing once the socket exists. A false return leaves listen_fd at -1, so a later call
// tries again.
bool ensure_listening(Channel& c) {
  if (c.listen_fd >= 0) return true;
  if (c.machine.empty()) return false;
  std::error_code ec;
  fs::create_directories(msg_dir(), ec);
  const fs::path path = socket_path(c.machine, ::getpid(), c.start);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());
  // A connection waits in this queue until the owner dispatches. When the queue is full a
  // non-blocking connect gets EAGAIN, which connect_to retries.
  if (socket_call(fd, path, true) != 0 || ::listen(fd, 256) != 0) {
    ::close(fd);
    return false;
  }
  c.listen_fd = fd;
  return true;
}

void save_record(const Channel& c, const Record& r) {
  if (c.machine.empty()) return;
  host_replace(c.machine / "run" / "windows" / hwnd_name(r.info.hwnd), record_bytes(r));
}

// SetWindowLong of a window of ours: the record changes, then the procedure hears of it.
int64_t style_apply(Channel& c, Hwnd hwnd, uint32_t style) {
  auto it = c.windows.find(hwnd);
  if (it == c.windows.end()) return 0;
  Record& r = it->second.rec;
  const uint32_t before = r.info.style;
  r.info.style = style;
  r.info.visible = (style & WS_VISIBLE) != 0;
  // Saved before the procedure runs, so a style query made from inside it already sees the new
  // value.
  save_record(c, r);
  if (it->second.proc) {
    // Copied because the procedure may destroy the window, which would erase the stored one while
    // it runs.
    WindowProc proc = it->second.proc;
    WindowMessage changed;
    changed.hwnd = hwnd;
    changed.msg = WM_STYLECHANGED;
    // Widened through a signed type so that a negative index keeps its sign: -16 becomes
    // 0xFFFFFFFFFFFFFFF0.
    changed.wparam = static_cast<uint64_t>(static_cast<int64_t>(GWL_STYLE));
    changed.lparam = style;
    proc(changed);
  }
  return before;
}

// Runs a message on this thread and returns the procedure's answer. The style message is handled
// before the lookup, which keeps it away from procedures.
int64_t run_own(Channel& c, const WindowMessage& m) {
  if (m.msg == kMsgStyleSet) return style_apply(c, m.hwnd, static_cast<uint32_t>(m.lparam));
  auto it = c.windows.find(m.hwnd);
  if (it == c.windows.end() || !it->second.proc) return 0;
  // A copy: the procedure may destroy its own window.
  WindowProc proc = it->second.proc;
  return proc(m);
}

// Takes the connections waiting on our socket: sent messages run now and are answered,
// posted ones join the queue. Returns how many sent messages ran.
int take_incoming(Channel& c) {
  if (c.listen_fd < 0) return 0;
  int ran = 0;
  for (;;) {
    // The listening socket does not block, so the loop ends when no connection is left.
    const int fd = ::accept4(c.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    FrameKind kind{};
    WindowMessage m;
    if (decode(fd, kind, m)) {
      if (kind == kFramePost) {
        c.posted.push_back(std::move(m));
      } else if (kind == kFrameSend) {
        // A window that no longer exists gives 0 here and is still answered, so the sender gets a
        // result at once instead of waiting for its timeout.
        const int64_t result = run_own(c, m);
        ++ran;
        std::string reply;
        put<int64_t>(reply, result);
        write_all(fd, reply, Clock::now() + std::chrono::milliseconds(kFrameReadTimeoutMs));
      }
    }
    ::close(fd);
  }
  return ran;
}

// True means an answer arrived. False after a timeout does not mean the message was dropped: a
// frame already delivered can still run when the owner next dispatches.
bool send_one(const WindowMessage& m, int timeout_ms, int64_t* result) {
  auto rec = live_record(m.hwnd);
  if (!rec) return false;
  // A process that connected to itself would wait for its own answer, so its own windows are
  // called directly; the timeout has no effect then.
  if (rec->info.pid == ::getpid()) {
    Channel& c = current_channel();
    if (!c.windows.count(m.hwnd)) return false;
    const int64_t r = run_own(c, m);
    if (result) *result = r;
    return true;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  const int fd = connect_to(*rec, deadline);
  if (fd < 0) return false;
  bool ok = write_all(fd, encode(kFrameSend, m), deadline);
  char reply[sizeof(int64_t)];
  size_t got = 0;
  while (ok) {
    // Fetched anew in each round, since a procedure run by take_incoming may create the first
    // window or move to another machine and so change the listening socket.
    Channel& c = current_channel();
    pollfd p[2] = {{fd, POLLIN, 0}, {c.listen_fd, POLLIN, 0}};
    const int left = ms_left(deadline);
    if (left == 0) {
      ok = false;
      break;
    }
    const int n = ::poll(p, c.listen_fd >= 0 ? 2 : 1, left);
    // An interrupted poll goes on: revents are still 0 then, so both checks below are skipped and
    // the remaining time is worked out again.
    if (n < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    // Messages sent to us meanwhile run, so two programs that send to each other at once
    // do not wait on each other.
    if (c.listen_fd >= 0 && (p[1].revents & POLLIN)) take_incoming(c);
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // The answer may come in pieces; got counts the bytes so far, and the wait ends when all
      // eight are there.
      const ssize_t r = ::recv(fd, reply + got, sizeof reply - got, MSG_DONTWAIT);
      if (r > 0) {
        got += static_cast<size_t>(r);
        if (got == sizeof reply) break;
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        ok = false;  // the owner ended without an answer
      }
    }
  }
  ::close(fd);
  if (ok && result) {
    const char* p = reply;
    *result = get<int64_t>(p);
  }
  return ok;
}

// True means the message was queued or its frame fully written, not that it ran. A small frame
// needs no action by the owner, as the connection and its bytes wait in the kernel.
bool post_one(const WindowMessage& m) {
  auto rec = live_record(m.hwnd);
  if (!rec) return false;
  if (rec->info.pid == ::getpid()) {
    Channel& c = current_channel();
    if (!c.windows.count(m.hwnd)) return false;
    c.posted.push_back(m);
    return true;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kPostMessageTimeoutMs);
  const int fd = connect_to(*rec, deadline);
  if (fd < 0) return false;
  const bool ok = write_all(fd, encode(kFramePost, m), deadline);
  ::close(fd);
  return ok;
}

}  // namespace

Hwnd create_window(std::string_view class_name, std::string_view caption, bool visible, Hwnd owner, WindowProc proc,
                   uint32_t style) {
  Channel& c = current_channel();
  // Listening comes before the record is saved: once the file exists, other processes may connect.
  // Returns 0 when there is no machine or no socket.
  if (c.machine.empty() || !ensure_listening(c)) return 0;
  Record r;
  r.info.hwnd = allocate_hwnd();
  r.info.pid = ::getpid();
  r.info.class_name = std::string(class_name);
  r.info.caption = std::string(caption);
  r.info.visible = visible;
  r.info.owner = owner;
  // The visible argument wins over the WS_VISIBLE bit of the style given, so a hidden window never
  // carries the bit.
  r.info.style = visible ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
  r.start = c.start;
  save_record(c, r);
  c.windows[r.info.hwnd] = OwnWindow{r, std::move(proc)};
  return r.info.hwnd;
}

// Works only on windows of this process. The procedure is sent no message about it, and the socket
// stays open for later windows.
void destroy_window(Hwnd hwnd) {
  Channel& c = current_channel();
  if (!c.windows.erase(hwnd) || c.machine.empty()) return;
  ::unlink((c.machine / "run" / "windows" / hwnd_name(hwnd)).c_str());
  // Messages still queued for the window go with it. dispatch_window_messages allows for the queue
  // shrinking this way in the middle of its loop.
  std::erase_if(c.posted, [hwnd](const WindowMessage& m) { return m.hwnd == hwnd; });
}

void set_window_caption(Hwnd hwnd, std::string_view caption) {
  Channel& c = current_channel();
  auto it = c.windows.find(hwnd);
  // An unchanged caption costs no file write.
  if (it == c.windows.end() || it->second.rec.info.caption == caption) return;
  it->second.rec.info.caption = std::string(caption);
  save_record(c, it->second.rec);
}

// Changes flag and style bit together, but unlike set_window_style sends no WM_STYLECHANGED.
void set_window_visible(Hwnd hwnd, bool visible) {
  Channel& c = current_channel();
  auto it = c.windows.find(hwnd);
  if (it == c.windows.end() || it->second.rec.info.visible == visible) return;
  it->second.rec.info.visible = visible;
  uint32_t& style = it->second.rec.info.style;
  style = visible ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
  save_record(c, it->second.rec);
}

// 0 stands both for a missing window and for a style of 0; is_window tells them apart.
uint32_t get_window_style(Hwnd hwnd) {
  const auto rec = live_record(hwnd);
  return rec ? rec->info.style : 0;
}

// The owner alone changes its records, so for a window of another process the new style travels in
// lparam and the old one comes back as the result. 0 may also mean that the send failed.
uint32_t set_window_style(Hwnd hwnd, uint32_t style) {
  const auto rec = live_record(hwnd);
  if (!rec) return 0;
  if (rec->info.pid == ::getpid()) return static_cast<uint32_t>(style_apply(current_channel(), hwnd, style));
  WindowMessage m;
  m.hwnd = hwnd;
  m.msg = kMsgStyleSet;
  m.lparam = style;
  int64_t before = 0;
  if (!send_one(m, kSendMessageTimeoutMs, &before)) return 0;
  return static_cast<uint32_t>(before);
}

// Works only for a child owned by this process. A result of 0 means either that it is not ours or
// that it had no parent; the new parent is not checked.
Hwnd set_parent(Hwnd child, Hwnd parent) {
  Channel& c = current_channel();
  auto it = c.windows.find(child);
  if (it == c.windows.end()) return 0;
  const Hwnd before = it->second.rec.info.parent;
  it->second.rec.info.parent = parent;
  save_record(c, it->second.rec);
  return before;
}

Hwnd get_parent(Hwnd hwnd) {
  // This process's own windows are known without reading the directory.
  Channel& c = current_channel();
  if (auto it = c.windows.find(hwnd); it != c.windows.end()) return it->second.rec.info.parent;
  const auto rec = live_record(hwnd);
  return rec ? rec->info.parent : 0;
}

// Sent messages run first, because their senders are waiting, then the posted ones. The result
// counts both.
int dispatch_window_messages() {
  Channel& c = current_channel();
  int ran = take_incoming(c);
  // Only the messages queued now: a procedure that posts again runs at the next dispatch.
  for (size_t n = c.posted.size(); n > 0 && !c.posted.empty(); --n) {
    WindowMessage m = std::move(c.posted.front());
    // Taken off the queue before it runs, since the procedure may itself post or destroy and so
    // change the queue.
    c.posted.pop_front();
    run_own(c, m);
    ++ran;
  }
  return ran;
}

bool window_messages_waiting() {
  // The channel as it stands, without looking at which machine is current: messages for
  // another machine's windows can only come once a window of it exists, and making one
  // moves the channel there. The loop asks this after every piece of a transfer.
  Channel& c = chan();
  if (!c.posted.empty()) return true;
  if (c.listen_fd < 0) return false;
  pollfd p{c.listen_fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Only waits; the messages run at the next dispatch. A negative timeout becomes 0, because poll
// would take it as waiting for ever.
bool wait_window_messages(int timeout_ms) {
  Channel& c = current_channel();
  if (!c.posted.empty()) return true;
  pollfd p{c.listen_fd, POLLIN, 0};
  // Without a socket, poll watches nothing and simply sleeps for the timeout.
  const int n = ::poll(&p, c.listen_fd >= 0 ? 1 : 0, std::max(timeout_ms, 0));
  return n > 0 && (p.revents & POLLIN);
}

// For a caller's own poll loop; -1 before the first window exists. Posts to our own windows bypass
// the socket, so the loop must also ask window_messages_waiting.
int window_message_fd() { return current_channel().listen_fd; }

std::vector<WindowInfo> enum_windows() {
  std::vector<WindowInfo> out;
  for (auto& r : live_records()) out.push_back(std::move(r.info));
  return out;
}

std::optional<WindowInfo> window_info(Hwnd hwnd) {
  auto r = live_record(hwnd);
  if (!r) return std::nullopt;
  return r->info;
}

bool is_window(Hwnd hwnd) { return live_record(hwnd).has_value(); }

// A condition left out matches every window; with both left out the lowest handle is returned.
// Hidden windows are found too, and 0 means none matched.
Hwnd find_window(std::optional<std::string_view> class_name, std::optional<std::string_view> caption) {
  for (const auto& r : live_records()) {
    if (class_name && !text_iequals(r.info.class_name, *class_name)) continue;
    if (caption && !text_iequals(r.info.caption, *caption)) continue;
    return r.info.hwnd;
  }
  return 0;
}

int window_process_id(Hwnd hwnd) {
  auto r = live_record(hwnd);
  return r ? r->info.pid : 0;
}

std::string get_window_text(Hwnd hwnd) {
  auto r = live_record(hwnd);
  return r ? r->info.caption : std::string();
}

std::string get_class_name(Hwnd hwnd) {
  auto r = live_record(hwnd);
  return r ? r->info.class_name : std::string();
}

bool send_message_timeout(const WindowMessage& m, int timeout_ms, int64_t* result) {
  // Cleared first, so that after a failure or a broadcast the caller reads 0 and not an old value.
  if (result) *result = 0;
  if (m.hwnd == kHwndBroadcast) {
    // The windows are served one after another, each with the full timeout: three that do not
    // answer within 1000 ms hold the caller for about three seconds. Single failures are ignored.
    for (const auto& w : enum_windows()) {
      WindowMessage one = m;
      one.hwnd = w.hwnd;
      send_one(one, timeout_ms, nullptr);
    }
    return true;
  }
  return send_one(m, timeout_ms, result);
}

// Gives 0 on failure as well; a caller that must tell this from an answer of 0 uses
// send_message_timeout.
int64_t send_message(const WindowMessage& m) {
  int64_t result = 0;
  send_message_timeout(m, kSendMessageTimeoutMs, &result);
  return result;
}

int64_t send_message(Hwnd hwnd, uint32_t msg, uint64_t wparam, int64_t lparam) {
  WindowMessage m;
  m.hwnd = hwnd;
  m.msg = msg;
  m.wparam = wparam;
  m.lparam = lparam;
  return send_message(m);
}

// The bytes travel inside the message, since a pointer would mean nothing in another process. The
// sending window goes in wparam and id in its own field.
int64_t send_copydata(Hwnd to, Hwnd from, uint64_t id, std::string_view data) {
  WindowMessage m;
  m.hwnd = to;
  m.msg = WM_COPYDATA;
  m.wparam = from;
  m.copydata_id = id;
  m.data = std::string(data);
  return send_message(m);
}

// A broadcast goes to each window listed at this moment and returns true even when some posts
// fail.
bool post_message(const WindowMessage& m) {
  if (m.hwnd == kHwndBroadcast) {
    for (const auto& w : enum_windows()) {
      WindowMessage one = m;
      one.hwnd = w.hwnd;
      post_one(one);
    }
    return true;
  }
  return post_one(m);
}

bool post_message(Hwnd hwnd, uint32_t msg, uint64_t wparam, int64_t lparam) {
  WindowMessage m;
  m.hwnd = hwnd;
  m.msg = msg;
  m.wparam = wparam;
  m.lparam = lparam;
  return post_message(m);
}

bool set_foreground_window(Hwnd hwnd) {
  const auto info = window_info(hwnd);
  if (!info) return false;
  // Logged before the post, so the event appears even if the activation message cannot be
  // delivered.
  log_event("foreground", {{"hwnd", std::to_string(hwnd)}, {"caption", info->caption}});
  return post_message(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
}

void keybd_event(int virtual_key, bool key_up) {
  // Kept between calls, as a key combination arrives as separate events: left Windows key down
  // sets it, M down then minimizes, and M up does nothing.
  static bool win_held = false;
  log_event("key_event", {{"key", std::to_string(virtual_key)}, {"action", key_up ? "up" : "down"}});
  if (virtual_key == VK_LWIN) {
    win_held = !key_up;
    return;
  }
  if (virtual_key != VK_M || key_up || !win_held) return;
  for (const auto& w : enum_windows()) {
    // Skips hidden windows, those without a minimize box and child windows. The message is only
    // posted, so each owner minimizes at its next dispatch.
    if (w.visible && (w.style & WS_MINIMIZEBOX) && w.parent == 0) post_message(w.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
}

// Posts the press and then the release, with the same key and lparam. If the press fails no
// release follows; true means both were posted.
bool post_key(Hwnd hwnd, int virtual_key, bool alt) {
  WindowMessage m;
  m.hwnd = hwnd;
  m.msg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  m.wparam = static_cast<uint64_t>(virtual_key);
  m.lparam = alt ? kKeyContextAlt : 0;
  if (!post_message(m)) return false;
  m.msg = alt ? WM_SYSKEYUP : WM_KEYUP;
  return post_message(m);
}

}  // namespace plat
