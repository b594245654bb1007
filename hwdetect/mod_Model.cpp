/*
 * Works out a code for the computer and records it, with the maker, model, BIOS and machine ID
 * texts, for the device list. Model_Detect reads the texts through WMI, has Model_List_Code look
 * for a match in the model list, and passes the result to Model_Rewrite, which applies the tables
 * of s.Rules. The matched flag set by the lookup decides which rules apply, so the lookup has to
 * come first. A WMI read that fails gives an empty text and the detection goes on.
 */
#include "hwdetect/mod_Model.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/loop.h"
#include "hwdetect/modSecu.h"
#include "hwdetect/mod_DriverXml.h"
#include "hwdetect/mod_Helpers.h"
#include "hwdetect/wmi_wait.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/wmi_connect.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

// The last instance's text property of a class; empty on any failure.
std::string wmi_text(std::string_view cls, std::string_view property, bool pump) {
  // Each read connects again with its own 30-second limit, so the three reads of one detection can
  // spend up to 90 seconds waiting for a connection.
  if (!Wmi_Connect_Bounded(kWmiConnectLimitMs)) return {};
  const auto list = plat::wmi_instances(cls);
  if (!list) return {};
  std::string value;
  for (const auto& inst : *list) {
    if (pump) forms::Do_Events();
    const auto again = plat::wmi_get_object(inst.relpath);
    if (!again) continue;
    const auto v = again->get(property);
    // An instance without a text value clears what an earlier one gave; an instance that could not
    // be fetched again leaves it alone.
    value = v && v->is_text() ? v->text : std::string();
  }
  return plat::trim(value);
}

// Compares only the part before the first "~": the list text "AB12~AB19" matches any model that
// starts with "AB12", in either case.
bool prefix_form_matches(const std::string& model, const std::string& list) {
  const std::string prefix = list.substr(0, list.find('~'));
  return model.size() >= prefix.size() && plat::iequals(model.substr(0, prefix.size()), prefix);
}

}  // namespace

bool Wmi_Connect_Bounded(int limit_ms) {
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
  };
  // Caller and thread share ownership, so a connect that ends after the time limit still finds a
  // live mutex and flags to write to.
  auto shared = std::make_shared<Shared>();
  // A connect that never returns is left behind on its thread; the caller goes on without WMI.
  std::thread([shared] {
    const bool ok = plat::wmi_connect();
    std::lock_guard lock(shared->mu);
    shared->done = true;
    shared->ok = ok;
    shared->cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mu);
  // The predicate covers a thread that finished before this wait began, and wakeups without a
  // result.
  shared->cv.wait_for(lock, std::chrono::milliseconds(limit_ms), [&] { return shared->done; });
  return shared->done && shared->ok;
}

std::string Wmi_Model_Get() { return wmi_text("Win32_ComputerSystem", "Model", false); }
std::string Wmi_Maker_Get() { return wmi_text("Win32_ComputerSystem", "Manufacturer", false); }
std::string Bios_Version_Get() { return wmi_text("Win32_BIOS", "SMBIOSBIOSVersion", true); }

// Searches the whole list by subsystem before trying any model text, so a sysid match far down
// wins over a string match near the top. Without a match, or with an empty or unreadable list, the
// model text itself comes back as the code.
std::string Model_List_Code(const std::string& list_text, const std::string& model, const std::string& subsys,
                            bool& matched) {
  matched = false;
  plat::XmlDoc doc;
  if (list_text.empty() || !doc.load_xml(list_text)) return model;
  const auto models = doc.select_all("//model");
  for (const auto& n : models) {
    const std::string sysid = plat::ascii_upper(plat::trim(plat::xml_attr(n.node(), "sysid")));
    if (!sysid.empty() && List_Match_Check(subsys, sysid, 4)) {
      matched = true;
      return plat::trim(plat::xml_attr(n.node(), "systype"));
    }
  }
  for (const auto& n : models) {
    const std::string list = plat::ascii_upper(plat::trim(plat::xml_attr(n.node(), "string")));
    if (list.empty()) continue;
    const bool hit = list.find('~') != std::string::npos ? prefix_form_matches(model, list)
                                                         : List_Match_Check(model, list, 0);
    if (hit) {
      matched = true;
      return plat::trim(plat::xml_attr(n.node(), "systype"));
    }
  }
  return model;
}

// The rules form a chain: each step works on the code that the step before it left. An unmatched
// model with a type other than D, N or T enters the edition rules with its code unchanged.
std::string Model_Rewrite(const Hw_Rules& r, const std::string& code_in, const std::string& model, bool matched,
                          const std::string& hw_type, const std::string& os_code, const std::string& platform) {
  std::string code = code_in;
  const bool mce = os_code.find("MCE") != std::string::npos;
  if (!matched) {
    const std::string type = plat::ascii_upper(plat::trim(hw_type));
    if (type == "D") {
      code = "ETC_DESK";
      for (const auto& p : r.desktop) {
        // A desktop rule needs the exact length and the same first and last character: length 5
        // with "A" and "Z" accepts "ab12z". The first rule that fits wins.
        if (model.size() != p.length || model.empty() || p.first.empty() || p.last.empty()) continue;
        if (plat::iequals(model.substr(0, 1), p.first.substr(0, 1)) &&
            plat::iequals(model.substr(model.size() - 1), p.last.substr(0, 1))) {
          code = plat::ascii_upper(p.code);
          break;
        }
      }
    } else if (type == "N") {
      code = "ETC_NOTE";
    } else if (type == "T") {
      code = "ETC_TABLET";
    }
  } else if (mce) {
    // There is no break here, so the last rule that names the model decides.
    for (const auto& m : r.mce_models)
      for (const auto& name : m.models)
        if (plat::iequals(plat::trim(model), name)) code = plat::ascii_upper(m.code);
  }
  const std::string t = plat::trim(code);
  // A code equal to either form of a rule is switched to the form for this system: code64 on
  // "Windows XP64", otherwise first on an MCE system and second elsewhere. Only the first rule
  // that fits is used.
  for (const auto& e : r.edition) {
    if (!plat::iequals(t, e.first) && !plat::iequals(t, e.second)) continue;
    code = plat::ascii_upper(platform == "Windows XP64" ? e.code64 : mce ? e.first : e.second);
    break;
  }
  // Runs after the edition rules because the family is compared with the code they produce.
  for (const auto& v : r.mce_variant)
    if (mce && plat::iequals(plat::trim(code), v.family)) {
      code = plat::ascii_upper(v.variant);
      break;
    }
  return code;
}

void Model_Detect(Hw_Scan& s) {
  const std::string model = Wmi_Model_Get();
  const std::string maker = Wmi_Maker_Get();
  // Read from the INI file of the device probe; a "-MODEL" run does no probe and relies on the
  // file of an earlier scan.
  const std::string subsys = Ini_File_Read("SysInfo", "SubSysNo", s.Device_Ini());
  std::string list_text;
  const std::string list = s.Program_File(kModelList);
  // When the list cannot be opened the text stays empty, which Model_List_Code treats as no match.
  if (File_Open_Check(list)) list_text = Scrambled_File_Read(list);
  bool matched = false;
  std::string code = Model_List_Code(list_text, model, subsys, matched);
  const std::string sub_model = model;  // matched or not, the model text
  code = Model_Rewrite(s.Rules, code, model, matched, s.Hw_Type, Os_Short_Code(s), s.Platform);
  s.Model_Code = code;
  Driver_Xml_Add(s, "MODEL", code);
  Driver_Xml_Add(s, "MAKER", maker);
  Ini_File_Write("SysInfo", "SubModel", sub_model, s.Device_Ini());
  Driver_Xml_Add(s, "SUBMODEL", sub_model);
  Driver_Xml_Add(s, "SUBSYSNO", subsys);
  Special_Element_Add(s, "SMBIOS", "", plat::trim(Bios_Version_Get()), "", "SM BIOS", "", "SMBIOS");
  const std::string id_file = plat::win_join(s.Windows_Dir, kMachineIdFile);
  if (File_Open_Check(id_file)) {
    const std::string uuid = plat::ascii_upper(plat::trim(Ini_File_Read("model", "uuid", id_file)));
    if (!uuid.empty()) Special_Element_Add(s, "UUID", "", uuid, "", "UUID", "", "UUID" + uuid);
  }
}

}  // namespace hwdetect
