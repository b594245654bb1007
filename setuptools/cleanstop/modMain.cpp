/*
 * Stops the running programs first and deletes the component files only afterwards, because
 * Windows does not delete a file that a running process still has loaded. Each file is tried on
 * its own, so one that stays behind does not keep the next from being deleted.
 */
#include "setuptools/cleanstop/modMain.h"

#include "common/Sys_Facts.h"
#include "common/killapp.h"
#include "common/modOS_Info.h"
#include "common/wow64.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/path.h"

namespace setuptools {

void File_Delete_Wait(std::string_view file) {
  if (!plat::file_exists(file)) return;
  plat::set_attributes(file, plat::kAttrNormal);
  plat::delete_file(file);
  forms::Do_Events();
  forms::Sleep(kFileDeletePauseMs);
}

void Cleanstop_Main() {
  common::Sys_Facts facts;
  common::Win_Folders_Load(facts);
  // A short code holding "64" swaps in the WOW64 folder, the one Cleanstop_Main then deletes from.
  if (common::Os_Short_Code(facts).find("64") != std::string::npos) facts.System_Dir = common::Wow64_Dir_Get();

  Window_Close_ByTitle(kTrayWindowTitle);
  forms::Do_Events();
  for (const auto name : kStopPrograms) {
    common::Process_Kill(name);
    forms::Do_Events();
  }
  forms::Sleep(kStopSettleMs);
  // Without a system folder there is nothing to delete: the names alone would
  // point at the current folder.
  if (facts.System_Dir.empty()) return;
  for (const auto file : kStopFiles) File_Delete_Wait(plat::win_join(facts.System_Dir, file));
}

}  // namespace setuptools
