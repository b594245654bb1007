/*
 * Turns the numbered entries of one device section into elements of the driver document.
 * Class_Devices_Add resolves the class word and walks the indexes; an entry must pass entry_rule
 * and function_test before write appends it, and the first empty hardware ID hands over to
 * end_of_class. Class_Walk carries the tag, the last status and the last PCI location from entry
 * to entry, so the result depends on index order. The document is saved once per recognised class.
 */
#include "hwdetect/mod_Class.h"

#include "hwdetect/mod_DriverXml.h"
#include "hwdetect/mod_Helpers.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

// The word is what callers pass, the section is where the entries are read, and the tag names the
// element and selects the rules. Several words share the tag DRIVER, which is why some rules test
// the section instead.
struct Class_Row {
  std::string_view word, section, tag;
};
constexpr Class_Row kDeviceClassTable[] = {
    {"chipset", "Chipset", "CHIPSET"},
    {"processor", "Processor", "PROCESSOR"},
    {"video", "Video Card", "VIDEO"},
    {"sound", "Sound Card", "SOUND"},
    {"lan", "Network Card", "LAN"},
    {"modem", "Modem Card", "MODEM"},
    {"usb", "usb", "USB"},
    {"pcmcia", "pcmcia", "DRIVER"},
    {"cardbus", "cardbus", "CARDBUS"},
    {"mouse", "mouse", "TPAD"},
    {"hidclass", "hidclass", "DRIVER"},
    {"Input", "Input Devices", "DRIVER"},
    {"disk", "Mass IDE Device", "IDE"},
    {"cdrom", "CDROM", "DRIVER"},
    {"Docking", "Docking Station", "DRIVER"},
    {"tv", "tv card", "TVCARD"},
    {"agp", "chipset agp device", "AGP"},
    {"vfd", "vfd", "VFD"},
    {"DMBFW", "DMBFW", "DMBFW"},
    {"unknown", "unknown", "DRIVER"},
    {"system", "system", "DRIVER"},
    {"BTOOTH", "Bluetooth", "DRIVER"},
};

struct Generic_Name {
  std::string_view korean, english, tag;
};
// The order matters because the first hit wins: "Multimedia Video Controller" also contains "Video
// Controller", so the longer name has to stand first to give TVCARD.
constexpr Generic_Name kGenericNames[] = {
    {"멀티미디어 비디오 컨트롤러", "Multimedia Video Controller", "TVCARD"},
    {"비디오 컨트롤러", "Video Controller", "VIDEO"},
    {"Ethernet 컨트롤러", "Ethernet Controller", "LAN"},
    {"PCI Device", "PCI Device", "SOUND"},
    {"멀티미디어 컨트롤러", "Multimedia Controller", "SOUND"},
};

constexpr std::string_view kInfInstKey = "SOFTWARE\\INTEL\\InfInst";
constexpr std::string_view kServicesKey = "System\\CurrentControlSet\\Services\\";

// Both sides are upper-cased first, so ASCII case does not count.
bool contains(std::string_view text, std::string_view part) {
  return plat::ascii_upper(text).find(plat::ascii_upper(part)) != std::string::npos;
}

// The ID cut before the "&" that precedes the field ("&subsys", "&rev_"); the whole ID when
// it has none.
std::string cut_before(const std::string& id, std::string_view field) {
  // "PCI\VEN_1234&DEV_5678&SUBSYS_9&REV_03" cut at "subsys" leaves "PCI\VEN_1234&DEV_5678"; cut at
  // "rev_" it keeps the SUBSYS part. The position is found in an upper-cased copy but applied to
  // the original, so the ID keeps its case.
  const size_t at = plat::ascii_upper(id).find("&" + plat::ascii_upper(field));
  return at == std::string::npos ? id : id.substr(0, at);
}

// The per-class walk: the current tag, the last state and the last written PCI location.
struct Class_Walk {
  Hw_Scan& s;
  std::string section;
  std::string tag;
  // -1 means that no status has been taken in this class yet, which the chipset rules tell apart
  // from a status of 0.
  long last_status = -1;
  long last_bus = 99, last_dev = 99;

  std::string ini() const { return s.Device_Ini(); }
  // Entry n of a fact is stored under the name with the index attached: key("hwid", 0) reads
  // "hwid0".
  std::string key(std::string_view k, int n) const {
    return Ini_File_Read(section, std::string(k) + std::to_string(n), ini());
  }
  std::string name_of(const std::string& id) const {
    return Ini_File_Read("hw_list", id, s.Program_File("hw_list.ini"));
  }

  enum class Step { Skip, Write, End };
  Step entry_rule(int n, const std::string& hwid);
  bool function_test(int n);
  bool write(int n, const std::string& hwid);  // false: the class ends here
  void end_of_class(int n);
};

// Decides from the tag, provider, status and hardware ID whether an entry is a candidate for the
// list. The tests run in order and the first that applies decides, so moving one changes the
// outcome. A missing status reads as 0 here, like a status of zero.
Class_Walk::Step Class_Walk::entry_rule(int n, const std::string& hwid) {
  const std::string provider = key("Provider", n);
  const long status = Val_Of(key("status", n));
  // A system device counts only if hw_list.ini names its full ID; one that is named still has to
  // pass the DRIVER rule below.
  if (plat::iequals(section, "system") && name_of(hwid).empty()) return Step::Skip;
  // Stands before the processor name test, so once a status is known even a processor entry of
  // this exact provider is skipped.
  if (tag == "CHIPSET" && last_status >= 0 && plat::iequals(provider, "Intel")) return Step::Skip;
  if (tag == "CHIPSET") {
    const std::string device_name = key("DeviceName", n);
    if (contains(device_name, "processor") || contains(device_name, "cpu")) return Step::Write;
    if (contains(provider, "Microsoft") || contains(provider, "Intel")) {
      // The entry is not written, but its status replaces a stored 0 when its shortened ID is
      // unlisted. end_of_class can then carry that status into the first CHIPSET element.
      if (last_status == 0 && name_of(cut_before(hwid, "subsys")).empty()) last_status = status;
      return Step::Skip;
    }
    // The change lasts for the rest of the section: this entry is accepted at once, and later ones
    // are judged by the DRIVER rule.
    tag = "DRIVER";
    return Step::Write;
  }
  if (tag == "USB") {
    if (status > 0) return Step::Write;
    // With no positive status, root hubs, PCI controllers and entries from this provider are left
    // out, while other USB devices stay.
    return contains(provider, "Microsoft") || contains(hwid, "ROOT_HUB") || contains(hwid, "PCI") ? Step::Skip
                                                                                                  : Step::Write;
  }
  if (tag == "DRIVER") {
    if (status > 0) return Step::Write;
    // Without a positive status only IDs containing USB or ACPI are kept.
    return !contains(hwid, "USB") && !contains(hwid, "ACPI") ? Step::Skip : Step::Write;
  }
  if (tag == "IDE" || tag == "AGP") {
    // Tries the more specific ID first, with only the revision removed, then the one without the
    // subsystem part. Either being listed is enough.
    if (!name_of(cut_before(hwid, "rev_")).empty()) return Step::Write;
    return name_of(cut_before(hwid, "subsys_")).empty() ? Step::Skip : Step::Write;
  }
  if (tag == "TPAD") {
    if (contains(hwid, "ACPI") || status > 0) return Step::Write;
    return contains(provider, "Microsoft") ? Step::Skip : Step::Write;
  }
  if (tag == "SOUND") return contains(hwid, "VEN_") ? Step::Write : Step::Skip;
  return Step::Write;
}

// False when the entry is a further function of the last written PCI device (or a sound
// function on the first TV card's location) and is not listed.
bool Class_Walk::function_test(int n) {
  const std::string bus = key("BusNo", n), dev = key("DevNo", n);
  // An entry without a location cannot be compared, so it passes and leaves the remembered
  // location as it was.
  if (bus.empty() || dev.empty()) return true;
  // Only the latest location is compared. Two LAN entries in a row at bus 2, device 5 give one
  // element, while IDE entries may share a location.
  if (Val_Of(bus) == last_bus && Val_Of(dev) == last_dev) return tag == "IDE";
  if (tag == "SOUND" && plat::iequals(plat::trim(bus), plat::trim(Ini_File_Read("TV Card", "BusNo0", ini()))) &&
      plat::iequals(plat::trim(dev), plat::trim(Ini_File_Read("TV Card", "DevNo0", ini()))))
    return false;
  last_bus = Val_Of(bus);
  last_dev = Val_Of(dev);
  return true;
}

bool Class_Walk::write(int n, const std::string& hwid) {
  const bool wide = s.Platform == "Windows XP64" || s.Platform == "Windows LH";
  const std::string device_name = key("DeviceName", n), provider = key("Provider", n);
  // Must run before the element is appended, because the tag gives the element its name.
  if (wide && plat::iequals(section, "unknown")) Generic_Name_Map(device_name, s.Lang_Folder, tag);
  pugi::xml_node root = s.Driver_Doc.root();
  if (!root) return true;
  pugi::xml_node e = root.append_child(plat::ascii_upper(tag).c_str());
  auto child = [](pugi::xml_node p, const char* name, std::string_view text) {
    plat::xml_set_text(p.append_child(name), text);
  };
  std::string ver = tag == "CHIPSET" && plat::iequals(plat::trim(provider), "intel")
                        ? Reg_String_Read(kInfInstKey, "version")
                        : key("Version", n);
  // Comes after the version lookup so that it overrides it: for this provider "0" is written
  // instead of the real version, except for processors.
  if (tag != "PROCESSOR" && plat::iequals(plat::trim(provider), "microsoft")) ver = "0";
  if (wide && tag != "PROCESSOR" && contains(device_name, "(microsoft corporation)")) ver = "0";
  child(e, "VER", ver);
  child(e, "DRIVERDATE", key("driverdate", n));
  last_status = Val_Of(key("status", n));
  child(e, "STATUS", std::to_string(last_status));
  child(e, "NAME", device_name);
  child(e, "PROVIDER", provider);
  child(e.append_child("DETECTS"), "DETECT", hwid);
  // A chipset entry with a non-zero status stops the walk unless its provider is the one named
  // here. The caller then breaks without running end_of_class.
  return !(tag == "CHIPSET" && last_status != 0 && !plat::iequals(provider, "Norvik"));
}

void Class_Walk::end_of_class(int n) {
  if ((tag == "CHIPSET" || tag == "VIDEO") && last_status > 0) {
    // child() returns the first element of that tag, so a later status is moved up to it: video
    // entries written with status 0 and then 22 leave the first VIDEO element at 22.
    if (pugi::xml_node st = s.Driver_Doc.root().child(tag.c_str()).child("STATUS"))
      plat::xml_set_text(st, std::to_string(last_status));
  }
  // The fixed entries are read from the part's state even when the presence scan wrote no
  // section for it: an empty state is not "0", so the element is added.
  if (tag == "VFD") {
    const bool exempt = !s.Rules.vfd_exempt_model.empty() && plat::iequals(s.Model_Code, s.Rules.vfd_exempt_model);
    // The exempt model gets the element even when the state is "0".
    if (plat::trim(key("status", n)) == "0" && !exempt) return;
    Special_Element_Add(s, "VFD", "0", "", "", "VFD", "", "VFD");
  }
  if (tag == "DMBFW") {
    const std::string service_key = std::string(kServicesKey) + s.Rules.dmb_service + "\\Parameters";
    const bool has_service = !s.Rules.dmb_service.empty();
    // Does not depend on the state read below, so this DRIVER element is added even when that
    // state is "0" and the function returns.
    if (!s.Rules.dmb_model.empty() && plat::iequals(s.Model_Code, s.Rules.dmb_model) && s.Lang_Folder == "kor") {
      Special_Element_Add(s, "DRIVER", "0", "0", "", s.Rules.dmb_name, s.Rules.dmb_provider, s.Rules.dmb_hwid);
      if (has_service) Reg_Sz_Write(service_key, "Version", "0");
    }
    const std::string status = key("status", n);
    if (plat::trim(status) == "0") return;
    const std::string version = key("VERSION", n);
    Special_Element_Add(s, "DMBFW", status, version, "", "DMB FW", "", "DMBFW");
    // Replaces the "0" that the model branch above may just have written to the same registry
    // value.
    if (has_service) Reg_Sz_Write(service_key, "Version", version);
  }
}

}  // namespace

bool Device_Class_Find(std::string_view word, std::string& section, std::string& tag) {
  for (const auto& r : kDeviceClassTable)
    if (plat::iequals(r.word, word)) {
      section = r.section;
      tag = r.tag;
      return true;
    }
  return false;
}

void Generic_Name_Map(std::string_view device_name, std::string_view lang_folder, std::string& tag) {
  const bool korean = plat::iequals(lang_folder, "kor");
  for (const auto& g : kGenericNames)
    if (contains(device_name, korean ? g.korean : g.english)) {
      tag = g.tag;
      return;
    }
}

void Class_Devices_Add(Hw_Scan& s, std::string_view word, int flag) {
  if (word.empty() || flag == 0) return;
  Class_Walk w{s, {}, {}};
  if (!Device_Class_Find(word, w.section, w.tag) || w.section.empty() || w.tag.empty()) return;
  // Reads indexes 0 to 99. end_of_class runs only when an empty hardware ID turns up among them.
  for (int n = 0; n < kClassEntries; ++n) {
    const std::string hwid = w.key("hwid", n);
    // The fixed sections hold a state and a version, no hardware ID: their end runs at once.
    if (hwid.empty()) {
      w.end_of_class(n);
      break;
    }
    if (w.entry_rule(n, hwid) == Class_Walk::Step::Skip) continue;
    // Has to follow entry_rule, because it records the location: a skipped entry would otherwise
    // make a later function of the same device look like a repeat.
    if (!w.function_test(n)) continue;
    if (!w.write(n, hwid)) break;
  }
  Driver_Xml_Save(s, s.Driver_Path);
}

}  // namespace hwdetect
