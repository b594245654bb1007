#pragma once
// Fixtures for the local detection lists and the pools, written from a few fields.

#include <string>
#include <vector>

namespace enginetest {

// Escapes text for an element or an attribute in apostrophes.
inline std::string Esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// One entry of a detection list. Paths are written with doubled backslashes, as the agent
// writes them.
struct Entry {
  std::string tag = "LAN";
  std::string name = "Lan Driver";
  std::string detect = "PCI\\\\VEN_10EC&DEV_8136";
  std::string ver = "2.0";
  std::string setup_type = "1";
  std::string setup = "driver\\\\lan\\\\setup.exe";
  std::string exists = "1";
  std::string location = "CD";
  std::string silent = "1";
  std::string silent_par = "/s";
  std::string silent_uppar = "/s /u";
  std::string find = "setup.exe";
  std::string install_con = "reg";
  std::string install_text = "DriverVersion,2.0";
  std::string del_con = "";
  std::string del_text = "";
  std::string os_attrs = "";  // e.g. " ID='X' FILENAME='x.cab'"
  std::string setup_sw = "1";
  std::string desc = "desc";
};

inline std::string Entry_Xml(const Entry& e) {
  std::string x = "<" + e.tag + "><NAME>" + Esc(e.name) + "</NAME><DESC>" + Esc(e.desc) + "</DESC><DETECTS><DETECT>" +
                  Esc(e.detect) + "</DETECT></DETECTS><OS" + e.os_attrs + "><SETUP_TYPE>" + e.setup_type +
                  "</SETUP_TYPE><SETUP FIND='" + Esc(e.find) + "' SILENT='" + e.silent + "' SILENT_PAR='" +
                  Esc(e.silent_par) + "' SILENT_UPPAR='" + Esc(e.silent_uppar) + "' EXISTS='" + e.exists +
                  "' LOCATION='" + e.location + "'>" + Esc(e.setup) + "</SETUP><VER>" + e.ver +
                  "</VER><INSTALL_SW CONDITION='" + e.install_con + "'>" + Esc(e.install_text) + "</INSTALL_SW>";
  if (!e.del_con.empty() || !e.del_text.empty())
    x += "<DEL_SW CONDITION='" + e.del_con + "'>" + Esc(e.del_text) + "</DEL_SW>";
  return x + "</OS><SETUP_SW>" + e.setup_sw + "</SETUP_SW></" + e.tag + ">";
}

// A detection list with its header and entries; root DRIVER_LIST, SOFTWARE_LIST or XPSUPP_LIST.
inline std::string Local_List_Xml(const std::string& root, const std::vector<Entry>& entries) {
  std::string x = "<?xml version='1.0' encoding='utf-8'?>\r\n<" + root +
                  "><OS>XP-PRO-SP2</OS><LANG>eng</LANG><IMGLANG>eng</IMGLANG><INST_PATH>x</INST_PATH>";
  for (const auto& e : entries) x += Entry_Xml(e);
  return x + "</" + root + ">";
}

// One per-OS section of a pool entry; an empty ver leaves VER out, an empty setup leaves
// SETUP out.
struct Pool_Os {
  std::string section = "OS_XP";
  std::string setup = "driver\\\\lan\\\\setup.exe";
  std::string ver = "2.0";
  std::string setup_type = "1";
  std::string silent_par = "/p";
  std::string silent_uppar = "/up";
  std::string install_con = "reg";
  std::string install_text = "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Lan";
};

struct Pool_Entry {
  std::vector<std::string> detects;
  std::vector<Pool_Os> os;
};

struct Pool_List {
  std::string sysname;
  std::vector<Pool_Entry> entries;
};

inline std::string Pool_Xml(const std::vector<Pool_List>& lists) {
  std::string x = "<?xml version='1.0' encoding='utf-8'?>\r\n<POOL>";
  for (const auto& l : lists) {
    x += "<LIST SYSNAME='" + Esc(l.sysname) + "'>";
    for (const auto& en : l.entries) {
      x += "<ITEM><NAME>n</NAME><DETECTS>";
      for (const auto& d : en.detects) x += "<DETECT>" + Esc(d) + "</DETECT>";
      x += "</DETECTS>";
      for (const auto& o : en.os) {
        x += "<" + o.section + ">";
        if (!o.setup.empty())
          x += "<SETUP FIND='f.exe' SILENT='1' SILENT_PAR='" + Esc(o.silent_par) + "' SILENT_UPPAR='" +
               Esc(o.silent_uppar) + "'>" + Esc(o.setup) + "</SETUP>";
        if (!o.ver.empty()) x += "<VER>" + o.ver + "</VER>";
        if (!o.setup_type.empty()) x += "<SETUP_TYPE>" + o.setup_type + "</SETUP_TYPE>";
        x += "<INSTALL_SW CONDITION='" + o.install_con + "'>" + Esc(o.install_text) + "</INSTALL_SW>";
        x += "</" + o.section + ">";
      }
      x += "</ITEM>";
    }
    x += "</LIST>";
  }
  return x + "</POOL>";
}

}  // namespace enginetest
