#pragma once
// A generated product CD for the web agent's list jobs, on a generated machine
// (catalogue_gen.h): the device list with its devices as the hardware scan names them, the
// model catalogue swlist.xml (drivers by device type, by hardware id and by pool id;
// software by key, by hardware presence and by installed program), the driver and software
// pools with a second model's list beside this model's, the live driver and software lists,
// the local hotfix catalogue and the localized texts; and the setup files the location
// decisions find, some of them copied to the hard disk with their ncuver.xml, and some
// downloads of the server catalogue lying complete.

#include <cstdio>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "catalogue_gen.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "temp_machine.h"

namespace ncutest {

struct Generated_Cd {
  std::string driver_xml;
  std::string swlist_xml;
  std::string driver_pool_xml;
  std::string software_pool_xml;
  std::string live_driver_xml;
  std::string live_software_xml;
  std::string xpup_update_xml;
  std::string loc_strings_xml;
  // Files to create, by Windows path relative to the folders named: below the full-setup
  // folder or the setup folder, below the hard-disk copy's folder (with their text), and
  // below the install folder's update\ (complete downloads).
  std::vector<std::string> full_setup_files;
  std::vector<std::string> setup_files;  // below the setup folder (the CD)
  std::vector<std::pair<std::string, std::string>> hdd_files;
  std::vector<std::pair<std::string, std::string>> downloads;
};

// From the machine of Generate_Machine: its devices and its catalogue's records.
inline Generated_Cd Generate_Cd(const Generated_Machine& g, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  auto fmt = [](const char* f, auto... a) {
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a...);
    return std::string(buf);
  };
  auto esc = [](const std::string& s) {
    std::string o;
    for (char c : s) o += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    return o;
  };
  auto doubled = [](const std::string& s) {
    std::string o;
    for (char c : s) o += c == '\\' ? "\\\\" : std::string(1, c);
    return o;
  };
  auto version = [&] { return fmt("%d.%d.%d.%d", 1 + pick(6), pick(12), pick(3), pick(4000)); };
  Generated_Cd cd;

  // The devices, renamed by kind: the first three stay LAN (the device-type entries), the
  // others are DRIVER or USB elements (the hardware-id entries look them up by class).
  pugi::xml_document dev;
  dev.load_string(g.driver_xml.c_str());
  struct Device {
    std::string detect, id;
  };
  std::vector<Device> devices;
  int n = 0;
  for (pugi::xml_node e = dev.document_element().first_child(); e; e = e.next_sibling()) {
    if (std::string(e.name()) != "LAN") continue;
    Device d;
    d.detect = e.child("DETECTS").child("DETECT").text().get();
    const size_t rev = d.detect.find("&REV_");
    d.id = rev == std::string::npos ? d.detect : d.detect.substr(0, rev);
    if (n++ >= 3) e.set_name(d.id.rfind("USB", 0) == 0 ? "USB" : "DRIVER");
    devices.push_back(d);
  }
  {
    struct W : pugi::xml_writer {
      std::string out;
      void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    } w;
    dev.save(w, "", pugi::format_raw);
    cd.driver_xml = w.out;
  }

  const std::string fit = "OS=\"XP-PRO-SP2,XP-HOME-SP2\" COMTYPE=\"d,n,t\" MODEL=\"\"";
  std::string drv = " <DETECT " + fit + " TYPE=\"TYPE\">LAN</DETECT>\n <DETECT " + fit +
                    " TYPE=\"TYPE\">WLAN</DETECT>\n";
  std::string pool_mine, pool_other, live_drv;
  for (size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    const std::string name = fmt("DRV%03d", static_cast<int>(i));
    // A catalogue entry names the whole id or a vendor and device part of it; some are for
    // another Windows or computer type.
    if (i >= 3) {
      const std::string key = chance(70) ? d.id : d.id.substr(0, d.id.find('&', d.id.find('&') + 1));
      const std::string where = chance(90) ? fit : "OS=\"XP-PRO-SP1\" COMTYPE=\"d,n\" MODEL=\"\"";
      drv += " <DETECT " + where + " TYPE=\"HW_ID\">" + esc(key) + "</DETECT>\n";
    }
    const std::string dir = fmt("drivers\\drv%03d", static_cast<int>(i));
    auto live_entry = [&] {
      const std::string file = dir + "\\live.exe";
      if (chance(50)) cd.setup_files.push_back(file);
      live_drv += "  <LIVE" + name + "><NAME>Live driver</NAME><DETECTS><DETECT>" + esc(d.id) +
                  "</DETECT></DETECTS><OS_XP><SETUP>" + esc(file) + "</SETUP><VER>" + version() +
                  "</VER><INSTALL_SW CONDITION=\"REG\">DriverVersion,1.0</INSTALL_SW></OS_XP></LIVE" + name + ">\n";
    };
    if (chance(12)) {  // a device the pool does not know, some of them in the live list
      if (chance(60)) live_entry();
      continue;
    }
    const std::string ver = version();
    std::string entry = "  <" + name + ">";
    if (chance(60))
      entry += fmt("<NAME>Driver %d</NAME><BTN OVER=\"b%d_o.gif\">b%d.gif</BTN>", static_cast<int>(i),
                   static_cast<int>(i), static_cast<int>(i));
    if (chance(50)) entry += "<DESC>Driver description</DESC>";
    entry += "<DETECTS><DETECT>" + esc(doubled(chance(80) ? d.id : d.id.substr(0, d.id.find('&')))) +
             "</DETECT></DETECTS>";
    entry += "<OS_XP><SETUP SILENT=\"1\">" + esc(doubled(dir + "\\setup.exe")) + "</SETUP><VER>" + ver +
             "</VER><INSTALL_SW CONDITION=\"REG\">DriverVersion," + ver + "</INSTALL_SW></OS_XP>";
    entry += "<OS_XP64><SETUP>" + esc(doubled(dir + "64\\setup.exe")) + "</SETUP><VER>" + ver + "</VER></OS_XP64>";
    entry += "</" + name + ">\n";
    pool_mine += entry;
    pool_other += entry;
    const int where = pick(10);
    if (where < 5) cd.full_setup_files.push_back(dir + "\\setup.exe");
    if (where == 6) cd.setup_files.push_back(dir + "\\setup.exe");
    if (where == 5) {
      cd.hdd_files.emplace_back(dir + "\\setup.exe", "x");
      cd.hdd_files.emplace_back(dir + "\\ncuver.xml", "<COPY><" + name + "><OS_XP><SETUP>" +
                                                          esc(doubled(dir + "\\setup.exe")) + "</SETUP><VER>" +
                                                          (chance(50) ? ver : "0.1") +
                                                          "</VER><INSTALL_SW CONDITION=\"REG\">DriverVersion," + ver +
                                                          "</INSTALL_SW></OS_XP></" + name + "></COPY>");
    }
    if (chance(20)) live_entry();  // listed by the pool already
  }
  for (int i = 0; i < 12; ++i) {
    drv += " <DETECT " + fit + fmt(" TYPE=\"\">POOLID%d</DETECT>\n", i);
    pool_mine += fmt("  <POOLID%d><NAME>Tool %d</NAME><DETECTS><DETECT>POOLID%d</DETECT></DETECTS>", i, i, i) +
                 fmt("<OS_XP><SETUP>tools\\\\tool%d.exe</SETUP><VER>1.0</VER><INSTALL_SW "
                     "CONDITION=\"file\">find,%%systemroot%%,\\gen%d.exe</INSTALL_SW></OS_XP></POOLID%d>\n",
                     i, i * 5, i);
    if (i % 2 == 0) cd.full_setup_files.push_back(fmt("tools\\tool%d.exe", i));
    if (i % 3 == 0)
      live_drv += fmt("  <LIVEID%d><NAME>Live tool</NAME><DETECTS><DETECT>POOLID%d</DETECT></DETECTS>", i, i) +
                  fmt("<OS_XP><SETUP>tools\\tool%d.exe</SETUP><VER>2.0</VER><INSTALL_SW "
                      "CONDITION=\"REG\">x</INSTALL_SW></OS_XP></LIVEID%d>\n",
                      i, i);
  }
  // Tools that only the live list has.
  for (int i = 0; i < 4; ++i) {
    drv += " <DETECT " + fit + fmt(" TYPE=\"\">LIVEONLY%d</DETECT>\n", i);
    live_drv += fmt("  <LIVEONLY%d><NAME>Live only</NAME><DETECTS><DETECT>LIVEONLY%d</DETECT></DETECTS>", i, i) +
                fmt("<OS_XP><SETUP>tools\\live%d.exe</SETUP><VER>1.0</VER><INSTALL_SW "
                    "CONDITION=\"REG\">x</INSTALL_SW></OS_XP></LIVEONLY%d>\n",
                    i, i);
    if (i % 2 == 0) cd.setup_files.push_back(fmt("tools\\live%d.exe", i));
  }
  cd.driver_pool_xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<POOL>\n <LIST SYSNAME=\"NT-X10,NT-X20\">\n" +
                       pool_other + " </LIST>\n <LIST SYSNAME=\"NT-R560,NT-R570\">\n" + pool_mine +
                       " </LIST>\n</POOL>\n";
  cd.live_driver_xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<LIVE>\n" + live_drv + "</LIVE>\n";

  // Software: one entry per program of the generated registry, offered always, by hardware
  // presence or by the installed program.
  std::string sw, sw_pool, live_sw;
  for (int app = 0; app < 300; app += 3) {
    const std::string key = fmt("APP%d", app);
    const int rule = pick(10);
    if (rule < 6) {
      sw += " <DETECT " + fit + ">" + key + "</DETECT>\n";
    } else if (rule < 8) {
      const Device& d = devices[static_cast<size_t>(pick(static_cast<int>(devices.size())))];
      sw += " <DETECT " + fit + " TYPE=\"HW_ID\" DETECT=\"" + key + "\">" + esc(d.id) + "</DETECT>\n";
    } else {
      sw += " <DETECT " + fit + " TYPE=\"APP_SETUP.OR.HW_ID\" DETECT=\"" + key +
            fmt("\" APP_SETUP=\"setup,HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d\">PCI\\VEN_FFFF</DETECT>\n", app);
    }
    const std::string dir = fmt("apps\\app%d", app);
    auto live_entry = [&] {
      const std::string file = dir + "\\live.exe";
      if (chance(50)) cd.setup_files.push_back(file);
      live_sw += "  <" + key + fmt("><NAME>Live program %d</NAME><DETECTS><DETECT>", app) + key +
                 "</DETECT></DETECTS><OS_XP><SETUP>" + esc(file) +
                 fmt("</SETUP><VER>2.0</VER><INSTALL_SW "
                     "CONDITION=\"file\">find,%%systemroot%%,\\gen%d.exe</INSTALL_SW></OS_XP></",
                     app) +
                 key + ">\n";
    };
    if (chance(15)) {  // a program the pool does not know, some of them in the live list
      if (chance(60)) live_entry();
      continue;
    }
    sw_pool += "  <" + key + fmt("><NAME>Program %d</NAME>", app) + (chance(50) ? "<DESC>A program</DESC>" : "") +
               "<DETECTS><DETECT>" + key + "</DETECT></DETECTS><OS_XP><SETUP FIND=\"setup.exe\">" +
               esc(doubled(dir + "\\setup.exe")) + "</SETUP><VER>1.0</VER>" +
               fmt("<INSTALL_SW "
                   "CONDITION=\"REG\">HKEY_LOCAL_MACHINE\\SOFTWARE\\Gen\\App%d\\Version,1.0</INSTALL_SW></OS_XP></",
                   app) +
               key + ">\n";
    const int where = pick(10);
    if (where < 5) cd.full_setup_files.push_back(dir + "\\setup.exe");
    if (where == 5) cd.setup_files.push_back(dir + "\\setup.exe");
    if (where == 6) {
      cd.hdd_files.emplace_back(dir + "\\setup.exe", "x");
      cd.hdd_files.emplace_back(dir + "\\ncuver.xml",
                                "<COPY><" + key + "><NAME>Program on the disk</NAME><OS_XP><SETUP>" +
                                    esc(doubled(dir + "\\setup.exe")) + "</SETUP><VER>" + (chance(50) ? "1.0" : "0.9") +
                                    "</VER></OS_XP></" + key + "></COPY>");
    }
    if (chance(15)) live_entry();  // listed by the pool already
  }
  cd.swlist_xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SWCATALOGUE>\n<KOREAN><LIST "
      "SYSNAME=\"NT-R560\"><DRVLIST/></LIST></KOREAN>\n"
      "<ENGLISH>\n<LIST SYSNAME=\"NT-X10\"><DRVLIST/><SWLIST/></LIST>\n<LIST "
      "SYSNAME=\"nt-r560,NT-R570\">\n<DRVLIST>\n" +
      drv + "</DRVLIST>\n<SWLIST>\n" + sw + "</SWLIST>\n</LIST>\n</ENGLISH>\n</SWCATALOGUE>\n";
  cd.software_pool_xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<POOL>\n <LIST SYSNAME=\"NT-R560\">\n" + sw_pool +
                         " </LIST>\n</POOL>\n";
  cd.live_software_xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<LIVE>\n <LIST SYSNAME=\"NT-R560 series\">\n" +
                         live_sw + " </LIST>\n</LIVE>\n";

  // The local hotfix catalogue: the ids the server catalogue draws from, every second one.
  std::string supp;
  for (int kb = 900000; kb < 900500; kb += 2) {
    if (kb % 10 == 0) cd.full_setup_files.push_back(fmt("hotfix\\kb%d.exe", kb));
    if (kb % 10 == 2) cd.setup_files.push_back(fmt("hotfix\\kb%d.exe", kb));
    supp +=
        fmt("  <SUPP NAME=\"Update %d\" SETUP_TYPE=\"1\" SETUP=\"hotfix\\\\kb%d.exe\" FIND=\"kb.exe\" SILENT=\"1\" "
            "SILENT_PAR=\"/q\" INSTALL_CON=\"REG\" INSTALL_SW=\"\">KB%d</SUPP>\n",
            kb, kb, kb);
  }
  cd.xpup_update_xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XPUP>\n <LIST COMTYPE=\"d,n\" OS=\"XP-PRO-SP2,XP-HOME-SP2\" "
      "LANG=\"eng\">\n" +
      supp + " </LIST>\n</XPUP>\n";
  cd.loc_strings_xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<STRINGS><LOCALIZE><HW_DESC DESC=\"LAN\">Network adapter "
      "driver</HW_DESC>"
      "<HW_DESC DESC=\"DRIVER1\">A driver for this notebook</HW_DESC><SW_DESC DESC=\"APP3\">Program three</SW_DESC>"
      "<WUP_DESC DESC=\"ALL\">Windows update</WUP_DESC><HTML_0 NO=\"23\">Update:</HTML_0></LOCALIZE></STRINGS>\n";

  // Complete downloads of some records of the server catalogue (all name setup.exe of
  // 1000 bytes).
  pugi::xml_document cat;
  cat.load_string(g.catalogue_xml.c_str());
  for (pugi::xml_node r = cat.document_element().first_child(); r; r = r.next_sibling())
    if (chance(5))
      cd.downloads.emplace_back(std::string(r.attribute("up_listid").value()) + "\\setup.exe", std::string(1000, 'x'));
  return cd;
}

// A machine with the generated catalogue and CD: the settings the list jobs read ([autoplay]
// folders, a hard-disk copy, English languages), the registry, the install folder's files,
// the setup files, the hard-disk copies and the complete downloads.
inline void Install_Generated(const TempMachine& machine, const Generated_Machine& g, const Generated_Cd& cd) {
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  const std::string full_setup = "C:\\NorvikSetup\\", hdd = "C:\\NorvikHdd\\";
  plat::reg_import(g.registry);
  for (int i = 0; i < 300; i += 5) machine.write("C:\\WINDOWS\\gen" + std::to_string(i) + ".exe", "x");
  auto ini = [](const char* section, const char* key, const std::string& value) {
    plat::write_private_profile_string(section, key, value, "C:\\WINDOWS\\norvikcenter.ini");
  };
  ini("autoplay", "inst_path", inst);
  ini("autoplay", "setupdir", "D:\\setup\\");
  ini("autoplay", "fullsetupdir", full_setup);
  ini("autoplay", "autodir", inst);
  ini("hdd", "path", hdd);
  ini("OS", "lang", "9");
  ini("OS", "UI_lang", "9");
  machine.write("D:\\setup\\readme.txt", "x");
  machine.write(inst + "up_temp.xml", g.catalogue_xml);
  machine.write(inst + "driver.xml", cd.driver_xml);
  machine.write(inst + "swlist.xml", cd.swlist_xml);
  machine.write(inst + "livedriver.xml", cd.live_driver_xml);
  machine.write(inst + "livesoftware.xml", cd.live_software_xml);
  machine.write(inst + "html\\norvikmaster.xml", "<PATHS><web_detect>1</web_detect></PATHS>");
  machine.write(inst + "html\\pool\\eng\\DRIVERpool.xml", cd.driver_pool_xml);
  machine.write(inst + "html\\pool\\eng\\softwarepool.xml", cd.software_pool_xml);
  machine.write(inst + "html\\pool\\eng\\xpup_update.xml", cd.xpup_update_xml);
  machine.write(inst + "html\\pool\\eng\\loc_strings.xml", cd.loc_strings_xml);
  for (const auto& f : cd.full_setup_files) machine.write(full_setup + f, "x");
  for (const auto& f : cd.setup_files) machine.write("D:\\setup\\" + f, "x");
  for (const auto& [f, text] : cd.hdd_files) machine.write(hdd + f, text);
  for (const auto& [f, text] : cd.downloads) machine.write(inst + "update\\" + f, text);
}

}  // namespace ncutest
