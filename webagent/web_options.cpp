/*
 * Edits the pages' XML settings and mirrors update options from the ini section [userinfo] into
 * them. Each public function loads a fresh document, changes it in memory and writes it back, so
 * no parsed state is kept between calls.
 */
#include "webagent/web_options.h"

#include "engine/detect_lists.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

// inst_dir must already end in a backslash, since none is added here.
std::string master_path(const Agent& a) { return a.inst_dir + "html\\norvikmaster.xml"; }

void master_load(const Agent& a, plat::XmlDoc& doc) { doc.load_xml(engine::Xml_File_Text(master_path(a))); }

// A child of PATHS/USERINFO set, created (and USERINFO moved to the end of PATHS) when missing.
void userinfo_set(pugi::xml_node paths, const char* name, std::string_view text) {
  // Lets callers pass the PATHS lookup unchecked: a null node makes this a no-op.
  if (!paths) return;
  if (auto child = plat::xml_select_single(paths, std::string("./USERINFO/") + name)) {
    plat::xml_set_text(child, text);
    return;
  }
  auto info = paths.child("USERINFO");
  if (!info) info = paths.append_child("USERINFO");
  plat::xml_set_text(info.append_child(name), text);
  paths.append_move(info);
}

void master_save(const Agent& a, const plat::XmlDoc& doc) {
  // Without a root element nothing is written, so a failed load doesn't replace the file with an
  // empty document.
  if (doc.root()) doc.save(master_path(a));
}

}  // namespace

void Master_WebDetect_Reset(const Agent& a) {
  plat::XmlDoc doc;
  master_load(a, doc);
  auto paths = doc.doc().child("PATHS");
  if (!paths) return;
  auto flag = paths.child("web_detect");
  if (!flag) flag = paths.append_child("web_detect");
  plat::xml_set_text(flag, "0");
  master_save(a, doc);
}

void Master_Value_Save(const Agent& a, std::string_view term, std::string_view value) {
  if (plat::trim(term, " ").empty() || plat::trim(value, " ").empty()) return;
  plat::XmlDoc doc;
  master_load(a, doc);
  // A value the settings file refuses (a line break in it) is stored nowhere.
  if (!Center_Ini_Write(a, "userinfo", term, value)) return;
  auto paths = doc.doc().child("PATHS");
  // Trimming and upper-casing make " opt " match too; other terms change only the ini.
  if (plat::ascii_upper(plat::trim(term, " ")) == "OPT") {
    userinfo_set(paths, "OPT", value);
    userinfo_set(paths, "OPTDATE", Center_Ini_Read(a, "userinfo", "optdate"));
  }
  master_save(a, doc);
}

void Master_Opt_Copy(const Agent& a) {
  plat::XmlDoc doc;
  master_load(a, doc);
  auto paths = doc.doc().child("PATHS");
  // No blank check here, unlike Master_Value_Save: an empty reading replaces the old text.
  userinfo_set(paths, "OPT", Center_Ini_Read(a, "userinfo", "opt"));
  userinfo_set(paths, "OPTDATE", Center_Ini_Read(a, "userinfo", "optdate"));
  master_save(a, doc);
}

}  // namespace webagent
