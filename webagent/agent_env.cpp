/*
 * Fills the agent's record with folders, languages, Windows facts and message texts, and offers
 * helpers for the registry, XML lists, paths and running programs. Settings go through
 * center_ini_path: Win_Folders_Load sets it, the settings readers use it, and the install folder
 * read through it leads to the message table. Win_Folders_Load, or Agent_Init or Inst_Paths_Load
 * which call it, therefore has to run before a setting is read. Some lookups also need facts
 * stored earlier, such as sp_major, os_code and tablet_flag. A lookup that misses answers with a
 * value, "", "etc" or "not found", depending on the function.
 */
#include "webagent/agent_env.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "common/Module1.h"
#include "common/ShellAndWait.h"
#include "common/Sys_Facts.h"
#include "common/System.h"
#include "common/get_userinfo.h"
#include "common/hwinstall.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/mod_str_Ver.h"
#include "common/modregistry.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/mod_Silent_Str.h"
#include "engine/path_guard.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "webagent/list_files.h"

namespace webagent {

namespace {

// Subkey names are read into a 300-character buffer.
constexpr std::string_view kXpHotfixKey = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\sp";
constexpr std::string_view kMceHotfixKey = "SOFTWARE\\Microsoft\\Updates\\Media Center 2005\\sp";
// Ends with "\", as does kClassKey below: the callers append the subkey name directly.
constexpr std::string_view kSideBySideKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SideBySide\\Installations\\";
constexpr std::string_view kClassKey = "System\\CurrentControlSet\\Control\\Class\\";
constexpr int16_t kKoreanPrimary = 18;

// An empty text becomes "\". A caller for which empty has a meaning must test for it first.
std::string with_backslash(std::string s) {
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

// Without a NUL, find gives npos and the whole text is kept.
std::string before_nul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// InStr(hay, needle) > 0: an empty needle is found in every text but the empty one.
bool instr(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return !hay.empty();
  return hay.find(needle) != std::string_view::npos;
}
// Folds ASCII letters only. The rule for an empty needle carries over: an empty id matches the
// first text that is not empty.
bool instr_nocase(std::string_view hay, std::string_view needle) {
  return instr(plat::ascii_upper(hay), plat::ascii_upper(needle));
}

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    // Goes on behind the inserted text. When "\" is replaced by "\\", searching the new text again
    // would never end. For the same reason what must not be empty.
    pos += with.size();
  }
  return text;
}

// The open of an HKEY_LOCAL_MACHINE key with the agent's rights and the view retry.
struct Open_Key {
  // Stays 0 when the key does not open; subkeys() then gives an empty list and the destructor
  // closes nothing.
  plat::HKey key = 0;
  Open_Key(plat::HKey root, std::string_view path) { common::Reg_Key_Open(root, path, key); }
  ~Open_Key() {
    if (key) plat::reg_close_key(key);
  }
  // A copy would close the same handle a second time.
  Open_Key(const Open_Key&) = delete;
  Open_Key& operator=(const Open_Key&) = delete;
  std::vector<std::string> subkeys() const {
    std::vector<std::string> names;
    if (!key) return names;
    std::string name;
    // The first non-zero result ends the list, whether it means the last key or an error.
    for (long i = 0; common::Reg_Key_Enum(key, i, name) == 0; ++i) names.push_back(before_nul(name));
    return names;
  }
};

// A number read as a 16-bit integer; nullopt for a text that is none.
std::optional<int> short_number(std::string_view s) {
  const auto v = plat::parse_int(s);
  // Values outside -32768 to 32767, such as 40000, count as no number too.
  if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

// ---- Initialisation ----

void Win_Folders_Load(Agent& a) {
  common::Sys_Facts f;
  common::Win_Folders_Load(f);
  a.win_dir = f.Windows_Dir;
  a.system_dir = f.System_Dir;
  a.center_ini_path = a.win_dir + "\\norvikcenter.ini";
}

void Agent_Init(Agent& a) {
  Win_Folders_Load(a);
  a.inst_dir = with_backslash(Center_Ini_Read(a, "autoplay", "inst_path"));
  a.setup_dir = Center_Ini_Read(a, "autoplay", "setupdir");
  a.full_setup_dir = Center_Ini_Read(a, "autoplay", "fullsetupdir");
  a.html_dir = a.inst_dir + "html\\";
  // The primary language is the low part of the language id: 1042 gives 18, which becomes "kor",
  // and 1033 gives 9, which becomes "eng".
  const int primary = common::Primary_LangId(plat::system_default_ui_language());
  Img_Lang_Set(a, std::to_string(primary));
  if (plat::iequals(a.img_lang, "etc")) a.img_lang = "eng";
  a.lang_code = a.img_lang;
  // The table is loaded before the Windows version is judged, because the error box below takes
  // its text and title from it.
  a.msg_file_path = a.inst_dir + "brow_string.xml";
  Msg_Doc_Load(a, a.msg_file_path);
  a.title_text = Msg_Text_Get(a, "title", "");
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, a.os_name);
  if (a.os_name == "Windows XP" || a.os_name == "Windows XP64") {
    Tablet_Flag_Set(a);
    a.xp_home_flag = false;
    Xp_Home_Check(a);
    Os_Sp_Load(a);
  } else if (a.os_name == "Windows LH") {
    // The tablet flag and the service pack are not read on this branch; they keep the values they
    // had.
    a.xp_home_flag = false;
  } else {
    // Another Windows ends the start here, before data_dir is set.
    Show_Error_Msg(a, 4);
    return;
  }
  a.data_dir = with_backslash(Center_Ini_Read(a, "autoplay", "inst_path"));
}

void Img_Lang_Set(Agent& a, std::string_view number) {
  // Set first, so that a text that is no 16-bit number leaves "etc". A number other than 18 gives
  // "eng".
  a.img_lang = "etc";
  const auto n = short_number(number);
  if (!n) return;
  a.img_lang = *n == kKoreanPrimary ? "kor" : "eng";
}

void Os_Sp_Load(Agent& a) {
  const auto ex = plat::get_version_ex();
  // A failed version read counts as service pack 0. sp1_flag means exactly service pack 1, not 1
  // or later.
  a.sp_major = ex ? static_cast<int16_t>(ex->sp_major) : 0;
  a.sp1_flag = a.sp_major == 1;
}

void Os_Edition_Text(Agent& a) {
  const auto plain = plat::get_version();
  // When the version cannot be read, both texts stay as they were; Os_Short_Code clears them
  // beforehand for this reason.
  if (!plain) return;
  if (plain->major == 6) {
    const auto ex = plat::get_version_ex();
    if (!ex) return;
    a.os_edition = "Windows Longhorn";
    a.os_sp_text = std::to_string(ex->sp_major);
    return;
  }
  // Version 5 reads as the shared library reads it.
  common::Sys_Facts f;
  // The present texts go in with the call, so what the library leaves alone comes back unchanged
  // in the copy below.
  f.Os_Edition = a.os_edition;
  f.Os_SP = a.os_sp_text;
  common::Os_Edition_Text(f);
  a.os_edition = f.Os_Edition;
  a.os_sp_text = f.Os_SP;
}

// ---- Settings, folders, platform facts ----

std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path) {
  return common::Ini_File_Read(section, key, path);
}

std::string Center_Ini_Read(const Agent& a, std::string_view section, std::string_view key) {
  return Ini_File_Read(section, key, a.center_ini_path);
}

bool Center_Ini_Write(const Agent& a, std::string_view section, std::string_view key, std::string_view value) {
  return plat::write_private_profile_string(section, key, value, a.center_ini_path);
}

// Reads the folders again from the settings and reloads the message table, so a changed install
// path takes effect at the next call. Unlike Agent_Init it also loads hdd_path and leaves the
// language and Windows facts alone.
void Inst_Paths_Load(Agent& a) {
  Win_Folders_Load(a);
  a.inst_dir = with_backslash(Center_Ini_Read(a, "autoplay", "inst_path"));
  a.data_dir = a.inst_dir;
  a.setup_dir = with_backslash(Center_Ini_Read(a, "autoplay", "setupdir"));
  a.full_setup_dir = with_backslash(Center_Ini_Read(a, "autoplay", "fullsetupdir"));
  a.hdd_path = plat::trim(Center_Ini_Read(a, "hdd", "path"), " ");
  // Empty has to stay empty: Class_Device_Setup takes it to mean that there is no hard-disk copy
  // to look in.
  if (!a.hdd_path.empty()) a.hdd_path = with_backslash(a.hdd_path);
  a.html_dir = a.inst_dir + "html\\";
  a.msg_file_path = a.inst_dir + "brow_string.xml";
  Msg_Doc_Load(a, a.msg_file_path);
  a.title_text = Msg_Text_Get(a, "title", "");
}

void Tablet_Flag_Set(Agent& a) { a.tablet_flag = plat::get_system_metrics(plat::SM_TABLETPC) != 0; }

// Judges by the registered side-by-side installations: the first whose Codebases\OS prompt holds
// "home edition", in any letter case, sets the flag. It is cleared first, so a missing key or no
// match leaves it false.
void Xp_Home_Check(Agent& a) {
  a.xp_home_flag = false;
  // With another type in the settings the registry is not searched at all.
  if (plat::trim(Center_Ini_Read(a, "autoplay", "type"), " ") != "3") return;
  const Open_Key installations(plat::HKEY_LOCAL_MACHINE, kSideBySideKey);
  for (const auto& sub : installations.subkeys()) {
    const std::string prompt = Reg_String_Read("HKEY_LOCAL_MACHINE",
                                               std::string(kSideBySideKey) + sub + "\\Codebases\\OS\\", "Prompt");
    if (instr_nocase(prompt, "home edition") && !prompt.empty()) {
      a.xp_home_flag = true;
      return;
    }
  }
}

// Besides giving the code, this rewrites os_edition and os_sp_text. It does not store the code in
// os_code; that is left to the caller.
std::string Os_Short_Code(Agent& a) {
  int16_t major = 0, minor = 0;
  std::string platform;
  common::System().WinVer(major, minor, platform);
  if (platform != "Windows LH") {
    // Everything but version 6 is coded as the shared library codes it.
    common::Sys_Facts f;
    const std::string code = common::Os_Short_Code(f);
    a.os_edition = f.Os_Edition;
    a.os_sp_text = f.Os_SP;
    return code;
  }
  // Cleared because Os_Edition_Text may return without setting them. An unread service pack then
  // gives "LH-SP0", the same as none installed; service pack 1 gives "LH-SP1".
  a.os_edition.clear();
  a.os_sp_text.clear();
  Os_Edition_Text(a);
  return "LH-SP" + (a.os_sp_text.empty() || a.os_sp_text == "0" ? std::string("0") : a.os_sp_text);
}

namespace {

// The agent's codes differ from the shared table only for Chinese.
constexpr int kChinesePrimary = 4;
constexpr int kSimplifiedChinese = 2052;
constexpr int kTraditionalChinese = 1028;

// The Chinese variants share primary language 4, so the full id decides. The two codes are the ids
// in hexadecimal: 2052 is 0804 and 1028 is 0404. Another Chinese id, such as 3076, gives "".
std::string agent_lang_code(int lang_id) {
  if (common::Primary_LangId(lang_id) != kChinesePrimary) return common::Lang_Code_Of(lang_id);
  if (lang_id == kSimplifiedChinese) return "0804";
  if (lang_id == kTraditionalChinese) return "0404";
  return "";
}

}  // namespace

// This follows the user's regional setting, while Ui_Lang_Code follows the language of the Windows
// interface; the two can differ on one computer.
std::string User_Lang_Code() { return agent_lang_code(plat::user_default_langid()); }
std::string Ui_Lang_Code() { return agent_lang_code(plat::system_default_ui_language()); }

// Expects a primary language number such as "18", not a full id: "1042" would end at "etc".
std::string Lang_Code_Name(const Agent& a, std::string_view number) {
  const auto n = short_number(number);
  if (!n) return "etc";
  // On a tablet just English and Korean keep a code of their own; the table below is not reached.
  if (a.tablet_flag) return *n == 9 ? "eng" : *n == 18 ? "kor" : "etc";
  const int ui = plat::system_default_ui_language();
  switch (*n) {
    case 1: return "ara";
    // The number 4 does not tell the two scripts apart, so the system's interface language does.
    // With an English interface the result is "etc".
    case 4: return ui == kTraditionalChinese ? "cht" : ui == kSimplifiedChinese ? "chs" : "etc";
    case 5: return "csy";
    case 6: return "dan";
    case 7: return "deu";
    case 9: return "eng";
    case 10: return "esn";
    case 11: return "fin";
    case 12: return "fra";
    case 13: return "heb";
    case 14: return "hun";
    case 16: return "ita";
    case 18: return "kor";
    case 20: return "nor";
    // The one code in capitals; a case-sensitive comparison has to use this spelling.
    case 21: return "PLK";
    // 2070 is the id of Portuguese as used in Portugal. With another interface language the number
    // 22 gives "brz".
    case 22: return ui == 2070 ? "ptg" : "brz";
    case 25: return "rus";
    case 29: return "sve";
    case 31: return "trk";
    default: return "etc";
  }
}

// "0012" is Korean's number 18 in hexadecimal. Other codes, the empty one included, get the
// English list.
std::string List_Lang_Of(std::string_view user_lang_code) { return user_lang_code == "0012" ? "kor" : "eng"; }

bool File_Exist_Check(std::string_view path) { return !path.empty() && common::FileExists(path); }

bool File_Copy_Over(std::string_view source, std::string_view target) { return common::File_Copy_Over(source, target); }

bool Comma_List_Has(std::string_view name, std::string_view list) {
  // Without a comma the whole list is one name, so an empty name matches an empty list.
  if (list.find(',') == std::string_view::npos) return plat::iequals(list, name);
  for (const auto& part : plat::split(list, ','))
    if (plat::iequals(part, name)) return true;
  return false;
}

// ---- Devices, hotfixes, macros ----

std::string Device_Class_Value(std::string_view enum_path, std::string_view device_id, std::string_view value_name) {
  // Walks from the device to its driver: the device's key under the enumerator, its first
  // instance, that instance's Driver value, and the key of that name under Control\Class, where
  // value_name is read. "not found" means there is no such device or no instance; a value that
  // cannot be read gives "".
  const std::string base(enum_path);
  const Open_Key enumerator(plat::HKEY_LOCAL_MACHINE, base + "\\");
  const std::string want = plat::ascii_upper(plat::trim(device_id, " "));
  std::string device;
  for (const auto& sub : enumerator.subkeys()) {
    if (plat::ascii_upper(plat::trim(sub, " ")) == want) {
      // Keeps the registry's own spelling, as the search ignores letter case and outer blanks.
      device = sub;
      break;
    }
  }
  if (device.empty()) return "not found";
  const Open_Key dev(plat::HKEY_LOCAL_MACHINE, base + "\\" + device + "\\");
  const auto instances = dev.subkeys();
  if (instances.empty()) return "not found";
  // The first instance stands for the device; further ones, such as a second identical card, are
  // not looked at.
  const std::string driver = Reg_String_Read("HKEY_LOCAL_MACHINE",
                                             base + "\\" + device + "\\" + instances.front() + "\\", "Driver");
  return Reg_String_Read("HKEY_LOCAL_MACHINE", std::string(kClassKey) + driver + "\\", value_name);
}

std::string Comp_HwId_Find(std::string_view hardware_id) {
  if (plat::trim(hardware_id, " ").empty()) return "not found";
  // The search writes its answer into these 256 characters; what follows the NUL is cut off below.
  std::string buffer(256, ' ');
  if (common::FindCompHardwareId(hardware_id, hardware_id, buffer) == 0) return "not found";
  return before_nul(buffer);
}

// Gives the device's entry of driver.xml as XML and records in setup_found and setup_location
// where its setup lies. The places are tried in a fixed order: the hard-disk copy, the full setup
// folder, then the setup folder.
std::string Class_Device_Setup(Agent& a, std::string_view class_name, std::string_view hardware_id) {
  const auto doc = Xml_Held(a.data_dir + "driver.xml", Xml_Read::Text).doc;
  if (!doc->root()) return "";
  const std::string name = plat::ascii_upper(class_name);
  if (name.empty()) return "";
  pugi::xml_node entry;
  for (const auto& n : Held_Elements(doc, doc->doc(), name)) {
    const auto detects = Held_Elements(doc, n, "DETECT");
    const std::string detect = detects.empty() ? "" : plat::xml_text(detects.front());
    // The loop does not stop at a match, so of several matching entries the last one counts.
    if (instr_nocase(detect, hardware_id)) entry = n;
  }
  if (!entry) return "";
  // The first two letters of the OS code choose the section: "LH-SP1" leads to OS_LH.
  const std::string section = "OS_" + plat::ascii_upper(a.os_code.substr(0, 2));
  const auto setup = plat::xml_select_single(entry, "./" + section + "/SETUP");
  // Without a setup for this Windows the entry is returned early, and setup_found and
  // setup_location still hold the result of the lookup before.
  if (!setup) return plat::xml_outer(entry);
  const std::string path = engine::Backslash_Undouble(plat::xml_text(setup));
  // A path that fails this test is not looked for in any of the folders, and the setup counts as
  // not found.
  const bool path_ok = engine::Relative_Path_Ok(path);
  a.setup_location.clear();
  if (path_ok && !a.hdd_path.empty() && File_Exist_Check(a.hdd_path + path)) {
    const std::string ver = plat::xml_text(setup.parent().child("VER"));
    const std::string local = Local_Ver_Entry(ver, a.hdd_path + path);
    plat::XmlDoc copy;
    // The hard-disk copy's entry in place of the device's (the device list itself is left as
    // it was read).
    if (!local.empty() && copy.load_xml(local)) {
      a.setup_found = true;
      a.setup_location = "HDD2";
      return plat::xml_outer(copy.root());
    }
  }
  if (a.setup_location.empty()) {
    // The folders are joined to the path without a separator, so they need the trailing "\" that
    // Inst_Paths_Load gives them.
    if (path_ok && File_Exist_Check(a.full_setup_dir + path)) {
      a.setup_found = true;
      a.setup_location = "HDD";
    } else if (plat::ascii_upper(a.setup_dir) == plat::ascii_upper(a.full_setup_dir)) {
      a.setup_found = false;
    } else if (path_ok && File_Exist_Check(a.setup_dir + path)) {
      a.setup_found = true;
      a.setup_location = "CD";
    } else {
      a.setup_found = false;
    }
  }
  return plat::xml_outer(entry);
}

namespace {

// Both sides of a comparison pass through here, since list texts may hold doubled backslashes and
// a literal &amp; where a device id has single characters.
std::string hwid_normalise(std::string_view text) {
  return replace_all(engine::Backslash_Undouble(text), "&amp;", "&");
}

pugi::xml_node detect_entry_containing(const pugi::xml_node& list, const std::string& hwid) {
  for (const auto& d : plat::xml_select_all(list, ".//DETECT")) {
    // The entry is two levels above its DETECT element; BTN and NAME are read as its children. The
    // first match in document order is taken.
    if (instr_nocase(hwid_normalise(plat::xml_text(d.node())), hwid)) return d.node().parent().parent();
  }
  return {};
}

}  // namespace

// Finds the model's list, then the device in it, and gives its button and name. Each of the two
// searches has one wider second try.
std::string Hwid_Name_Btn_Get(Agent& a, std::string_view list_file, std::string_view hardware_id) {
  const Held_Xml held = Xml_Held(list_file, Xml_Read::Text);
  if (!held.exists || !held.doc->root()) return "";
  const plat::XmlDoc& doc = *held.doc;
  auto find_list = [&]() -> pugi::xml_node {
    for (const auto& l : doc.select_all("//LIST"))
      if (instr_nocase(plat::xml_attr(l.node(), "SYSNAME"), a.list_sysname)) return l.node();
    return {};
  };
  pugi::xml_node list = find_list();
  if (!list) {
    // A name with "**" is already the fallback, so there is nothing wider left to try.
    if (a.list_sysname.find("**") != std::string::npos) return "";
    // Stays in the agent's record, so later lookups start from the fallback: computer type "n"
    // gives "n**".
    a.list_sysname = a.computer_type + "**";
    list = find_list();
    if (!list) return "";
  }
  // PCI\VEN_1&DEV_2&SUBSYS_3&REV_4 is first searched without its revision, as
  // PCI\VEN_1&DEV_2&SUBSYS_3, and on a miss as PCI\VEN_1&DEV_2.
  std::string hwid = Cut_Before_Marker(hwid_normalise(hardware_id), "rev");
  pugi::xml_node entry = detect_entry_containing(list, hwid);
  if (!entry) entry = detect_entry_containing(list, Cut_Before_Marker(hwid, "SUBSYS"));
  if (!entry) return "";
  const auto btn = entry.child("BTN");
  const auto name = entry.child("NAME");
  if (!btn || !name) return "";
  // The name comes last, so a comma in it does not shift the two parts before it.
  return plat::xml_text(btn) + "," + plat::xml_attr(btn, "OVER") + "," + plat::xml_text(name);
}

std::string Hotfix_Check(const Agent& a, std::string_view hotfix_id) {
  // Windows files a hotfix under the service pack that will contain it: with service pack 2
  // installed, the key ends in "sp3". sp_major must have been read before.
  const std::string number = std::to_string(a.sp_major + 1);
  auto listed = [&](std::string_view base) {
    const std::string key = std::string(base) + number;
    const Open_Key k(plat::HKEY_LOCAL_MACHINE, key);
    for (const auto& sub : k.subkeys()) {
      // A part of the name is enough: "KB12" is found in "KB123456". The description is asked for
      // hotfixes whose key name does not hold the id.
      if (instr_nocase(sub, hotfix_id)) return true;
      const std::string desc = plat::trim(Reg_String_Read("HKEY_LOCAL_MACHINE", key + "\\" + sub, "Description"), " ");
      if (!desc.empty() && instr_nocase(desc, hotfix_id)) return true;
    }
    return false;
  };
  if (listed(kXpHotfixKey)) return "ok";
  if (plat::istarts_with(a.os_code, "MCE") && listed(kMceHotfixKey)) return "ok";
  return "not found";
}

std::string Path_Macro_Expand(const Agent& a, std::string_view text) {
  // The same expansion as the silent parameters of the engine's setups.
  engine::Engine e;
  // Just these two folders are handed over; the engine's other values keep their defaults during
  // the expansion.
  e.Windows_Dir = a.win_dir;
  e.Inst_Path = a.inst_dir;
  return engine::Silent_Param_Expand(e, text);
}

void Device_Inf_Remove(const Agent& a, std::string_view hardware_id) {
  if (plat::trim(hardware_id, " ").empty()) return;
  const std::string id(hardware_id);
  // For PCI\VEN_1\3&1 the enumerator is PCI, and Path_Mid_Part gives the device VEN_1.
  const std::string enumerator = id.substr(0, id.find('\\'));
  const std::string inf = Device_Class_Value("System\\CurrentControlSet\\Enum\\" + enumerator, Path_Mid_Part(id),
                                             "InfPath");
  forms::MsgBox(inf, forms::vbOKOnly, id);
  if (plat::trim(inf, " ").empty() || plat::iequals(inf, "not found")) return;
  // The registry names a file of the inf folder; anything else is not deleted.
  if (!engine::Plain_Name_Ok(inf)) return;
  const std::string path = a.win_dir + "\\inf\\" + inf;
  if (!File_Exist_Check(path)) return;
  // Windows refuses to delete a read-only file, so the attributes are reset first.
  plat::set_attributes(path, plat::kAttrNormal);
  plat::delete_file(path);
}

bool Process_Run_Check(std::string_view exe_name) {
  const std::string want = plat::ascii_lower(exe_name);
  // Each process name ends with the empty text, so without this test an empty name would count as
  // running.
  if (want.empty()) return false;
  for (const auto& p : plat::process_snapshot()) {
    const std::string name = plat::ascii_lower(p.exe_name);
    // Compares the end of the name: "setup.exe" counts as running while "batchsetup.exe" runs.
    if (name.size() >= want.size() && name.compare(name.size() - want.size(), want.size(), want) == 0) return true;
  }
  return false;
}

// False until a setup has been started, as setup_exe_name is empty until then.
bool Setup_Proc_Running(const Agent& a) { return Process_Run_Check(a.setup_exe_name); }

// ---- Text tables ----

void Msg_Doc_Load(Agent& a, std::string_view path) {
  // A missing file is passed over without a message, and a table loaded earlier stays in use. The
  // error box is for a file that is there but does not load.
  if (!File_Exist_Check(path)) return;
  if (!a.text_doc.load(path)) Show_Error_Msg(a, 5);
}

std::string Msg_Text_Get(const Agent& a, std::string_view element, std::string_view number) {
  // Elements_Named compares letter case exactly, so the name is raised to capitals: "title" finds
  // TITLE. With an empty number the first element of that name is taken.
  const std::string name = plat::ascii_upper(element);
  if (name.empty()) return "";
  for (const auto& n : Elements_Named(a.text_doc.doc(), name))
    if (number.empty() || (n.attribute("NO") && plat::xml_attr(n, "NO") == number)) return plat::xml_text(n);
  return "";
}

std::string Lang_Str_Get(const Agent& a, std::string_view number) { return Msg_Text_Get(a, "LANG_STR", number); }

namespace {

// The localized texts; nothing when they do not load.
std::shared_ptr<const plat::XmlDoc> loc_doc_load(const Agent& a) {
  auto doc = Xml_Held(plat::win_join(a.inst_dir, "loc_strings.xml"), Xml_Read::Text).doc;
  return doc->root() ? doc : nullptr;
}

}  // namespace

std::string Loc_Text_Get(const Agent& a, std::string_view element, std::string_view number) {
  if (plat::trim(element, " ").empty() || plat::trim(number, " ").empty()) return "";
  const auto doc = loc_doc_load(a);
  if (!doc) return "";
  // The number is quoted for XPath, but the element goes into the expression as it stands and must
  // be a plain element name.
  return plat::xml_text(
      doc->select_single("//LOCALIZE/" + std::string(element) + "[@NO=" + plat::xpath_literal(number) + "]"));
}

std::string Loc_Desc_Get(const Agent& a, int kind, std::string_view key, std::string_view second_key) {
  const char* element = kind == 1 ? "HW_DESC" : kind == 2 ? "SW_DESC" : kind == 3 ? "WUP_DESC" : nullptr;
  if (!element || plat::trim(key, " ").empty()) return "";
  const auto doc = loc_doc_load(a);
  if (!doc) return "";
  auto find = [&](std::string_view k) {
    return doc->select_single(std::string("//LOCALIZE/") + element + "[@DESC=" + plat::xpath_literal(k) + "]");
  };
  // The second key is tried only when no element has the first; an element with an empty text ends
  // the search.
  if (auto n = find(key)) return plat::xml_text(n);
  if (plat::trim(second_key, " ").empty()) return "";
  return plat::xml_text(find(second_key));
}

// The text is looked up in the loaded table at the moment of the call. Before Msg_Doc_Load has
// filled the table, the box appears without a text.
void Show_Error_Msg(const Agent& a, int number) {
  forms::MsgBox(Msg_Text_Get(a, "ERROR", std::to_string(number)), forms::vbOKOnly, a.title_text);
}

// ---- Helpers ----

std::string Reg_String_Read(std::string_view root_name, std::string_view key, std::string_view value_name) {
  const auto root = plat::reg_root_by_name(root_name);
  if (!root) return "";
  const Open_Key k(*root, key);
  if (!k.key) return "";
  uint32_t type = 0, size = 0;
  // The first query asks for type and size alone, so that the buffer can be made to fit before the
  // second fetches the data.
  if (plat::reg_query_value(k.key, value_name, &type, nullptr, &size) != plat::ERROR_SUCCESS) return "";
  // Numbers and binary data are refused rather than read as text. An expandable text comes back
  // with its %variables% unexpanded.
  if (type != plat::REG_SZ && type != plat::REG_EXPAND_SZ) return "";
  std::string buf(size, ' ');
  if (plat::reg_query_value(k.key, value_name, &type, buf.data(), &size) != plat::ERROR_SUCCESS) return "";
  // The second query sets size to what it really wrote; the stored closing NUL is cut off
  // afterwards.
  buf.resize(std::min<size_t>(buf.size(), size));
  return before_nul(buf);
}

std::string File_Ext_Get(std::string_view text) {
  // Looks for the last dot in the whole text: "a.tar.gz" gives "gz", and a text without a dot
  // comes back whole.
  const size_t p = text.rfind('.');
  return std::string(p == std::string_view::npos ? text : text.substr(p + 1));
}

std::string File_Ext_Value(std::string_view text) { return File_Ext_Get(text); }

std::string Iid_To_Text(const unsigned char* iid) {
  if (!iid) return "";
  // The first three fields of an IID lie in memory with the low byte first: the bytes 78 56 34 12
  // are printed as 12345678. The last eight bytes are printed in their own order.
  auto le = [&](int from, int bytes) {
    unsigned long v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | iid[from + i];
    return v;
  };
  // The text takes 38 characters and its NUL.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08lX-%04lX-%04lX-%02X%02X-%02X%02X%02X%02X%02X%02X}", le(0, 4), le(4, 2), le(6, 2),
                iid[8], iid[9], iid[10], iid[11], iid[12], iid[13], iid[14], iid[15]);
  return buf;
}

void Setup_Log_Stub(std::string_view) {}

// True means that the call came back without an exception; it says nothing about the program's
// exit code.
bool Shell_Wait_End(std::string_view command_line, int window_style) {
  try {
    common::Shell_Run_Wait(command_line, window_style);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string File_Name_Get(std::string_view text) {
  // A text ending in "\" gives "", and one without "\" comes back whole.
  const size_t p = text.rfind('\\');
  return std::string(p == std::string_view::npos ? text : text.substr(p + 1));
}

// The result has no trailing "\": C:\a.exe gives "C:". A bare file name gives "", which
// Local_Ver_Entry takes as no folder.
std::string Parent_Path_Get(std::string_view text) {
  const size_t p = text.rfind('\\');
  return p == std::string_view::npos ? std::string() : std::string(text.substr(0, p));
}

std::string Path_Mid_Part(std::string_view text) {
  const size_t first = text.find('\\');
  if (first == std::string_view::npos) return std::string(text);
  const auto rest = text.substr(first + 1);
  const size_t second = rest.find('\\');
  return std::string(second == std::string_view::npos ? rest : rest.substr(0, second));
}

std::string Xml_Rewrap(std::string_view name, std::string_view xml) {
  plat::XmlDoc from, to;
  if (!from.load_xml(xml) || !from.root() || !plat::xml_name_ok(name)) return "";
  pugi::xml_node root = to.doc().append_child(std::string(name).c_str());
  // Only the children move to the new element; attributes of the old root are dropped.
  for (auto c : from.root().children()) root.append_copy(c);
  return plat::xml_outer(root);
}

std::string Xml_Field_Lookup(std::string_view path, std::string_view element, std::string_view value,
                             std::string_view field) {
  if (plat::trim(path, " ").empty() || !File_Exist_Check(path)) return "";
  plat::XmlDoc doc;
  if (!doc.load(path) || element.empty() || field.empty()) return "";
  const std::string want = plat::ascii_upper(plat::trim(value, " "));
  for (const auto& n : Elements_Named(doc.doc(), element)) {
    // Ignores letter case and outer blanks. The first match decides: if its parent holds no such
    // field, the result is "" and later matches are not tried.
    if (plat::trim(plat::ascii_upper(plat::xml_text(n)), " ") == want) {
      const auto fields = Elements_Named(n.parent(), field);
      return fields.empty() ? "" : plat::xml_text(fields.front());
    }
  }
  return "";
}

// Reads ncuver.xml beside the setup and gives its entry if the copy is recent enough; "" tells
// Class_Device_Setup to look in the other folders.
std::string Local_Ver_Entry(std::string_view version, std::string_view setup_path) {
  const std::string folder = Parent_Path_Get(setup_path);
  if (folder.empty()) return "";
  const std::string file = folder + "\\ncuver.xml";
  if (!File_Exist_Check(file)) return "";
  plat::XmlDoc doc;
  if (!doc.load_xml(engine::Xml_File_Text(file))) return "";
  const auto ver = doc.select_single("//VER");
  if (!ver) return "";
  // Equal versions pass; the local copy is turned down only when the wanted version compares as
  // greater.
  if (common::Version_Compare(version, plat::xml_text(ver)) > 0) return "";
  // VER lies in a section of the entry, so the entry is two levels up. If VER sits too high in the
  // file, this reaches no element and is refused.
  const auto entry = ver.parent().parent();
  if (!entry || entry.type() != pugi::node_element) return "";
  return plat::xml_outer(entry);
}

std::vector<pugi::xml_node> Elements_Named(const pugi::xml_node& from, std::string_view name) {
  std::vector<pugi::xml_node> out;
  if (name.empty()) return out;
  struct Walker : pugi::xml_tree_walker {
    std::string_view name;
    std::vector<pugi::xml_node>* out;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_element && name == n.name()) out->push_back(n);
      return true;
    }
  } walker;
  walker.name = name;
  walker.out = &out;
  pugi::xml_node start = from;
  // pugixml visits the descendants in document order and not the start node, so from itself is
  // never in the result.
  start.traverse(walker);
  return out;
}

std::string Backslash_Double(std::string_view text) {
  // A text that already holds a doubled backslash is taken as done, so a second call changes
  // nothing.
  if (text.find("\\\\") != std::string_view::npos) return std::string(text);
  return replace_all(std::string(text), "\\", "\\\\");
}

std::string Cut_Before_Marker(std::string_view text, std::string_view marker) {
  const size_t p = plat::ascii_upper(text).find(plat::ascii_upper(marker));
  if (p == std::string::npos) return std::string(text);
  // Without this case p - 1 would wrap round to npos and the whole text would be returned.
  if (p == 0) return "";
  // Drops the character before the marker as well, the "&" that joins the parts of a device id.
  return std::string(text.substr(0, p - 1));
}

}  // namespace webagent
