#include "engine/setup_list.h"

#include "forms/loop.h"
#include "platform/file.h"
#include "platform/xml.h"

namespace engine {

void Setup_List_Create(std::string_view path) {
  if (plat::file_exists(path)) {
    // A list left read-only or hidden by an earlier run is still replaced.
    plat::set_attributes(path, plat::kAttrNormal);
  }
  plat::XmlDoc doc;
  if (!doc.load_xml(kSetupListNewText)) return;
  doc.save(path);
  forms::Do_Events();
}

void Setup_List_Item_Add(std::string_view id, std::string_view path) { Setup_List_Item_Add(id, path, {}); }

void Setup_List_Item_Add(std::string_view id, std::string_view path,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  auto root = doc.root();
  if (!root) return;
  // Built as an element, not pasted into markup, so an id holding a quote or an
  // ampersand is stored as it is and can add no attribute of its own.
  auto item = root.append_child("item");
  plat::xml_set_attr(item, "id", id);
  for (const auto& [name, value] : fields) plat::xml_set_attr(item, name, value);
  plat::xml_set_attr(item, "setup", "0");
  doc.save(path);
  forms::Do_Events();
}

void Setup_List_Item_Done(std::string_view id, std::string_view path, std::string_view usersetup) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (auto item : doc.select_all("//item")) {
    auto node = item.node();
    const auto a = node.attribute("id");
    if (!a || a.value() != id) continue;
    plat::xml_set_attr(node, "setup", "1");
    plat::xml_set_attr(node, "usersetup", usersetup);
    break;
  }
  doc.save(path);
}

void Setup_List_Item_Undo(std::string_view id, std::string_view path) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (auto item : doc.select_all("//item")) {
    auto node = item.node();
    const auto a = node.attribute("id");
    if (!a || a.value() != id) continue;
    plat::xml_set_attr(node, "setup", "0");
    node.remove_attribute("usersetup");
    doc.save(path);
    return;
  }
}

}  // namespace engine
