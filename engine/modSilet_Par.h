#pragma once
// Which parameter text a silent setup runs with, and its command line.

#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// True when the item of the item list with that id (compared exactly) has fileupchk "1":
// an older version is installed and the setup is an upgrade.
bool Upgrade_Param_Check(const Engine& e, Item_List items, std::string_view id);

// The parameter text of a silent setup: the upgrade parameters when upgrade is true and they
// are not empty, else the fresh-install parameters.
std::string Silent_Param_Choose(bool upgrade, std::string_view fresh, std::string_view upgrade_par);

// The command line of a setup: its full path in quotes, then, for a silent setup, one blank
// and the expanded parameters.
std::string Setup_Command_Line(std::string_view setup_path);
std::string Silent_Command_Line(std::string_view setup_path, std::string_view expanded_parameters);

}  // namespace engine
