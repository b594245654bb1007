// Job 4: the system information file sysinfo.xml that the system information page shows.

#include "platform/sysinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/modLcidCp.h"
#include "forms/loop.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "webagent/agent_env.h"
#include "webagent/detect_jobs.h"

namespace webagent {

namespace {

// Collects machine facts from WMI, the registry and the platform's language calls into one
// Sysinfo, then writes them as elements of a new list document. Sysinfo_Xml_Write drives the work:
// it copies and loads the localized texts first, because the language fields are looked up as
// texts by key, then runs the collectors one after another. The collectors report no errors: a
// fact that cannot be read keeps its default or becomes an empty text, and the remaining facts are
// still gathered.
constexpr int kSysinfoJob = 4;
constexpr const char* kCpuKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\";
constexpr const char* kDirectXKey = "SOFTWARE\\Microsoft\\DirectX\\";
constexpr const char* kWmp10Key = "SOFTWARE\\Microsoft\\MediaPlayer\\10.0\\Registration\\";
constexpr const char* kWmp9Key = "SOFTWARE\\Microsoft\\MediaPlayer\\9.0\\Registration\\";
constexpr double kMegabyte = 1024.0 * 1024.0;

struct Sysinfo {
  std::string comname, os, syslang, lang, country, manufacturer, model, bios, smbios, cpu, directx, wmp;
  double memory_mb = 0;
};

// A missing or null property gives an empty text, so callers can join the results without testing
// them.
std::string wmi_text(const plat::WmiObject& o, std::string_view name) {
  const auto v = o.get(name);
  if (!v || v->is_null()) return "";
  return v->is_number() ? std::to_string(v->number) : v->text;
}

// A text value of the machine's keys, opened for reading only (the default view first, then
// the other): the facts of this page are only read, and a standard user may read them.
std::string Machine_Text_Read(const char* key, const char* value_name) {
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, plat::KEY_READ, k) != plat::ERROR_SUCCESS &&
      plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, plat::KEY_READ | plat::KEY_WOW64_64KEY | plat::KEY_WOW64_32KEY,
                         k) != plat::ERROR_SUCCESS)
    return "";
  std::string text;
  uint32_t type = 0, size = 0;
  // With no buffer this call only asks for type and byte count; a value that is not text leaves
  // the result empty.
  if (plat::reg_query_value(k, value_name, &type, nullptr, &size) == plat::ERROR_SUCCESS &&
      (type == plat::REG_SZ || type == plat::REG_EXPAND_SZ)) {
    std::string buf(size, ' ');
    if (plat::reg_query_value(k, value_name, &type, buf.data(), &size) == plat::ERROR_SUCCESS) {
      // The stored text may or may not end in a null character, so it is cut to the bytes
      // delivered and then at the first null, if there is one.
      buf.resize(std::min<size_t>(buf.size(), size));
      text = buf.substr(0, buf.find('\0'));
    }
  }
  plat::reg_close_key(k);
  return text;
}

std::string hex_upper(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// The LANG_STR key of a language id text: its last two characters without a leading "0".
std::string Lang_Id_Part(const Agent& a, std::string_view id) {
  // "0012" gives "12" and "0409" gives "9". The second form matches hex_upper, which writes no
  // leading zeros, so ids from both sources reach the same key.
  std::string key = plat::ascii_upper(id.size() > 2 ? id.substr(id.size() - 2) : id);
  if (key.size() == 2 && key[0] == '0') key = key.substr(1);
  return Lang_Str_Get(a, key);
}

// Lists the instances, then fetches each again by its relative path to read the properties. One
// that cannot be fetched is skipped; with several, the last one read wins.
void Maker_Model_Get(Sysinfo& s) {
  const auto all = plat::wmi_instances("Win32_ComputerSystem");
  if (!all) return;
  for (const auto& inst : *all) {
    const auto o = plat::wmi_get_object(inst.relpath);
    if (!o) continue;
    s.model = wmi_text(*o, "Model");
    s.manufacturer = wmi_text(*o, "Manufacturer");
    s.comname = wmi_text(*o, "Name");
  }
}

void Bios_Ver_Get(Sysinfo& s) {
  const auto all = plat::wmi_instances("Win32_BIOS");
  if (!all) return;
  for (const auto& o : *all) {
    forms::Do_Events();
    // The dot is added regardless, so a BIOS without these two numbers shows as ".".
    s.smbios = wmi_text(o, "SMBIOSMajorVersion") + "." + wmi_text(o, "SMBIOSMinorVersion");
    s.bios = wmi_text(o, "SMBIOSBIOSVersion");
  }
}

void Memory_Size_Get(Sysinfo& s) {
  const auto all = plat::wmi_instances("Win32_PhysicalMemory");
  if (!all) return;
  for (const auto& o : *all) {
    forms::Do_Events();
    // Capacity is in bytes; a missing or unreadable one counts as 0 and adds nothing to the sum.
    const double capacity = static_cast<double>(plat::parse_int(wmi_text(o, "Capacity")).value_or(0));
    // Rounded after every addition, halves to the even number.
    s.memory_mb = std::nearbyint(s.memory_mb + capacity / kMegabyte);
  }
}

// Turns a 4.09 version into its familiar name and returns others, including an empty one,
// unchanged. "4.09.00.0904" splits into 4, 09, 00 and 0904; the tail "04" picks "c", and the
// result is "DirectX 9.0c (4.09.0000.0904)".
std::string directx_text(const std::string& version) {
  if (version.substr(0, 4) != "4.09") return version;
  const auto p = plat::split(version, '.');
  // The code below reads p[3], so a shorter version must leave here.
  if (p.size() < 4) return version;
  auto number = [](const std::string& t) { return static_cast<int>(plat::parse_int(t).value_or(0)); };
  const std::string tail = p[3].size() > 2 ? p[3].substr(p[3].size() - 2) : p[3];
  // Indexed by the last two digits of the fourth part: 3 and 4 both mean "c", while 0 or anything
  // above 5 adds no letter.
  static const char* const kLetters[] = {"", "a", "b", "c", "c", "d"};
  const int n = number(tail);
  const std::string letter = n >= 1 && n <= 5 ? kLetters[n] : "";
  const std::string long_form = number(p[2]) == 0 ? p[0] + "." + p[1] + ".0000." + p[3] : version;
  return "DirectX " + std::to_string(number(p[1])) + "." + std::to_string(number(p[2])) + letter + " (" + long_form +
         ")";
}

void Sysinfo_Os_Cpu_Get(const Agent& a, Sysinfo& s) {
  if (const auto all = plat::wmi_instances("Win32_OperatingSystem")) {
    for (const auto& o : *all) {
      forms::Do_Events();
      // Without a service pack the blank after the caption directly precedes "(BUILD"; with one,
      // no blank separates the two.
      s.os = wmi_text(o, "Caption") + " " + wmi_text(o, "CSDVersion") + "(BUILD " + wmi_text(o, "BuildNumber") + ")";
    }
  }
  s.lang = Lang_Id_Part(a, User_Lang_Code());
  s.cpu = Machine_Text_Read(kCpuKey, "ProcessorNameString");
  s.directx = directx_text(Machine_Text_Read(kDirectXKey, "Version"));
  std::string wmp = Machine_Text_Read(kWmp10Key, "UDBVersion");
  // The 9.0 key is asked only when the 10.0 key gives nothing; if both fail, the field reads just
  // "Ver.".
  if (plat::trim(wmp, " ").empty()) wmp = Machine_Text_Read(kWmp9Key, "UDBVersion");
  s.wmp = "Ver." + wmp;
}

}  // namespace

void Sysinfo_Xml_Write(Agent& a) {
  const std::string path = a.inst_dir + "sysinfo.xml";
  a.job.set_job_type(kSysinfoJob);
  a.job.List_Doc_New(path);
  const std::string folder = User_Lang_Code() == "0012" ? "kor" : "eng";
  File_Copy_Over(a.html_dir + "pool\\" + folder + "\\loc_strings.xml", a.inst_dir + "loc_strings.xml");
  // Has to come after the copy, so that the texts loaded are in the user's language, and before
  // the first Lang_Id_Part call below.
  Msg_Doc_Load(a, a.inst_dir + "loc_strings.xml");
  Sysinfo s;
  // The primary language of the UI language, in hexadecimal digits, names its LANG_STR.
  s.syslang = Lang_Id_Part(a, hex_upper(common::Primary_LangId(plat::system_default_ui_language())));
  // Unlike the two languages, the country stays a bare number: locale 0x0412 is written as "412".
  s.country = hex_upper(plat::user_default_lcid());
  Maker_Model_Get(s);
  Bios_Ver_Get(s);
  Memory_Size_Get(s);
  Sysinfo_Os_Cpu_Get(a, s);
  char memory[32];
  std::snprintf(memory, sizeof memory, "%.0fMB RAM", s.memory_mb);
  // The array order is the order in which the elements are added. HARDWARE and SOFTWARE are added
  // with empty text.
  const std::pair<const char*, std::string> elements[] = {{"INST_PATH", a.inst_dir},
                                                          {"COMNAME", s.comname},
                                                          {"OS", s.os},
                                                          {"SYSLANG", s.syslang},
                                                          {"LANG", s.lang},
                                                          {"COUNTRY", s.country},
                                                          {"MANUFACTURER", s.manufacturer},
                                                          {"MODEL", s.model},
                                                          {"BIOS", s.bios},
                                                          {"SMBIOS", s.smbios},
                                                          {"CPU", s.cpu},
                                                          {"MEMORY", memory},
                                                          {"DIRECTX", s.directx},
                                                          {"WMP", s.wmp},
                                                          {"HARDWARE", ""},
                                                          {"SOFTWARE", ""}};
  for (const auto& [name, text] : elements) a.job.List_Doc_Add(name, text);
  a.job.List_Doc_Save(path);
}

}  // namespace webagent
