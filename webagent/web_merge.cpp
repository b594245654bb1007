// The merges of the server catalogue up_temp.xml into the detection lists: for each driver or
// software entry the newest fitting update with a location (already downloaded, "HDD", or to
// be downloaded, "NETWORK") replaces the entry's OS section; each fitting Windows update gets
// an entry of its own.

#include <cstdio>
#include <optional>
#include <vector>

#include "common/mod_str_Ver.h"
#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/before_rules.h"
#include "webagent/detect_condition.h"
#include "webagent/detect_jobs.h"

namespace webagent {

namespace {

constexpr int64_t kMegabyte = 1048576;
constexpr int64_t kKilobyte = 1024;
// The serial the update engine gives to the records it makes from the local lists.
constexpr std::string_view kLocalSerial = "0000";

std::string attr(const pugi::xml_node& n, const char* name) { return n.attribute(name).value(); }
std::string trimmed(std::string_view s) { return plat::trim(s, " "); }

std::optional<int64_t> whole_number(std::string_view text) {
  const auto v = plat::parse_int(text);
  if (!v || *v < 0) return std::nullopt;
  return static_cast<int64_t>(*v);
}

// The install file of a record lies complete at <folder>update\<id>\<file>. Names that are
// not plain names cannot name a file there.
bool download_complete(std::string_view folder, const pugi::xml_node& rec) {
  const std::string id = attr(rec, "up_listid"), file = attr(rec, "up_filename");
  if (!engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(file)) return false;
  const std::string path = std::string(folder) + "update\\" + id + "\\" + file;
  const auto size = whole_number(attr(rec, "up_filesize"));
  if (!size || !File_Exist_Check(path)) return false;
  const auto length = plat::file_length(path);
  return length && *length == *size;
}

std::string install_text(const pugi::xml_node& rec, bool doubled) {
  std::string t = doubled ? Backslash_Double(attr(rec, "up_install_str")) : attr(rec, "up_install_str");
  const std::string value = attr(rec, "up_install_value");
  if (!trimmed(value).empty() && trimmed(value) != "0") t += "," + value;
  return t;
}

enum class List_Kind { Driver, Software };

// The working values of one driver or software entry while the records are walked.
struct Entry_Walk {
  std::string current;  // before-condition's current value (drivers)
  std::string running;  // the version a record has to reach
  std::string base;     // the version of the setup the entry offers
  pugi::xml_node chosen;
  std::string location;
};

// Location of a record for the entry: "HDD", "NETWORK" or "".
std::string record_location(Agent& a, const Entry_Walk& w, const pugi::xml_node& rec) {
  a.setup_location.clear();
  if (download_complete(a.data_dir, rec)) return "HDD";
  if (!a.online_flag) return "";
  if (common::Version_Compare(w.running, attr(rec, "up_typever")) != 0 || trimmed(w.base).empty()) return "NETWORK";
  return "";
}

void walk_records(Agent& a, List_Kind kind, Entry_Walk& w, const std::vector<pugi::xml_node>& records,
                  const std::string& device_id, const std::string& list_os) {
  const std::string id_up = plat::ascii_upper(device_id);
  for (const auto& rec : records) {
    if (!Comma_List_Has(id_up, plat::ascii_upper(attr(rec, "up_typevds")))) continue;
    if (kind == List_Kind::Driver && !Comma_List_Has(plat::ascii_upper(list_os), plat::ascii_upper(attr(rec, "up_os"))))
      continue;
    if (trimmed(attr(rec, "up_patch")) == "2") continue;
    if (rec.attribute("notused") && attr(rec, "notused") == "1") continue;
    const std::string ver = attr(rec, "up_typever");
    const bool versionless = common::Version_Compare(ver, "") == 0 && attr(rec, "up_patch") == "0";
    if (common::Version_Compare(w.running, ver) == 1 && !versionless) continue;
    auto before = [&] {
      const std::string current = kind == List_Kind::Driver
                                      ? w.current
                                      : attr(rec, "up_install_con") + "#" + attr(rec, "up_install_str") + "#" +
                                            attr(rec, "up_install_value");
      // A condition that cannot be evaluated keeps the record.
      return Cond_Pair_Check(a, attr(rec, "up_before_con"), attr(rec, "up_before_str"), attr(rec, "up_before_value"),
                             current)
          .value_or(true);
    };
    std::string location;
    if (kind == List_Kind::Driver) {
      if (!before()) continue;
      location = record_location(a, w, rec);
      if (location.empty()) continue;
      a.setup_found = true;
    } else {
      location = record_location(a, w, rec);
      if (location.empty()) continue;
      a.setup_location = location;
      if (!before()) continue;
    }
    a.setup_location = location;
    w.running = ver;
    w.chosen = rec;
    w.location = location;
  }
}

void rewrite_entry(Agent& a, List_Kind kind, pugi::xml_node entry, const Entry_Walk& w, const std::string& full_id) {
  const auto& rec = w.chosen;
  if (auto os = entry.child("OS")) entry.remove_child(os);
  if (auto sw = entry.child("SETUP_SW")) {
    const std::string desc = trimmed(plat::xml_text(sw)) == "0" || trimmed(attr(rec, "up_reasondesc_up")).empty()
                                 ? attr(rec, "up_reasondesc")
                                 : attr(rec, "up_reasondesc_up");
    auto d = entry.child("DESC");
    if (!d) d = entry.append_child("DESC");
    plat::xml_set_text(d, desc);
    entry.remove_child(sw);
  }
  auto os = entry.append_child("OS");
  plat::xml_set_attr(os, "FILENAME", attr(rec, "up_filename"));
  plat::xml_set_attr(os, "FILESIZE", attr(rec, "up_filesize"));
  plat::xml_set_attr(os, "ID", attr(rec, "up_listid"));
  plat::xml_set_attr(os, "G_VER", w.base);
  plat::xml_set_attr(os, "DNSIZE", Size_Text(attr(rec, "up_filesize")));
  plat::xml_set_text(os.append_child("SETUP_TYPE"), attr(rec, "up_setuptype"));
  auto setup = os.append_child("SETUP");
  plat::xml_set_text(setup,
                     Backslash_Double(attr(rec, attr(rec, "up_setuptype") == "0" ? "up_setupinf" : "up_exename")));
  plat::xml_set_attr(setup, "FIND", attr(rec, "up_excep"));
  plat::xml_set_attr(setup, "SILENT", attr(rec, "up_silent"));
  plat::xml_set_attr(setup, "SILENT_PAR", attr(rec, "up_silent_par"));
  plat::xml_set_attr(setup, "SILENT_UPPAR", attr(rec, "up_silent_uppar"));
  plat::xml_set_attr(setup, "EXISTS", "1");
  plat::xml_set_attr(setup, "LOCATION", w.location);
  const std::string running = kind == List_Kind::Driver ? trimmed(w.running) : w.running;
  const std::string base = kind == List_Kind::Driver ? trimmed(w.base) : w.base;
  plat::xml_set_attr(setup, "DATA_TYPE", running > base ? "2" : "1");
  plat::xml_set_text(os.append_child("VER"), attr(rec, "up_typever"));
  auto install = os.append_child("INSTALL_SW");
  const std::string text = install_text(rec, true);
  plat::xml_set_text(install, text);
  plat::xml_set_attr(install, "CONDITION", attr(rec, "up_install_con"));
  auto del = os.append_child("DEL_SW");
  plat::xml_set_text(del, Backslash_Double(attr(rec, "up_uninstall_str")));
  plat::xml_set_attr(del, "CONDITION", attr(rec, "up_uninstall_con"));
  if (!entry.child("BTN")) {
    const std::string pool = a.data_dir + "html\\pool\\" + a.lang_folder + "\\DRIVERpool.xml";
    const std::string answer = Hwid_Name_Btn_Get(a, pool, full_id);
    const auto parts = plat::split(answer, ',');
    if (!trimmed(answer).empty() && parts.size() == 3) {
      auto btn = entry.append_child("BTN");
      plat::xml_set_text(btn, parts[0]);
      plat::xml_set_attr(btn, "OVER", parts[1]);
      auto name = entry.child("NAME");
      if (!name) name = entry.append_child("NAME");
      plat::xml_set_text(name, parts[2]);
    }
  }
  const int result = kind == List_Kind::Driver ? Detect_Condition_Check(a, "",
                                                                        attr(rec, "up_install_con") + "=" + text + "=" +
                                                                            plat::xml_text(entry.child("VER")),
                                                                        "")
                                               : Detect_Condition_Check(a, attr(rec, "up_listid"),
                                                                        attr(rec, "up_install_con") + "=" + text, "");
  plat::xml_set_text(entry.append_child("SETUP_SW"), std::to_string(result));
}

void web_merge(Agent& a, List_Kind kind) {
  // A job reads the same machine facts and registry keys thousands of times and writes none.
  const plat::Machine_Hold hold;
  const char* file = kind == List_Kind::Driver ? "driver_g.xml" : "software.xml";
  plat::XmlDoc cat, list;
  if (File_Exist_Check(a.data_dir + "up_temp.xml")) cat.load(a.data_dir + "up_temp.xml");
  if (File_Exist_Check(a.data_dir + file)) list.load(a.data_dir + file);
  std::vector<pugi::xml_node> records;
  for (const auto& r : cat.select_all("//user_update")) records.push_back(r.node());
  const std::string list_os = plat::xml_text(list.select_single("/DRIVER_LIST/OS"));
  std::vector<pugi::xml_node> entries;
  for (const auto& n : list.select_all(kind == List_Kind::Driver ? "//STATUS" : "//NAME"))
    entries.push_back(n.node().parent());
  for (auto entry : entries) {
    Entry_Walk w;
    const std::string ver = plat::xml_text(entry.child("VER"));
    w.current = trimmed(ver).empty() ? "0" : ver;
    const std::string full = Cut_Before_Marker(engine::Backslash_Undouble(
                                                   plat::xml_text(plat::xml_select_single(entry, ".//DETECT"))),
                                               "rev");
    if (trimmed(full).empty()) continue;
    const auto os_ver = plat::xml_select_single(entry, "OS/VER");
    w.running = os_ver ? plat::xml_text(os_ver) : kind == List_Kind::Driver ? ver : "0";
    w.base = w.running;
    const std::string g_ver = trimmed(plat::xml_attr(entry.child("OS"), "G_VER"));
    if (!g_ver.empty() && g_ver != "0") w.base = g_ver;
    if (os_ver && trimmed(plat::xml_attr(plat::xml_select_single(entry, "OS/SETUP"), "EXISTS")) == "0") {
      if (kind == List_Kind::Driver) {
        w.running = w.current;
        w.base.clear();
      } else {
        w.running = "0";
      }
    }
    walk_records(a, kind, w, records, full, list_os);
    if (kind == List_Kind::Driver && trimmed(attr(w.chosen, "up_listid")).empty())
      walk_records(a, kind, w, records, Cut_Before_Marker(full, "subsys"), list_os);
    if (!w.chosen || trimmed(attr(w.chosen, "up_listid")).empty() || trimmed(attr(w.chosen, "up_sn")) == kLocalSerial ||
        trimmed(attr(w.chosen, "up_filesize")) == "0")
      continue;
    rewrite_entry(a, kind, entry, w, full);
  }
  // A list that was missing or unreadable is not written as an empty file.
  if (list.root()) list.save(a.inst_dir + file);
}

}  // namespace

std::string Size_Text(std::string_view file_size) {
  const auto n = whole_number(file_size);
  if (!n) return "";
  const bool mega = *n > kMegabyte;
  const int64_t divisor = mega ? kMegabyte : kKilobyte;
  // Hundredths, rounded with an exact half going to the even digit. The whole part and the
  // remainder are scaled apart, so a size near the largest 64-bit number does not overflow.
  const int64_t rest = *n % divisor;
  int64_t q = *n / divisor * 100 + rest * 100 / divisor;
  const int64_t r = rest * 100 % divisor;
  if (2 * r > divisor || (2 * r == divisor && q % 2 == 1)) ++q;
  std::string text = std::to_string(q / 100);
  if (q % 100 != 0) {
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02lld", static_cast<long long>(q % 100));
    std::string f = frac;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text + (mega ? "MB" : "KB");
}

void Driver_Web_Merge(Agent& a) { web_merge(a, List_Kind::Driver); }
void Software_Web_Merge(Agent& a) { web_merge(a, List_Kind::Software); }

void WinUpdate_Web_Merge(Agent& a) {
  // A job reads the same machine facts and registry keys thousands of times and writes none.
  const plat::Machine_Hold hold;
  const std::string ini = a.win_dir + "\\norvikcenter.ini";
  if (!File_Exist_Check(ini)) return;
  a.data_dir = Ini_File_Read("autoplay", "autodir", ini);
  if (!File_Exist_Check(a.data_dir + "up_temp.xml") || !File_Exist_Check(a.data_dir + "w_update.xml")) return;
  plat::XmlDoc cat, list;
  cat.load(a.data_dir + "up_temp.xml");
  list.load(a.data_dir + "w_update.xml");
  auto root = list.doc().child("XPSUPP_LIST");
  // A list that does not parse is left as it was.
  if (!root) return;
  struct Local {
    pugi::xml_node node;
    bool removed = false;
  };
  std::vector<Local> entries;
  for (const auto& n : list.select_all("//SUPP")) entries.push_back({n.node()});
  const std::string ui = Ui_Lang_Code();
  std::string held_desc;
  for (const auto& r : cat.select_all("//user_update[@up_type='W']")) {
    const auto rec = r.node();
    if (trimmed(attr(rec, "up_patch")) == "2" || !Comma_List_Has(a.os_code, attr(rec, "up_os")) ||
        !Comma_List_Has(a.computer_type, attr(rec, "up_comtype")) || !Comma_List_Has(ui, attr(rec, "up_lang")))
      continue;
    a.setup_location.clear();
    std::string location;
    if (download_complete(a.data_dir, rec))
      location = "HDD";
    else if (a.online_flag)
      location = "NETWORK";
    else
      continue;
    a.setup_location = location;
    bool keep_local = false;
    const std::string hotfix = attr(rec, "up_typevds");
    for (auto& e : entries) {
      if (e.removed) continue;
      held_desc = plat::xml_text(e.node.child("DESC"));
      const auto d = plat::xml_select_single(e.node, ".//DETECT");
      if (!plat::iequals(plat::xml_text(d), hotfix)) continue;
      auto supp = d.parent().parent();
      const auto setup = plat::xml_select_single(supp, "OS/SETUP");
      if (!setup) {
        supp.parent().remove_child(supp);
        e.removed = true;
        break;
      }
      if (plat::xml_attr(setup, "EXISTS") == "0" || location == "HDD") {
        supp.parent().remove_child(supp);
        e.removed = true;
        continue;
      }
      keep_local = true;
      break;
    }
    if (keep_local) continue;
    auto supp = root.append_child("SUPP");
    plat::xml_set_text(supp.append_child("NAME"), attr(rec, "up_typedesc"));
    plat::xml_set_text(supp.append_child("DESC"), held_desc);
    plat::xml_set_text(supp.append_child("DETECTS").append_child("DETECT"), hotfix);
    auto os = supp.append_child("OS");
    plat::xml_set_attr(os, "FILENAME", attr(rec, "up_filename"));
    plat::xml_set_attr(os, "FILESIZE", attr(rec, "up_filesize"));
    plat::xml_set_attr(os, "ID", attr(rec, "up_listid"));
    plat::xml_set_attr(os, "DNSIZE", Size_Text(attr(rec, "up_filesize")));
    plat::xml_set_text(os.append_child("SETUP_TYPE"), attr(rec, "up_setuptype"));
    auto setup = os.append_child("SETUP");
    plat::xml_set_text(setup, attr(rec, "up_exename"));
    plat::xml_set_attr(setup, "FIND", attr(rec, "up_excep"));
    plat::xml_set_attr(setup, "SILENT", attr(rec, "up_silent"));
    plat::xml_set_attr(setup, "SILENT_PAR", attr(rec, "up_silent_par"));
    plat::xml_set_attr(setup, "SILENT_UPPAR", "");
    plat::xml_set_attr(setup, "EXISTS", "1");
    plat::xml_set_attr(setup, "LOCATION", location);
    const std::string text = install_text(rec, false);
    auto install = os.append_child("INSTALL_SW");
    plat::xml_set_text(install, text);
    plat::xml_set_attr(install, "CONDITION", attr(rec, "up_install_con"));
    const std::string test = trimmed(text).empty() ? hotfix : text;
    plat::xml_set_text(supp.append_child("SETUP_SW"),
                       std::to_string(Detect_Condition_Check(a, "xpup", attr(rec, "up_install_con") + "=" + test, "")));
  }
  list.save(a.list_file);
}

}  // namespace webagent
