// taskend: ends every process of the machine whose exe name ends with one of the names in
// its argument text, a comma-separated list ("tessaly.exe", "autopatch.exe,autopatch.exe-x"),
// compared without regard to case. It never ends itself.

#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/process.h"
#include "platform/text.h"

int main() {
  const std::string text = plat::command_arguments();
  std::vector<std::string> names;
  for (auto& n : plat::split(text, ',')) {
    std::string name = plat::trim(n, " \t\"");
    if (!name.empty()) names.push_back(std::move(name));
  }
  plat::log_event("taskend", {{"action", "start"}, {"names", text}});
  for (const auto& e : plat::process_snapshot()) {
    if (e.pid == plat::current_process_id()) continue;
    bool match = false;
    for (const auto& n : names) match = match || plat::iends_with(e.exe_name, n);
    if (!match) continue;
    plat::Process p = plat::open_process(e.pid);
    if (p.valid() && p.terminate(0))
      plat::log_event("taskend", {{"action", "end"}, {"target", std::to_string(e.pid)}, {"exe", e.exe_name}});
  }
  return 0;
}
