#pragma once
// The update engine's program-wide facts and state. A program that carries the engine (the
// tray program, the page controls, the batch setup program) holds one Engine for its life
// and hands it to the engine's routines; nothing of it lives in statics.

#include <string>
#include <string_view>

#include "common/Sys_Facts.h"
#include "engine/getversion.h"
#include "engine/items_state.h"
#include "engine/update_data.h"

namespace engine {

struct Engine {
  // The install folder, ending with "\": [autoplay] inst_path, or the program folder and
  // "\" when that is empty. Every data file name is appended to it directly.
  std::string Inst_Path;

  // The Windows and system folders without a trailing backslash. On a 64-bit Windows the
  // start sequence holds the WOW64 system folder in System_Dir and the native one in
  // System64_Dir; on a 32-bit Windows System64_Dir is empty.
  std::string Windows_Dir;
  std::string System_Dir;
  std::string System64_Dir;

  // OS code ("XP-PRO-SP2"), the user's language code ("0012") and the display language
  // code (the code of the system's user-interface language).
  std::string Os_Code;
  std::string Lang_Code;
  std::string Ui_Lang;

  // Model facts of the device list (MODEL, SUBSYSNO) and the computer type letter.
  std::string Model_Name;
  std::string SubSys_No;
  std::string Machine_Kind;

  // The devices of this machine, loaded from the device list (Device_List_Load).
  Device_Table Devices;

  // Set by every before-condition evaluation that runs and fails; cleared only by the
  // callers that look at it.
  bool Before_Condition_Failed = false;

  // Results of the last local-source lookup and history write (items_state.h).
  Items_State Items;
};

// The Windows folders, the OS code and the install folder ([autoplay] inst_path, else the
// program folder given) into e; f keeps the facts read on the way.
void Engine_Folders_Load(Engine& e, common::Sys_Facts& f, std::string_view program_folder);

// Fills the machine facts the way the tray program's start-up does: the Windows and system
// folders (on a 64-bit Windows System_Dir becomes the WOW64 folder and System64_Dir holds
// the native one), the OS code, the install folder ([autoplay] inst_path, else the program
// folder and "\"), the language codes, the computer type, the model facts of the device
// list and the device table. The computer type test makes the program folder current.
void Engine_Facts_Load(Engine& e);

}  // namespace engine
