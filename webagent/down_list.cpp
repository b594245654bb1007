#include "webagent/down_list.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/path_guard.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

// The empty document both files start from.
constexpr std::string_view kEmptyDownXml = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n   </root>\r\n";

// The record attributes a list element copies, in the order it carries them; notused and
// used follow.
constexpr const char* kCopied[] = {"up_listid",    "up_typedesc",    "up_typever",    "up_exename", "up_setupinf",
                                   "up_setuptype", "up_reasontitle", "up_reasondesc", "up_type"};

std::string attr(const pugi::xml_node& n, const char* name) { return n.attribute(name).value(); }
bool blank(std::string_view s) { return plat::trim(s, " ").empty(); }

// A file of the install folder, loaded only when it exists; a missing or broken file leaves
// the document empty.
void load_if_there(const std::string& path, plat::XmlDoc& doc) {
  if (File_Exist_Check(path)) doc.load(path);
}

// The first element of that name whose up_listid is the id, exactly (the id is compared in
// code, never pasted into a query).
pugi::xml_node element_with_id(const plat::XmlDoc& doc, const char* name, std::string_view id) {
  for (const auto& n : doc.select_all(std::string("//") + name))
    if (n.node().attribute("up_listid") && n.node().attribute("up_listid").value() == id) return n.node();
  return {};
}

std::optional<int32_t> signed_32(std::string_view text) {
  const auto v = plat::parse_int(text);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// The record's install file lies whole in update\<id>\. Only plain names can name a file
// there, and a size that is no number proves nothing: such a record counts as not
// downloaded, so a partial file is never offered.
bool download_whole(const Agent& a, const pugi::xml_node& rec) {
  const std::string id = attr(rec, "up_listid"), file = attr(rec, "up_filename");
  // A record dropped for its data, not for a download it lacks, leaves a trace.
  auto dropped = [&](const char* why) {
    plat::log_event("webagent", {{"op", "Down_List_Make"}, {"up_listid", id}, {"dropped", why}});
    return false;
  };
  if (!engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(file)) return dropped("not a plain file name");
  const std::string path = a.inst_dir + "update\\" + id + "\\" + file;
  if (!File_Exist_Check(path)) return false;
  const auto size = signed_32(attr(rec, "up_filesize"));
  if (!size) return dropped("up_filesize is no whole number");
  const auto length = plat::file_length(path);
  return length && *length == *size;
}

}  // namespace

void Make_DownList(Agent& a) {
  const std::string used = a.inst_dir + std::string(kDownUsedFile);
  const std::string list = a.inst_dir + std::string(kDownListFile);
  plat::make_dirs(plat::win_parent(list));
  if (!File_Exist_Check(used)) plat::write_file(used, kEmptyDownXml);
  plat::set_attributes(list, plat::kAttrNormal);
  plat::write_file(list, kEmptyDownXml);
  Down_List_Make(a);
}

void Down_List_Make(const Agent& a) {
  const std::string list_path = a.inst_dir + std::string(kDownListFile);
  const std::string used_path = a.inst_dir + std::string(kDownUsedFile);
  plat::XmlDoc catalogue, list, used;
  load_if_there(a.inst_dir + "up_temp.xml", catalogue);
  load_if_there(list_path, list);
  load_if_there(used_path, used);
  pugi::xml_node list_root = list.select_single("//root");
  if (!list_root) return;
  pugi::xml_node used_root = used.select_single("//root");
  bool used_changed = false;

  for (const auto& r : catalogue.select_all("//user_update")) {
    const pugi::xml_node rec = r.node();
    const std::string id = attr(rec, "up_listid");
    if (blank(id) || !download_whole(a, rec)) continue;
    pugi::xml_node item = list_root.append_child("list");
    for (const char* name : kCopied) item.append_attribute(name).set_value(attr(rec, name).c_str());
    item.append_attribute("notused").set_value(Down_Used_Check(a, id).c_str());
    item.append_attribute("used").set_value(Os_Entry_ById(a, id, attr(rec, "up_type")).c_str());
    if (used_root && !element_with_id(used, "user_update", id)) {
      pugi::xml_node mark = used_root.append_child("user_update");
      mark.append_attribute("up_listid").set_value(id.c_str());
      mark.append_attribute("notused").set_value("0");
      used_changed = true;
    }
  }
  list.save(list_path);
  if (used_changed) used.save(used_path);
}

std::string Down_Used_Check(const Agent& a, std::string_view up_listid) {
  const std::string path = a.inst_dir + std::string(kDownUsedFile);
  if (blank(up_listid) || !File_Exist_Check(path)) return "0";
  plat::XmlDoc used;
  used.load(path);
  const pugi::xml_node mark = element_with_id(used, "user_update", up_listid);
  if (!mark || !mark.attribute("notused")) return "0";
  return attr(mark, "notused");
}

std::string Os_Entry_ById(const Agent& a, std::string_view up_listid, std::string_view up_type) {
  if (blank(up_listid)) return "0";
  const std::string type = plat::ascii_upper(plat::trim(up_type, " "));
  const char* file = type == "D" ? "driver_g.xml" : type == "S" ? "software.xml" : nullptr;
  if (!file) return "0";
  const std::string path = a.inst_dir + file;
  if (!File_Exist_Check(path)) return "0";
  plat::XmlDoc doc;
  doc.load(path);
  for (const auto& n : doc.select_all("//OS"))
    if (n.node().attribute("ID") && n.node().attribute("ID").value() == up_listid) return "1";
  return "0";
}

void Down_Select_Mark(const Agent& a, std::string_view up_listid, int16_t sw) {
  const std::string list_path = a.inst_dir + std::string(kDownListFile);
  const std::string used_path = a.inst_dir + std::string(kDownUsedFile);
  const std::string mark_text = std::to_string(sw);
  plat::XmlDoc list;
  load_if_there(list_path, list);
  pugi::xml_node item = element_with_id(list, "list", up_listid);
  if (!item) return;
  plat::xml_set_attr(item, "notused", mark_text);
  if (sw == 1) plat::xml_set_attr(item, "used", "0");
  list.save(list_path);

  plat::XmlDoc used;
  load_if_there(used_path, used);
  pugi::xml_node mark = element_with_id(used, "user_update", up_listid);
  if (!mark) return;
  plat::xml_set_attr(mark, "notused", mark_text);
  used.save(used_path);
}

}  // namespace webagent
