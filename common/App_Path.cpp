/*
 * Answers from a process-wide override when one is set, otherwise from the parent of the
 * executable's path, worked out afresh on each call.
 */
#include "common/App_Path.h"

#include <mutex>

#include "platform/path.h"
#include "platform/process.h"

namespace common {

namespace {

std::mutex& app_mu() {
  static std::mutex mu;
  return mu;
}

std::string& app_override() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string App_Path() {
  {
    std::lock_guard lock(app_mu());
    if (!app_override().empty()) return app_override();
  }
  const std::string exe = plat::program_path();
  return exe.empty() ? std::string() : plat::win_parent(exe);
}

void App_Path_Set(std::string_view folder) {
  // "C:\App\" becomes "C:\App", while "C:\" stops at three characters.
  std::string f(folder);
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  std::lock_guard lock(app_mu());
  app_override() = f;
}

}  // namespace common
