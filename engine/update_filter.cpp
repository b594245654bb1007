#include "engine/update_filter.h"

#include <exception>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Module1.h"
#include "common/mod_str_Ver.h"
#include "engine/before_condition.h"
#include "engine/engine.h"
#include "engine/get_regpatch.h"
#include "engine/getversion.h"
#include "engine/mod_Device.h"
#include "engine/swinsdetect.h"
#include "engine/update_data.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string vb_trim(std::string_view s) { return plat::trim(s, " "); }

std::string attr(const pugi::xml_node& n, const char* name) { return n.attribute(name).value(); }

// InStr(hay, needle) > 0: an empty needle is found in any text but the empty one.
bool instr(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return !hay.empty();
  return hay.find(needle) != std::string_view::npos;
}

bool instr_nocase(std::string_view hay, std::string_view needle) {
  return instr(plat::ascii_upper(hay), plat::ascii_upper(needle));
}

// A version equal to the installed one is offered again only for these patch kinds.
bool reinstall_allowed(std::string_view patch) { return patch == "0" || patch == "1" || patch == "2"; }

// The field test of a found version: any version when the field is "0", an unknown one
// ("0"), or one that the field names character for character.
bool field_test(std::string_view field, std::string_view found) {
  return field == "0" || found == "0" || instr(field, found);
}

// Newer, or the same where a re-install is allowed.
bool newer_or_reinstall(std::string_view update_ver, std::string_view found, std::string_view patch) {
  const int v = common::Version_Compare(update_ver, found);
  return v == 1 || (v == 0 && reinstall_allowed(patch));
}

}  // namespace

bool Update_Record_Fits(const Engine& e, const pugi::xml_node& rec) {
  const std::string& lang = Record_Display_Lang(rec) ? e.Ui_Lang : e.Lang_Code;
  if (!instr_nocase(attr(rec, "up_os"), e.Os_Code)) return false;
  if (!instr_nocase(attr(rec, "up_lang"), lang)) return false;
  const std::string model = attr(rec, "up_model");
  if (!plat::iequals(model, "ALL") && !instr_nocase(model, e.Model_Name)) return false;
  if (!instr_nocase(attr(rec, "up_comtype"), e.Machine_Kind)) return false;
  const std::string sysid = attr(rec, "up_model_sysid");
  if (sysid != "0" && !instr_nocase(sysid, e.SubSys_No)) return false;
  return true;
}

namespace {

bool driver_applies(const Engine& e, const pugi::xml_node& rec, std::string* key) {
  const Detect_Key detect(attr(rec, "up_typevds"));
  const std::string ver = attr(rec, "up_typever");
  const std::string field = attr(rec, "up_typever_field");
  const std::string patch = attr(rec, "up_patch");
  std::string k;
  for (const auto& dev : e.Devices) {
    if (!Device_Detect_Match(dev, detect, &k)) continue;
    if (field_test(field, dev.Version) && newer_or_reinstall(ver, dev.Version, patch)) {
      if (key) *key = k;
      return true;
    }
  }
  return false;
}

// The registry probes of the software and Windows-update rules. One filter run asks the
// same keys, values and hotfix lists again and again; within a run (once) each is read once.
class Probes {
 public:
  enum Mode { kDirect, kOnce };
  Probes(const Engine& e, Mode mode) : e_(e), once_(mode == kOnce) {}

  bool hotfix_installed(std::string_view id) {
    if (!once_) return Hotfix_Installed(e_, id);
    if (!hotfixes_) hotfixes_.emplace(e_);
    return hotfixes_->installed(id);
  }
  bool key_exists(const std::string& path) {
    if (!once_) return Reg_Key_Exists(path);
    auto it = keys_.find(path);
    if (it == keys_.end()) it = keys_.emplace(path, Reg_Key_Exists(path)).first;
    return it->second;
  }
  std::string value(const std::string& path) {
    if (!once_) return Reg_Value_Read(path);
    auto it = values_.find(path);
    if (it == values_.end()) it = values_.emplace(path, Reg_Value_Read(path)).first;
    return it->second;
  }

 private:
  const Engine& e_;
  const bool once_;
  std::optional<Hotfix_Index> hotfixes_;
  std::unordered_map<std::string, bool> keys_;
  std::unordered_map<std::string, std::string> values_;
};

bool install_condition_applies(const Engine& e, Probes& probes, const pugi::xml_node& rec) {
  const std::string id = attr(rec, "up_listid");
  const std::string con = attr(rec, "up_install_con");
  const std::string str = attr(rec, "up_install_str");
  const std::string value = attr(rec, "up_install_value");
  const std::string ver = attr(rec, "up_typever");
  const std::string field = attr(rec, "up_typever_field");
  const std::string patch = attr(rec, "up_patch");

  if (plat::iequals(con, "reg")) {
    if (str.find(',') == std::string::npos) {
      if (plat::ascii_upper(str).find("DEVICETYPE") != std::string::npos)
        return !DeviceType_Check("1", vb_trim(value));
      return !probes.key_exists(vb_trim(str));
    }
    const auto parts = Comma_Parts(str);
    const std::string found = probes.value(parts[0]);
    return field_test(field, found) && newer_or_reinstall(vb_trim(parts[1]), found, patch);
  }
  if (plat::iequals(con, "file")) {
    const std::string word = plat::ascii_lower(vb_trim(str));
    const std::string path = Install_File_Path(e, id, word, value);
    if (word == "find") return !common::FileExists(path) || reinstall_allowed(patch);
    if (word != "ver" && word != "date") return false;
    const std::string found = word == "ver" ? File_Version_Get(path) : File_Date_Get(path);
    const auto parts = Comma_Parts(value);
    const std::string wanted = parts.size() > 2 ? parts[2] : std::string();
    return field_test(field, found) && newer_or_reinstall(wanted, found, patch);
  }
  return false;
}

bool record_applies(const Engine& e, Probes& probes, const pugi::xml_node& rec, std::string* key) {
  if (attr(rec, "up_typemodel").empty()) return false;
  const std::string type = attr(rec, "up_type");
  if (plat::iequals(type, "D")) return driver_applies(e, rec, key);
  if (!plat::iequals(type, "S") && !plat::iequals(type, "W")) return false;
  if (plat::iequals(type, "W") && attr(rec, "up_install_str").empty())
    return !probes.hotfix_installed(vb_trim(attr(rec, "up_typevds")));
  return install_condition_applies(e, probes, rec);
}

// Whether R replaces the earlier record E for the same thing, by their patch kinds and the
// comparison V of R's version with E's.
bool replaces(std::string_view r_patch, std::string_view e_patch, int v) {
  const bool e_known = reinstall_allowed(e_patch);
  if (r_patch == "0") return e_patch == "0" ? v == 1 : e_known && v >= 0;
  if (r_patch == "1") return e_known && v >= 0;
  if (r_patch == "2") return (e_patch == "0" || e_patch == "2") ? v == 1 : e_patch == "1" && v >= 0;
  return false;
}

// The records placed in the list so far, by position (a replacement keeps its
// predecessor's position), with indexes that find the first record, in list order, that is
// the same thing as a new one, instead of a walk over the whole list for every record.
class Placed_List {
 public:
  struct Slot {
    pugi::xml_node node;
    std::string vds;  // up_typevds upper-cased
    std::string id;   // up_listid upper-cased
  };

  // First slot whose up_typevds equals the text (without regard to case); -1 when none.
  int first_same_vds(const std::string& vds_upper) const { return first(by_vds_, vds_upper); }

  // First slot whose up_typevds and up_listid both equal these.
  int first_same_vds_id(const std::string& vds_upper, const std::string& id_upper) const {
    return first(by_vds_id_, vds_upper + '\x1f' + id_upper);
  }

  // First slot whose up_typevds contains the key (upper-cased).
  int first_containing(const std::string& key) {
    auto it = by_key_.find(key);
    if (it == by_key_.end()) {
      std::set<int> slots;
      for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[static_cast<size_t>(i)].vds.find(key) != std::string::npos) slots.insert(i);
      it = by_key_.emplace(key, std::move(slots)).first;
    }
    return it->second.empty() ? -1 : *it->second.begin();
  }

  const Slot& slot(int i) const { return slots_[static_cast<size_t>(i)]; }

  // Places a record at a new last position, or at the position of the one it replaces.
  void put(int at, pugi::xml_node node) {
    Slot s{node, plat::ascii_upper(attr(node, "up_typevds")), plat::ascii_upper(attr(node, "up_listid"))};
    if (at < 0) {
      at = static_cast<int>(slots_.size());
      slots_.push_back(s);
    } else {
      unindex(at);
      slots_[static_cast<size_t>(at)] = s;
    }
    by_vds_[s.vds].insert(at);
    by_vds_id_[s.vds + '\x1f' + s.id].insert(at);
    for (auto& [key, set] : by_key_)
      if (s.vds.find(key) != std::string::npos) set.insert(at);
  }

 private:
  using Index = std::unordered_map<std::string, std::set<int>>;

  static int first(const Index& index, const std::string& key) {
    const auto it = index.find(key);
    return it == index.end() || it->second.empty() ? -1 : *it->second.begin();
  }

  void unindex(int at) {
    const Slot& old = slots_[static_cast<size_t>(at)];
    by_vds_[old.vds].erase(at);
    by_vds_id_[old.vds + '\x1f' + old.id].erase(at);
    for (auto& [key, set] : by_key_) set.erase(at);
  }

  std::vector<Slot> slots_;
  Index by_vds_;
  Index by_vds_id_;
  Index by_key_;
};

void discard(const std::string& path) {
  if (!plat::file_exists(path)) return;
  plat::set_attributes(path, plat::kAttrNormal);
  plat::delete_file(path);
}

// The filter's pass over the catalogue into the list document.
void filter_records(Engine& e, const plat::XmlDoc& catalogue, pugi::xml_node list_root) {
  const auto records = catalogue.select_all("//user_update");

  // The before-condition of an id is read from the first catalogue record of that id, as a
  // lookup by id in the catalogue finds it.
  std::unordered_map<std::string, pugi::xml_node> first_by_id;
  for (const auto& r : records) first_by_id.try_emplace(attr(r.node(), "up_listid"), r.node());

  Placed_List placed;
  Probes probes(e, Probes::kOnce);
  for (const auto& r : records) {
    const pugi::xml_node rec = r.node();
    try {
      const std::string id = attr(rec, "up_listid");
      if (id.empty() || !Update_Record_Fits(e, rec)) continue;
      std::string key;
      if (!record_applies(e, probes, rec, &key)) continue;

      const std::string type = attr(rec, "up_type");
      const std::string vds = plat::ascii_upper(attr(rec, "up_typevds"));
      int earlier = -1;
      if (plat::iequals(type, "D"))
        earlier = placed.first_containing(key);
      else if (plat::iequals(type, "S"))
        earlier = placed.first_same_vds(vds);
      else
        earlier = placed.first_same_vds_id(vds, plat::ascii_upper(id));

      if (earlier >= 0) {
        if (plat::iequals(type, "W")) continue;
        const pugi::xml_node old = placed.slot(earlier).node;
        const int v = common::Version_Compare(attr(rec, "up_typever"), attr(old, "up_typever"));
        if (!replaces(attr(rec, "up_patch"), attr(old, "up_patch"), v)) continue;
      }

      // A condition that cannot be evaluated keeps this record out and no other.
      if (Before_Condition_Eval(e, first_by_id.at(id)) != Before_Result::Holds) continue;

      if (earlier < 0) {
        placed.put(-1, list_root.append_copy(rec));
      } else {
        const pugi::xml_node old = placed.slot(earlier).node;
        const pugi::xml_node copy = list_root.insert_copy_before(rec, old);
        list_root.remove_child(old);
        placed.put(earlier, copy);
      }
    } catch (const std::exception&) {
      continue;  // this record is left out; the run goes on
    }
  }
}

}  // namespace

bool Update_Record_Applies(const Engine& e, const pugi::xml_node& rec, std::string* key) {
  Probes probes(e, Probes::kDirect);
  return record_applies(e, probes, rec, key);
}

bool Update_List_Filter(Engine& e) {
  const std::string tmp = Data_File_Path(e, kUpDownTmpXml);
  const std::string down = Data_File_Path(e, kUpDownXml);
  try {
    plat::XmlDoc list;
    if (!Empty_Xml_Write(tmp) || !list.load(tmp)) throw std::runtime_error("list");
    plat::XmlDoc catalogue;
    catalogue.load(Data_File_Path(e, kUpTempXml));  // a catalogue that does not load holds no record

    filter_records(e, catalogue, list.root());

    if (!list.save(tmp)) throw std::runtime_error("save");
    // The finished list takes the name up_down.xml in one step: saved whole over the old
    // list (whose attributes are cleared first), then the temporary name goes.
    if (plat::file_exists(down)) plat::set_attributes(down, plat::kAttrNormal);
    if (!list.save(down)) throw std::runtime_error("save");
    discard(tmp);
    return true;
  } catch (const std::exception&) {
    discard(tmp);
    return false;
  }
}

}  // namespace engine
