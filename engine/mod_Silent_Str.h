#pragma once
// Expansion of the folder placeholders in the parameter text of a silent setup.

#include <string>
#include <string_view>

namespace engine {

struct Engine;

// The parameter text trimmed of blanks, every "%WINDIR%" (any case) replaced by the Temp
// folder under the Windows folder and every "%INSTPATH%" by the install folder without its
// trailing backslash. The Temp folder under the Windows folder is created when missing.
std::string Silent_Param_Expand(const Engine& e, std::string_view parameters);

}  // namespace engine
