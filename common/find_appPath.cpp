/*
 * Tells whether a program is running by searching the module path of each process for a piece of
 * text, ignoring ASCII case. The search text is prepared first, then the id list is fetched with a
 * growing buffer, then the paths are read one by one until one matches.
 */
#include "common/find_appPath.h"

#include <vector>

#include "forms/loop.h"
#include "platform/ansi.h"
#include "platform/process.h"
#include "platform/text.h"

namespace common {

namespace {

// The id buffer starts with room for 24 ids (96 bytes) and doubles while it comes back full.
constexpr size_t kFirstIdCount = 24;
// Module paths are read into 260 characters with the terminator.
constexpr size_t kModulePathBuffer = 260;

std::string module_path_read(int pid) {
  const std::string ansi = plat::to_ansi(plat::process_module_path(pid));
  std::string cut(plat::ansi_prefix(ansi, kModulePathBuffer - 1));
  if (const auto nul = cut.find('\0'); nul != std::string::npos) cut.resize(nul);
  return plat::from_ansi(cut);
}

}  // namespace

std::string Path_Split_Last(std::string_view text, std::string_view separator, bool before) {
  // An empty separator would match at the end of the text, so it is treated as not found.
  // "C:\App\run.exe" split at "\" gives "C:\App" before and "run.exe" after.
  const size_t pos = separator.empty() ? std::string_view::npos : text.rfind(separator);
  if (pos == std::string_view::npos) return std::string(text);
  return std::string(before ? text.substr(0, pos) : text.substr(pos + separator.size()));
}

bool App_Running_Check(std::string_view path_text, int16_t mode) {
  std::string fragment(path_text);
  // In mode 1 "C:\App\run.exe" shrinks to "C:\App", so another program running from that folder
  // also counts.
  if (mode == 1 && plat::ascii_upper(fragment).ends_with(".EXE")) fragment = Path_Split_Last(fragment, "\\", true);
  fragment = plat::ascii_upper(fragment);
  // An empty fragment would be found in every path.
  if (fragment.empty()) return false;

  std::vector<uint32_t> ids(kFirstIdCount);
  size_t bytes = 0;
  if (!plat::enum_processes(ids.data(), ids.size() * sizeof(uint32_t), &bytes)) return false;
  // A completely filled buffer may hide further ids: 96 bytes returned for 24 ids cause another
  // try with 48.
  while (bytes >= ids.size() * sizeof(uint32_t)) {
    ids.resize(ids.size() * 2);
    forms::Do_Events();
    forms::Sleep(1);
    if (!plat::enum_processes(ids.data(), ids.size() * sizeof(uint32_t), &bytes)) return false;
  }
  // Only the ids actually written are visited, not the spare room in the buffer.
  for (size_t i = 0; i < bytes / sizeof(uint32_t); ++i) {
    const std::string path = module_path_read(static_cast<int>(ids[i]));
    if (!path.empty() && plat::ascii_upper(path).find(fragment) != std::string::npos) return true;
    forms::Do_Events();
    forms::Sleep(1);
  }
  return false;
}

}  // namespace common
