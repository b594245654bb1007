// Job 2: the software list software.xml.

#include "engine/detect_lists.h"
#include "forms/loop.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/detect_condition.h"
#include "webagent/detect_jobs.h"
#include "webagent/list_files.h"
#include "webagent/pools.h"

namespace webagent {

namespace {

// While the hardware scan runs, the device list is not final.
constexpr int64_t kScanPollMs = 50;
constexpr int kSoftwareJob = 2;
constexpr const char* kSections[] = {"OS_2K", "OS_XP", "OS_XP64", "OS_LH"};

// The model, computer type and system id of the device list; they stay in the agent after
// the job, so the pool lookups fall back to the computer type's "<type>**" list.
void device_list_facts(Agent& a) {
  const auto doc = Xml_Held(a.data_dir + "driver.xml", Xml_Read::Text).doc;
  a.list_sysname = plat::xml_text(doc->select_single("//MODEL"));
  a.computer_type = plat::xml_text(doc->select_single("//HWTYPE"));
  a.subsys_no = plat::xml_text(doc->select_single("//SUBSYSNO"));
}

// The offer rule of a catalogue DETECT: whether it is offered, and under which key.
bool offered(const Agent& a, const pugi::xml_node& detect, std::string& key) {
  const std::string type = plat::ascii_upper(plat::xml_attr(detect, "TYPE"));
  auto hw = [&] { return !plat::iequals(Hwid_Present_Check(a, plat::xml_text(detect)), "not found"); };
  auto app = [&] { return !plat::iequals(Setup_Installed_Check(plat::xml_attr(detect, "APP_SETUP")), "not found"); };
  auto term = [&](const std::string& t, bool& known) {
    known = true;
    if (t == "HW_ID") return hw();
    if (t == "APP_SETUP") return app();
    known = false;
    return false;
  };
  key = plat::xml_attr(detect, "DETECT");
  auto terms_of = [&](std::string_view mark) {
    std::vector<std::string> out;
    size_t from = 0, at;
    while ((at = type.find(mark, from)) != std::string::npos) {
      out.push_back(type.substr(from, at - from));
      from = at + mark.size();
    }
    out.push_back(type.substr(from));
    return out;
  };
  if (type.find(".OR.") != std::string::npos) {
    for (const auto& t : terms_of(".OR.")) {
      bool known = false;
      if (term(plat::trim(t, " "), known)) return true;
    }
    return false;
  }
  if (type.find(".AND.") != std::string::npos) {
    for (const auto& t : terms_of(".AND.")) {
      bool known = false;
      const bool holds = term(plat::trim(t, " "), known);
      if (known && !holds) return false;
    }
    return true;
  }
  if (type == "HW_ID") return hw();
  if (type == "APP_SETUP") return app();
  key = plat::xml_text(detect);
  return true;
}

bool catalogue_detect_fits(const Agent& a, const pugi::xml_node& d) {
  const std::string model = plat::xml_attr(d, "MODEL");
  return Comma_List_Has(a.computer_type, plat::xml_attr(d, "COMTYPE")) &&
         Comma_List_Has(a.os_code, plat::xml_attr(d, "OS")) &&
         (plat::trim(model, " ").empty() || Comma_List_Has(a.subsys_no, model));
}

// The pool entry with its chosen section under the name OS and its setup marks. An entry
// without that section cannot be rewrapped: the empty node it gives back ends the caller's
// step, as any failure inside it does.
pugi::xml_node entry_with_os(Agent& a, plat::XmlDoc& scratch, const std::string& xml, const std::string& section,
                             bool live) {
  if (!scratch.load_xml(xml) || !scratch.root()) return {};
  auto entry = scratch.root();
  const auto chosen = entry.child(section.c_str());
  if (!chosen) return {};
  const std::string os = Xml_Rewrap("OS", plat::xml_outer(chosen));
  plat::XmlDoc os_doc;
  if (os.empty() || !os_doc.load_xml(os)) return {};
  for (const char* s : kSections) {
    if (live && std::string_view(s) != "OS_2K" && std::string_view(s) != "OS_XP") continue;
    if (auto n = entry.child(s)) entry.remove_child(n);
  }
  entry.append_copy(os_doc.root());
  if (auto setup = plat::xml_select_single(entry, "OS/SETUP")) {
    const bool exists = a.setup_found;
    plat::xml_set_attr(setup, "EXISTS", exists ? "1" : "0");
    plat::xml_set_attr(setup, "LOCATION", live ? (exists ? "CD" : "") : a.setup_location);
  }
  return entry;
}

std::string software_section(const Agent& a) {
  if (a.os_name.find("64") != std::string::npos) return "OS_XP64";
  if (a.os_name.find("LH") != std::string::npos) return "OS_LH";
  if (a.os_name.find("2K") != std::string::npos) return "OS_2K";
  return "OS_XP";
}

void wait_for_scan() {
  while (Process_Run_Check("hwscan.exe")) {
    forms::Do_Events();
    forms::Sleep(kScanPollMs);
  }
}

// Appends the entry with its install result to the list and saves it.
void store(Agent& a, const pugi::xml_node& entry, const std::string& key) {
  const auto install = plat::xml_select_single(entry, "OS/INSTALL_SW");
  const int result = Detect_Condition_Check(a, key,
                                            plat::xml_attr(install, "CONDITION") + "=" + plat::xml_text(install), "");
  auto placed = a.job.list_doc().root().append_copy(entry);
  plat::xml_set_text(placed.append_child("SETUP_SW"), std::to_string(result));
  a.job.List_Doc_Save(a.list_file);
}

}  // namespace

void List_Header_Add(Agent& a, std::string_view lang, std::string_view img_lang) {
  a.job.List_Doc_Add("OS", a.os_code);
  a.job.List_Doc_Add("LANG", lang);
  a.job.List_Doc_Add("IMGLANG", img_lang);
  a.job.List_Doc_Add("INST_PATH", a.inst_dir);
}

void Loc_Strings_Refresh(const Agent& a, std::string_view list_lang) {
  File_Copy_Over(a.html_dir + "pool\\" + std::string(list_lang) + "\\loc_strings.xml", a.inst_dir + "loc_strings.xml");
}

void Software_List_Build(Agent& a) {
  a.catalogue_file = a.data_dir + "swlist.xml";
  a.list_file = a.data_dir + "software.xml";
  a.job.set_job_type(kSoftwareJob);
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_New(a.list_file);
  a.os_code = Os_Short_Code(a);
  a.lang_code = User_Lang_Code();
  a.os_lang = Lang_Code_Name(a, Center_Ini_Read(a, "OS", "lang"));
  a.lang_folder = List_Lang_Of(a.lang_code);
  List_Header_Add(a, a.lang_folder, a.lang_folder);
  Loc_Strings_Refresh(a, a.lang_folder);
  a.job.List_Doc_Save(a.list_file);
  Software_Entries_Add(a);
}

void Software_Entries_Add(Agent& a) {
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_Load(a.list_file);
  wait_for_scan();
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  device_list_facts(a);
  const std::string model = a.list_sysname;
  a.os_code = Os_Short_Code(a);
  if (plat::trim(model, " ").empty() || !a.job.list_doc().root()) return;
  const std::string group = plat::iequals(a.img_lang, "kor") ? "//KOREAN/LIST" : "//ENGLISH/LIST";
  pugi::xml_node swlist;
  for (const auto& l : a.job.catalogue_doc().select_all(group)) {
    if (Comma_List_Has(model, plat::xml_attr(l.node(), "SYSNAME"))) {
      swlist = l.node().child("SWLIST");
      break;
    }
  }
  if (!swlist) return;
  for (const auto& d : plat::xml_select_all(swlist, ".//DETECT")) {
    if (!catalogue_detect_fits(a, d.node())) continue;
    std::string key;
    if (!offered(a, d.node(), key)) continue;
    const std::string xml = Pool_Software_ByHwid(a, key);
    if (xml.empty()) {
      a.job.List_Doc_Save(a.list_file);
      continue;
    }
    plat::XmlDoc scratch;
    const auto entry = entry_with_os(a, scratch, xml, software_section(a), false);
    if (!entry) return;
    store(a, entry, key);
  }
  a.job.List_Doc_Save(a.list_file);
}

void Live_Software_Merge(Agent& a) {
  const std::string live = a.inst_dir + "livesoftware.xml";
  if (!File_Exist_Check(live)) return;
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_Load(a.list_file);
  wait_for_scan();
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  device_list_facts(a);
  const std::string model = a.list_sysname;
  a.os_code = Os_Short_Code(a);
  if (plat::trim(model, " ").empty() || !a.job.list_doc().root()) return;
  const std::string group = plat::iequals(a.img_lang, "kor") ? "//KOREAN/LIST" : "//ENGLISH/LIST";
  pugi::xml_node swlist;
  for (const auto& l : a.job.catalogue_doc().select_all(group)) {
    if (plat::ascii_upper(plat::xml_attr(l.node(), "SYSNAME")).find(plat::ascii_upper(model)) != std::string::npos) {
      swlist = l.node().child("SWLIST");
      break;
    }
  }
  if (!swlist) return;
  const std::string section = a.os_name.find("XP") != std::string::npos ? "OS_XP" : "OS_2K";
  for (const auto& d : plat::xml_select_all(swlist, ".//DETECT")) {
    if (!catalogue_detect_fits(a, d.node())) continue;
    std::string key;
    if (!offered(a, d.node(), key)) continue;
    if (!Live_Entry_ByHwid(a, key, a.list_file).empty()) continue;
    const std::string xml = Live_Software_ByHwid(a, key, live);
    if (xml.empty()) {
      a.job.List_Doc_Save(a.list_file);
      continue;
    }
    plat::XmlDoc scratch;
    const auto entry = entry_with_os(a, scratch, xml, section, true);
    // A live entry without the section, or whose setup has no install test, ends the step.
    if (!entry) return;
    if (plat::xml_select_single(entry, "OS/SETUP") && !plat::xml_select_single(entry, "OS/INSTALL_SW")) return;
    store(a, entry, key);
  }
  a.job.List_Doc_Save(a.list_file);
}

}  // namespace webagent
