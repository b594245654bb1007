#include "engine/modSilet_Par.h"

#include "engine/items_paths.h"
#include "platform/xml.h"

namespace engine {

bool Upgrade_Param_Check(std::string_view id) {
  plat::XmlDoc list;
  if (!list.load(Inst_File("up_list_1.xml"))) return false;
  for (const auto& x : list.select_all("//item")) {
    const auto a = x.node().attribute("id");
    if (a && id == a.value()) return plat::xml_attr(x.node(), "fileupchk") == "1";
  }
  return false;
}

std::string Silent_Param_Choose(bool upgrade, std::string_view fresh, std::string_view upgrade_par) {
  if (upgrade && !upgrade_par.empty()) return std::string(upgrade_par);
  return std::string(fresh);
}

std::string Setup_Command_Line(std::string_view setup_path) {
  // Quoted, so that a folder with blanks ("C:\Program Files\...") is never read as a
  // shorter program path followed by arguments.
  return "\"" + std::string(setup_path) + "\"";
}

std::string Silent_Command_Line(std::string_view setup_path, std::string_view expanded_parameters) {
  return Setup_Command_Line(setup_path) + " " + std::string(expanded_parameters);
}

}  // namespace engine
