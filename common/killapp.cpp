/*
 * Walks a process snapshot and compares name endings, pausing between entries so that the
 * program's windows stay responsive.
 */
#include "common/killapp.h"

#include "forms/loop.h"
#include "platform/process.h"
#include "platform/text.h"

namespace common {

namespace {

bool exe_name_match(std::string_view exe, std::string_view name) {
  // Every name ends with the empty text, so without the first test an empty name would match all
  // processes.
  return !name.empty() && plat::iends_with(exe, name);
}

}  // namespace

bool Process_Run_Check(std::string_view exe_name) {
  if (exe_name.empty()) return false;
  for (const auto& e : plat::process_snapshot()) {
    if (exe_name_match(e.exe_name, exe_name)) return true;
    forms::Do_Events();
    forms::Sleep(10);
  }
  return false;
}

bool Process_Kill(std::string_view exe_name) {
  bool found = false;
  if (exe_name.empty()) return false;
  for (const auto& e : plat::process_snapshot()) {
    if (exe_name_match(e.exe_name, exe_name)) {
      found = true;
      plat::Process p = plat::open_process(e.pid);
      // A process that cannot be opened is skipped but still counts as found.
      if (p.valid()) p.terminate(0);
    }
    forms::Do_Events();
    forms::Sleep(10);
  }
  return found;
}

}  // namespace common
