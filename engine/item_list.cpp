#include "engine/item_list.h"

#include "engine/engine.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

pugi::xml_node Item_Record_Find(const pugi::xml_node& doc, std::string_view id) {
  return plat::xml_select_single(doc, "//item[@id=" + plat::xpath_literal(id) + "]");
}

}  // namespace engine
