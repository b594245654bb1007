#include "engine/mod_Silent_Str.h"

#include "engine/engine.h"
#include "platform/file.h"
#include "platform/text.h"

namespace engine {

namespace {

// Replaces every occurrence of the placeholder, found without regard to case.
std::string Replace_All_NoCase(std::string text, std::string_view placeholder, std::string_view by) {
  const std::string upper_key = plat::ascii_upper(placeholder);
  size_t from = 0;
  for (;;) {
    const std::string upper = plat::ascii_upper(text);
    const size_t at = upper.find(upper_key, from);
    if (at == std::string::npos) return text;
    text.replace(at, placeholder.size(), by);
    from = at + by.size();
  }
}

}  // namespace

std::string Silent_Param_Expand(const Engine& e, std::string_view parameters) {
  std::string text = plat::trim(parameters, " ");
  const std::string temp = e.Windows_Dir + "\\Temp";
  if (!plat::dir_exists(temp)) plat::make_dir(temp);
  text = Replace_All_NoCase(std::move(text), "%WINDIR%", temp);
  std::string inst = e.Inst_Path;
  // The stored install folder ends with its backslash; a folder stored without one keeps
  // its last letter.
  if (!inst.empty() && inst.back() == '\\') inst.pop_back();
  return Replace_All_NoCase(std::move(text), "%INSTPATH%", inst);
}

}  // namespace engine
