/*
 * Builds driver.xml in the document held by the scan state and writes it out in stages.
 * HW_Scan_Run starts an empty list, adds the system facts, saves, detects the model and then runs
 * the device classes chosen by the hardware type. Class_Devices_Add appends to the same document
 * and saves it to the path that Driver_Xml_Create stored, so creation has to come first.
 */
#include "hwdetect/mod_DriverXml.h"

#include "hwdetect/mod_Class.h"
#include "hwdetect/mod_Helpers.h"
#include "hwdetect/mod_Model.h"
#include "platform/file.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

// Provides the root element that the adding functions look for; without a root they return without
// adding anything.
constexpr std::string_view kEmptyList =
    "<?xml version='1.0' encoding='utf-8'?>\r\n<DRIVER_LIST>\r\n   </DRIVER_LIST>\r\n";

pugi::xml_node child_text(pugi::xml_node parent, std::string_view name, std::string_view text) {
  pugi::xml_node n = parent.append_child(std::string(name).c_str());
  plat::xml_set_text(n, text);
  return n;
}

}  // namespace

void Driver_Xml_Create(Hw_Scan& s, std::string_view path) {
  s.Driver_Doc.load_xml(kEmptyList);
  s.Driver_Path = std::string(path);
  Driver_Xml_Save(s, path);
}

void Driver_Xml_Add(Hw_Scan& s, std::string_view name, std::string_view text) {
  if (pugi::xml_node root = s.Driver_Doc.root()) child_text(root, name, text);
}

// The list is replaced atomically, so a reader never finds it missing or half written; a
// read-only copy loses its attributes first.
void Driver_Xml_Save(Hw_Scan& s, std::string_view path) {
  if (plat::file_exists(path)) plat::set_attributes(path, plat::kAttrNormal);
  s.Driver_Doc.save(path);
}

void Special_Element_Add(Hw_Scan& s, std::string_view tag, std::string_view status, std::string_view ver,
                         std::string_view date, std::string_view name, std::string_view provider,
                         std::string_view detect) {
  pugi::xml_node root = s.Driver_Doc.root();
  if (!root) return;
  pugi::xml_node e = root.append_child(std::string(tag).c_str());
  child_text(e, "STATUS", status);
  child_text(e, "VER", ver);
  child_text(e, "DRIVERDATE", date);
  child_text(e, "NAME", name);
  child_text(e, "PROVIDER", provider);
  child_text(e.append_child("DETECTS"), "DETECT", detect);
}

void HW_Scan_Run(Hw_Scan& s) {
  const std::string path = s.Output_Dir + std::string(kDriverXml);
  Driver_Xml_Create(s, path);
  Driver_Xml_Add(s, "OS", Os_Short_Code(s));
  Driver_Xml_Add(s, "LANG", s.Lang_Folder);
  // Kept in the scan state because it is used twice: as the HWTYPE element and to choose the
  // classes below.
  s.Hw_Type = Ini_File_Read("SysInfo", "hwtype", s.Device_Ini());
  Driver_Xml_Add(s, "HWTYPE", s.Hw_Type);
  Driver_Xml_Add(s, "INST_PATH", s.Inst_Path);
  Driver_Xml_Save(s, path);
  Model_Detect(s);
  // Case and outer blanks do not count, so " N " is a notebook. Any other value, an empty one
  // included, selects the second set of classes.
  const std::string type = plat::ascii_lower(plat::trim(s.Hw_Type));
  const bool notebook = type == "n" || type == "t";
  // The order here is the order in which the classes append their elements. Each word must be in
  // the table of Device_Class_Find, since an unknown one is passed over silently.
  std::vector<std::string_view> classes = {"chipset", notebook ? "processor" : "agp",
                                           "disk",    "video",
                                           "sound",   "lan",
                                           "modem",   "usb"};
  if (notebook)
    classes.insert(classes.end(), {"mouse", "pcmcia", "cardbus", "hidclass", "DMBFW", "BTOOTH"});
  else
    classes.insert(classes.end(), {"vfd", "hidclass"});
  classes.insert(classes.end(), {"system", "tv", "unknown"});
  for (auto c : classes) Class_Devices_Add(s, c, 1);
  Driver_Xml_Save(s, path);
}

}  // namespace hwdetect
