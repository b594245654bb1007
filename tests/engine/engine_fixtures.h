#pragma once
// Small fixtures for the engine's tests: an engine on a temporary machine with its install
// folder, device lists and catalogues written from a few lines.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/update_data.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace enginetest {

inline constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

// One device of a device list: hardware id, driver version and date (empty leaves the
// element empty).
struct Dev {
  std::string detect;
  std::string ver;
  std::string date;
  std::string tag = "LAN";
};

// A device list in the hardware scan's form.
inline std::string Driver_Xml(const std::vector<Dev>& devs, std::string_view model = "NT-R560",
                              std::string_view subsys = "30871043") {
  std::string x =
      "<?xml version='1.0' encoding='utf-8'?>\r\n<DRIVER_LIST><OS>XP-PRO-SP2</OS><LANG>eng</LANG>"
      "<HWTYPE>n</HWTYPE><INST_PATH>C:\\Program Files\\Norvik\\update\\</INST_PATH><MODEL>";
  x += model;
  x += "</MODEL><MAKER>Norvik</MAKER><SUBMODEL></SUBMODEL><SUBSYSNO>";
  x += subsys;
  x += "</SUBSYSNO>";
  for (const auto& d : devs) {
    x += "<" + d.tag + "><VER>" + d.ver + "</VER><DRIVERDATE>" + d.date +
         "</DRIVERDATE><STATUS>0</STATUS><NAME>dev</NAME><PROVIDER>p</PROVIDER><DETECTS><DETECT>";
    for (char c : d.detect) x += c == '&' ? std::string("&amp;") : std::string(1, c);
    x += "</DETECT></DETECTS></" + d.tag + ">";
  }
  return x + "</DRIVER_LIST>";
}

// Attribute overrides of one catalogue record, by name.
using Rec = std::vector<std::pair<std::string, std::string>>;

// A driver record that applies on the default machine unless overridden.
inline engine::Update_Values Record(const Rec& over) {
  auto v = engine::Update_Record_Local();
  v[engine::up_date] = "070101120000";
  v[engine::up_model] = "ALL";
  v[engine::up_type] = "D";
  v[engine::up_typemodel] = "LAN";
  v[engine::up_typever] = "1.0";
  v[engine::up_os] = "XP-PRO-SP2,XP-HOME-SP2";
  v[engine::up_lang] = "0009,0012";
  v[engine::up_comtype] = "D,N,T";
  v[engine::up_install_con] = "reg";
  v[engine::up_install_str] = "DriverVersion";
  for (const auto& [name, value] : over) {
    const int i = engine::Update_Attr_Index(name);
    if (i < 0) throw std::invalid_argument(name);
    v[static_cast<size_t>(i)] = value;
  }
  return v;
}

// An attribute value that leaves the attribute out of the record.
inline const std::string kAbsent =
    "\x01"
    "absent";

inline std::string Record_Markup(const engine::Update_Values& v) {
  plat::XmlDoc doc;
  doc.load_xml("<root/>");
  auto rec = engine::Update_Record_Append(doc.root(), v);
  for (auto a : engine::kUpdateAttrs)
    if (rec.attribute(a.data()).value() == kAbsent) rec.remove_attribute(a.data());
  return plat::xml_outer(rec);
}

inline std::string Catalogue_Xml(const std::vector<engine::Update_Values>& recs) {
  std::string x = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n";
  for (const auto& r : recs) x += Record_Markup(r) + "\r\n";
  return x + "</root>\r\n";
}

// The facts of an English XP Professional SP2 notebook, model NT-R560, installed in kInst.
inline void Default_Facts(engine::Engine& e) {
  e.Inst_Path = kInst;
  e.Windows_Dir = "C:\\WINDOWS";
  e.System_Dir = "C:\\WINDOWS\\system32";
  e.Os_Code = "XP-PRO-SP2";
  e.Lang_Code = "0009";
  e.Ui_Lang = "0009";
  e.Model_Name = "NT-R560";
  e.SubSys_No = "30871043";
  e.Machine_Kind = "N";
}

// An engine on a temporary machine: English XP Professional SP2 desktop facts, the install
// folder created.
struct Rig {
  ncutest::TempMachine machine;
  engine::Engine e;
  explicit Rig(std::string_view facts = ncutest::kEnglishDesktop) : machine(facts) {
    plat::make_dirs(kInst);
    Default_Facts(e);
  }
  void write(std::string_view name, std::string_view text) const {
    machine.write(std::string(kInst) + std::string(name), text);
  }
  std::string path(std::string_view name) const { return std::string(kInst) + std::string(name); }
};

// The up_listid values of the user_update records of a data file, in document order.
inline std::vector<std::string> List_Ids(std::string_view win_path) {
  std::vector<std::string> ids;
  plat::XmlDoc doc;
  if (!doc.load(win_path)) return ids;
  for (const auto& n : doc.select_all("//user_update")) ids.push_back(n.node().attribute("up_listid").value());
  return ids;
}

}  // namespace enginetest
