#include "platform/hostfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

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
// process no longer runs was left by a save that was killed before its rename; the next
// save of the same file removes it. Temporary files of running processes are theirs.
void remove_orphan_temps(const fs::path& p) {
  const std::string prefix = "." + p.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);  // "<pid>.<n>"
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos)
      continue;
    if (dot > 9) continue;  // not a pid
    const pid_t pid = static_cast<pid_t>(parse_int(rest.substr(0, dot)).value_or(0));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace

bool host_replace(const fs::path& p, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  remove_orphan_temps(p);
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
