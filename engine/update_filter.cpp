#include "engine/update_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
#include "platform/events.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

// The attributes of one catalogue record, each read by its Up_Attr ("" when the record
// does not carry it). The element's attributes are walked once, from the first, only as far
// as the attributes asked for so far: a record that fails an early test is never read to its
// end. The views stay valid while the catalogue document lives.
class Record_Attrs {
 public:
  explicit Record_Attrs(const pugi::xml_node& rec) : next_(rec.first_attribute()) {}

  std::string_view operator[](Up_Attr a) const {
    const uint64_t bit = uint64_t{1} << a;
    while (!(seen_ & bit) && !walked_) step();
    if (!(seen_ & bit)) return {};
    // A value's length is taken when it is first asked for: the attributes walked past on
    // the way to the ones a test needs (long descriptions among them) are never measured.
    Value& v = values_[a];
    if (!(measured_ & bit)) {
      v.size = std::char_traits<char>::length(v.text);
      measured_ |= bit;
    }
    return {v.text, v.size};
  }

 private:
  // Reads the next attribute. Records carry their attributes in the written order: the name
  // at this position is tried first, any other order still reads right; the first of two
  // equal names counts.
  void step() const {
    // Every attribute has a name: the empty one is the null attribute after the last.
    const char* name = next_.name();
    if (*name == '\0') {
      walked_ = true;
      return;
    }
    const int i = at_ < kUpdateAttrCount && same_name(name, kUpdateAttrs[at_]) ? static_cast<int>(at_)
                                                                               : Update_Attr_Index(name);
    if (i >= 0 && !(seen_ >> i & 1)) {
      seen_ |= uint64_t{1} << i;
      values_[static_cast<size_t>(i)].text = next_.value();
    }
    next_ = next_.next_attribute();
    ++at_;
  }

  // The names are views of literals, so each ends in a NUL as the attribute's name does.
  static bool same_name(const char* name, std::string_view want) { return std::strcmp(name, want.data()) == 0; }

  // A value as pugixml holds it, and its length once measured. Read only where seen_ (and
  // measured_) says it was set, so the array needs no clearing per record.
  struct Value {
    const char* text;
    size_t size;
  };

  mutable pugi::xml_attribute next_;
  mutable bool walked_ = false;  // every attribute read
  mutable size_t at_ = 0;
  mutable uint64_t seen_ = 0;
  mutable uint64_t measured_ = 0;
  mutable Value values_[kUpdateAttrCount];
};

std::string vb_trim(std::string_view s) { return plat::trim(s, " "); }

// The same as a view into the text.
std::string_view blank_trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The answers of one run, by the text they answer. A lookup by a view of the catalogue's
// text makes no key string, and a hit reads two small tables: the slots, and the keys kept
// one after another in one text (not a node and a key string of its own, each anywhere on
// the heap). Values stay where they are made.
template <class T>
class Text_Table {
 public:
  // The value kept for text; when there is none, make() makes it.
  template <class Make>
  T& get(std::string_view text, Make make) {
    if ((values_.size() + 1) * 2 > slots_.size()) grow();
    const size_t hash = std::hash<std::string_view>{}(text);
    Slot& s = place(text, hash);
    if (s.value != kFree) return values_[s.value].value;
    values_.emplace_back(make);
    s = {hash, keys_.size(), text.size(), values_.size() - 1};
    keys_.append(text);
    return values_.back().value;
  }

  // The value kept for text; null when there is none.
  T* find(std::string_view text) {
    if (slots_.empty()) return nullptr;
    const Slot& s = place(text, std::hash<std::string_view>{}(text));
    return s.value == kFree ? nullptr : &values_[s.value].value;
  }

 private:
  static constexpr size_t kFree = ~size_t{0};
  struct Slot {
    size_t hash = 0;
    size_t at = 0;  // the key: keys_.substr(at, size)
    size_t size = 0;
    size_t value = kFree;
  };
  // The slot that keeps text (of this hash), or the free one where it would go.
  Slot& place(std::string_view text, size_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.value == kFree || (s.hash == hash && std::string_view(keys_).substr(s.at, s.size) == text)) return s;
    }
  }

  // A value made in place from what make() returns, so that it need not be movable.
  struct Entry {
    template <class Make>
    explicit Entry(Make& make) : value(make()) {}
    T value;
  };

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(kFirstSize, slots_.size() * 2)));
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.value == kFree) continue;
      size_t i = s.hash & mask;
      while (slots_[i].value != kFree) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  static constexpr size_t kFirstSize = 64;
  std::vector<Slot> slots_;
  std::string keys_;
  std::deque<Entry> values_;
};

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends the text upper-cased (ASCII), or puts it in place of what out holds.
void upper_append(std::string& out, std::string_view s) {
  for (const char c : s) out += upper_char(c);
}
void upper_into(std::string& out, std::string_view s) {
  out.clear();
  upper_append(out, s);
}

// InStr(hay, needle) > 0: an empty needle is found in any text but the empty one.
bool instr(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return !hay.empty();
  return hay.find(needle) != std::string_view::npos;
}

// The same without regard to (ASCII) case, comparing in place.
bool instr_nocase(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return !hay.empty();
  if (needle.size() > hay.size()) return false;
  const char first = upper_char(needle[0]);
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (upper_char(hay[i]) != first) continue;
    size_t k = 1;
    while (k < needle.size() && upper_char(hay[i + k]) == upper_char(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// A version equal to the installed one is offered again only for these patch kinds.
bool reinstall_allowed(std::string_view patch) { return patch == "0" || patch == "1" || patch == "2"; }

// The field test of a found version: any version when the field is "0", an unknown one
// ("0"), or one that the field names character for character.
bool field_test(std::string_view field, std::string_view found) {
  return field == "0" || found == "0" || instr(field, found);
}

// Newer, or the same where the record allows a re-install (its patch kind is read only
// then).
template <class Record>
bool newer_or_reinstall(std::string_view update_ver, std::string_view found, const Record& r) {
  const int v = common::Version_Compare(update_ver, found);
  return v == 1 || (v == 0 && reinstall_allowed(r[up_patch]));
}

bool record_fits(const Engine& e, const Record_Attrs& r, const pugi::xml_node& rec) {
  if (!instr_nocase(r[up_os], e.Os_Code)) return false;
  // The record's language rule picks one of the two codes; it needs reading only when they
  // differ.
  const std::string& lang = e.Ui_Lang == e.Lang_Code || !Record_Display_Lang(rec) ? e.Lang_Code : e.Ui_Lang;
  if (!instr_nocase(r[up_lang], lang)) return false;
  if (!plat::iequals(r[up_model], "ALL") && !instr_nocase(r[up_model], e.Model_Name)) return false;
  if (!instr_nocase(r[up_comtype], e.Machine_Kind)) return false;
  if (r[up_model_sysid] != "0" && !instr_nocase(r[up_model_sysid], e.SubSys_No)) return false;
  return true;
}

// A quick test that must pass before a text can lie inside another: every run of three
// neighbouring characters of the inner text is a run of the outer one. The runs of a text
// (upper-cased) are kept as 64 marks; a text of fewer than three characters has none and
// passes every test.
uint64_t text_marks(std::string_view text) {
  uint64_t m = 0;
  uint32_t run = 0;  // the last three characters, a byte each
  for (size_t i = 0; i < text.size(); ++i) {
    run = (run << 8 | static_cast<unsigned char>(upper_char(text[i]))) & 0xFFFFFFu;
    if (i >= 2) m |= uint64_t{1} << ((run * 0x9E3779B1u) >> 26);
  }
  return m;
}

bool may_lie_inside(uint64_t inner, uint64_t outer) { return (inner & ~outer) == 0; }

// The device table indexed by text marks, for the quick test of the driver rule. A device
// may match by the first two rules only when every mark of its id (for a PCI device, of its
// vendor and device part, which the whole id begins with) is a mark of the detect string,
// and by the third only when every mark of a comma part of the detect string is a mark of
// its id. So for each of the 64 marks the index keeps, as bits in table order, the devices
// whose text for the first two rules has it and the devices whose id has it. The devices
// that fail the first two rules are those having a mark the detect string lacks (an OR over
// the marks it lacks); those a comma part may lie inside have every mark of the part (an AND
// over its marks). The test costs a few operations per 64 devices and mark, not a test per
// device.
class Device_Index {
 public:
  explicit Device_Index(const Device_Table& devices)
      : count_(devices.size()),
        words_((devices.size() + 63) / 64),
        inside_(64 * words_),
        id_(64 * words_),
        may_(words_) {
    for (size_t i = 0; i < count_; ++i) {
      const std::string_view id = devices[i].Id_Upper;
      const uint64_t id_marks = text_marks(id);
      const uint64_t inside_marks = id.starts_with("PCI") ? text_marks(id.substr(0, kPciVenDevLen)) : id_marks;
      const uint64_t bit = uint64_t{1} << (i % 64);
      for (uint64_t m = inside_marks; m != 0; m &= m - 1) inside_[column(m) + i / 64] |= bit;
      for (uint64_t m = id_marks; m != 0; m &= m - 1) id_[column(m) + i / 64] |= bit;
    }
  }

  // Every device: bits in table order, valid until the next question.
  std::span<const uint64_t> every() {
    for (size_t w = 0; w < words_; ++w) may_[w] = valid(w);
    return may_;
  }

  // The devices that may match a detect string with the marks whole, whose comma parts have
  // the marks in parts: bits in table order, valid until the next question.
  std::span<const uint64_t> may_match(uint64_t whole, std::span<const uint64_t> parts) {
    uint64_t* may = may_.data();
    for (size_t w = 0; w < words_; ++w) may[w] = 0;
    for (uint64_t m = ~whole; m != 0; m &= m - 1) {
      const uint64_t* has = inside_.data() + column(m);
      for (size_t w = 0; w < words_; ++w) may[w] |= has[w];
    }
    for (size_t w = 0; w < words_; ++w) may[w] = ~may[w] & valid(w);
    for (const uint64_t part : parts) {
      for (size_t w = 0; w < words_; ++w) {
        uint64_t all = valid(w);
        for (uint64_t m = part; m != 0 && all != 0; m &= m - 1) all &= id_[column(m) + w];
        may[w] |= all;
      }
    }
    return may_;
  }

 private:
  // Where the sets of the lowest mark of m begin.
  size_t column(uint64_t m) const { return static_cast<size_t>(std::countr_zero(m)) * words_; }
  // The bits of word w that stand for a device.
  uint64_t valid(size_t w) const {
    const size_t left = count_ - w * 64;
    return left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
  }

  size_t count_;
  size_t words_;
  std::vector<uint64_t> inside_;  // per mark: the devices whose id (PCI: vendor and device) has it
  std::vector<uint64_t> id_;      // per mark: the devices whose whole id has it
  std::vector<uint64_t> may_;     // the last answer of may_match
};

// A device a detect string matches, and the part of the string (or of the device's id)
// that matched it.
struct Device_Match {
  const Device_Entry* device;
  std::string_view key;
};

// The devices a detect string matches, in table order. A device is put to the full match
// only when the quick test of the index says it may match. The matches' keys are views of
// the devices' ids and of the prepared string kept here, so the object stays where it is
// made.
class Detect_Matches {
 public:
  Detect_Matches(const Device_Table& devices, Device_Index& index, std::string_view vds) {
    // The marks of the detect string's comma parts; a detect string with more parts than
    // kPartMarks lets every device through to the full match.
    constexpr size_t kPartMarks = 8;
    std::array<uint64_t, kPartMarks> parts{};
    size_t part_count = 0;
    for_each_comma_part(vds, [&](std::string_view part) {
      if (part_count < kPartMarks) parts[part_count] = text_marks(part);
      ++part_count;
    });
    // A detect string of one part (the usual one) has that part's marks.
    const bool one_part = part_count == 1 && vds.find(',') == std::string_view::npos;
    const std::span<const uint64_t> may = part_count > kPartMarks
                                              ? index.every()
                                              : index.may_match(one_part ? parts[0] : text_marks(vds),
                                                                std::span(parts.data(), part_count));

    // The string is prepared for the full match only when some device may match it (for
    // most detect strings of a catalogue no device does).
    std::string_view key;
    for (size_t w = 0; w < may.size(); ++w) {
      for (uint64_t bits = may[w]; bits != 0; bits &= bits - 1) {
        const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        if (!detect_) detect_.emplace(vds);
        if (Device_Detect_Match(devices[i], *detect_, &key)) matches_.push_back({&devices[i], key});
      }
    }
  }
  Detect_Matches(const Detect_Matches&) = delete;
  Detect_Matches& operator=(const Detect_Matches&) = delete;

  const std::vector<Device_Match>& matches() const { return matches_; }

 private:
  std::optional<Detect_Key> detect_;
  std::vector<Device_Match> matches_;
};

// The driver rule: the first device the detect string matches, in table order, whose
// installed version the record's version field allows and the record's version is newer
// than (or the same, where the record may be installed again).
bool driver_rule(const std::vector<Device_Match>& matches, const Record_Attrs& r, std::string* key) {
  for (const Device_Match& m : matches) {
    const std::string& version = m.device->Version;
    if (field_test(r[up_typever_field], version) && newer_or_reinstall(r[up_typever], version, r)) {
      if (key) key->assign(m.key);
      return true;
    }
  }
  return false;
}

// The registry and file probes of the software and Windows-update rules. One filter run
// asks the same keys, values, files and hotfix lists again and again; within a run (once)
// each is read once.
class Probes {
 public:
  enum Mode { kDirect, kOnce };
  Probes(const Engine& e, Mode mode) : e_(e), once_(mode == kOnce), devices_(e.Devices) {}

  // The driver rule. Within a run each detect string (as written) is matched against the
  // device table once.
  bool driver_applies(const Record_Attrs& r, std::string* key) {
    const std::string_view vds = r[up_typevds];
    if (!once_) return driver_rule(Detect_Matches(e_.Devices, devices_, vds).matches(), r, key);
    const Detect_Matches& m = matches_.get(vds, [&] { return Detect_Matches(e_.Devices, devices_, vds); });
    return driver_rule(m.matches(), r, key);
  }

  bool hotfix_installed(std::string_view id) {
    if (!once_) return Hotfix_Installed(e_, id);
    if (!hotfixes_) hotfixes_.emplace(e_);
    return hotfix_answers_.get(id, [&] { return hotfixes_->installed(id); });
  }
  bool key_exists(std::string_view path) {
    if (!once_) return Reg_Key_Exists(path);
    return keys_.get(path, [&] { return Reg_Key_Exists(path); });
  }
  const std::string& value(std::string_view path) {
    if (!once_) return direct_value_ = Reg_Value_Read(path);
    return values_.get(path, [&] { return Reg_Value_Read(path); });
  }

  // Whether a file exists. Within a run each folder is listed once, and a name is looked up
  // in its listing without regard to case, as the machine's paths are.
  bool file_exists(std::string_view path) {
    if (!once_) return common::FileExists(path);
    const std::string full = plat::win_full_path(path);
    const size_t cut = full.rfind('\\');
    if (cut == std::string::npos) return false;
    const std::string_view name = std::string_view(full).substr(cut + 1);
    if (name.find_first_of("*?") != std::string_view::npos) return common::FileExists(path);
    auto [it, added] = folders_.try_emplace(full.substr(0, cut));
    if (added)
      for (const auto& f : plat::find_files(it->first + "\\*"))
        if (!f.is_dir) it->second.insert(plat::ascii_upper(f.name));
    return !name.empty() && it->second.count(plat::ascii_upper(name)) > 0;
  }
  // What a file condition ("find", "ver" or "date", lower case) finds: whether the file
  // exists, or its version or date text and the version the record compares with it. The
  // answer depends on the word and the value only, and on the record's id where the path
  // lies in the record's download folder.
  struct File_Answer {
    bool exists = false;
    std::string found;
    std::string wanted;
  };
  const File_Answer& file_answer(const std::string& word, std::string_view value, std::string_view id) {
    if (!once_) return direct_answer_ = file_probe(word, value, id);
    std::string key = word;
    key += '\x1f';
    key += value;
    if (instr_nocase(value, kDownPathToken)) {
      key += '\x1f';
      key += id;
    }
    return file_answers_.get(key, [&] { return file_probe(word, value, id); });
  }

 private:
  const Engine& e_;
  const bool once_;
  std::optional<Hotfix_Index> hotfixes_;
  Text_Table<bool> keys_;
  Text_Table<std::string> values_;
  std::string direct_value_;
  std::unordered_map<std::string, std::unordered_set<std::string>> folders_;  // names upper-cased
  static constexpr std::string_view kDownPathToken = "%downpath%";

  File_Answer file_probe(const std::string& word, std::string_view value, std::string_view id) {
    File_Answer a;
    const std::string path = Install_File_Path(e_, id, word, value);
    if (word == "find") {
      a.exists = file_exists(path);
    } else {
      a.found = word == "ver" ? File_Version_Get(path) : File_Date_Get(path);
      const auto parts = Comma_Parts(value);
      if (parts.size() > 2) a.wanted = parts[2];
    }
    return a;
  }

  File_Answer direct_answer_;
  Text_Table<File_Answer> file_answers_;
  Text_Table<bool> hotfix_answers_;
  Device_Index devices_;
  Text_Table<Detect_Matches> matches_;  // by detect string, as written
};

bool install_condition_applies(Probes& probes, const Record_Attrs& r) {
  const std::string_view con = r[up_install_con];
  const std::string_view str = r[up_install_str];
  const std::string_view value = r[up_install_value];

  if (plat::iequals(con, "reg")) {
    const size_t comma = str.find(',');
    if (comma == std::string_view::npos) {
      if (instr_nocase(str, "DEVICETYPE")) return !DeviceType_Check("1", vb_trim(value));
      return !probes.key_exists(blank_trim(str));
    }
    // The value path before the first comma, the version between it and the next.
    const std::string_view version = str.substr(comma + 1, str.find(',', comma + 1) - (comma + 1));
    const std::string& found = probes.value(str.substr(0, comma));
    return field_test(r[up_typever_field], found) && newer_or_reinstall(blank_trim(version), found, r);
  }
  if (plat::iequals(con, "file")) {
    const std::string word = plat::ascii_lower(vb_trim(str));
    if (word != "find" && word != "ver" && word != "date") return false;
    const Probes::File_Answer& f = probes.file_answer(word, value, r[up_listid]);
    if (word == "find") return !f.exists || reinstall_allowed(r[up_patch]);
    return field_test(r[up_typever_field], f.found) && newer_or_reinstall(f.wanted, f.found, r);
  }
  return false;
}

bool record_applies(Probes& probes, const Record_Attrs& r, std::string* key) {
  if (r[up_typemodel].empty()) return false;
  const std::string_view type = r[up_type];
  if (plat::iequals(type, "D")) return probes.driver_applies(r, key);
  if (!plat::iequals(type, "S") && !plat::iequals(type, "W")) return false;
  if (plat::iequals(type, "W") && r[up_install_str].empty()) return !probes.hotfix_installed(blank_trim(r[up_typevds]));
  return install_condition_applies(probes, r);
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

// The catalogue records placed in the list so far, by position (a replacement keeps its
// predecessor's position), with indexes that find the first record, in list order, that is
// the same thing as a new one, instead of a walk over the whole list for every record.
class Placed_List {
 public:
  struct Slot {
    pugi::xml_node node;
    std::string vds;  // up_typevds upper-cased
    std::string id;   // up_listid upper-cased
    // What a later record of the same thing is compared with (short texts, kept here so
    // that the comparison does not reach back into the catalogue).
    std::string version;  // up_typever
    std::string patch;    // up_patch
  };

  // First slot whose up_typevds equals the text (without regard to case); -1 when none.
  int first_same_vds(std::string_view vds) {
    upper_into(probe_, vds);
    return first(by_vds_, probe_);
  }

  // First slot whose up_typevds and up_listid both equal these (without regard to case).
  int first_same_vds_id(std::string_view vds, std::string_view id) {
    upper_into(probe_, vds);
    probe_ += kVdsIdGlue;
    upper_append(probe_, id);
    return first(by_vds_id_, probe_);
  }

  // First slot whose up_typevds contains the key (upper-cased). Each key asked for keeps
  // its answer and how far it has looked: a later question looks only at the slots added
  // since, and a replacement corrects the answers it changes when it happens.
  int first_containing(const std::string& key) {
    const size_t j = by_key_.get(key, [&] {
      searches_.push_back({.marks = text_marks(key)});
      search_keys_.push_back(key);
      return searches_.size() - 1;
    });
    Key_Search& k = searches_[j];
    for (; k.first < 0 && k.looked < size(); ++k.looked)
      if (holds(k.looked, key, k.marks)) k.first = k.looked;
    k.looked = size();
    return k.first;
  }

  int size() const { return static_cast<int>(slots_.size()); }
  const Slot& slot(int i) const { return slots_[static_cast<size_t>(i)]; }

  // Places a catalogue record at a new last position (at < 0), or at the position of the
  // one it replaces.
  void put(int at, pugi::xml_node node, const Record_Attrs& r) {
    Slot s;
    s.node = node;
    s.vds = plat::ascii_upper(r[up_typevds]);
    s.id = plat::ascii_upper(r[up_listid]);
    s.version = r[up_typever];
    s.patch = r[up_patch];
    const uint64_t marks = text_marks(s.vds);
    if (at < 0) {
      at = static_cast<int>(slots_.size());
      marks_.push_back(marks);
      slots_.push_back(std::move(s));
      const Slot& now = slots_.back();
      add(by_vds_, now.vds, at);
      add(by_vds_id_, vds_id(now.vds, now.id), at);
      return;
    }
    marks_[static_cast<size_t>(at)] = marks;
    const Slot old = std::exchange(slots_[static_cast<size_t>(at)], std::move(s));
    replaced(at, marks);
    const Slot& now = slots_[static_cast<size_t>(at)];
    if (old.vds != now.vds) {
      drop(by_vds_, old.vds, at, [&](const Slot& x) { return x.vds == old.vds; });
      add(by_vds_, now.vds, at);
    }
    if (old.vds != now.vds || old.id != now.id) {
      drop(by_vds_id_, vds_id(old.vds, old.id), at, [&](const Slot& x) { return x.vds == old.vds && x.id == old.id; });
      add(by_vds_id_, vds_id(now.vds, now.id), at);
    }
  }

 private:
  // The slots of one text of an index: the first of them and how many there are (none: a
  // text no slot holds any more).
  struct Entry {
    int first = -1;
    int count = 0;
  };
  using Index = Text_Table<Entry>;

  // The key of the index by up_typevds and up_listid (upper-cased), valid until the next one.
  static constexpr char kVdsIdGlue = '\x1f';
  const std::string& vds_id(std::string_view vds, std::string_view id) {
    probe_.assign(vds);
    probe_ += kVdsIdGlue;
    probe_ += id;
    return probe_;
  }

  static void add(Index& index, std::string_view key, int at) {
    Entry& e = index.get(key, [] { return Entry{}; });
    e.first = e.count++ == 0 ? at : std::min(e.first, at);
  }

  // The slot at no longer holds key; when at was the first that did, the entry names the
  // next slot that does (holds says which).
  template <class Holds>
  void drop(Index& index, std::string_view key, int at, Holds holds) const {
    Entry* e = index.find(key);
    if (!e || e->count == 0) return;
    if (--e->count == 0) {
      e->first = -1;
      return;
    }
    if (e->first != at) return;
    for (int i = at + 1; i < size(); ++i) {
      if (holds(slot(i))) {
        e->first = i;
        return;
      }
    }
  }

  // How far the search for one key has got: the first slot holding it (-1: none among the
  // slots looked at) and the slots looked at ([0, looked)).
  struct Key_Search {
    uint64_t marks = 0;  // the key's text marks
    int first = -1;
    int looked = 0;
  };

  // The slot at got a new record, with the text marks marks. A search that had at as its
  // first looks on when the new record does not hold its key, and one with a later first
  // (or none) takes at when it does. Slots not yet looked at are left to the search.
  void replaced(int at, uint64_t marks) {
    for (size_t j = 0; j < searches_.size(); ++j) {
      Key_Search& k = searches_[j];
      if (at >= k.looked) continue;
      if (k.first < 0 || at < k.first) {
        if (may_lie_inside(k.marks, marks) && holds(at, search_keys_[j], k.marks)) k.first = at;
      } else if (at == k.first && !holds(at, search_keys_[j], k.marks)) {
        k.first = next_holding(search_keys_[j], k.marks, at + 1, k.looked);
      }
    }
  }

  static int first(Index& index, std::string_view key) {
    const Entry* e = index.find(key);
    return e ? e->first : -1;
  }

  bool holds(int at, const std::string& key, uint64_t key_marks) const {
    const size_t i = static_cast<size_t>(at);
    return may_lie_inside(key_marks, marks_[i]) && slots_[i].vds.find(key) != std::string::npos;
  }

  int next_holding(const std::string& key, uint64_t key_marks, int from, int to) const {
    for (int i = from; i < to; ++i)
      if (holds(i, key, key_marks)) return i;
    return -1;
  }

  std::string probe_;  // the key of the last lookup, kept so that a lookup allocates nothing
  std::vector<Slot> slots_;
  // The text marks of each slot's vds, apart from the slots so that the quick test of a
  // search reads a small table: a key that is not among them is not in it.
  std::vector<uint64_t> marks_;
  Index by_vds_;
  Index by_vds_id_;
  Text_Table<size_t> by_key_;  // where each key's search is kept
  // Each key's search, in a small table of its own that a replacement walks, and its key.
  std::vector<Key_Search> searches_;
  std::vector<std::string> search_keys_;
};

void discard(const std::string& path) {
  if (!plat::file_exists(path)) return;
  plat::set_attributes(path, plat::kAttrNormal);
  plat::delete_file(path);
}

// A record the filter leaves out because it cannot be read as the rules need (a
// before-condition that cannot be evaluated, a value that breaks a probe) leaves a trace, so
// the catalogue can be mended; the other records are filtered as usual.
void note_skipped(std::string_view id, std::string_view why) {
  plat::log_event("record_skipped",
                  {{"file", std::string(kUpTempXml)}, {"id", std::string(id)}, {"why", std::string(why)}});
}

// The before-condition of a record, read from the catalogue record cond (the first of its
// id). A record without one (kind "" or "0", the usual case) holds without evaluation.
Before_Result before_condition(Engine& e, const pugi::xml_node& cond, const pugi::xml_node& rec,
                               const Record_Attrs& r) {
  const std::string_view kind = blank_trim(cond == rec ? r[up_before_con] : Record_Attrs(cond)[up_before_con]);
  if (kind.empty() || kind == "0") return Before_Result::Holds;
  return Before_Condition_Eval(e, cond);
}

// The first record of each id seen so far, in an open table that doubles when three
// quarters full (no allocation per record; a catalogue of up to 12,000 ids fills the first
// table).
class First_Of_Id {
 public:
  // The hash of id. The table's memory where it keeps id is asked for at once, so that it
  // is on its way while the record is read.
  size_t hash_ahead(std::string_view id) const {
    const size_t hash = std::hash<std::string_view>{}(id);
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    return hash;
  }

  // The first record seen of this id (of this hash): an earlier one, or this record when it
  // is the first. Asking again for the same record answers the same.
  pugi::xml_node first(std::string_view id, size_t hash, pugi::xml_node rec) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.rec) {
        s = {hash, rec.internal_object()};
        ++used_;
        return rec;
      }
      // The earlier record's id is read again only when the hashes agree.
      if (s.hash == hash) {
        const pugi::xml_node earlier(s.rec);
        if (Record_Attrs(earlier)[up_listid] == id) return earlier;
      }
    }
  }

 private:
  struct Slot {
    size_t hash = 0;
    pugi::xml_node_struct* rec = nullptr;  // null: the slot is free
  };

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(kFirstSize, slots_.size() * 2)));
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.rec) continue;
      size_t i = s.hash & mask;
      while (slots_[i].rec) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  static constexpr size_t kFirstSize = 16384;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The node after n in document order below top (null after the last): what "//user_update"
// walks, without building the node set.
pugi::xml_node next_in_document(pugi::xml_node n, const pugi::xml_node& top) {
  if (const pugi::xml_node child = n.first_child()) return child;
  for (; n && n != top; n = n.parent())
    if (const pugi::xml_node next = n.next_sibling()) return next;
  return {};
}

// The parser lays the catalogue's nodes and attributes out in document order, and the
// names and values they point to lie in the catalogue's text in the same order; the walk
// reads both in that order. Asking for the memory about a record ahead of where the walk
// reads, in both, keeps it from waiting for each piece in turn.
void fetch_ahead(const pugi::xml_node& rec) {
  constexpr uintptr_t kLine = 64;
  constexpr uintptr_t kLines = 16;
  constexpr uintptr_t kAttrsAhead = 1792;  // about one record's attributes
  constexpr uintptr_t kTextAhead = 1024;   // about one record's text
  const pugi::xml_attribute first = rec.first_attribute();
  if (!first) return;
  const auto attrs = reinterpret_cast<uintptr_t>(first.internal_object()) + kAttrsAhead;
  const auto text = reinterpret_cast<uintptr_t>(first.name()) + kTextAhead;
  for (uintptr_t line = 0; line < kLines; ++line) {
    __builtin_prefetch(reinterpret_cast<const void*>(attrs + line * kLine));
    __builtin_prefetch(reinterpret_cast<const void*>(text + line * kLine));
  }
}

bool is_record(const pugi::xml_node& n) {
  return n.type() == pugi::node_element && std::strcmp(n.name(), "user_update") == 0;
}

// The filter's pass over the catalogue: the records of the list, in list order.
std::vector<pugi::xml_node> filter_records(Engine& e, const plat::XmlDoc& catalogue) {
  // The before-condition of an id is read from the first catalogue record of that id, as a
  // lookup by id in the catalogue finds it; the records come in document order, so the
  // first one seen of an id is that record.
  First_Of_Id first_of_id;

  Placed_List placed;
  Probes probes(e, Probes::kOnce);
  std::string key;
  const pugi::xml_node top = catalogue.doc();
  for (pugi::xml_node rec = top.first_child(); rec; rec = next_in_document(rec, top)) {
    if (!is_record(rec)) continue;
    fetch_ahead(rec);
    const Record_Attrs r(rec);
    const std::string_view id = r[up_listid];
    if (id.empty()) continue;
    const size_t id_hash = first_of_id.hash_ahead(id);
    try {
      const bool fits = record_fits(e, r, rec);
      const pugi::xml_node first = first_of_id.first(id, id_hash, rec);
      if (!fits) continue;
      key.clear();
      if (!record_applies(probes, r, &key)) continue;

      const std::string_view type = r[up_type];
      int earlier = -1;
      if (plat::iequals(type, "D"))
        earlier = placed.first_containing(key);
      else if (plat::iequals(type, "S"))
        earlier = placed.first_same_vds(r[up_typevds]);
      else
        earlier = placed.first_same_vds_id(r[up_typevds], id);

      if (earlier >= 0) {
        if (plat::iequals(type, "W")) continue;
        const Placed_List::Slot& old = placed.slot(earlier);
        const int v = common::Version_Compare(r[up_typever], old.version);
        if (!replaces(r[up_patch], old.patch, v)) continue;
      }

      // A condition that cannot be evaluated keeps this record out and no other.
      const Before_Result before = before_condition(e, first, rec, r);
      if (before == Before_Result::Error) note_skipped(id, "before-condition cannot be evaluated");
      if (before != Before_Result::Holds) continue;

      placed.put(earlier, rec, r);
    } catch (const std::exception& x) {
      first_of_id.first(id, id_hash, rec);  // still the first of its id, whatever failed
      note_skipped(id, x.what());           // this record is left out; the run goes on
    }
  }
  std::vector<pugi::xml_node> list;
  list.reserve(static_cast<size_t>(placed.size()));
  for (int i = 0; i < placed.size(); ++i) list.push_back(placed.slot(i).node);
  return list;
}

}  // namespace

bool Update_Record_Fits(const Engine& e, const pugi::xml_node& rec) { return record_fits(e, Record_Attrs(rec), rec); }

bool Update_Record_Applies(const Engine& e, const pugi::xml_node& rec, std::string* key) {
  Probes probes(e, Probes::kDirect);
  return record_applies(probes, Record_Attrs(rec), key);
}

bool Update_List_Filter(Engine& e) {
  const std::string tmp = Data_File_Path(e, kUpDownTmpXml);
  const std::string down = Data_File_Path(e, kUpDownXml);
  // The run reads the same facts and registry keys thousands of times and writes none.
  const plat::Machine_Hold hold;
  try {
    // The list starts as the empty data file and is written once, as up_down_tmp.xml, when
    // it is complete (a left-over temporary list is replaced whatever its attributes); it
    // then takes the name up_down.xml in one step, so the old list stays whole until the
    // new one is.
    plat::XmlDoc list;
    if (!list.load_xml(kEmptyDataXml)) throw std::runtime_error("list");
    plat::XmlDoc catalogue;
    catalogue.load(Data_File_Path(e, kUpTempXml));  // a catalogue that does not load holds no record
    const std::vector<pugi::xml_node> records = filter_records(e, catalogue);

    // The records are written from the catalogue where they lie, not copied into the list.
    if (plat::file_exists(tmp)) plat::set_attributes(tmp, plat::kAttrNormal);
    if (!list.save_appending(tmp, records)) throw std::runtime_error("save");
    if (plat::file_exists(down)) plat::set_attributes(down, plat::kAttrNormal);
    if (!plat::replace_file(tmp, down)) throw std::runtime_error("rename");
    return true;
  } catch (const std::exception&) {
    discard(tmp);
    return false;
  }
}

}  // namespace engine
