#pragma once
// The machine the tray program's scenarios start from: the main program, the tray watcher
// and the cabinet tool installed, the messages and an empty device list in the install
// folder, and the settings pointing at the local update server with option 2 (download,
// then offer the install).

#include <string>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "programs.h"
#include "temp_machine.h"
#include "update_server.h"

namespace scenariotest {

inline constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

inline void Tray_Machine_Prepare(ncutest::TempMachine& machine, const ncutest::UpdateServer& server) {
  const std::string inst = kInst;
  for (auto [bin, name] : {std::pair{"updcenter", "updcenter.exe"}, std::pair{"traywatch", "traywatch.exe"}})
    ncutest::install_program(machine, bin, inst + name);
  ncutest::install_program(machine, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
  machine.write(inst + "msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
  machine.write(inst + "driver.xml", enginetest::Driver_Xml({}));
  plat::make_dirs(inst + "html\\down");
  common::Center_Ini_Write("autoplay", "inst_path", inst);
  common::Center_Ini_Write("userinfo", "sitename", server.url());
  common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
  common::Center_Ini_Write("userinfo", "opt", "2");
}

}  // namespace scenariotest
