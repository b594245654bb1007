#include "platform/hostfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/machine.h"
#include "platform/text.h"

namespace plat {

std::optional<std::string> host_read(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

// The temporary files of a replace are ".<name>.<pid>.<n>.tmp" beside the file. One whose
// process no longer runs was left by a save that was killed before its rename. The first
// save of a process into a folder removes every such file there; a folder is looked at once
// per process, since what this process leaves behind it removes itself, and what a process
// killed meanwhile left goes at the next process's first save. Temporary files of running
// processes are theirs.
bool orphan_temp_name(std::string_view name, pid_t& pid) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  std::string_view rest = name.substr(1, name.size() - 5);  // "<name>.<pid>.<n>"
  const size_t n_dot = rest.rfind('.');
  if (n_dot == std::string_view::npos || n_dot + 1 == rest.size()) return false;
  const std::string_view n = rest.substr(n_dot + 1);
  rest = rest.substr(0, n_dot);
  const size_t pid_dot = rest.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot == 0) return false;  // no name before the pid
  const std::string_view digits = rest.substr(pid_dot + 1);
  if (digits.empty() || digits.size() > 9) return false;
  for (const std::string_view part : {n, digits})
    if (part.find_first_not_of("0123456789") != std::string_view::npos) return false;
  pid = static_cast<pid_t>(parse_int(digits).value_or(0));
  return pid > 0;
}

void remove_orphan_temps(const fs::path& folder) {
  // Never destroyed: saves still run in handlers at the process's exit.
  static std::mutex* const mutex = new std::mutex;
  static std::unordered_set<std::string>* const cleared = new std::unordered_set<std::string>;
  {
    const std::lock_guard<std::mutex> lock(*mutex);
    if (!cleared->insert(folder.string()).second) return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    pid_t pid = 0;
    if (!orphan_temp_name(it->path().filename().native(), pid)) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace

bool host_replace(const fs::path& p, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  remove_orphan_temps(p.parent_path());
  const fs::path tmp = p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + "." +
                                          std::to_string(counter++) + ".tmp");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fdatasync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), p.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

HostLock::HostLock(const fs::path& key) {
  fs::path dir = machine_root().empty() ? fs::temp_directory_path() / "ncu-locks" : run_dir() / "locks";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // FNV-1a of the case-folded key: one lock per file, whatever the spelling of its path.
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : ascii_lower(key.string())) h = (h ^ c) * 1099511628211ULL;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", h);
  fd_ = ::open((dir / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

HostLock::~HostLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
