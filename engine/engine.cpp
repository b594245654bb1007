/*
 * Gathers the machine facts into the Engine. Engine_Facts_Load runs the folder step first, because
 * the model lookup needs the install folder it sets, and copies results over from one shared
 * Sys_Facts.
 */
#include "engine/engine.h"

#include "common/App_Path.h"
#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/wow64.h"

namespace engine {

void Engine_Folders_Load(Engine& e, common::Sys_Facts& f, std::string_view program_folder) {
  common::Win_Folders_Load(f);
  e.Windows_Dir = f.Windows_Dir;
  e.System_Dir = f.System_Dir;
  e.System64_Dir.clear();
  e.Os_Code = common::Os_Short_Code(f);
  if (e.Os_Code.find("64") != std::string::npos) {
    // The install tests take %system64root% from the native folder, %system32root% from the
    // 32-bit one.
    e.System64_Dir = e.System_Dir;
    // Must come after the native folder is copied, or both fields would hold the WOW64 folder.
    e.System_Dir = common::Wow64_Dir_Get();
  }
  e.Inst_Path = common::Center_Ini_Read("autoplay", "inst_path");
  // Only this fallback gets a backslash appended; a configured path is used as read.
  if (e.Inst_Path.empty()) e.Inst_Path = std::string(program_folder) + "\\";
}

void Engine_Facts_Load(Engine& e) {
  common::Sys_Facts f;
  Engine_Folders_Load(e, f, common::App_Path());
  common::Language_Info_Get(f);
  e.Lang_Code = f.Lang_Code;
  e.Ui_Lang = f.Ui_Lang;
  e.Machine_Kind = common::Machine_Kind_Get();
  common::Model_Info_Load(f, e.Inst_Path);
  e.Model_Name = f.Model_Name;
  e.SubSys_No = f.SubSys_No;
  Device_List_Load(e);
}

}  // namespace engine
