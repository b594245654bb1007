/*
 * Reads, builds and removes the XML records of the update engine, and creates or repairs the files
 * that hold them. The enum Up_Attr and the table kUpdateAttrs list the same names in the same
 * order, so one index serves for the name, the enum value and the slot in Update_Values. Records
 * pass from an element into that array and back through the read and append functions, while the
 * lookups work on the element itself. The file functions all fall back on Empty_Xml_Write, which
 * parses the empty document and saves it.
 */
#include "engine/update_data.h"

#include <set>

#include "engine/engine.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

// The result is also the Up_Attr value and the slot in Update_Values: "up_type" gives 6.
int Update_Attr_Index(std::string_view name) {
  for (size_t i = 0; i < kUpdateAttrs.size(); ++i)
    if (kUpdateAttrs[i] == name) return static_cast<int>(i);
  return -1;
}

Update_Values Update_Record_Local() {
  Update_Values v;
  v[up_sn] = "0000";
  v[up_model_sysid] = "0";
  v[up_modelver] = "0.0";
  v[up_typever_field] = "0";
  v[up_priority] = "2";
  v[up_condition] = "0";
  v[up_setupinf] = "0";
  v[up_reboot] = "0";
  v[up_before_con] = "0";
  v[up_before_str] = "0";
  v[up_before_value] = "0";
  v[up_patch] = "0";
  v[up_devlang] = "0";
  return v;
}

// Passing data() as a C string works because each name views a whole literal and so ends in a NUL.
std::string up_value(const pugi::xml_node& rec, Up_Attr a) { return rec.attribute(kUpdateAttrs[a].data()).value(); }

std::string Update_Title(const pugi::xml_node& rec) {
  for (const Up_Attr a : {up_reasontitle, up_typedesc, up_filename}) {
    std::string text = up_value(rec, a);
    // Trimming serves the test only; the chosen text is returned with its blanks.
    if (!plat::trim(text).empty()) return text;
  }
  return {};
}

Update_Values Update_Record_Read(const pugi::xml_node& rec) {
  Update_Values v;
  for (size_t i = 0; i < kUpdateAttrs.size(); ++i) v[i] = rec.attribute(kUpdateAttrs[i].data()).value();
  return v;
}

pugi::xml_node Update_Record_Append(pugi::xml_node root, const Update_Values& values) {
  auto rec = root.append_child(kUpdateElement.data());
  for (size_t i = 0; i < kUpdateAttrs.size(); ++i)
    rec.append_attribute(kUpdateAttrs[i].data()).set_value(values[i].c_str());
  return rec;
}

pugi::xml_node Item_Record_Append(pugi::xml_node root, std::string_view id, std::string_view detect,
                                  std::string_view srvdate, std::string_view patch) {
  if (!root) return {};
  auto item = root.append_child(kItemElement.data());
  const std::pair<std::string_view, std::string_view> attrs[] = {
      {"id", id},         {"detect", detect},   {"webselect", "1"},   {"downselect", "1"},
      {"curselect", "1"}, {"setupselect", "1"}, {"download", "0"},    {"runsetup", "0"},
      {"setup", "0"},     {"setupsrc", "0"},    {"srvdate", srvdate}, {"patch", patch},
  };
  // The views may lack a closing NUL, which pugixml's C-string calls need, hence the string
  // copies.
  for (const auto& [name, value] : attrs)
    item.append_attribute(std::string(name).c_str()).set_value(std::string(value).c_str());
  return item;
}

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text holds the lower-case mark, without regard to ASCII case.
bool holds_mark(std::string_view text, std::string_view mark) {
  if (mark.size() > text.size()) return false;
  for (size_t i = 0; i + mark.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < mark.size() && fold(text[i + k]) == mark[k]) ++k;
    if (k == mark.size()) return true;
  }
  return false;
}

bool ends_with_mark(std::string_view text, std::string_view mark) {
  // The tail is as long as the mark, so holds_mark has one position to test; the size check comes
  // first because the unsigned subtraction would wrap.
  return text.size() >= mark.size() && holds_mark(text.substr(text.size() - mark.size()), mark);
}

}  // namespace

bool Record_Display_Lang(const pugi::xml_node& rec) {
  constexpr std::string_view kMark = "up_devlang=";
  bool carries = false;
  if (rec.first_child()) {
    carries = holds_mark(plat::xml_outer(rec), kMark);
  } else {
    // Without children the markup is the attributes: name='value'. It holds the mark when a
    // name ends with up_devlang or a value holds the mark itself.
    for (auto a : rec.attributes()) {
      // The mark's "=" is cut off for names, since in the markup it follows the name and is not
      // part of it.
      if (ends_with_mark(a.name(), kMark.substr(0, kMark.size() - 1)) || holds_mark(a.value(), kMark)) {
        carries = true;
        break;
      }
    }
  }
  // This reads the attribute by its exact name, while the search above ignores case, so a record
  // can carry the mark and still not count as "1".
  const bool one = plat::trim(up_value(rec, up_devlang), " ") == "1";
  const std::string type = up_value(rec, up_type);
  // With up_devlang "0", carries is true and one is false, so W, D and S all give false; without
  // the mark W gives true, D and S false.
  if (plat::iequals(type, "W")) return !carries || one;
  if (plat::iequals(type, "D") || plat::iequals(type, "S")) return carries && one;
  return false;
}

// No separator is put in between, so Inst_Path must already end with one.
std::string Data_File_Path(const Engine& e, std::string_view name) { return e.Inst_Path + std::string(name); }

void Data_Files_Reset(const Engine& e, Item_List items) {
  for (auto name : {kUpDownXml, items.File, kUpTempXml, kUpHisXml, kDownDownXml, kDownListXml})
    Data_File_Reset(Data_File_Path(e, name));
}

void Data_File_Reset(std::string_view path) {
  if (!plat::file_exists(path)) {
    Empty_Xml_Write(path);
    return;
  }
  plat::XmlDoc doc;
  if (!doc.load(path)) Empty_Xml_Write(path);
}

bool Empty_Xml_Write(std::string_view path) {
  // The old file's attributes are cleared so that a read-only or hidden copy is replaced
  // too; the save replaces the file in one step, so no reader finds it missing.
  if (plat::file_exists(path)) plat::set_attributes(path, plat::kAttrNormal);
  plat::XmlDoc doc;
  if (!doc.load_xml(kEmptyDataXml)) return false;
  return doc.save(path);
}

void History_File_Create(std::string_view path) {
  // Unlike Data_File_Reset, this leaves a file that does not parse untouched.
  if (!plat::file_exists(path)) Empty_Xml_Write(path);
}

void Nodes_Remove(const std::vector<pugi::xml_node>& nodes) {
  std::set<pugi::xml_node> picked(nodes.begin(), nodes.end());
  std::vector<pugi::xml_node> outer;
  for (const auto& n : nodes) {
    bool inside = false;
    for (auto up = n.parent(); up && !inside; up = up.parent()) inside = picked.count(up) != 0;
    // The parent test drops null handles and the document node, which have no parent to be removed
    // from.
    if (!inside && n.parent()) outer.push_back(n);
  }
  // Each outermost node once; every check above ran before the first removal.
  std::set<pugi::xml_node> done;
  // The insert comes before n is used, so a handle picked twice is not touched again after its
  // node is freed.
  for (auto& n : outer)
    if (done.insert(n).second) n.parent().remove_child(n);
}

pugi::xml_node Update_Record_Find(const pugi::xml_node& doc, std::string_view id) {
  return plat::xml_select_single(doc, "//user_update[@up_listid=" + plat::xpath_literal(id) + "]");
}

std::string Item_Priority_Read(const Engine& e, std::string_view id) {
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, kUpDownXml))) return "0";
  const auto rec = Update_Record_Find(doc.doc(), id);
  if (!rec) return "0";
  // A record that is found but has no priority gives an empty text, not "0".
  return plat::trim(up_value(rec, up_priority), " ");
}

}  // namespace engine
