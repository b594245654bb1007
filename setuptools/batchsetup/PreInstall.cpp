/*
 * Both checks load the run list, walk its items, turn setup and usersetup from 1 back to 0 on
 * those to install again, and save once at the end. Special_Item_Check judges by a version read
 * from the registry. PreInstall_Check asks the exception list first, then a need test chosen by
 * install mode and kind of id. In the list modes a CD id is cut at its underscores to find a local
 * list entry; in the web modes the id is itself the detection text. A list or record that is not
 * found answers false, which leaves the item marked as done.
 */
#include "setuptools/batchsetup/PreInstall.h"

#include <vector>

#include "common/get_userinfo.h"
#include "common/modregistry.h"
#include "engine/detect_lists.h"
#include "engine/engine.h"
#include "engine/get_regpatch.h"
#include "engine/getversion.h"
#include "engine/update.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "setuptools/batchsetup/modMain.h"

namespace setuptools {

namespace {

enum class Special_Case { None, Portvale, Tv_Tuner, Vfd };

constexpr std::string_view kPortvaleKey = "SYSTEM\\CurrentControlSet\\Services\\Portvale\\Parameters";
constexpr std::string_view kVfdKey = "SYSTEM\\CurrentControlSet\\Services\\VFD Manager\\Parameters";
constexpr std::string_view kVfdMceKey = "SYSTEM\\CurrentControlSet\\Services\\VFD Manager MCE V2\\Parameters";
// Cut from a device id because the subkeys of the PCI enum key are compared without it.
constexpr size_t kPciPrefixLen = 4;  // "PCI\"

// The first matching text decides, compared in upper case so that the case of the id does not
// matter.
Special_Case special_case_of(std::string_view id) {
  const std::string up = plat::ascii_upper(id);
  // Must stay ahead of the tuner test: "PTVL" itself contains "TV" and would otherwise be taken
  // for a tuner.
  if (up.find("PTVL") != std::string::npos) return Special_Case::Portvale;
  for (const char* t : {"VEN_14F1&DEV_8802", "VEN_14F1&DEV_8800", "TV"})
    if (up.find(t) != std::string::npos) return Special_Case::Tv_Tuner;
  if (up.find("VFD") != std::string::npos) return Special_Case::Vfd;
  return Special_Case::None;
}

std::string special_version(const engine::Engine& e, Special_Case c) {
  switch (c) {
    case Special_Case::Portvale: return common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, kPortvaleKey, "Version");
    case Special_Case::Tv_Tuner: return Pci_Driver_Version(kTvTunerDevice);
    case Special_Case::Vfd:
      // The display's version lies under a different service key when the OS code contains "MCE".
      return common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE,
                                 e.Os_Code.find("MCE") != std::string::npos ? kVfdMceKey : kVfdKey, "Version");
    case Special_Case::None: break;
  }
  return {};
}

// Text within text, case respected: an empty text is in any non-empty one, and an empty
// text holds nothing.
bool contains(std::string_view hay, std::string_view needle) {
  return !hay.empty() && hay.find(needle) != std::string_view::npos;
}

bool is_cd_id(std::string_view id) { return id.size() >= 2 && plat::iequals(id.substr(0, 2), "CD"); }

// A mode in neither group gets no exception lookup and no need test, so its items stay as they
// are.
bool is_web_mode(std::string_view mode) { return mode == "3" || mode == "4" || mode == "5"; }
bool is_list_mode(std::string_view mode) { return mode == "1" || mode == "2" || mode == "7"; }

// The detection job of a type letter ("D", "S", "W") or of a web mode ("3", "4", "5").
int job_of_letter(std::string_view letter) {
  // The letter is compared in upper case only; 0 means no job, for which local_entries gives an
  // empty list.
  if (letter == "D") return 1;
  if (letter == "S") return 2;
  if (letter == "W") return 3;
  return 0;
}
int job_of_mode(std::string_view mode) {
  if (mode == "3") return 1;
  if (mode == "4") return 2;
  if (mode == "5") return 3;
  return 0;
}

struct Local_Entry {
  std::string Name, Detect, State;
};

// The entries of a detection list of the install folder: the first NAME and the first
// DETECTS/DETECT below each SETUP_SW's parent, and the SETUP_SW text.
std::vector<Local_Entry> local_entries(const engine::Engine& e, int job) {
  std::vector<Local_Entry> out;
  if (job == 0) return out;
  plat::XmlDoc doc;
  if (!doc.load(e.Inst_Path + std::string(engine::Detect_List_File(job)))) return out;
  for (const auto& entry : engine::Detect_List_Entries(doc, engine::Detect_List_Root(job)))
    out.push_back({engine::Entry_Text(entry, ".//NAME"), engine::Entry_Text(entry, ".//DETECTS/DETECT"),
                   engine::Entry_Text(entry, "SETUP_SW")});
  return out;
}

// "CD_S_Tool" gives "CD", "S" and "Tool": the type letter is part 1 and the name part 2. Callers
// check for at least three parts before they index.
std::vector<std::string> id_parts(std::string_view id) { return plat::split(id, '_'); }

}  // namespace

// Handles the first special item in the list and no other. The item is armed again when its
// version is empty or "0" and batchsetup_cancel is not yet "1".
void Special_Item_Check(Batch_Program& p) {
  const std::string path = p.Run_List_Path();
  plat::XmlDoc doc;
  if (!doc.load(path) || !doc.root()) return;
  for (pugi::xml_node item : doc.root().children("item")) {
    const Special_Case c = special_case_of(plat::xml_attr(item, "id"));
    if (c == Special_Case::None) continue;
    if (plat::xml_attr(item, "setup") == "1" && plat::xml_attr(item, "usersetup") == "1") {
      const std::string cancel = common::Center_Ini_Read("userinfo", "batchsetup_cancel");
      const std::string version = special_version(p.e, c);
      if ((version.empty() || version == "0") && cancel != "1") {
        plat::xml_set_attr(item, "setup", "0");
        plat::xml_set_attr(item, "usersetup", "0");
        // Written together with the new arming, so a component that still shows no version on the
        // next run is not installed over and over.
        common::Center_Ini_Write("userinfo", "batchsetup_cancel", "1");
      }
    }
    // Reached for the first special item whether or not it was armed again; ordinary items were
    // passed over by the continue above.
    break;
  }
  doc.save(path);
}

void PreInstall_Check(Batch_Program& p, std::string_view mode) {
  const std::string path = p.Run_List_Path();
  plat::XmlDoc doc;
  if (!doc.load(path) || !doc.root()) return;
  for (pugi::xml_node item : doc.root().children("item")) {
    // Both marks are needed. An item the user skipped has setup "1" but usersetup "0" and is
    // therefore not armed again.
    if (plat::xml_attr(item, "setup") != "1" || plat::xml_attr(item, "usersetup") != "1") continue;
    const std::string id = plat::xml_attr(item, "id");
    // A new memo for each item, since Exception_Match fills it even when it ends in false and an
    // old Setup_Case must not carry over.
    Exception_Memo memo;
    // A matching exception keeps the item only when its SETUP_CASE is "1"; with another value the
    // need test below still decides.
    if (Exception_Item_Check(p.e, id, mode, memo) && memo.Setup_Case == "1") continue;
    bool needed = false;
    if (is_list_mode(mode))
      needed = is_cd_id(id) ? Local_List_Need_Check(p.e, id, mode) : Catalogue_Need_Check(p.e, id);
    else if (is_web_mode(mode))
      needed = Local_List_Need_Check(p.e, id, mode);
    if (needed) {
      plat::xml_set_attr(item, "setup", "0");
      plat::xml_set_attr(item, "usersetup", "0");
    }
  }
  doc.save(path);
}

// Chooses the source of the detection text by the same split of modes and ids that
// PreInstall_Check uses for its need tests.
bool Exception_Item_Check(const engine::Engine& e, std::string_view id, std::string_view mode, Exception_Memo& memo) {
  if (is_list_mode(mode))
    return is_cd_id(id) ? Local_Item_Exception(e, id, mode, memo) : Web_Item_Exception(e, id, memo);
  if (is_web_mode(mode)) return Local_Item_Exception(e, id, mode, memo);
  return false;
}

// Takes the detection text from the catalogue record's up_typevds and matches that, not the id,
// against the exception list.
bool Web_Item_Exception(const engine::Engine& e, std::string_view id, Exception_Memo& memo) {
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(e, engine::kUpDownXml))) return false;
  const pugi::xml_node rec = engine::Update_Record_Find(doc.doc(), id);
  if (!rec) return false;
  return Exception_Match(e, plat::xml_attr(rec, "up_typevds"), memo);
}

// In a web mode the id is matched directly. Otherwise "CD_D_Name" selects job 1 by its "D", and
// the first entry called "Name", in any case, supplies the detection text.
bool Local_Item_Exception(const engine::Engine& e, std::string_view id, std::string_view mode, Exception_Memo& memo) {
  if (is_web_mode(mode)) return Exception_Match(e, engine::Backslash_Undouble(id), memo);
  const auto parts = id_parts(id);
  if (parts.size() < 3) return false;
  const std::string name = plat::ascii_upper(parts[2]);
  for (const Local_Entry& entry : local_entries(e, job_of_letter(parts[1]))) {
    if (plat::ascii_upper(entry.Name) == name)
      return Exception_Match(e, engine::Backslash_Undouble(entry.Detect), memo);
  }
  return false;
}

// An exception applies when one comma part of a DETECT text occurs in the given text and the same
// entry names both this model and this kind of machine. The search goes on past entries that fit
// the text but not the machine.
bool Exception_Match(const engine::Engine& e, std::string_view text, Exception_Memo& memo) {
  plat::XmlDoc doc;
  if (!doc.load(e.Inst_Path + std::string(kExceptionXml))) return false;
  for (const auto& lists : doc.select_all("//LISTS")) {
    for (const auto& x : plat::xml_select_all(lists.node(), "DETECT")) {
      const pugi::xml_node d = x.node();
      const std::string t = engine::Backslash_Undouble(plat::xml_text(d));
      const std::vector<std::string> parts = t.find(',') == std::string::npos ? std::vector<std::string>{t}
                                                                              : plat::split(t, ',');
      for (const std::string& part : parts) {
        // Case counts here. With DETECT "DEV_1,DEV_2", a text holding "DEV_2" fails on the first
        // part and passes on the second.
        if (!contains(text, part)) continue;
        // The memo is filled before the machine test, so after a false result it may hold the last
        // entry whose text fitted.
        memo.Sysname = plat::ascii_upper(plat::xml_attr(d, "SYSNAME"));
        memo.Comtype = plat::ascii_upper(plat::xml_attr(d, "COMTYPE"));
        memo.Setup_Case = plat::ascii_upper(plat::xml_attr(d, "SETUP_CASE"));
        // An entry with an empty SYSNAME or COMTYPE fits no machine, because contains finds
        // nothing in an empty text. The entry's values are in upper case, while the engine's are
        // compared as they stand.
        if (contains(memo.Sysname, e.Model_Name) && contains(memo.Comtype, e.Machine_Kind)) return true;
      }
    }
  }
  return false;
}

// Finds the first catalogue record with this list id, in any case, and lets the install test for
// its type decide. Without a record, or with a type other than D, S or W, nothing is needed.
bool Catalogue_Need_Check(engine::Engine& e, std::string_view id) {
  engine::Device_List_Load(e);
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(e, engine::kUpDownXml))) return false;
  pugi::xml_node rec;
  for (const auto& x : doc.select_all("//user_update")) {
    if (plat::iequals(plat::xml_attr(x.node(), "up_listid"), id)) {
      rec = x.node();
      break;
    }
  }
  if (!rec) return false;
  const auto a = [&](const char* name) { return plat::xml_attr(rec, name); };
  const std::string type = plat::ascii_upper(a("up_type"));
  const std::string list_id = a("up_listid");
  // The driver and software tests answer with a text, and whatever is not "1" counts as needing an
  // install; the hotfix test answers a bool and is negated.
  if (type == "D")
    return engine::Driver_Install_Check(e, list_id, a("up_typevds"), a("up_install_con"), a("up_install_str"),
                                        a("up_install_value"), "0", "") != "1";
  if (type == "S")
    return engine::Software_Install_Check(e, list_id, a("up_install_con"), a("up_install_str"), a("up_install_value"),
                                          "") != "1";
  if (type == "W") return !engine::Hotfix_Installed(e, plat::trim(a("up_typevds")));
  return false;
}

// Finds the local entry by detection text in a web mode and by name otherwise: "CD_S_Tool" in mode
// "1" looks for the name "Tool" in the list of job 2.
bool Local_List_Need_Check(const engine::Engine& e, std::string_view id, std::string_view mode) {
  int job = 0;
  std::string target;
  const bool by_detect = is_web_mode(mode);
  if (by_detect) {
    job = job_of_mode(mode);
    target = engine::Backslash_Undouble(id);
  } else {
    const auto parts = id_parts(id);
    if (parts.size() < 3) return false;
    job = job_of_letter(parts[1]);
    target = parts[2];
  }
  for (const Local_Entry& entry : local_entries(e, job)) {
    const std::string key = by_detect ? engine::Backslash_Undouble(entry.Detect) : entry.Name;
    // The first matching entry decides. State "0" or "1" means an install is needed; another state
    // ends the search with false.
    if (plat::iequals(key, target)) return entry.State == "0" || entry.State == "1";
  }
  return false;
}

std::string Reg_Sz_Plain_Read(plat::HKey hive, std::string_view key, std::string_view value_name) {
  plat::HKey h = 0;
  if (plat::reg_open_key(hive, key, plat::KEY_READ, h) != plat::ERROR_SUCCESS) return {};
  std::string out;
  uint32_t type = 0, size = 0;
  // The first query passes no buffer and yields type and size only, so a value of another type is
  // turned away before memory is set aside for it.
  if (plat::reg_query_value(h, value_name, &type, nullptr, &size) == plat::ERROR_SUCCESS && type == plat::REG_SZ) {
    std::string buf(size, '\0');
    if (plat::reg_query_value(h, value_name, &type, buf.data(), &size) == plat::ERROR_SUCCESS) {
      // The second query may report a different size, so the buffer is cut to that before the text
      // is taken up to its first NUL.
      buf.resize(size);
      out = buf.substr(0, buf.find('\0'));
    }
  }
  plat::reg_close_key(h);
  return out;
}

// Follows the registry from device key to its first instance, from there to the Driver value, and
// with that to the class key that holds DriverVersion.
std::string Pci_Driver_Version(std::string_view id) {
  if (id.size() <= kPciPrefixLen) return {};
  // "PCI\VEN_14F1&DEV_8800" becomes "VEN_14F1&DEV_8800". Only that many leading characters of each
  // subkey are compared, so whatever follows them in the key name is ignored.
  const std::string want = plat::ascii_upper(id.substr(kPciPrefixLen));
  plat::HKey pci = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, kPciEnumKey, plat::KEY_READ, pci) != plat::ERROR_SUCCESS) return {};
  std::string version;
  std::string device;
  // Stops at the first version found or when the enumeration fails; a matching device without a
  // version does not end the search.
  for (long i = 0; version.empty() && common::Reg_Key_Enum(pci, i, device) == plat::ERROR_SUCCESS; ++i) {
    if (plat::ascii_upper(device.substr(0, want.size())) != want) continue;
    plat::HKey dev = 0;
    if (plat::reg_open_key(pci, device, plat::KEY_READ, dev) != plat::ERROR_SUCCESS) continue;
    std::string instance;
    if (common::Reg_Key_Enum(dev, 0, instance) == plat::ERROR_SUCCESS) {
      const std::string driver = Reg_Sz_Plain_Read(plat::HKEY_LOCAL_MACHINE,
                                                   std::string(kPciEnumKey) + "\\" + device + "\\" + instance,
                                                   "Driver");
      if (!driver.empty())
        version = Reg_Sz_Plain_Read(plat::HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\" + driver, "DriverVersion");
    }
    plat::reg_close_key(dev);
  }
  plat::reg_close_key(pci);
  return version;
}

}  // namespace setuptools
