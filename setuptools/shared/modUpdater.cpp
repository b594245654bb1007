/*
 * Checks both updater names independently, so one failed rename does not keep the other from being
 * restored.
 */
#include "setuptools/shared/modUpdater.h"

#include <string>

#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"

namespace setuptools {

void Updater_Put_Back(std::string_view program_folder) {
  for (const auto name : {kUpdaterName, kOldUpdaterName}) {
    const std::string program = plat::win_join(program_folder, name);
    const std::string aside = program + std::string(kAsideSuffix);
    // The program name must be free and the copy a file; a folder under either name leaves both as
    // they are.
    if (plat::file_exists(program) || plat::dir_exists(program) || !plat::file_exists(aside) || plat::dir_exists(aside))
      continue;
    const bool back = plat::rename_file(aside, program);
    plat::log_event("updater", {{"action", back ? "put_back" : "put_back_failed"}, {"file", program}});
  }
}

}  // namespace setuptools
