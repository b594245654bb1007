/*
 * Decides whether a file is in use as a program or library by looking up its identity in a set of
 * live ones. live_identities rebuilds that set for each question from the process snapshot and the
 * per-process lists in run/modules, so an answer holds only for the moment it was taken.
 * note_loaded_library adds to the calling process's own list, which is how a library becomes
 * visible to the queries of other processes.
 */
#include "platform/running_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace plat {

namespace {

fs::path modules_dir() { return run_dir() / "modules"; }

// The module list of one process: named by its pid and host start stamp, so that a later
// process that reuses the pid never inherits the list.
fs::path modules_file(int pid, unsigned long long start) {
  // Pid 412 with stamp 98765 gives "412-98765"; live_identities splits the name at '-' to get both
  // numbers back.
  return modules_dir() / (std::to_string(pid) + "-" + std::to_string(start));
}

// The identities of every running image of this machine; lists of ended processes are
// removed on the way.
std::set<std::string> live_identities() {
  std::set<std::string> out;
  if (machine_root().empty()) return out;
  for (const auto& e : process_snapshot())
    if (!e.image.empty()) out.insert(e.image);
  std::error_code ec;
  for (fs::directory_iterator it(modules_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto parts = split(name, '-');
    if (parts.size() != 2) continue;
    const auto pid = parse_int(parts[0]);
    const auto start = parse_int(parts[1]);
    // The range check comes before the cast to int below, which could not hold a larger pid.
    if (!pid || !start || *pid <= 0 || *pid > 0x7fffffff) continue;
    // The list counts only while the pid still has the stamp in the file name; a mismatch means
    // that its process has ended.
    if (process_start_stamp(static_cast<int>(*pid)) != static_cast<unsigned long long>(*start)) {
      std::error_code rm;
      // The separate error code keeps a failed removal from ending the walk, whose condition tests
      // ec.
      fs::remove(it->path(), rm);
      continue;
    }
    if (auto bytes = host_read(it->path()))
      for (auto line : split(*bytes, '\n'))
        if (!line.empty()) out.insert(std::string(line));
  }
  return out;
}

}  // namespace

std::string host_file_identity(const fs::path& p) {
  struct stat st {};
  if (p.empty() || ::lstat(p.c_str(), &st) != 0) return {};
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

bool host_running_image(const fs::path& host) {
  const std::string id = host_file_identity(host);
  if (id.empty()) return false;
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is still looked up by its own
  // identity.
  if (fs::is_directory(fs::symlink_status(host, ec))) return false;
  return live_identities().count(id) != 0;
}

bool running_image(std::string_view win) { return host_running_image(host_path(win)); }

bool host_tree_holds_running_image(const fs::path& host_dir) {
  std::error_code ec;
  if (host_dir.empty() || !fs::is_directory(host_dir, ec)) return false;
  const auto live = live_identities();
  if (live.empty()) return false;
  for (fs::recursive_directory_iterator it(host_dir, ec), end; !ec && it != end; it.increment(ec)) {
    // is_directory follows links, hence the second test: a link to a folder is checked as an
    // entry, a real folder only walked.
    if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
    if (live.count(host_file_identity(it->path()))) return true;
  }
  return false;
}

void note_loaded_library(const fs::path& host) {
  if (machine_root().empty()) return;
  const std::string id = host_file_identity(host);
  const unsigned long long start = process_start_stamp(current_process_id());
  if (id.empty() || !start) return;
  std::error_code ec;
  fs::create_directories(modules_dir(), ec);
  const fs::path file = modules_file(current_process_id(), start);
  std::string bytes = host_read(file).value_or("");
  // A library loaded again is already listed, so the file is left as it is.
  for (auto line : split(bytes, '\n'))
    if (line == id) return;
  bytes += id + "\n";
  host_replace(file, bytes);
}

}  // namespace plat
