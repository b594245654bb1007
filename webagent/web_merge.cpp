// The merges of the server catalogue up_temp.xml into the detection lists: for each driver or
// software entry the newest fitting update with a location (already downloaded, "HDD", or to
// be downloaded, "NETWORK") replaces the entry's OS section; each fitting Windows update gets
// an entry of its own.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/mod_str_Ver.h"
#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/before_rules.h"
#include "webagent/detect_condition.h"
#include "webagent/detect_jobs.h"
#include "webagent/list_files.h"

namespace webagent {

namespace {

namespace fs = std::filesystem;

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
bool download_complete(std::string_view folder, std::string_view id, std::string_view file,
                       std::string_view size_text) {
  if (!engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(file)) return false;
  const std::string path = std::string(folder) + "update\\" + std::string(id) + "\\" + std::string(file);
  const auto size = whole_number(size_text);
  if (!size || !File_Exist_Check(path)) return false;
  const auto length = plat::file_length(path);
  return length && *length == *size;
}

// The folders below <data folder>update\, listed once per merge: nothing writes there while
// a merge runs, and most records have no download, which the list answers without looking
// for each record's file. A name is compared as the platform compares names, without
// regard to case; a name with characters outside ASCII or with trailing dots or blanks is
// left to the full test, as is every name when the folder cannot be listed.
class Download_Folders {
 public:
  explicit Download_Folders(std::string_view data_dir) {
    std::error_code ec;
    const fs::path host = plat::host_path(std::string(data_dir) + "update");
    if (!fs::is_directory(host, ec)) {
      listed_ = !ec;  // no folder: no download
      return;
    }
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code dir_ec;
      if (it->is_directory(dir_ec)) names_.insert(plat::ascii_lower(it->path().filename().string()));
    }
    listed_ = !ec;
  }

  bool may_hold(std::string_view id) const {
    if (!listed_ || id.empty() || id.back() == '.' || id.back() == ' ') return true;
    for (const char c : id)
      if (static_cast<unsigned char>(c) >= 0x80) return true;
    return names_.count(plat::ascii_lower(id)) > 0;
  }

 private:
  bool listed_ = false;
  std::unordered_set<std::string> names_;
};

std::string install_text(std::string_view str, std::string_view value, bool doubled) {
  std::string t = doubled ? Backslash_Double(str) : std::string(str);
  if (!trimmed(value).empty() && trimmed(value) != "0") t += "," + std::string(value);
  return t;
}

using engine::Up_Attr;

// The attributes of a catalogue record that the driver and software merges read, as views
// into the catalogue, taken in one walk over the record's attributes (the first of two
// equal names counts; a missing one reads as empty).
struct Record {
  std::array<std::string_view, engine::kUpdateAttrCount> values;
  std::optional<std::string_view> notused;
  std::string_view operator[](Up_Attr a) const { return values[a]; }
};

Record record_read(const pugi::xml_node& rec) {
  Record r;
  uint64_t seen = 0;
  size_t at = 0;
  for (pugi::xml_attribute x = rec.first_attribute(); x; x = x.next_attribute(), ++at) {
    const std::string_view name = x.name();
    // Records carry their attributes in the written order: the name at this place is tried
    // first.
    int i = at < engine::kUpdateAttrCount && name == engine::kUpdateAttrs[at] ? static_cast<int>(at)
                                                                              : engine::Update_Attr_Index(name);
    if (i >= 0 && !(seen >> i & 1)) {
      seen |= uint64_t{1} << i;
      r.values[static_cast<size_t>(i)] = x.value();
    } else if (i < 0 && !r.notused && name == "notused") {
      r.notused = x.value();
    }
  }
  return r;
}

enum class List_Kind { Driver, Software };

// The catalogue of one merge: its records in document order, the records of each device id
// (the comma parts of up_typevds, upper-cased; each record once per id, in catalogue order),
// and what a record's walk asks that does not depend on the entry, worked out when first
// asked. The download folder is not written while the merge runs, so a record's download
// is looked at once.
class Catalogue {
 public:
  Catalogue(const plat::XmlDoc& doc, List_Kind kind, std::string_view list_os, std::string_view data_dir)
      : downloads_(data_dir) {
    const auto nodes = doc.select_all("//user_update");
    slots_.resize(nodes.size());
    const std::string os = plat::ascii_upper(list_os);
    for (size_t i = 0; i < nodes.size(); ++i) {
      Slot& slot = slots_[i];
      slot.node = nodes[i].node();
      // The few attributes every record is tested by; the others are read for the records
      // that name a device of the list.
      std::string_view typevds, up_os, patch;
      bool seen_typevds = false, seen_os = false, seen_patch = false, seen_notused = false, notused = false;
      for (pugi::xml_attribute x = slot.node.first_attribute(); x; x = x.next_attribute()) {
        const std::string_view name = x.name();
        if (!seen_typevds && name == engine::kUpdateAttrs[engine::up_typevds]) {
          seen_typevds = true;
          typevds = x.value();
        } else if (!seen_os && name == engine::kUpdateAttrs[engine::up_os]) {
          seen_os = true;
          up_os = x.value();
        } else if (!seen_patch && name == engine::kUpdateAttrs[engine::up_patch]) {
          seen_patch = true;
          patch = x.value();
        } else if (!seen_notused && name == "notused") {
          seen_notused = true;
          notused = std::string_view(x.value()) == "1";
        }
      }
      // Comma_List_Has: the whole list, or one of its comma parts.
      for (const auto& part : plat::split(typevds, ',')) {
        auto& list = by_device_[plat::ascii_upper(part)];
        if (list.empty() || list.back() != i) list.push_back(static_cast<uint32_t>(i));
      }
      slot.fits = (kind == List_Kind::Software || Comma_List_Has(os, plat::ascii_upper(up_os))) &&
                  trimmed(patch) != "2" && !notused;
    }
  }

  const Record& operator[](size_t i) {
    Slot& slot = slots_[i];
    if (!slot.record) slot.record = std::make_unique<Record>(record_read(slot.node));
    return *slot.record;
  }

  // The records whose up_typevds names the device id, in catalogue order.
  const std::vector<uint32_t>& naming(std::string_view device_id) const {
    static const std::vector<uint32_t> none;
    const auto it = by_device_.find(plat::ascii_upper(device_id));
    return it == by_device_.end() ? none : it->second;
  }

  // The OS, patch and mark tests.
  bool fits(size_t i) const { return slots_[i].fits; }

  // A record without version (up_typever equal to an empty version) and up_patch "0".
  bool versionless(size_t i) {
    Slot& slot = slots_[i];
    if (slot.versionless == kUnknown) {
      const Record& r = (*this)[i];
      slot.versionless = common::Version_Compare(r[engine::up_typever], "") == 0 && r[engine::up_patch] == "0";
    }
    return slot.versionless;
  }

  bool download_complete(std::string_view folder, size_t i) {
    Slot& slot = slots_[i];
    if (slot.complete == kUnknown) {
      const Record& r = (*this)[i];
      slot.complete = downloads_.may_hold(r[engine::up_listid]) &&
                      webagent::download_complete(folder, r[engine::up_listid], r[engine::up_filename],
                                                  r[engine::up_filesize]);
    }
    return slot.complete;
  }

 private:
  static constexpr int8_t kUnknown = -1;
  struct Slot {
    pugi::xml_node node;
    std::unique_ptr<Record> record;  // read when first asked for
    bool fits = false;
    int8_t versionless = kUnknown, complete = kUnknown;
  };
  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::vector<uint32_t>> by_device_;
  Download_Folders downloads_;
};

// The working values of one driver or software entry while the records are walked.
struct Entry_Walk {
  static constexpr size_t kNone = SIZE_MAX;
  std::string current;  // before-condition's current value (drivers)
  std::string running;  // the version a record has to reach
  std::string base;     // the version of the setup the entry offers
  size_t chosen = kNone;
  std::string location;
};

// Location of a record for the entry: "HDD", "NETWORK" or "".
std::string record_location(Agent& a, const Entry_Walk& w, Catalogue& cat, size_t i) {
  a.setup_location.clear();
  if (cat.download_complete(a.data_dir, i)) return "HDD";
  if (!a.online_flag) return "";
  if (common::Version_Compare(w.running, cat[i][engine::up_typever]) != 0 || trimmed(w.base).empty()) return "NETWORK";
  return "";
}

// The records that name the device, in catalogue order; a record that names another device
// fails the first test of the walk, so only these are walked.
void walk_records(Agent& a, List_Kind kind, Entry_Walk& w, Catalogue& cat, std::string_view device_id) {
  for (const uint32_t i : cat.naming(device_id)) {
    if (!cat.fits(i)) continue;
    const Record& rec = cat[i];
    const std::string_view ver = rec[engine::up_typever];
    if (common::Version_Compare(w.running, ver) == 1 && !cat.versionless(i)) continue;
    auto before = [&] {
      const std::string current = kind == List_Kind::Driver ? w.current
                                                            : std::string(rec[engine::up_install_con]) + "#" +
                                                                  std::string(rec[engine::up_install_str]) + "#" +
                                                                  std::string(rec[engine::up_install_value]);
      // A condition that cannot be evaluated keeps the record.
      return Cond_Pair_Check(a, rec[engine::up_before_con], rec[engine::up_before_str], rec[engine::up_before_value],
                             current)
          .value_or(true);
    };
    std::string location;
    if (kind == List_Kind::Driver) {
      if (!before()) continue;
      location = record_location(a, w, cat, i);
      if (location.empty()) continue;
      a.setup_found = true;
    } else {
      location = record_location(a, w, cat, i);
      if (location.empty()) continue;
      a.setup_location = location;
      if (!before()) continue;
    }
    a.setup_location = location;
    w.running = ver;
    w.chosen = i;
    w.location = location;
  }
}

void rewrite_entry(Agent& a, List_Kind kind, pugi::xml_node entry, const Entry_Walk& w, const Record& rec,
                   const std::string& full_id) {
  using namespace engine;
  auto text = [](std::string_view v) { return std::string(v); };
  if (auto os = entry.child("OS")) entry.remove_child(os);
  if (auto sw = entry.child("SETUP_SW")) {
    const std::string_view desc = trimmed(plat::xml_text(sw)) == "0" || trimmed(rec[up_reasondesc_up]).empty()
                                      ? rec[up_reasondesc]
                                      : rec[up_reasondesc_up];
    auto d = entry.child("DESC");
    if (!d) d = entry.append_child("DESC");
    plat::xml_set_text(d, desc);
    entry.remove_child(sw);
  }
  auto os = entry.append_child("OS");
  plat::xml_set_attr(os, "FILENAME", rec[up_filename]);
  plat::xml_set_attr(os, "FILESIZE", rec[up_filesize]);
  plat::xml_set_attr(os, "ID", rec[up_listid]);
  plat::xml_set_attr(os, "G_VER", w.base);
  plat::xml_set_attr(os, "DNSIZE", Size_Text(rec[up_filesize]));
  plat::xml_set_text(os.append_child("SETUP_TYPE"), rec[up_setuptype]);
  auto setup = os.append_child("SETUP");
  plat::xml_set_text(setup, Backslash_Double(rec[up_setuptype] == "0" ? rec[up_setupinf] : rec[up_exename]));
  plat::xml_set_attr(setup, "FIND", rec[up_excep]);
  plat::xml_set_attr(setup, "SILENT", rec[up_silent]);
  plat::xml_set_attr(setup, "SILENT_PAR", rec[up_silent_par]);
  plat::xml_set_attr(setup, "SILENT_UPPAR", rec[up_silent_uppar]);
  plat::xml_set_attr(setup, "EXISTS", "1");
  plat::xml_set_attr(setup, "LOCATION", w.location);
  const std::string running = kind == List_Kind::Driver ? trimmed(w.running) : w.running;
  const std::string base = kind == List_Kind::Driver ? trimmed(w.base) : w.base;
  plat::xml_set_attr(setup, "DATA_TYPE", running > base ? "2" : "1");
  plat::xml_set_text(os.append_child("VER"), rec[up_typever]);
  auto install = os.append_child("INSTALL_SW");
  const std::string install_sw = install_text(rec[up_install_str], rec[up_install_value], true);
  plat::xml_set_text(install, install_sw);
  plat::xml_set_attr(install, "CONDITION", rec[up_install_con]);
  auto del = os.append_child("DEL_SW");
  plat::xml_set_text(del, Backslash_Double(rec[up_uninstall_str]));
  plat::xml_set_attr(del, "CONDITION", rec[up_uninstall_con]);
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
  const std::string condition = text(rec[up_install_con]) + "=" + install_sw;
  const int result = kind == List_Kind::Driver
                         ? Detect_Condition_Check(a, "", condition + "=" + plat::xml_text(entry.child("VER")), "")
                         : Detect_Condition_Check(a, rec[up_listid], condition, "");
  plat::xml_set_text(entry.append_child("SETUP_SW"), std::to_string(result));
}

void web_merge(Agent& a, List_Kind kind) {
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
  const char* file = kind == List_Kind::Driver ? "driver_g.xml" : "software.xml";
  plat::XmlDoc cat_doc, list;
  if (File_Exist_Check(a.data_dir + "up_temp.xml")) cat_doc.load(a.data_dir + "up_temp.xml");
  if (File_Exist_Check(a.data_dir + file)) list.load(a.data_dir + file);
  const std::string list_os = plat::xml_text(list.select_single("/DRIVER_LIST/OS"));
  Catalogue cat(cat_doc, kind, list_os, a.data_dir);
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
    auto chosen_id = [&] {
      return w.chosen == Entry_Walk::kNone ? std::string() : trimmed(cat[w.chosen][engine::up_listid]);
    };
    walk_records(a, kind, w, cat, full);
    if (kind == List_Kind::Driver && chosen_id().empty())
      walk_records(a, kind, w, cat, Cut_Before_Marker(full, "subsys"));
    if (w.chosen == Entry_Walk::kNone) continue;
    const Record& rec = cat[w.chosen];
    if (chosen_id().empty() || trimmed(rec[engine::up_sn]) == kLocalSerial || trimmed(rec[engine::up_filesize]) == "0")
      continue;
    rewrite_entry(a, kind, entry, w, rec, full);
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
  // A job asks the same machine facts and registry keys thousands of times and writes none
  // of them; the files it reads again are parsed again only when they changed.
  const plat::Machine_Hold hold;
  const List_Files_Hold files;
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
  const Download_Folders downloads(a.data_dir);
  std::string held_desc;
  for (const auto& r : cat.select_all("//user_update[@up_type='W']")) {
    const auto rec = r.node();
    if (trimmed(attr(rec, "up_patch")) == "2" || !Comma_List_Has(a.os_code, attr(rec, "up_os")) ||
        !Comma_List_Has(a.computer_type, attr(rec, "up_comtype")) || !Comma_List_Has(ui, attr(rec, "up_lang")))
      continue;
    a.setup_location.clear();
    std::string location;
    if (downloads.may_hold(attr(rec, "up_listid")) &&
        download_complete(a.data_dir, attr(rec, "up_listid"), attr(rec, "up_filename"), attr(rec, "up_filesize")))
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
    const std::string text = install_text(attr(rec, "up_install_str"), attr(rec, "up_install_value"), false);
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
