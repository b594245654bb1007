#include "engine/items_paths.h"

#include "common/get_userinfo.h"

namespace engine {

std::string Inst_File(std::string_view name) {
  // Interim: the install folder as the settings file names it.
  return common::Center_Ini_Read("autoplay", "inst_path") + std::string(name);
}

}  // namespace engine
