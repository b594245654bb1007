/*
 * Builds a throwaway machine folder under the system's temporary directory and points this process
 * at it, together with the programs that inherit its environment. The constructor saves the old
 * environment values before it changes them, then lays out folders and facts; the destructor
 * deletes the folder and puts those values back. The setters rewrite machine.ini in that folder,
 * so facts can change while a test runs.
 */
#include "temp_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"

namespace ncutest {

const char* const kEnglishDesktop = R"([system]
codepage=1252
platform_id=2
major=5
minor=1
build=2600
service_pack=2
suite_mask=0x100
bits=32
user_lcid=1033
system_lcid=1033
ui_lang=1033
thread_lcid=1033
[user]
name=Tester
admin=1
)";

const char* const kKoreanNotebook = R"([system]
codepage=949
platform_id=2
major=5
minor=1
build=2600
service_pack=2
suite_mask=0x300
bits=32
user_lcid=1042
system_lcid=1042
ui_lang=1042
thread_lcid=1042
[user]
name=Tester
admin=0
)";

TempMachine::TempMachine(std::string_view facts) {
  // Copied at once, because a later setenv may invalidate getenv's pointer. An unset variable
  // leaves the string empty, which the destructor takes as "unset it again".
  if (const char* m = std::getenv("NCU_MACHINE")) old_machine_ = m;
  if (const char* c = std::getenv("NCU_CWD")) old_cwd_ = c;
  std::string tmpl = (fs::temp_directory_path() / "ncu-machine-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so tmpl holds the real folder name afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  for (const char* d : {"drives/c/WINDOWS/system32", "drives/c/Program Files", "registry", "devices", "run"})
    fs::create_directories(root_ / d);
  set_facts(facts);
  plat::set_machine_root(root_);
  ::setenv("NCU_CWD", "C:\\", 1);
  // Programs that tests start stay headless, also where the developer has a display.
  ::setenv("NCU_DISPLAY", "headless", 1);
  plat::set_current_drive('C');
  plat::set_current_dir("C:\\");
}

TempMachine::~TempMachine() {
  // Leaves the folder first, in case the working directory lies inside what is about to be
  // removed.
  [[maybe_unused]] int rc = ::chdir("/");
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ec);
  if (old_machine_.empty())
    ::unsetenv("NCU_MACHINE");
  else
    ::setenv("NCU_MACHINE", old_machine_.c_str(), 1);
  if (old_cwd_.empty())
    ::unsetenv("NCU_CWD");
  else
    ::setenv("NCU_CWD", old_cwd_.c_str(), 1);
}

fs::path TempMachine::host(std::string_view win) const { return plat::host_path(win); }

void TempMachine::write(std::string_view win, std::string_view bytes) const {
  const fs::path p = host(win);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void TempMachine::set_facts(std::string_view facts) const { plat::host_replace(root_ / "machine.ini", facts); }

void TempMachine::set_fact(std::string_view section, std::string_view key, std::string_view value) const {
  // A missing machine.ini counts as empty text, so the fact then starts a new file.
  plat::IniLines ini(plat::host_read(root_ / "machine.ini").value_or(""));
  ini.set(section, key, value);
  plat::host_replace(root_ / "machine.ini", ini.bytes());
}

fs::path bin_path(std::string_view name) { return fs::path(NCU_BIN_DIR) / std::string(name); }

}  // namespace ncutest
