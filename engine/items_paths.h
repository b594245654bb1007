#pragma once
// Paths of the data files the item list Parts use, all in the install folder.

#include <string>
#include <string_view>

namespace engine {

// The install folder followed directly by the name ("...\update\" + "up_down.xml").
std::string Inst_File(std::string_view name);

}  // namespace engine
