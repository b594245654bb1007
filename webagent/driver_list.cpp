// Job 1: the driver list driver_g.xml: its header, the model's drivers from swlist.xml with
// the device list and the driver pool, and the drivers of the optional livedriver.xml.

#include "common/hwinstall.h"
#include "engine/detect_lists.h"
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

constexpr int kDriverJob = 1;
// The receiver firmware is not listed when its install test finds an older version.
constexpr std::string_view kReceiverKey = "DMBFW";
// The device classes a hardware-id entry of the catalogue is looked for in, in turn.
constexpr const char* kHwIdClasses[] = {"DRIVER", "USB", "MODEM"};

enum class Os_Place { Append, Replace };
enum class Marks { Pool, Live };

bool not_a_device(std::string_view hw) { return hw.empty() || hw == "not found"; }

// S1 to S3: the pool's NAME in place of the entry's, its DESC (or the localized one), its BTN.
void name_desc_btn(const Agent& a, pugi::xml_node e, const pugi::xml_node& p, std::string_view desc_key) {
  if (auto name = plat::xml_select_single(p, ".//NAME")) {
    if (auto own = plat::xml_select_single(e, ".//NAME")) {
      own.parent().insert_copy_before(name, own);
      own.parent().remove_child(own);
    } else {
      e.append_copy(name);
    }
  }
  const auto desc = plat::xml_select_single(p, ".//DESC");
  if (desc && !plat::trim(plat::xml_text(desc), " ").empty()) {
    e.append_copy(desc);
  } else {
    plat::xml_set_text(e.append_child("DESC"), Loc_Desc_Get(a, 1, desc_key, "DRIVER1"));
  }
  if (auto btn = plat::xml_select_single(p, ".//BTN")) e.append_copy(btn);
}

std::string section_by_os_text(const Agent& a) {
  const std::string os = plat::ascii_upper(a.os_name);
  if (os.find("64") != std::string::npos) return "OS_XP64";
  if (os.find("LH") != std::string::npos) return "OS_LH";
  if (os.find("2K") != std::string::npos) return "OS_2K";
  return "OS_XP";
}

// S4: the source's section for the running Windows as OS, appended or in the section's place.
void os_section(const Agent& a, pugi::xml_node e, const pugi::xml_node& source, Os_Place place) {
  const auto section = plat::xml_select_single(source, ".//" + section_by_os_text(a));
  if (!section) return;
  const std::string os = Xml_Rewrap("OS", plat::xml_outer(section));
  plat::XmlDoc d;
  if (os.empty() || !d.load_xml(os)) return;
  if (place == Os_Place::Append) {
    e.append_copy(d.root());
  } else {
    section.parent().insert_copy_before(d.root(), section);
    section.parent().remove_child(section);
  }
}

// S5, or L5 for a live entry (found means "CD").
void setup_marks(Agent& a, pugi::xml_node e, Marks marks) {
  auto setup = plat::xml_select_single(e, "OS/SETUP");
  if (!setup) return;
  if (marks == Marks::Live) a.setup_location = a.setup_found ? "CD" : "";
  plat::xml_set_attr(setup, "EXISTS", a.setup_found ? "1" : "0");
  plat::xml_set_attr(setup, "LOCATION", a.setup_location);
}

// S6: the entry's install test with the installed version as third part.
int install_result(const Agent& a, const pugi::xml_node& e, std::string_view key, std::string_view third,
                   std::string_view hw) {
  const auto install = plat::xml_select_single(e, "OS/INSTALL_SW");
  const std::string cond = plat::xml_attr(install, "CONDITION") + "=" + plat::xml_text(install) + "=" +
                           std::string(third);
  return Detect_Condition_Check(a, key, cond, hw);
}

// S7: the result, the entry into the list, the list saved.
void store(Agent& a, pugi::xml_node root, pugi::xml_node e, int result) {
  plat::xml_set_text(e.append_child("SETUP_SW"), std::to_string(result));
  root.append_copy(e);
  a.job.List_Doc_Save(a.list_file);
}

// A device element renamed after its pool (or live) entry.
pugi::xml_node renamed(plat::XmlDoc& holder, const pugi::xml_node& e, const std::string& name) {
  const std::string xml = Xml_Rewrap(name, plat::xml_outer(e));
  if (!xml.empty() && holder.load_xml(xml)) return holder.root();
  return e;
}

// The catalogue DETECT elements of the model that fit this machine, or nothing.
struct Catalogue_Walk {
  pugi::xml_node root;  // DRIVER_LIST of the list document
  std::vector<pugi::xml_node> entries;
};

bool catalogue_walk(Agent& a, Catalogue_Walk& walk) {
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_Load(a.list_file);
  const auto dev = Xml_Held(a.data_dir + "driver.xml", Xml_Read::Text).doc;
  a.list_sysname = plat::xml_text(dev->select_single("//MODEL"));
  a.subsys_no = plat::xml_text(dev->select_single("//SUBSYSNO"));
  const std::string group = plat::iequals(a.img_lang, "kor") ? "//KOREAN/LIST" : "//ENGLISH/LIST";
  pugi::xml_node drvlist;
  bool chosen = false;
  for (const auto& l : a.job.catalogue_doc().select_all(group)) {
    if (Comma_List_Has(plat::ascii_upper(a.list_sysname), plat::ascii_upper(plat::xml_attr(l.node(), "SYSNAME")))) {
      drvlist = l.node().child("DRVLIST");
      chosen = true;
      break;
    }
  }
  if (!chosen || !drvlist) return false;
  walk.root = a.job.list_doc().doc().child("DRIVER_LIST");
  for (const auto& d : plat::xml_select_all(drvlist, ".//DETECT")) {
    const auto n = d.node();
    const std::string model = plat::ascii_upper(plat::xml_attr(n, "MODEL"));
    if (!Comma_List_Has(plat::ascii_upper(a.os_code), plat::ascii_upper(plat::xml_attr(n, "OS")))) continue;
    if (!Comma_List_Has(plat::ascii_upper(a.computer_type), plat::ascii_upper(plat::xml_attr(n, "COMTYPE")))) continue;
    if (!plat::trim(model, " ").empty() && !Comma_List_Has(plat::ascii_upper(a.subsys_no), model)) continue;
    walk.entries.push_back(n);
  }
  return true;
}

void release(Agent& a) {
  a.job.list_doc().doc().reset();
  a.job.catalogue_doc().doc().reset();
}

// The device element of driver.xml for a hardware-id entry of the catalogue.
std::string hwid_device(Agent& a, std::string_view key) {
  for (const char* cls : kHwIdClasses) {
    const std::string dev = Class_Device_Setup(a, cls, key);
    if (!plat::trim(dev, " ").empty()) return dev;
  }
  return "";
}

// ---- The model's drivers from the pool ----

void pool_type_entry(Agent& a, pugi::xml_node root, const std::string& key) {
  const std::string devices = Lan_List_Get(a.inst_dir + "driver.xml", key);
  plat::XmlDoc dev;
  if (plat::trim(devices, " ").empty() || !dev.load_xml(devices)) return;
  for (const auto& d : plat::xml_select_all(dev.root(), ".//DETECT")) {
    std::string hw = plat::xml_text(d.node());
    if (not_a_device(hw)) continue;
    const std::string pool = Pool_Driver_ByHwid(a, hw);
    hw = Backslash_Double(hw);
    plat::xml_set_text(d.node(), hw);
    plat::XmlDoc p;
    if (pool.empty() || !p.load_xml(pool)) continue;
    auto e = d.node().parent().parent();
    name_desc_btn(a, e, p.root(), key);
    os_section(a, e, p.root(), Os_Place::Append);
    setup_marks(a, e, Marks::Pool);
    const int result = install_result(a, e, key, plat::xml_text(e.child("VER")), hw);
    if (!(plat::iequals(key, kReceiverKey) && result == 1)) store(a, root, e, result);
    return;
  }
}

void pool_hwid_entry(Agent& a, pugi::xml_node root, const std::string& key) {
  plat::XmlDoc dev;
  if (!dev.load_xml(hwid_device(a, key))) return;
  auto e = dev.root();
  auto d = plat::xml_select_single(e, ".//DETECT");
  std::string hw = plat::xml_text(d);
  if (!d || not_a_device(hw)) return;
  const std::string original = hw;
  const std::string pool = Pool_Driver_ByHwid(a, hw);
  plat::XmlDoc p;
  if (plat::trim(pool, " ").empty() || !p.load_xml(pool)) return;
  const std::string pool_name = p.root().name();
  name_desc_btn(a, e, p.root(), pool_name);
  plat::xml_set_text(d, Backslash_Double(original));
  os_section(a, e, p.root(), Os_Place::Append);
  setup_marks(a, e, Marks::Pool);
  plat::xml_set_text(e.append_child("SETUP_SW"),
                     std::to_string(install_result(a, e, key, plat::xml_text(e.child("VER")), hw)));
  plat::XmlDoc holder;
  root.append_copy(renamed(holder, e, pool_name));
  a.job.List_Doc_Save(a.list_file);
}

void pool_id_entry(Agent& a, pugi::xml_node root, const std::string& key) {
  const std::string pool = Pool_Driver_ById(a, key);
  plat::XmlDoc p;
  if (pool.empty() || !p.load_xml(pool)) return;
  auto e = p.root();
  plat::xml_set_text(e.append_child("VER"), "0");
  plat::xml_set_text(e.append_child("STATUS"), "1");
  auto desc = plat::xml_select_single(e, ".//DESC");
  if (desc && !plat::trim(plat::xml_text(desc), " ").empty()) {
    e.append_copy(desc);
    desc.parent().remove_child(desc);
  } else {
    plat::xml_set_text(e.append_child("DESC"), Loc_Desc_Get(a, 1, e.name(), "DRIVER1"));
  }
  os_section(a, e, e, Os_Place::Replace);
  setup_marks(a, e, Marks::Pool);
  // No device: the entry's own version "0" is the installed one.
  store(a, root, e, install_result(a, e, key, "0", key));
}

// ---- The drivers of the live list ----

bool listed_already(Agent& a, std::string hw) { return !Live_Entry_ByHwid(a, hw, a.inst_dir + "driver_g.xml").empty(); }

void live_type_entry(Agent& a, pugi::xml_node root, const std::string& key, const std::string& live) {
  const std::string devices = Lan_List_Get(a.inst_dir + "driver.xml", key);
  plat::XmlDoc dev;
  if (plat::trim(devices, " ").empty() || !dev.load_xml(devices)) return;
  auto d = plat::xml_select_single(dev.root(), ".//DETECT");
  if (!d) return;
  auto e = d.parent().parent();
  std::string hw = plat::xml_text(d);
  if (not_a_device(hw)) return;
  const std::string entry = Live_Driver_ByHwid(a, hw, live);
  const std::string kept = hw;
  hw = Backslash_Double(hw);
  plat::xml_set_text(d, hw);
  plat::XmlDoc p;
  if (entry.empty() || !p.load_xml(entry) || listed_already(a, kept)) return;
  name_desc_btn(a, e, p.root(), key);
  os_section(a, e, p.root(), Os_Place::Append);
  setup_marks(a, e, Marks::Live);
  const int result = install_result(a, e, key, plat::xml_text(e.child("VER")), hw);
  if (!(plat::iequals(key, kReceiverKey) && result == 1)) store(a, root, e, result);
}

void live_hwid_entry(Agent& a, pugi::xml_node root, const std::string& key, const std::string& live) {
  plat::XmlDoc dev;
  if (!dev.load_xml(hwid_device(a, key))) return;
  auto e = dev.root();
  auto d = plat::xml_select_single(e, ".//DETECT");
  std::string hw = plat::xml_text(d);
  if (!d || not_a_device(hw)) return;
  const std::string original = hw;
  const std::string entry = Live_Driver_ByHwid(a, hw, live);
  plat::XmlDoc p;
  if (entry.empty() || !p.load_xml(entry) || listed_already(a, hw)) return;
  const std::string live_name = p.root().name();
  name_desc_btn(a, e, p.root(), live_name);
  plat::xml_set_text(d, Backslash_Double(original));
  os_section(a, e, p.root(), Os_Place::Append);
  setup_marks(a, e, Marks::Live);
  plat::xml_set_text(e.append_child("SETUP_SW"),
                     std::to_string(install_result(a, e, key, plat::xml_text(e.child("VER")), hw)));
  plat::XmlDoc holder;
  root.append_copy(renamed(holder, e, live_name));
  a.job.List_Doc_Save(a.list_file);
}

void live_id_entry(Agent& a, pugi::xml_node root, std::string key, const std::string& live) {
  const std::string entry = Live_Driver_ByHwid(a, key, live);
  plat::XmlDoc p;
  if (entry.empty() || !p.load_xml(entry) || listed_already(a, key)) return;
  auto e = p.root();
  os_section(a, e, e, Os_Place::Replace);
  setup_marks(a, e, Marks::Live);
  // No device: no installed version.
  store(a, root, e, install_result(a, e, key, "0", key));
}

}  // namespace

void Driver_List_Build(Agent& a) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  a.catalogue_file = a.data_dir + "swlist.xml";
  a.list_file = a.data_dir + "driver_g.xml";
  a.job.set_job_type(kDriverJob);
  a.job.SwList_Doc_Load(a.catalogue_file);
  a.job.List_Doc_New(a.list_file);
  if (a.os_name == "Windows XP" || a.os_name == "Windows XP64" || a.os_name == "Windows LH") Os_Sp_Load(a);
  a.computer_type = common::Is_Notebook() <= 0 ? "d" : a.tablet_flag ? "t" : "n";
  a.os_lang = Lang_Code_Name(a, Center_Ini_Read(a, "OS", "lang"));
  a.os_code = Os_Short_Code(a);
  a.lang_code = User_Lang_Code();
  a.lang_folder = List_Lang_Of(a.lang_code);
  a.img_lang = a.lang_folder;
  List_Header_Add(a, a.lang_code, a.lang_folder);
  Loc_Strings_Refresh(a, a.lang_folder);
  a.job.List_Doc_Save(a.list_file);
  Model_Driver_List_Make(a);
  Live_Driver_List_Make(a);
  Driver_Web_Merge(a);
  release(a);
}

void Model_Driver_List_Make(Agent& a) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  a.setup_location.clear();
  Catalogue_Walk walk;
  if (catalogue_walk(a, walk) && walk.root) {
    for (const auto& n : walk.entries) {
      const std::string key = plat::xml_text(n);
      const std::string type = plat::ascii_upper(plat::xml_attr(n, "TYPE"));
      if (type == "TYPE")
        pool_type_entry(a, walk.root, key);
      else if (type == "HW_ID")
        pool_hwid_entry(a, walk.root, key);
      else
        pool_id_entry(a, walk.root, key);
    }
    a.job.List_Doc_Save(a.list_file);
  }
  release(a);
}

void Live_Driver_List_Make(Agent& a) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  const std::string live = a.inst_dir + "livedriver.xml";
  if (!File_Exist_Check(live)) return;
  Catalogue_Walk walk;
  if (catalogue_walk(a, walk) && walk.root) {
    for (const auto& n : walk.entries) {
      const std::string key = plat::xml_text(n);
      const std::string type = plat::ascii_upper(plat::xml_attr(n, "TYPE"));
      if (type == "TYPE")
        live_type_entry(a, walk.root, key, live);
      else if (type == "HW_ID")
        live_hwid_entry(a, walk.root, key, live);
      else
        live_id_entry(a, walk.root, key, live);
    }
    a.job.List_Doc_Save(a.list_file);
  }
  release(a);
}

}  // namespace webagent
