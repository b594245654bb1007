/*
 * Runs ncu-updserver as a child process and talks to it through files in one temporary folder: the
 * site it serves, a faults file, and a request log that is parsed back into records. The
 * constructor prepares the folder and faults file before it starts the process, and the destructor
 * stops the process before it deletes the folder. The port learned at the first start is kept, so
 * stopping and starting again leaves url() unchanged.
 */
#include "update_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/hostfile.h"
#include "platform/machine_rest.h"
#include "platform/text.h"
#include "programs.h"
#include "temp_machine.h"

extern char** environ;

#include "platform/events.h"

namespace ncutest {

namespace {

constexpr int kStartTimeoutMs = kEventWaitMs;

}  // namespace

std::string ServerRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (plat::iequals(k, name)) return v;
  // An absent header and a header with an empty value both come back as "".
  return {};
}

UpdateServer::UpdateServer() {
  std::string tmpl = (fs::temp_directory_path() / "ncu-updserver-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  site_ = dir_ / "site";
  fs::create_directories(site_);
  write_faults();
  start();
}

UpdateServer::~UpdateServer() {
  stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string UpdateServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void UpdateServer::start() {
  // A second start while the server runs does nothing, so pid_ never loses a live child.
  if (pid_ > 0) return;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on descriptor 1
  // lacks the flag and stays open as its standard output.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  const std::string bin = bin_path("ncu-updserver").string();
  const std::string root = site_.string(), log = (dir_ / "requests.jsonl").string(),
                    faults = (dir_ / "faults").string(), port = std::to_string(port_);
  // The pointers refer to the strings above, which must outlive the spawn. On the first start port
  // is "0"; later it is the port already in use before.
  std::vector<const char*> argv = {bin.c_str(), "--root",       root.c_str(), "--log",      log.c_str(),
                                   "--faults",  faults.c_str(), "--port",     port.c_str(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, bin.c_str(), &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + bin);
  }
  pid_ = pid;
  // What the server does for a request takes no virtual time: the clock waits for it as for
  // a process of the machine.
  plat::rest_watch(pid_, true);
  // The server prints its address once it listens.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // The timeout applies to each wait, not to the whole start. The loop ends at a newline, a
  // timeout or the end of the output, as when the child exits early.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, kStartTimeoutMs) > 0) {
    char buf[256];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  const size_t colon = line.rfind(':');
  if (line.find('\n') == std::string::npos || colon == std::string::npos) {
    stop();
    throw std::runtime_error("ncu-updserver did not start");
  }
  port_ = static_cast<int>(plat::parse_int(plat::trim(line.substr(colon + 1))).value_or(0));
}

void UpdateServer::stop() {
  if (pid_ <= 0) return;
  plat::rest_watch(pid_, false);
  ::kill(pid_, SIGTERM);
  // Waiting reaps the child, so no zombie remains and the server has ended when stop returns.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

void UpdateServer::put(std::string_view url_path, std::string_view bytes) const {
  // relative_path drops the leading slash; joining an absolute path would replace site_ instead of
  // extending it.
  const fs::path p = site_ / fs::path(std::string(url_path)).relative_path();
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void UpdateServer::set_fault(std::string_view url_path, std::string_view faults) {
  if (faults.empty())
    faults_.erase(std::string(url_path));
  else
    faults_[std::string(url_path)] = std::string(faults);
  write_faults();
}

void UpdateServer::write_faults() const {
  std::string text;
  // One line per file, such as "/a.exe cut=10 slow=50".
  for (const auto& [path, f] : faults_) text += path + " " + f + "\n";
  plat::host_replace(dir_ / "faults", text);
}

std::vector<ServerRequest> UpdateServer::requests() const {
  std::vector<ServerRequest> out;
  const auto bytes = plat::host_read(dir_ / "requests.jsonl");
  if (!bytes) return out;
  for (const auto& line : plat::split(*bytes, '\n')) {
    ServerRequest r;
    size_t i = 0;
    // Walks the quoted strings of a line in pairs, key then value: {"method":"GET","path":"/a"}
    // gives method=GET, then path=/a. This relies on the values being strings and on
    // json_read_string moving i past the string it read.
    while ((i = line.find('"', i)) != std::string::npos) {
      std::string k = plat::json_read_string(line, i);
      i = line.find('"', i);
      if (i == std::string::npos) break;
      std::string v = plat::json_read_string(line, i);
      if (k == "method")
        r.method = v;
      else if (k == "path")
        r.path = v;
      else if (k == "status")
        r.status = v;
      else if (k == "fault")
        r.fault = v;
      else if (k.starts_with("h:"))
        r.headers.emplace_back(k.substr(2), v);
    }
    // Drops lines that gave no method, such as the empty piece after the last newline.
    if (!r.method.empty()) out.push_back(std::move(r));
  }
  return out;
}

std::vector<ServerRequest> UpdateServer::requests(std::string_view url_path) const {
  std::vector<ServerRequest> out;
  for (auto& r : requests())
    if (r.path == url_path) out.push_back(std::move(r));
  return out;
}

void UpdateServer::clear_log() const {
  std::error_code ec;
  fs::remove(dir_ / "requests.jsonl", ec);
}

}  // namespace ncutest
