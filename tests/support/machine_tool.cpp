/*
 * Runs the ncumachine program as a child process and builds ready test machines on top of it. One
 * function spawns the tool and polls for its end; the second uses it to create a machine and
 * install programs, then points this process and its later children at that folder. The demo step
 * resolves its Windows paths against that current machine, so it has to come last.
 */
#include "machine_tool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

extern char** environ;

namespace ncutest {

namespace {

// The install folder of the sample profiles.
const std::string kInst = "C:\\Program Files\\Norvik\\update\\";

}  // namespace

int machine_tool(const std::vector<std::string>& args, int guard_ms) {
  const std::string bin = bin_path("ncumachine").string();
  // The pointers borrow from bin and args, which outlive the spawn; the list must end with a null.
  std::vector<char*> argv = {const_cast<char*>(bin.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
  int status = 0;
  // With WNOHANG, 0 means the child still runs; its pid means it ended and status is filled.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      // The blocking wait before this reaps the killed child, so no zombie stays behind.
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void make_tool_machine(const std::filesystem::path& dir, const std::string& profile) {
  ASSERT_EQ(machine_tool({"create", dir.string(), profile}), 0) << profile;
  ::setenv("NCU_MACHINE", dir.c_str(), 1);
  plat::set_machine_root(dir);
  ASSERT_EQ(machine_tool({"-m", dir.string(), "install", bin_path("").string()}), 0);
  plat::IniLines facts(plat::host_read(dir / "machine.ini").value_or(""));
  facts.set("user", "admin", "1");
  ASSERT_TRUE(plat::host_replace(dir / "machine.ini", facts.bytes()));
}

void add_demo_parts() {
  const std::filesystem::path src = std::filesystem::path(NCU_SOURCE_DIR) / "data" / "demo";
  std::filesystem::copy(src / "pool", plat::host_path(kInst + "html\\pool"), std::filesystem::copy_options::recursive);
  // Without an overwrite option an existing target throws, so this runs once per machine.
  std::filesystem::copy_file(src / "swlist.xml", plat::host_path(kInst + "swlist.xml"));
  // The quotes keep the path with its space in "Program Files" one word.
  plat::Process scan = plat::start_process("\"" + kInst + "hwscan.exe\"", plat::kShowHide);
  ASSERT_TRUE(scan.valid() && scan.wait(kEventWaitMs)) << "the hardware scan did not end";
}

}  // namespace ncutest
