#include "mainapp/mod_Master.h"

#include <array>

#include "common/App_Path.h"
#include "common/Module1.h"
#include "common/modregistry.h"
#include "common/vbXML.h"
#include "mainapp/Main_Program.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace mainapp {

namespace {

struct Class_Key {
  std::string_view kind;
  std::string_view prog_id;
};
constexpr std::array<Class_Key, 3> kClassKeys = {{
    {"down", "webagent.Down"},
    {"getstatus", "webagent.GetStatus"},
    {"run", "webagent.Run"},
}};

// Sets the attribute on every item of the list with a non-empty id; an item without the
// attribute ends the marking and the file is not saved.
void Items_Select_All(std::string_view path, std::string_view attribute) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (const auto& x : doc.select_all("//item")) {
    pugi::xml_node item = x.node();
    if (plat::xml_attr(item, "id").empty()) continue;
    pugi::xml_attribute a = item.attribute(std::string(attribute).c_str());
    if (!a) return;
    a.set_value("1");
  }
  doc.save(path);
}

}  // namespace

std::string Class_Id_Read(std::string_view kind) {
  for (const auto& k : kClassKeys) {
    if (!plat::iequals(kind, k.kind)) continue;
    std::string id = Reg_Class_Id(k.prog_id);
    return id;
  }
  return {};
}

std::string Reg_Class_Id(std::string_view prog_id) {
  std::string id = common::Reg_String_Read(plat::HKEY_CLASSES_ROOT, std::string(prog_id) + "\\Clsid", "");
  // The usual braced form loses its first and last character; a value of blanks only stays.
  if (!plat::trim(id, " ").empty() && id.size() >= 2) id = id.substr(1, id.size() - 2);
  return id;
}

void Master_Paths_Write(const Main_Program& p) {
  const std::string path = p.Inst_Html + "norvikmaster.xml";
  plat::XmlDoc doc;
  if (!doc.load_xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PATHS>\n   </PATHS>\n")) return;
  pugi::xml_node root = doc.root();
  const std::array<std::pair<const char*, std::string>, 9> elements = {{
      {"INST_HTML", p.Auto_Dir},
      {"SRC_PATH", p.Setup_Dir},
      {"FULL_SRC_PATH", p.Full_Setup_Dir},
      {"LANG", p.Lang_Folder},
      {"DOWN", Class_Id_Read("down")},
      {"GETSTATUS", Class_Id_Read("getstatus")},
      {"RUN", Class_Id_Read("run")},
      {"web_detect", "0"},
      {"web_run", "0"},
  }};
  for (const auto& [name, text] : elements) plat::xml_set_text(root.append_child(name), text);
  // The old file goes as the new one takes its place: a read-only copy loses its attribute
  // first, and the save replaces it whole, so a page never reads a file half written.
  if (common::FileExists(path)) plat::set_attributes(path, plat::kAttrNormal);
  doc.save(path);
}

void Web_Select_All() { Items_Select_All(plat::win_join(common::App_Path(), "up_list.xml"), "webselect"); }

void Down_List_Select_All() {
  Items_Select_All(plat::win_join(common::App_Path(), "html\\down\\down_list.xml"), "downselect");
}

std::string Model_Read(Main_Program& p) {
  common::vbXML reader;
  reader.OpenXML(plat::win_join(common::App_Path(), "driver.xml"), 0);
  p.Model = reader.ReadNode("//MODEL");
  return p.Model;
}

}  // namespace mainapp
