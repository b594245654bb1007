/*
 * Finds driver and software entries in the pool and live-list XML files and answers them as XML
 * text, "" when nothing fits. A lookup loads its file, narrows it to one LIST unless it searches
 * the whole file, picks a winning DETECT and hands it to finish(), which applies the OS section,
 * setup location and description steps its Lookup row asks for. Results also stay in the agent:
 * list_sysname may change for later calls, and setup_found and setup_location describe the setup
 * last located. Separate checks cover the device list, the registry and LAN lists.
 */
#include "webagent/pools.h"

#include <algorithm>
#include <vector>

#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "forms/dialogs.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"
#include "webagent/list_files.h"

namespace webagent {

namespace {

// Member asks Comma_List_Has about the LIST's SYSNAME, Contains looks for list_sysname inside it,
// and Whole_File skips the LIST step and searches from the root.
enum class List_Choice { Member, Contains, Whole_File };
enum class Id_Match { Contains_Then_Prefix, Contains_Then_Strict_Prefix, Key_Prefix };
enum class Section_Choice { By_Os_Text, By_Os_Code, None };

struct Lookup {
  List_Choice list;
  Id_Match match;
  Section_Choice section;
  bool language_test;
  bool desc_fill;
  bool location;
};

// An empty needle counts as found in non-empty text but not in empty text, where find() alone
// would report a hit in both.
bool instr(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return !hay.empty();
  return hay.find(needle) != std::string_view::npos;
}

std::string detect_text(const pugi::xml_node& d) {
  return plat::trim(engine::Backslash_Undouble(plat::xml_text(d)), " ");
}

// The first n characters of both agree (n the shorter length, above 0).
bool prefix_agrees(std::string_view a, std::string_view b) {
  // "abc" and "ABCDE" agree over n = 3. Without the test for n > 0, a blank DETECT would agree
  // with every id.
  const size_t n = std::min(a.size(), b.size());
  return n > 0 && plat::iequals(a.substr(0, n), b.substr(0, n));
}

// The model's LIST, with the "<type>**" fallback that stays for the following lookups.
using Doc = std::shared_ptr<const plat::XmlDoc>;

// Searches with list_sysname as it stands, then at most once more with the fallback name. The
// first LIST that hits wins.
pugi::xml_node choose_list(Agent& a, const Doc& doc, List_Choice how) {
  auto find = [&]() -> pugi::xml_node {
    for (const auto& l : Held_Elements(doc, doc->doc(), "LIST")) {
      const std::string sysname = plat::xml_attr(l, "SYSNAME");
      const bool hit = how == List_Choice::Member
                           ? Comma_List_Has(plat::ascii_upper(a.list_sysname), sysname)
                           : instr(plat::ascii_upper(sysname), plat::ascii_upper(a.list_sysname));
      if (hit) return l;
    }
    return {};
  };
  if (auto l = find()) return l;
  if (a.list_sysname.find("**") != std::string::npos) return {};
  // Stays changed even when the second search fails too. A computer_type of "NB" gives "NB**", and
  // the test above then keeps later calls from replacing it again.
  a.list_sysname = a.computer_type + "**";
  return find();
}

// The DETECT children of every DETECTS below the scope, in document order.
std::vector<pugi::xml_node> detects_below(const Doc& doc, const pugi::xml_node& scope) {
  std::vector<pugi::xml_node> out;
  // Taking direct children alone guarantees that a winner's parent is a DETECTS, which finish()
  // relies on when it climbs two levels to the entry.
  for (const auto& ds : Held_Elements(doc, scope, "DETECTS"))
    for (const auto d : ds.children("DETECT")) out.push_back(d);
  return out;
}

// The winning DETECT for a hardware id (already cut before its revision part).
pugi::xml_node match_hwid(const std::vector<pugi::xml_node>& detects, const std::string& hwid, bool strict) {
  // An empty id would be found inside the very first DETECT.
  if (hwid.empty()) return {};
  const std::string up = plat::ascii_upper(hwid);
  // A text that contains the whole id wins over a mere prefix match, even one that stands earlier
  // in the document.
  for (const auto& d : detects)
    if (plat::ascii_upper(detect_text(d)).find(up) != std::string::npos) return d;
  const std::string id = plat::trim(hwid, " ");
  // Second pass, for texts less specific than the id: "PCI\VEN_1&DEV_2" is not found by the first
  // pass for "PCI\VEN_1&DEV_2&SUBSYS_3", but their first 15 characters agree.
  for (const auto& d : detects) {
    const std::string t = detect_text(d);
    // Keeps a bare word from matching a whole family of ids: a text "PCI" would agree with every
    // id that starts so. Shorter texts with '&' or '\' still count.
    if (strict && id.size() > t.size() && t.find('&') == std::string::npos && t.find('\\') == std::string::npos)
      continue;
    if (prefix_agrees(t, id)) return d;
  }
  return {};
}

// Either side may be the longer one, so key "ABC12" accepts a DETECT "ABC" and the reverse.
// Document order decides between several, not the length of the match.
pugi::xml_node match_key(const std::vector<pugi::xml_node>& detects, std::string_view key) {
  const std::string k = plat::trim(key, " ");
  for (const auto& d : detects)
    if (prefix_agrees(detect_text(d), k)) return d;
  return {};
}

// By code, an os_code "xp1" gives "OS_XP". By text, a name outside the three tested here falls to
// "OS_2K".
std::string section_name(const Agent& a, Section_Choice how) {
  if (how == Section_Choice::By_Os_Code) return "OS_" + plat::ascii_upper(a.os_code.substr(0, 2));
  if (a.os_name == "Windows XP64") return "OS_XP64";
  if (a.os_name == "Windows LH") return "OS_LH";
  if (a.os_name == "Windows XP") return "OS_XP";
  return "OS_2K";
}

// Where the setup of the section lies; may replace the entry by the hard-disk copy's own.
void locate(Agent& a, pugi::xml_node& entry, const pugi::xml_node& setup) {
  // Cleared first, so a setup found nowhere leaves an empty location beside setup_found = false.
  a.setup_location.clear();
  const std::string p = engine::Backslash_Undouble(plat::xml_text(setup));
  // A setup path that would leave the setup folders is treated as missing.
  const bool ok = engine::Relative_Path_Ok(p);
  // The hard-disk copy has priority, but it counts only if Local_Ver_Entry yields an entry that
  // loads; otherwise the search goes on in the setup folders.
  if (ok && !plat::trim(a.hdd_path, " ").empty() && File_Exist_Check(a.hdd_path + p)) {
    const std::string local = Local_Ver_Entry(plat::xml_text(setup.parent().child("VER")), a.hdd_path + p);
    plat::XmlDoc copy;
    if (!local.empty() && copy.load_xml(local)) {
      // The new entry is inserted before the old one is removed, since the old one marks the
      // place. entry is a reference, so finish() goes on with the replacement; setup belonged to
      // the removed entry and must not be used after this.
      auto placed = entry.parent().insert_copy_before(copy.root(), entry);
      entry.parent().remove_child(entry);
      entry = placed;
      a.setup_found = true;
      a.setup_location = "HDD2";
      return;
    }
  }
  // When both settings name the same folder, a file found there is reported as "CD" and a second
  // look in setup_dir is pointless.
  const bool same = plat::ascii_upper(plat::trim(a.setup_dir, " ")) ==
                    plat::ascii_upper(plat::trim(a.full_setup_dir, " "));
  if (ok && File_Exist_Check(a.full_setup_dir + p)) {
    a.setup_found = true;
    a.setup_location = same ? "CD" : "HDD";
  } else if (ok && !same && File_Exist_Check(a.setup_dir + p)) {
    a.setup_found = true;
    a.setup_location = "CD";
  } else {
    a.setup_found = false;
  }
}

// The steps after the winning DETECT: entry, section, language test, location, DESC. The
// pools are read once for all the lookups of a job, so the entry is changed on a copy of
// its own.
std::string finish(Agent& a, const Lookup& how, const pugi::xml_node& winner) {
  // From the DETECT over its DETECTS to the entry that holds both.
  const pugi::xml_node found = winner.parent().parent();
  if (!found || found.type() != pugi::node_element) return "";
  // Nothing will be changed, so the shared document's node can be written out without a copy.
  if (how.section == Section_Choice::None && !how.desc_fill) return plat::xml_outer(found);
  plat::XmlDoc own;
  pugi::xml_node entry = own.doc().append_copy(found);
  if (how.section != Section_Choice::None) {
    const auto section = entry.child(section_name(a, how.section).c_str());
    const auto setup = section.child("SETUP");
    // No setup for this OS ends the lookup; the next matching DETECT is not tried.
    if (!setup) return "";
    // A setup whose EXCLUSIVE_LANG equals the agent's OS language is refused. The attribute must
    // really exist, so a setup without one is not refused.
    if (how.language_test && plat::iequals(plat::xml_attr(setup, "EXCLUSIVE_LANG"), a.os_lang) &&
        setup.attribute("EXCLUSIVE_LANG"))
      return "";
    // The refusals above return before this, so setup_found and setup_location then keep the
    // values of an earlier lookup.
    if (how.location) locate(a, entry, setup);
  }
  if (how.desc_fill) {
    // Looked up by the winning DETECT's text, but used only where the entry has no DESC or its
    // first one is blank.
    const std::string desc = Loc_Desc_Get(a, 2, plat::xml_text(winner), "");
    auto first = plat::xml_select_single(entry, ".//DESC");
    if (!first)
      plat::xml_set_text(entry.append_child("DESC"), desc);
    else if (plat::trim(plat::xml_text(first), " ").empty())
      plat::xml_set_text(first, desc);
  }
  return plat::xml_outer(entry);
}

// The file's document; nothing when the file is missing or holds no document.
std::shared_ptr<const plat::XmlDoc> load(const std::string& path) {
  Held_Xml held = Xml_Held(path, Xml_Read::Text);
  if (!held.exists || !held.doc->root()) return nullptr;
  return held.doc;
}

constexpr Lookup kPoolById{List_Choice::Contains,
                           Id_Match::Contains_Then_Prefix,
                           Section_Choice::By_Os_Code,
                           false,
                           false,
                           true};
constexpr Lookup kPoolByHwid{List_Choice::Member,
                             Id_Match::Contains_Then_Strict_Prefix,
                             Section_Choice::By_Os_Text,
                             true,
                             false,
                             true};
constexpr Lookup kLiveDriver{List_Choice::Whole_File,
                             Id_Match::Contains_Then_Prefix,
                             Section_Choice::By_Os_Text,
                             true,
                             false,
                             true};
// With no section and no description step, finish() returns the entry as the file has it and
// leaves the setup fields alone.
constexpr Lookup kLiveEntry{List_Choice::Whole_File,
                            Id_Match::Contains_Then_Prefix,
                            Section_Choice::None,
                            false,
                            false,
                            false};
constexpr Lookup kPoolSoftware{List_Choice::Member, Id_Match::Key_Prefix, Section_Choice::By_Os_Text, true, true, true};
constexpr Lookup kLiveSoftware{List_Choice::Contains,
                               Id_Match::Key_Prefix,
                               Section_Choice::By_Os_Text,
                               true,
                               true,
                               true};

std::string by_hwid(Agent& a, const Lookup& how, std::string& hardware_id, const std::string& file) {
  const auto doc = load(file);
  if (!doc) return "";
  // This is the caller's string: it stays cut even when nothing matches, but keeps its full text
  // when the file did not load.
  hardware_id = Cut_Before_Marker(hardware_id, "rev");
  pugi::xml_node scope = doc->root();
  if (how.list != List_Choice::Whole_File) scope = choose_list(a, doc, how.list);
  if (!scope) return "";
  const auto winner = match_hwid(detects_below(doc, scope), hardware_id,
                                 how.match == Id_Match::Contains_Then_Strict_Prefix);
  if (!winner) return "";
  return finish(a, how, winner);
}

}  // namespace

std::string Driver_Pool_Path(const Agent& a) { return a.html_dir + "pool\\" + a.lang_folder + "\\DRIVERpool.xml"; }
std::string Software_Pool_Path(const Agent& a) { return a.html_dir + "pool\\" + a.lang_folder + "\\softwarepool.xml"; }

std::string Pool_Driver_ById(Agent& a, std::string_view id) {
  const auto doc = load(Driver_Pool_Path(a));
  if (!doc) return "";
  const auto list = choose_list(a, doc, kPoolById.list);
  if (!list) return "";
  // Compares whole texts without regard to case, with no trimming and no prefix match. The first
  // equal DETECT decides, even if finish() then answers "".
  for (const auto& d : Held_Elements(doc, list, "DETECT"))
    if (plat::iequals(plat::xml_text(d), id)) return finish(a, kPoolById, d);
  return "";
}

std::string Pool_Driver_ByHwid(Agent& a, std::string& hardware_id) {
  return by_hwid(a, kPoolByHwid, hardware_id, Driver_Pool_Path(a));
}

std::string Live_Driver_ByHwid(Agent& a, std::string& hardware_id, std::string_view file) {
  return by_hwid(a, kLiveDriver, hardware_id, std::string(file));
}

std::string Live_Entry_ByHwid(Agent& a, std::string& hardware_id, std::string_view file) {
  return by_hwid(a, kLiveEntry, hardware_id, std::string(file));
}

std::string Pool_Software_ByHwid(Agent& a, std::string& key) {
  const auto doc = load(Software_Pool_Path(a));
  if (!doc) return "";
  const auto list = choose_list(a, doc, kPoolSoftware.list);
  if (!list) return "";
  const auto detects = detects_below(doc, list);
  // The order of the key's parts outranks document order. With key "A1,B2" and a pool that matches
  // B2 alone, key comes back as "B2", telling the caller which part won.
  for (const auto& part : plat::split(key, ',')) {
    if (const auto winner = match_key(detects, part)) {
      key = part;
      return finish(a, kPoolSoftware, winner);
    }
  }
  return "";
}

// Here the key is matched as one piece, commas included, and is not handed back.
std::string Live_Software_ByHwid(Agent& a, std::string_view key, std::string_view file) {
  const auto doc = load(std::string(file));
  if (!doc) return "";
  const auto list = choose_list(a, doc, kLiveSoftware.list);
  if (!list) return "";
  const auto winner = match_key(detects_below(doc, list), key);
  return winner ? finish(a, kLiveSoftware, winner) : "";
}

std::string Hwid_Present_Check(const Agent& a, std::string_view hardware_ids) {
  if (plat::trim(hardware_ids, " ").empty()) return "not found";
  const auto doc = load(a.data_dir + "driver.xml");
  if (!doc) return "not found";
  const auto ids = plat::split(hardware_ids, ',');
  for (const auto& d : doc->select_all("//DETECT")) {
    const std::string text = plat::ascii_upper(plat::xml_text(d.node()));
    // The DETECT text must contain the id: "VEN_1" is present in "PCI\VEN_1&DEV_2", but the longer
    // string is not present in the shorter.
    for (const auto& id : ids)
      if (instr(text, plat::ascii_upper(id))) return "ok";
  }
  return "not found";
}

std::string Setup_Installed_Check(std::string_view install_test) {
  constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
  const auto parts = plat::split(install_test, ',');
  if (parts.size() < 2 || plat::ascii_upper(parts[0]) != "SETUP") return "not found";
  if (plat::ascii_upper(parts[1]).find(kRoot) == std::string::npos) return "not found";
  // Drops the root's 18 characters and the separator: "HKEY_LOCAL_MACHINE\Software\X" leaves
  // "Software\X". The size test keeps substr from throwing when the root stands alone.
  const std::string key = parts[1].size() > kRoot.size() + 1 ? parts[1].substr(kRoot.size() + 1) : "";
  const std::string value = Reg_String_Read(kRoot, key, "uninstallstring");
  // A missing or blank uninstall string both count as not installed.
  return plat::trim(value, " ").empty() ? "not found" : "ok";
}

std::string Lan_List_Get(std::string_view list_path, std::string_view device_type) {
  const auto doc = load(std::string(list_path));
  if (!doc) return "";
  std::string type = plat::ascii_upper(device_type);
  const bool wlan = type == "WLAN";
  if (wlan) type = "LAN";
  if (type.empty()) return "";
  const auto found = Elements_Named(doc->doc(), type);
  // Wireless has no element name of its own here: it is the second LAN element in document order,
  // so a list with a single LAN has none.
  if (wlan) return found.size() >= 2 ? plat::xml_outer(found[1]) : "";
  if (found.empty()) return "";
  if (found.size() == 1) return plat::xml_outer(found[0]);
  plat::XmlDoc list;
  pugi::xml_node root = list.doc().append_child("LIST");
  // Copied into a new LIST, because the found nodes belong to a document shared with other
  // readers. A request for "LAN" therefore returns all LAN elements, the second included.
  for (const auto& n : found) root.append_copy(n);
  return plat::xml_outer(root);
}

}  // namespace webagent
