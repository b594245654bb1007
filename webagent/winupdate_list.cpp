// Job 3: the Windows-update list w_update.xml from the local hotfix catalogue.

#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/detect_condition.h"
#include "webagent/detect_jobs.h"
#include "webagent/list_files.h"

namespace webagent {

namespace {

constexpr int kWinUpdateJob = 3;
// The message of a UI language the hotfix catalogue has no folder for.
constexpr int kUnknownLanguageMsg = 1;

// The attribute of that name, found without regard to case.
std::string attr_nocase(const pugi::xml_node& n, std::string_view name) {
  for (auto at : n.attributes())
    if (plat::iequals(at.name(), name)) return at.value();
  return "";
}

void add_entry(Agent& a, const pugi::xml_node& supp) {
  const std::string hotfix = plat::xml_text(supp);
  const std::string setup_text = plat::xml_attr(supp, "SETUP");
  const std::string p = engine::Backslash_Undouble(setup_text);
  const bool same = plat::iequals(plat::trim(a.setup_dir, " "), plat::trim(a.full_setup_dir, " "));
  std::string exists = "0", location;
  // A setup path that would leave the setup folders is treated as missing.
  if (engine::Relative_Path_Ok(p) && File_Exist_Check(a.full_setup_dir + p)) {
    exists = "1";
    location = same ? "CD" : "HDD";
  } else if (engine::Relative_Path_Ok(p) && File_Exist_Check(a.setup_dir + p)) {
    exists = "1";
    location = "CD";
  }
  auto e = a.job.list_doc().root().append_child("SUPP");
  plat::xml_set_text(e.append_child("NAME"), Loc_Text_Get(a, "HTML_0", "23") + " " + plat::xml_attr(supp, "NAME"));
  plat::xml_set_text(e.append_child("DESC"), Loc_Desc_Get(a, 3, hotfix, "ALL"));
  plat::xml_set_text(e.append_child("DETECTS").append_child("DETECT"), hotfix);
  auto os = e.append_child("OS");
  plat::xml_set_text(os.append_child("SETUP_TYPE"), plat::xml_attr(supp, "SETUP_TYPE"));
  auto setup = os.append_child("SETUP");
  plat::xml_set_text(setup, setup_text);
  for (const char* name : {"FIND", "SILENT", "SILENT_PAR"}) plat::xml_set_attr(setup, name, plat::xml_attr(supp, name));
  plat::xml_set_attr(setup, "EXISTS", exists);
  plat::xml_set_attr(setup, "LOCATION", location);
  const std::string install = plat::xml_attr(supp, "INSTALL_SW");
  const std::string condition = plat::xml_attr(supp, "INSTALL_CON");
  auto install_sw = os.append_child("INSTALL_SW");
  plat::xml_set_text(install_sw, install);
  plat::xml_set_attr(install_sw, "CONDITION", condition);
  const std::string test = plat::trim(install, " ").empty() ? hotfix : install;
  plat::xml_set_text(e.append_child("SETUP_SW"),
                     std::to_string(Detect_Condition_Check(a, "xpup", condition + "=" + test, "")));
}

}  // namespace

void WinUpdate_List_Build(Agent& a) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  const std::string ui = Lang_Code_Name(a, Center_Ini_Read(a, "OS", "UI_lang"));
  if (ui == "etc") {
    if (a.text_doc.root()) Show_Error_Msg(a, kUnknownLanguageMsg);
    return;
  }
  a.lang_code = User_Lang_Code();
  a.lang_folder = List_Lang_Of(a.lang_code);
  plat::XmlDoc dev;
  dev.load_xml(engine::Xml_File_Text(a.data_dir + "driver.xml"));
  a.list_sysname = plat::xml_text(dev.select_single("//MODEL"));
  a.computer_type = plat::xml_text(dev.select_single("//HWTYPE"));
  a.subsys_no = plat::xml_text(dev.select_single("//SUBSYSNO"));
  a.os_code = Os_Short_Code(a);
  a.catalogue_file = a.inst_dir + "html\\pool\\" + a.lang_folder + "\\xpup_update.xml";
  a.list_file = a.data_dir + "w_update.xml";
  a.job.set_job_type(kWinUpdateJob);
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_New(a.list_file);
  List_Header_Add(a, a.lang_folder, a.lang_folder);
  Loc_Strings_Refresh(a, a.lang_folder);
  a.job.List_Doc_Save(a.list_file);
  XpSupp_Entries_Add(a);
}

void XpSupp_Entries_Add(Agent& a) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  const std::string ui = Lang_Code_Name(a, Center_Ini_Read(a, "OS", "UI_lang"));
  const std::string model = a.list_sysname;
  plat::XmlDoc cat;
  if (!cat.load_xml(engine::Xml_File_Text(a.catalogue_file)) || !a.job.list_doc().root()) return;
  pugi::xml_node list;
  for (const auto& l : cat.select_all("//LIST")) {
    const auto n = l.node();
    if (Comma_List_Has(a.computer_type, plat::xml_attr(n, "COMTYPE")) &&
        Comma_List_Has(a.os_code, plat::xml_attr(n, "OS")) && plat::iequals(plat::xml_attr(n, "LANG"), ui)) {
      list = n;
      break;
    }
  }
  if (!list) return;
  for (auto supp : list.children("SUPP")) {
    const std::string models = attr_nocase(supp, "MODEL");
    if (!plat::trim(models, " ").empty() && !Comma_List_Has(model, models)) continue;
    add_entry(a, supp);
  }
  a.job.List_Doc_Save(a.list_file);
}

}  // namespace webagent
