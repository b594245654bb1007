/*
 * Gives the WOW64 folder, or empty text from 128 characters up.
 */
#include "common/wow64.h"

#include "platform/sysinfo.h"

namespace common {

std::string Wow64_Dir_Get() {
  auto dir = plat::system_wow64_dir();
  if (!dir || dir->size() >= 128) return {};
  return *dir;
}

}  // namespace common
