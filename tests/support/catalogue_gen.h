#pragma once
// A generated machine for the applicability filter: a device list, a model catalogue and
// the registry keys its conditions ask for, from a seed. The catalogue mixes drivers
// (several records per device, ids matched whole, by vendor and device, and by comma
// parts), software and hotfixes, records for other Windows versions, languages and models,
// duplicated update ids and before-conditions, some of them malformed.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ncutest {

struct Generated_Machine {
  std::string driver_xml;
  std::string catalogue_xml;
  std::string registry;  // in the form of plat::reg_import
};

// hotfixes: how many hotfix ids the catalogue draws from; every third one is installed.
inline Generated_Machine Generate_Machine(int records, int devices, unsigned seed, int hotfixes = 500) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  auto fmt = [](const char* f, auto... a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a...);
    return std::string(buf);
  };
  auto version = [&] { return fmt("%d.%d.%d.%d", 1 + pick(6), pick(12), pick(3), pick(4000)); };
  auto xml_escape = [](const std::string& s) {
    std::string o;
    for (char c : s) o += c == '&' ? "&amp;" : c == '\'' ? "&apos;" : c == '<' ? "&lt;" : std::string(1, c);
    return o;
  };

  Generated_Machine g;
  struct Device {
    std::string id;      // without the revision
    std::string prefix;  // what a record may name instead of the whole id
    std::string version;
  };
  std::vector<Device> devs;
  g.driver_xml =
      "<?xml version='1.0' encoding='utf-8'?>\r\n<DRIVER_LIST><OS>XP-PRO-SP2</OS><LANG>eng</LANG>"
      "<HWTYPE>n</HWTYPE><INST_PATH>C:\\Program Files\\Norvik\\update\\</INST_PATH><MODEL>NT-R560</MODEL>"
      "<MAKER>Norvik</MAKER><SUBMODEL/><SUBSYSNO>30871043</SUBSYSNO>";
  for (int i = 0; i < devices; ++i) {
    Device d;
    const int vendor = 0x1000 + pick(24);  // shared vendors: prefixes name several devices
    const int kind = pick(100);
    std::string detect;
    if (kind < 60) {
      d.id = fmt("PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X", vendor, 0x2000 + i, 0x30000000 + pick(8));
      d.prefix = d.id.substr(0, 21);
      detect = d.id + fmt("&REV_%02X", pick(4));
    } else if (kind < 85) {
      d.id = fmt("USB\\VID_%04X&PID_%04X", vendor, 0x100 + i);
      d.prefix = d.id.substr(0, 12);
      detect = d.id;
    } else {
      d.id = fmt("HDAUDIO\\FUNC_01&VEN_%04X&DEV_%04X", vendor, 0x800 + i);
      d.prefix = fmt("VEN_%04X", vendor);
      detect = d.id;
    }
    d.version = chance(5) ? "" : version();
    g.driver_xml += "<LAN><VER>" + d.version +
                    "</VER><DRIVERDATE>1-1-2007</DRIVERDATE><STATUS>0</STATUS>"
                    "<NAME>device</NAME><PROVIDER>p</PROVIDER><DETECTS><DETECT>" +
                    xml_escape(detect) + "</DETECT></DETECTS></LAN>";
    devs.push_back(d);
  }
  g.driver_xml += "</DRIVER_LIST>";

  g.registry = "";
  for (int i = 0; i < 300; i += 2)
    g.registry += fmt("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d]\n\"Version\"=\"%s\"\n", i, version().c_str());
  for (int i = 0; i < hotfixes; i += 3)
    g.registry += fmt("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB%d]\n", 900000 + i);

  const char* patches[] = {"0", "0", "0", "1", "2", "3"};
  g.catalogue_xml = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n";
  for (int r = 0; r < records; ++r) {
    const int t = pick(100);
    const char type = t < 70 ? 'D' : t < 90 ? 'S' : 'W';
    std::string id = fmt("G%05d_%c_%d", r, type, pick(3));
    if (r > 10 && chance(1)) id = fmt("G%05d_%c_%d", r - 1 - pick(10), type, pick(3));  // a duplicated id
    std::string vds, ver = version(), field = "0", con = "reg", str, value, before = "0", before_str = "0";
    if (type == 'D') {
      if (chance(85)) {
        const Device& d = devs[static_cast<size_t>(pick(devices))];
        const int form = pick(10);
        // The whole id, the id inside a longer detect string, a vendor and device part inside
        // one (which only PCI devices match by), the prefix alone, or with a second device.
        vds = form < 4   ? d.id
              : form < 5 ? d.id + "&REV_01"
              : form < 6 ? d.prefix + "&CC_0300"
              : form < 8 ? d.prefix
                         : d.prefix + "," + devs[static_cast<size_t>(pick(devices))].id;
        if (!d.version.empty() && chance(40)) ver = d.version;  // the same version: re-install rule
        if (chance(5)) field = d.version + ",9.9";
      } else {
        vds = fmt("PCI\\VEN_%04X&DEV_%04X", 0x9000 + pick(50), pick(50));
      }
      str = "DriverVersion";
      if (chance(10)) {
        before = "hwkey";
        before_str = devs[static_cast<size_t>(pick(devices))].prefix;
      } else if (chance(4)) {
        before = "hwkey&&reg";
        before_str = devs[static_cast<size_t>(pick(devices))].id +
                     fmt("&&HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d", pick(300));
      } else if (chance(2)) {
        before = "hwkey&&hwkey";  // malformed: one operand for two kinds
        before_str = "USB";
      } else if (chance(3)) {
        before = "verfield";
        before_str = chance(50) ? "*,1." : "-,1.0|3.9&5.0|5.5";
      }
    } else if (type == 'S') {
      const int app = pick(300);
      vds = fmt("APP%d", app);
      if (chance(50)) {
        str = fmt("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d", app);
      } else {
        str = fmt("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d\\Version,%s", app, ver.c_str());
      }
      if (chance(10)) {
        con = "file";
        str = "find";
        value = fmt("%%systemroot%%,\\gen%d.exe", app);
      }
    } else {
      vds = fmt("KB%d", 900000 + pick(hotfixes));
      con = "";
      str = "";
    }
    const std::string os = chance(90) ? "XP-PRO-SP2,XP-HOME-SP2" : "XP-PRO-SP1";
    const std::string lang = chance(90) ? "0009,0012" : "0012";
    const std::string model = chance(80) ? "ALL" : chance(50) ? "NT-R560,NT-R570" : "NT-X10";
    const std::string sysid = chance(90) ? "0" : chance(50) ? "30871043" : "11111111";
    const std::string devlang = type == 'W' ? "" : fmt(" up_devlang='%d'", chance(10) ? 1 : 0);
    g.catalogue_xml += "<user_update up_sn='0001' up_date='070101120000' up_listid='" + xml_escape(id) +
                       "' up_model='" + model + "' up_model_sysid='" + sysid + "' up_modelver='1.0' up_type='" + type +
                       "' up_typemodel='LAN' up_typedesc='generated' up_typever='" + ver + "' up_typever_field='" +
                       field + "' up_typevds='" + xml_escape(vds) + "' up_priority='2' up_condition='0' up_os='" + os +
                       "' up_lang='" + lang +
                       "' up_comtype='D,N,T' up_setuptype='1' up_setupinf='0' up_silent='0' "
                       "up_silent_par='' up_silent_uppar='' up_exename='0' up_filename='setup.exe' up_filepath='gen' "
                       "up_filesize='1000' up_reasontitle='Generated update' up_reasondesc='line@@@line' "
                       "up_reasondesc_up='' up_reboot='0' up_before_con='" +
                       xml_escape(before) + "' up_before_str='" + xml_escape(before_str) +
                       "' up_before_value='0' up_install_con='" + con + "' up_install_str='" + xml_escape(str) +
                       "' up_install_value='" + xml_escape(value) +
                       "' up_uninstall_con='' up_uninstall_str='' up_excep='' up_patch='" + patches[pick(6)] + "'" +
                       devlang + " />\r\n";
  }
  g.catalogue_xml += "</root>\r\n";
  return g;
}

}  // namespace ncutest
