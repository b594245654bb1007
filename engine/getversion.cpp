/*
 * Builds the device table from the STATUS elements of the device list and answers questions about
 * the first device that a detect string names. Device_List_Load has to fill the engine's table
 * before the version and date lookups, which read nothing else and answer "0" on an empty table.
 * The matching rule stands in one overload of Device_Detect_Match and the others wrap it, so that
 * a detect string tested against many devices is upper-cased and split once.
 */
#include "engine/getversion.h"

#include "engine/engine.h"
#include "engine/update_data.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

std::string child_text_or_zero(const pugi::xml_node& dev, const char* name) {
  std::string t = plat::xml_text(dev.child(name));
  return t.empty() ? "0" : t;
}

}  // namespace

Detect_Key::Detect_Key(std::string_view detect) : upper_(plat::ascii_upper(detect)) {
  pci_ = upper_.find("PCI\\") != std::string::npos;
  subsys_ = upper_.find("SUBSYS") != std::string::npos;
  const std::string_view upper = upper_;
  // The parts are kept as offsets into upper_, not as views, so they stay right when the key is
  // copied or moved.
  for_each_comma_part(upper, [&](std::string_view part) {
    parts_.push_back({static_cast<size_t>(part.data() - upper.data()), part.size()});
  });
}

Device_Table Device_Table_Read(std::string_view driver_xml_path) {
  Device_Table table;
  plat::XmlDoc doc;
  if (!doc.load(driver_xml_path)) return table;
  for (const auto& st : doc.select_all("//STATUS")) {
    const pugi::xml_node dev = st.node().parent();
    const pugi::xml_node det = plat::xml_select_single(dev, ".//DETECT");
    if (!det) continue;
    Device_Entry e;
    std::string id = plat::xml_text(det);
    // In PCI\VEN_10DE&DEV_0040&REV_A1 the REV stands at 22, so the first 21 characters are kept
    // and the "&" goes too.
    const auto rev = plat::ascii_upper(id).find("REV");
    // The revision part is cut together with the separator that precedes it.
    if (rev != std::string::npos) id = rev == 0 ? std::string() : id.substr(0, rev - 1);
    e.Id = id.empty() ? "0" : id;
    e.Id_Upper = plat::ascii_upper(e.Id);
    e.Version = child_text_or_zero(dev, "VER");
    e.Date = child_text_or_zero(dev, "DRIVERDATE");
    table.push_back(std::move(e));
  }
  return table;
}

void Device_List_Load(Engine& e) { e.Devices = Device_Table_Read(Data_File_Path(e, kDriverXml)); }

bool Device_Detect_Match(const Device_Entry& dev, const Detect_Key& d, std::string_view* key) {
  // The "0" that stands for a missing id would otherwise be found in any detect string with a zero
  // in it.
  if (dev.Id == "0" || d.upper_.empty()) return false;
  const std::string_view id = dev.Id_Upper;
  if (d.upper_.find(id) != std::string::npos) {
    if (key) *key = id;
    return true;
  }
  if (id.starts_with("PCI") && d.pci_) {
    // A detect string with a subsystem asks for one particular board; the refusal is final, and
    // the comma parts are not tried.
    if (d.subsys_) return false;
    const std::string_view ven_dev = id.substr(0, kPciVenDevLen);
    if (d.upper_.find(ven_dev) == std::string::npos) return false;
    if (key) *key = ven_dev;
    return true;
  }
  for (const auto& p : d.parts_) {
    // Here the search is turned round: a short detect part may lie anywhere inside the longer id.
    const std::string_view part = std::string_view(d.upper_).substr(p.at, p.size);
    if (id.find(part) != std::string_view::npos) {
      if (key) *key = part;
      return true;
    }
  }
  return false;
}

bool Device_Detect_Match(const Device_Entry& dev, const Detect_Key& d, std::string* key) {
  std::string_view found;
  if (!Device_Detect_Match(dev, d, key ? &found : nullptr)) return false;
  // The view points into the device or the key, so the text is copied before a temporary key can
  // end.
  if (key) key->assign(found);
  return true;
}

bool Device_Detect_Match(const Device_Entry& dev, std::string_view detect, std::string* key) {
  return Device_Detect_Match(dev, Detect_Key(detect), key);
}

const Device_Entry* Device_Find(const Device_Table& table, std::string_view detect) {
  const Detect_Key d(detect);
  for (const auto& dev : table)
    if (Device_Detect_Match(dev, d)) return &dev;
  return nullptr;
}

std::string Device_Version_Get(const Engine& e, std::string_view detect) {
  const auto* dev = Device_Find(e.Devices, detect);
  return dev ? dev->Version : "0";
}

std::string Device_DriverInfo_Find(const Engine& e, std::string_view detect, std::string_view kind) {
  const auto* dev = Device_Find(e.Devices, detect);
  if (!dev) return "0";
  return kind == "ver" ? dev->Version : dev->Date;
}

}  // namespace engine
