#pragma once
// Programs of the build inside a temporary machine: installing one under a Windows path,
// waiting for what a real process does, and ending every process a test left running.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "platform/events.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace ncutest {

// An attribute of the <item> with this id in an item or run list of the machine (a Windows
// path): "<no list>" when the file does not read, `absent` when no item has the id.
inline std::string item_attr(const std::string& list, std::string_view id, std::string_view name,
                             std::string absent = "<no item>") {
  plat::XmlDoc doc;
  if (!doc.load(list)) return "<no list>";
  for (const auto& x : doc.select_all("//item"))
    if (plat::xml_attr(x.node(), "id") == id) return plat::xml_attr(x.node(), name);
  return absent;
}

// The text as one word of a shell command line.
inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command to its end: what it printed (standard error with it) and its exit code.
inline std::string run_command(const std::string& cmd, int& rc) {
  std::string out;
  rc = -1;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Installs build/bin/<bin> into the machine at a Windows path (a link to the built file).
inline void install_program(const TempMachine& m, std::string_view bin, std::string_view win) {
  const fs::path host = m.host(win);
  fs::create_directories(host.parent_path());
  fs::remove(host);
  fs::create_symlink(bin_path(bin), host);
}

// How long a test waits at most for an event of a real process (it started, opened a window,
// wrote a file, ended): a guard against a hang only, so it holds on a host loaded far beyond
// its cores. A test never waits so long for something that should not happen.
inline constexpr int kEventWaitMs = 120000;

// Polls until pred holds or timeout_ms of real time passed: what another process does
// takes real time. True when pred held.
inline bool wait_until(const std::function<bool()>& pred, int timeout_ms = kEventWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Ends, by id, every running program of the current machine with this exe name (without
// regard to case): how a test ends a stand-in that runs until the test has seen what it
// waited for. The number of programs ended.
inline int end_programs(std::string_view exe, uint32_t code = 0) {
  int ended = 0;
  for (const auto& e : plat::process_snapshot()) {
    if (!plat::iequals(e.exe_name, exe)) continue;
    plat::Process p = plat::open_process(e.pid);
    if (p.valid() && p.terminate(code)) ++ended;
  }
  return ended;
}

// The events of the log of a kind whose field `field` is `value` (any when field is empty).
inline std::vector<plat::EventFields> events_of(std::string_view kind, std::string_view field = "",
                                                std::string_view value = "") {
  std::vector<plat::EventFields> out;
  for (auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == kind && (field.empty() || plat::event_field(e, field) == value))
      out.push_back(std::move(e));
  return out;
}

// Ends, when it goes out of scope, every process of the current machine's table and every
// pid handed to it, by id. Declare it after the TempMachine it cleans.
class ProcessReaper {
 public:
  ProcessReaper() = default;
  ProcessReaper(const ProcessReaper&) = delete;
  ProcessReaper& operator=(const ProcessReaper&) = delete;
  // A process the test started itself (not through the platform); its start stamp guards
  // against a pid that the host reuses meanwhile.
  void add(int pid) { own_[pid] = plat::process_start_stamp(pid); }
  ~ProcessReaper() {
    for (const auto& e : plat::process_snapshot()) {
      plat::Process p = plat::open_process(e.pid);
      if (p.valid()) p.terminate(1);
    }
    for (const auto& [pid, stamp] : own_) {
      if (stamp && plat::process_start_stamp(pid) == stamp) ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::map<int, unsigned long long> own_;
};

}  // namespace ncutest
