#pragma once
// Host-level file primitives under the Windows services: whole-file reads, atomic
// replacement and locks that hold across processes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

namespace fs = std::filesystem;

std::optional<std::string> host_read(const fs::path& p);

// Writes a temporary file in the same folder and renames it over p, so that readers see
// the old or the new content, never a half-written file. The first replace of a process in
// a folder first removes the temporary files that killed saves left there (their process no
// longer runs).
bool host_replace(const fs::path& p, std::string_view bytes);

// An exclusive lock held across processes for as long as the object lives. The key names
// what is locked (usually the host path of a data file); the lock file lives in the
// machine's run/locks/ folder, so the drives stay clean.
class HostLock {
 public:
  explicit HostLock(const fs::path& key);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace plat
