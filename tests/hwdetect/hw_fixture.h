#pragma once
// Machines for the hardware scan's tests: a temporary machine with the scan's program folder,
// and one made from a sample profile by the machine tool with the built programs installed.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

namespace hwtest {

namespace fs = std::filesystem;

constexpr const char* kProgDir = "C:\\Program Files\\Norvik\\update";
constexpr const char* kAccess = "nvk4scan";

inline std::string prog(std::string_view name) { return plat::win_join(kProgDir, name); }

inline void write_host(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The value of [section] key of an INI file of the machine ("" when missing).
inline std::string ini_value(std::string_view win, std::string_view section, std::string_view key) {
  const auto bytes = plat::read_file(win);
  return bytes ? plat::IniLines(*bytes).get(section, key).value_or("") : "";
}

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the machine tool; its exit code.
inline int machine_tool(const std::string& args) {
  const std::string cmd = "env -u NCU_MACHINE " + shell_quote(ncutest::bin_path("ncumachine").string()) + " " + args +
                          " >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A machine made from a profile with every built program installed; NCU_MACHINE points at
// it while the object lives.
struct ProfileMachine {
  ncutest::TempMachine scratch;
  fs::path dir;
  explicit ProfileMachine(const std::string& profile, bool admin = false) : dir(scratch.root() / "m") {
    if (machine_tool("create " + shell_quote(dir.string()) + " " + profile) != 0) return;
    machine_tool("-m " + shell_quote(dir.string()) + " install " + shell_quote(ncutest::bin_path("").string()));
    plat::set_machine_root(dir);
    if (admin) set_fact("user", "admin", "1");
  }
  void set_fact(std::string_view section, std::string_view key, std::string_view value) const {
    auto bytes = plat::host_read(dir / "machine.ini").value_or("");
    plat::IniLines ini(bytes);
    ini.set(section, key, value);
    plat::host_replace(dir / "machine.ini", ini.bytes());
  }
};

// Runs hwscan.exe with the arguments and waits for it (and anything it leaves) to end.
inline uint32_t run_hwscan(std::string_view args, int timeout_ms = ncutest::kEventWaitMs) {
  plat::Process p = plat::start_process("\"" + prog("hwscan.exe") + "\" " + std::string(args), plat::kShowHide);
  if (!p.valid() || !p.wait(timeout_ms)) return 0xFFFFFFFF;
  return p.exit_code();
}

}  // namespace hwtest
