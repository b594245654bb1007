#include "engine/modSilet_Par.h"

#include "engine/engine.h"
#include "engine/item_list.h"
#include "engine/update_data.h"
#include "platform/xml.h"

namespace engine {

bool Upgrade_Param_Check(const Engine& e, Item_List items, std::string_view id) {
  plat::XmlDoc list;
  if (!list.load(Data_File_Path(e, items.File))) return false;
  return plat::xml_attr(Item_Record_Find(list.doc(), id), "fileupchk") == "1";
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
