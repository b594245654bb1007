/*
 * Builds, loads and reads the XML detection lists, with the job number choosing the file name and
 * root element. In List_Job a list is started by List_Doc_New or List_Doc_Load and extended by
 * List_Doc_Add, whose additions stay in memory until List_Doc_Save writes them. The free functions
 * read entries and their values back out.
 */
#include "engine/detect_lists.h"

#include "platform/file.h"

namespace engine {

std::string_view Detect_List_File(int job) {
  switch (job) {
    case 1: return "driver_g.xml";
    case 2: return "software.xml";
    case 3: return "w_update.xml";
    default: return {};
  }
}

std::string_view Detect_List_Root(int job) {
  switch (job) {
    case 1: return "DRIVER_LIST";
    case 2: return "SOFTWARE_LIST";
    case 3: return "XPSUPP_LIST";
    case 4: return "SYSINFO_LIST";
    default: return {};
  }
}

std::string Detect_List_New_Text(int job) {
  const auto root = Detect_List_Root(job);
  if (root.empty()) return {};
  std::string t = "<?xml version='1.0' encoding='utf-8'?>\r\n<";
  t += root;
  t += ">\r\n   </";
  t += root;
  t += ">\r\n";
  return t;
}

// The second backslash of a pair is skipped and cannot start a new pair, so three in a row become
// two, and four also become two.
std::string Backslash_Undouble(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
  }
  return out;
}

// An entry is pushed once per SETUP_SW child, so one with two such children appears twice. The
// nodes point into doc, which must outlive them.
std::vector<pugi::xml_node> Detect_List_Entries(const plat::XmlDoc& doc, std::string_view root_name) {
  std::vector<pugi::xml_node> entries;
  if (root_name.empty()) return entries;
  for (const auto& list : doc.select_all("//" + std::string(root_name))) {
    for (const auto& sw : plat::xml_select_all(list.node(), ".//SETUP_SW")) {
      if (auto parent = sw.node().parent()) entries.push_back(parent);
    }
  }
  return entries;
}

std::string Entry_Text(const pugi::xml_node& entry, std::string_view path) {
  return plat::xml_text(plat::xml_select_single(entry, path));
}

std::string Entry_Attr(const pugi::xml_node& entry, std::string_view path, std::string_view attr) {
  return plat::xml_attr(plat::xml_select_single(entry, path), attr);
}

std::string Xml_File_Text(std::string_view path) {
  plat::XmlDoc doc;
  if (!doc.load(path)) return {};
  return doc.xml();
}

void List_Job::List_Doc_New(std::string_view path) {
  const std::string text = Detect_List_New_Text(job_type_);
  if (!text.empty()) list_.load_xml(text);
  if (!list_.root()) return;
  // Saving over a read-only file would fail, so the attributes are reset first.
  if (plat::file_exists(path)) plat::set_attributes(path, plat::kAttrNormal);
  list_.save(path);
}

// A missing file leaves the document as it was, earlier content included.
void List_Job::List_Doc_Load(std::string_view path) {
  if (plat::file_exists(path)) list_.load(path);
}

void List_Job::SwList_Doc_Load(std::string_view path) {
  if (plat::file_exists(path)) catalogue_.load(path);
}

// A repeated name appends another element and leaves the earlier one in place.
void List_Job::List_Doc_Add(std::string_view name, std::string_view text) {
  auto root = list_.root();
  if (!root || name.empty()) return;
  auto el = root.append_child(std::string(name).c_str());
  if (!text.empty()) plat::xml_set_text(el, text);
}

void List_Job::List_Doc_Save(std::string_view path) {
  // An empty document is not saved (a document with an element never has an empty text).
  if (!list_.root()) return;
  if (plat::file_exists(path)) plat::set_attributes(path, plat::kAttrNormal);
  list_.save(path);
}

}  // namespace engine
