#include "install/mod_InsCancel.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/killapp.h"
#include "forms/loop.h"
#include "platform/process.h"
#include "platform/text.h"

namespace install {

namespace {
// The first size of the id list: 24 ids, doubled while an answer fills it.
constexpr size_t kFirstIdCount = 24;
}  // namespace

void Setup_Process_Kill(std::string_view path) {
  // The id list grows until the answer no longer fills it.
  std::vector<uint32_t> ids(kFirstIdCount);
  size_t bytes = 0;
  for (;;) {
    if (!plat::enum_processes(ids.data(), ids.size() * sizeof(uint32_t), &bytes)) return;
    if (bytes < ids.size() * sizeof(uint32_t)) break;
    ids.resize(ids.size() * 2);
    forms::Do_Events();
    forms::Sleep(1);
  }
  const std::string wanted = plat::ascii_upper(path);
  for (size_t k = 0; k < bytes / sizeof(uint32_t); ++k) {
    const int pid = static_cast<int>(ids[k]);
    const std::string module = plat::ascii_upper(plat::process_module_path(pid));
    if (!wanted.empty() && !module.empty() && module.find(wanted) != std::string::npos) {
      plat::Process p = plat::open_process(pid);
      if (p.valid()) p.terminate(0);
      break;
    }
    forms::Do_Events();
    forms::Sleep(1);
  }
  common::Process_Kill("ikernel.exe");
}

}  // namespace install
