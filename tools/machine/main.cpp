// ncumachine: creates an emulated machine from a profile and looks into it.
//
//   ncumachine create DIR PROFILE      a new machine in DIR from data/profiles/PROFILE (or a folder)
//   ncumachine profiles                the profiles that come with the sources
//   ncumachine [-m DIR] facts          the machine's facts (machine.ini) and its main folders
//   ncumachine [-m DIR] ini [SECTION KEY [VALUE]]
//                                      the settings file: whole, one value, or write one value
//   ncumachine [-m DIR] reg KEY        a registry key and everything below it (full path)
//   ncumachine [-m DIR] reg import FILE  sets keys and values from a file ("-": standard input)
//   ncumachine [-m DIR] events         the event log
//   ncumachine [-m DIR] install [BIN]  installs the built programs under their Windows names
//   ncumachine [-m DIR] server URL [HOST]
//                                      points the machine at an update server: [userinfo]
//                                      sitename and ipname, and the scrambled server.dat and
//                                      serverip.dat of the install folder (HOST defaults to
//                                      the URL's host)
//   ncumachine [-m DIR] filter         filters the catalogue up_temp.xml of the install folder
//                                      into up_down.xml, with the machine's facts and device
//                                      list as the tray program takes them, and prints the
//                                      up_listid of every applicable update
//   ncumachine [-m DIR] download       one update cycle of the tray program against the update
//                                      server of [userinfo] sitename: the model's catalogue
//                                      fetched and filtered, new items added, their files
//                                      downloaded into update\<id>\; prints each step
//   ncumachine [-m DIR] list JOB       one detection job of the web agent (drivers, software,
//                                      winupdate, sysinfo; "online" after it lets the merges
//                                      offer downloads); prints the file it wrote
//   ncumachine [-m DIR] downlist       the web agent's download list: html\down\d_list.xml built
//                                      afresh from the complete downloads (the user's marks in
//                                      down_used.xml kept); prints both files
//   ncumachine [-m DIR] install-item TYPE DETECT
//                                      installs one item of the web agent's driver (1), software
//                                      (2) or Windows-update (3) list by its detect text: the old
//                                      version removed as the entry asks, then its setup; exit
//                                      code 0 only when the item was installed
//   ncumachine [-m DIR] cd insert [DRIVE:] [FOLDER]
//   ncumachine [-m DIR] cd eject [DRIVE:]
//                                      puts a disc into the CD drive (the first one, or DRIVE:)
//                                      or takes it out; FOLDER's files become a new disc,
//                                      without it the ejected disc goes back; the running
//                                      programs get the device-change message
//
// Without -m the machine is the one NCU_MACHINE names.
//
// A profile is a folder holding machine.ini (copied as it is: every fact the platform reads
// lives there) and optional seeds:
//   settings.ini   values written into the settings file (norvikcenter.ini) of the machine
//   registry.txt   keys and values for the registry, in the import form of platform/registry.h
//   drives/<x>/    files copied into drive X: as they are
//   devices/       the machine's device list (platform/devices.h), copied as it is
// The machine gets drive C: with the Windows and system folders and "Program Files", and the
// install folder that the settings file's [autoplay] inst_path names.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/get_userinfo.h"
#include "common/Module1.h"
#include "common/App_Path.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"
#include "engine/filedown.h"
#include "engine/frmDownTmp.h"
#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/server_update.h"
#include "engine/update_data.h"
#include "engine/update_filter.h"
#include "platform/ansi.h"
#include "platform/environ.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "tools/cli.h"
#include "tools/machine/skins_job.h"
#include "platform/pci.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace fs = std::filesystem;

int cmd_list(const std::vector<std::string>& args);          // list_job.cpp
int cmd_server(const std::vector<std::string>& args);        // server_files.cpp
int cmd_downlist(const std::vector<std::string>& args);      // agent_items.cpp
int cmd_install_item(const std::vector<std::string>& args);  // agent_items.cpp
int cmd_cd(const std::vector<std::string>& args);            // disc_job.cpp

namespace {

// Where each built program goes in the machine: the build output name, the folder (install
// folder, Windows folder or system folder) and its Windows name. Grows as programs appear.
enum class Folder { Install, Windows, System, ProgramFiles };
struct Program {
  const char* built;
  Folder folder;
  const char* win_name;
  bool page_library = false;  // registered with regsvr32 after the install
  bool by_language = false;   // a text table: built as text/<kor|eng>/<built>, the user's language
};
const std::vector<Program> kPrograms = {
    {"extrac32", Folder::System, "extrac32.exe"},
    {"hwinstall.dll", Folder::Install, "hwinstall.dll"},
    {"langprobe", Folder::Install, "langprobe.exe"},
    {"regsvr32", Folder::System, "regsvr32.exe"},
    {"msiexec", Folder::System, "msiexec.exe"},
    {"taskend", Folder::Install, "taskend.exe"},
    {"traywatch", Folder::Install, "traywatch.exe"},
    {"updcenter", Folder::Install, "updcenter.exe"},
    {"msg_lang.xml", Folder::Install, "msg_lang.xml"},
    // The numbered messages and the title that the driver install dialog, the web agent and
    // the main program read.
    {"brow_string.xml", Folder::Install, "brow_string.xml", false, true},
    {"hwscan", Folder::Install, "hwscan.exe"},
    {"check", Folder::Install, "check.exe"},
    {"devprobe.dll", Folder::Install, "devprobe.dll"},
    {"UserIO.sys", Folder::Install, "UserIO.sys"},
    {"UserIO64.sys", Folder::Install, "UserIO64.sys"},
    {"hw_list.ini", Folder::Install, "hw_list.ini"},
    {"hwrules.ini", Folder::Install, "hwrules.ini"},
    {"modellist.xml", Folder::Install, "modellist.xml"},
    {"linkmaker", Folder::Install, "linkmaker.exe"},
    {"cleanstop", Folder::Install, "cleanstop.exe"},
    {"discrun", Folder::Install, "discrun.exe"},
    {"batchsetup", Folder::Install, "batchsetup.exe"},
    {"tslautoup", Folder::Install, "tslautoup.exe"},
    {"updatectl.ocx", Folder::Install, "updatectl.ocx", true},
    {"setupctl.ocx", Folder::Install, "setupctl.ocx", true},
    {"webagent.dll", Folder::Install, "webagent.dll", true},
    // The Windows tools the agent's pages start, and the defragmenter's console file.
    {"systool", Folder::ProgramFiles, "Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe"},
    {"systool", Folder::System, "cleanmgr.exe"},
    {"systool", Folder::System, "restore\\rstrui.exe"},
    {"dfrg.msc", Folder::System, "dfrg.msc"},
    {"tessaly", Folder::Install, "tessaly.exe"},
    // The viewer that the main program's Help opens its help file with.
    {"hh", Folder::Windows, "hh.exe"},
    {"hwfind.ini", Folder::Install, "hwfind.ini"},
};

constexpr uint32_t kPrimaryLangMask = 0x3FF;
constexpr uint32_t kLangKorean = 0x12;

constexpr std::string_view kUsage =
    "usage: ncumachine create DIR PROFILE\n"
    "       ncumachine profiles\n"
    "       ncumachine [-m DIR] facts\n"
    "       ncumachine [-m DIR] ini [SECTION KEY [VALUE]]\n"
    "       ncumachine [-m DIR] reg KEY\n"
    "       ncumachine [-m DIR] reg import FILE\n"
    "       ncumachine [-m DIR] events\n"
    "       ncumachine [-m DIR] install [BINDIR]\n"
    "       ncumachine [-m DIR] server URL [HOST]\n"
    "       ncumachine [-m DIR] filter\n"
    "       ncumachine [-m DIR] download\n"
    "       ncumachine [-m DIR] list drivers|software|winupdate|sysinfo [online]\n"
    "       ncumachine [-m DIR] downlist\n"
    "       ncumachine [-m DIR] install-item 1|2|3 DETECT\n"
    "       ncumachine [-m DIR] cd insert [DRIVE:] [FOLDER]\n"
    "       ncumachine [-m DIR] cd eject [DRIVE:]\n";

int usage(bool asked = false) { return cli::usage(kUsage, asked, 2); }

int fail(const std::string& msg) {
  std::cerr << "ncumachine: " << msg << "\n";
  return 1;
}

std::string system_dir() { return plat::system_dir(); }

// The install folder as the settings file holds it; empty when unset.
std::string install_dir() { return common::Center_Ini_Read("autoplay", "inst_path"); }

fs::path profile_dir(const std::string& name) {
  if (name.find('/') != std::string::npos || name == "." || name == "..") return fs::path(name);
  return fs::path(NCU_PROFILES_DIR) / name;
}

int cmd_profiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(NCU_PROFILES_DIR, ec))
    if (fs::exists(e.path() / "machine.ini")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) std::cout << n << "\n";
  return 0;
}

int create_machine(const fs::path& dir, const std::string& profile) {
  const fs::path prof = profile_dir(profile);
  const auto facts = plat::host_read(prof / "machine.ini");
  if (!facts) return fail("no profile at " + prof.string() + " (machine.ini missing)");
  std::error_code ec;
  for (const char* d : {"drives/c", "registry", "devices", "run"}) fs::create_directories(dir / d, ec);
  if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
  const fs::path root = fs::absolute(dir).lexically_normal();
  if (!plat::host_replace(root / "machine.ini", *facts)) return fail("cannot write machine.ini");
  plat::set_machine_root(root);

  // Files of the profile's drives first, so that the folders below keep their case.
  if (fs::is_directory(prof / "drives")) {
    fs::copy(prof / "drives", root / "drives", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy the profile's drives: " + ec.message());
  }
  if (fs::is_directory(prof / "devices")) {
    fs::copy(prof / "devices", root / "devices", fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             ec);
    if (ec) return fail("cannot copy the profile's devices: " + ec.message());
  }
  if (!plat::pnp_registry_sync()) return fail("cannot write the device keys of the registry");
  for (const std::string& d : {common::Windows_Dir_Get(), system_dir(), std::string("C:\\Program Files")})
    if (!plat::make_dirs(d)) return fail("cannot create " + d);
  // A 64-bit Windows has both system folders; our 32-bit programs reach the native one as
  // Sysnative (their system32 is SysWOW64).
  if (plat::system_wow64_dir() && !plat::make_dirs(plat::win_join(common::Windows_Dir_Get(), "Sysnative")))
    return fail("cannot create the native system folder");

  if (const auto seed = plat::host_read(prof / "settings.ini")) {
    // The seed is UTF-8 like machine.ini; the settings file takes it in the ANSI code page.
    std::string section;
    for (const auto& line : plat::split(*seed, '\n')) {
      const std::string t = plat::trim(line);
      if (t.empty() || t[0] == ';') continue;
      if (auto name = plat::ini_section_name(t)) {
        section = *name;
        continue;
      }
      const auto eq = t.find('=');
      if (section.empty() || eq == std::string::npos) return fail("settings.ini: bad line: " + t);
      const std::string key = plat::trim(t.substr(0, eq));
      if (!common::Center_Ini_Write(section, key, plat::trim(t.substr(eq + 1))))
        return fail("cannot write the settings file");
    }
  }
  if (const auto seed = plat::host_read(prof / "registry.txt")) {
    std::string error;
    if (!plat::reg_import(*seed, &error)) return fail("registry.txt: " + error);
  }
  if (const std::string inst = install_dir(); !inst.empty() && !plat::make_dirs(inst))
    return fail("cannot create the install folder " + inst);
  std::cout << "machine " << root.string() << " created from " << prof.string() << "\n";
  return 0;
}

// A machine that could not be made whole is removed again, so no half machine is left.
int cmd_create(const fs::path& dir, const std::string& profile) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) return fail(dir.string() + " exists and is not empty");
  const int rc = create_machine(dir, profile);
  if (rc != 0) fs::remove_all(dir, ec);
  return rc;
}

int cmd_facts() {
  const auto facts = plat::host_read(plat::machine_root() / "machine.ini");
  if (!facts) return fail("no machine.ini in " + plat::machine_root().string());
  std::cout << "machine         " << plat::machine_root().string() << "\n"
            << "code page       " << plat::ansi_code_page() << "\n"
            << "Windows folder  " << common::Windows_Dir_Get() << "\n"
            << "system folder   " << system_dir() << "\n"
            << "settings file   " << common::settings_file_path() << "\n"
            << "install folder  " << install_dir() << "\n";
  std::string section;
  for (const auto& line : plat::split(*facts, '\n')) {
    const std::string t = plat::trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[') {
      section = t;
      continue;
    }
    const auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::cout << section << " " << plat::trim(t.substr(0, eq)) << " = " << plat::trim(t.substr(eq + 1)) << "\n";
  }
  return 0;
}

int cmd_ini(const std::vector<std::string>& args) {
  if (args.empty()) {
    const auto bytes = plat::read_file(common::settings_file_path());
    if (!bytes) return fail(common::settings_file_path() + " does not exist");
    std::cout << plat::from_ansi(*bytes);
    return 0;
  }
  if (args.size() == 2) {
    std::cout << common::Center_Ini_Read(args[0], args[1]) << "\n";
    return 0;
  }
  if (args.size() == 3) return common::Center_Ini_Write(args[0], args[1], args[2]) ? 0 : fail("write failed");
  return usage();
}

int cmd_reg(const std::vector<std::string>& args) {
  if (args.size() == 1) {
    const std::string text = plat::reg_export(args[0]);
    if (text.empty()) return fail("no key " + args[0]);
    std::cout << text;
    return 0;
  }
  if (args.size() == 2 && args[0] == "import" && (args[1] == "-" || cli::is_name(args[1]))) {
    std::optional<std::string> text;
    if (args[1] == "-")
      text = std::string(std::istreambuf_iterator<char>(std::cin), {});
    else
      text = plat::host_read(args[1]);
    if (!text) return fail("cannot read " + args[1]);
    std::string error;
    return plat::reg_import(*text, &error) ? 0 : fail(args[1] + ": " + error);
  }
  return usage();
}

int cmd_events() {
  for (const auto& e : plat::read_events()) {
    std::string line;
    for (const auto& [k, v] : e) {
      if (k == "kind") {
        line = v + line;
        continue;
      }
      line += " " + k + "=" + v;
    }
    std::cout << line << "\n";
  }
  return 0;
}

// Our pages, from the source tree, into <inst_path>html\ (files of ours there are replaced,
// others stay).
int install_pages() {
  const fs::path from = NCU_PAGES_DIR;
  const std::string html = install_dir() + "html\\";
  int copied = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), from).string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    const std::string win = html + rel;
    if (!plat::make_dirs(plat::win_parent(win))) return -1;
    std::error_code copy_ec;
    fs::copy_file(it->path(), plat::host_path(win), fs::copy_options::overwrite_existing, copy_ec);
    if (copy_ec) return -1;
    ++copied;
  }
  return ec ? -1 : copied;
}

// The main program's help files, one a language, into <inst_path>help\ (the auto-start
// folder's, which the install folder is).
int install_help() {
  const std::string help = install_dir() + "help\\";
  if (!plat::make_dirs(help)) return -1;
  int copied = 0;
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(NCU_HELP_DIR, ec)) {
    if (!f.is_regular_file()) continue;
    std::error_code copy_ec;
    fs::copy_file(f.path(), plat::host_path(help + f.path().filename().string()), fs::copy_options::overwrite_existing,
                  copy_ec);
    if (copy_ec) return -1;
    ++copied;
  }
  return ec ? -1 : copied;
}

// How long one registration may take before the install gives up on it.
constexpr int kRegisterWaitMs = 30000;

// Registers a page library as an administrator would: regsvr32 /s from the system folder, in
// a process that has the administrator's rights.
bool register_library(const std::string& win) {
  ::setenv("NCU_ELEVATED", "1", 1);
  const std::string regsvr = plat::win_join(system_dir(), "regsvr32.exe");
  plat::Process p = plat::start_process("\"" + regsvr + "\" /s \"" + win + "\"", 0);
  ::unsetenv("NCU_ELEVATED");
  if (!p.valid() || !p.wait(kRegisterWaitMs)) return false;
  return p.exit_code() == 0;
}

int cmd_install(const fs::path& bin) {
  int installed = 0;
  std::vector<std::string> to_register;
  // The machine user's language picks the text tables: Korean for a Korean user locale.
  const bool korean = (plat::user_default_lcid() & kPrimaryLangMask) == kLangKorean;
  for (const auto& p : kPrograms) {
    const fs::path from = p.by_language ? bin / "text" / (korean ? "kor" : "eng") / p.built : bin / p.built;
    if (!fs::exists(from)) {
      std::cout << "not built: " << p.built << "\n";
      continue;
    }
    std::string folder;
    switch (p.folder) {
      case Folder::Install: folder = install_dir(); break;
      case Folder::Windows: folder = common::Windows_Dir_Get(); break;
      case Folder::System: folder = system_dir(); break;
      case Folder::ProgramFiles: folder = plat::environment_variable("ProgramFiles").value_or(""); break;
    }
    if (folder.empty()) return fail("the settings file names no install folder ([autoplay] inst_path)");
    const std::string win = plat::win_join(folder, p.win_name);
    const fs::path to = plat::host_path(win);
    std::error_code ec;
    if (to.empty() || !plat::make_dirs(plat::win_parent(win))) return fail("cannot create " + plat::win_parent(win));
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot install " + win + ": " + ec.message());
    std::cout << win << "\n";
    ++installed;
    if (p.page_library) to_register.push_back(win);
  }
  std::cout << installed << " program(s) installed\n";
  if (install_dir().empty()) return fail("the settings file names no install folder ([autoplay] inst_path)");
  const int pages = install_pages();
  if (pages < 0) return fail("cannot install the pages into " + install_dir() + "html\\");
  std::cout << pages << " page file(s) installed in " << install_dir() << "html\\\n";
  if (install_help() < 0) return fail("cannot install the help files into " + install_dir() + "help\\");
  switch (machine_tool::draw_skins(bin, install_dir())) {
    case machine_tool::Skins_Result::Drawn:
      std::cout << "window pictures drawn in " << install_dir() << "html\\img\\\n";
      break;
    case machine_tool::Skins_Result::NotBuilt:
      std::cout << "not built: ncuskins (the windows show no pictures)\n";
      break;
    case machine_tool::Skins_Result::Failed:
      return fail("cannot draw the window pictures into " + install_dir() + "html\\img\\");
  }
  for (const auto& win : to_register) {
    if (!register_library(win)) return fail("cannot register " + win);
    std::cout << "registered " << win << "\n";
  }
  return 0;
}

// The tray program runs from its install folder, so that folder is the program folder here.
int cmd_filter() {
  std::string inst = install_dir();
  if (inst.empty()) return fail("the settings file names no install folder ([autoplay] inst_path)");
  common::App_Path_Set(inst.size() > 3 && inst.back() == '\\' ? inst.substr(0, inst.size() - 1) : inst);
  engine::Engine e;
  engine::Engine_Facts_Load(e);
  if (!engine::Update_List_Filter(e)) return fail("the filter run failed; " + e.Inst_Path + "up_down.xml is unchanged");
  plat::XmlDoc list;
  list.load(engine::Data_File_Path(e, engine::kUpDownXml));
  for (const auto& n : list.select_all("//user_update")) std::cout << n.node().attribute("up_listid").value() << "\n";
  return 0;
}

// The up_listid of every record of a data file, in document order.
std::vector<std::string> record_ids(const std::string& path) {
  std::vector<std::string> ids;
  plat::XmlDoc doc;
  if (!doc.load(path)) return ids;
  for (const auto& n : doc.select_all("//user_update")) ids.push_back(n.node().attribute("up_listid").value());
  return ids;
}

// The item list's items: id and download flag.
std::vector<std::pair<std::string, std::string>> list_items(const engine::Engine& e) {
  std::vector<std::pair<std::string, std::string>> out;
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(e, engine::kUpList1Xml))) return out;
  for (const auto& n : doc.select_all("//item"))
    out.emplace_back(n.node().attribute("id").value(), n.node().attribute("download").value());
  return out;
}

int cmd_download() {
  const std::string inst = install_dir();
  if (inst.empty()) return fail("the settings file names no install folder ([autoplay] inst_path)");
  common::App_Path_Set(inst.size() > 3 && inst.back() == '\\' ? inst.substr(0, inst.size() - 1) : inst);
  engine::Engine e;
  engine::Engine_Facts_Load(e);
  common::Server_State server;
  server.Server_Site = plat::trim(common::Center_Ini_Read("userinfo", "sitename"));
  server.Server_Host = plat::trim(common::Center_Ini_Read("userinfo", "ipname"));
  if (server.Server_Site.empty()) return fail("the settings file names no update site ([userinfo] sitename)");
  std::cout << "model " << e.Model_Name << ", system " << e.Os_Code << ", language " << e.Lang_Code << ", type "
            << e.Machine_Kind << ", " << e.Devices.size() << " device(s)\n"
            << "site  " << server.Server_Site << "/drvdata/xml/" << e.Lang_Code << "/" << e.Model_Name << ".cab\n";
  const std::string list = engine::Data_File_Path(e, engine::kUpList1Xml);
  if (!plat::file_exists(list) && !plat::write_file(list, engine::kEmptyDataXml)) return fail("cannot write " + list);
  std::vector<std::string> before;
  for (const auto& [id, flag] : list_items(e)) before.push_back(id);

  engine::Down_State state;
  engine::Tray_Link tray;
  engine::frmDownTmp form(e, state);
  engine::Server_Update_Check(e, server, form.Inet1);
  if (plat::trim(common::Center_Ini_Read("userinfo", "getsrv")) != "1")
    return fail("the catalogue could not be fetched or read from " + server.Server_Site);
  const auto found = record_ids(engine::Data_File_Path(e, engine::kUpTempXml));
  const auto applicable = record_ids(engine::Data_File_Path(e, engine::kUpDownXml));
  std::cout << "found     " << found.size() << " record(s) in the catalogue\n";
  std::cout << "filtered  " << applicable.size() << " applicable:";
  for (const auto& id : applicable) std::cout << " " << id;
  std::cout << "\nadded     ";
  int added = 0;
  for (const auto& [id, flag] : list_items(e))
    if (std::find(before.begin(), before.end(), id) == before.end()) std::cout << (added++ ? " " : "") << id;
  std::cout << (added ? "" : "(no new item)") << "\n";

  engine::File_Source_Set(e, engine::kTrayItems);
  std::string option = plat::trim(common::Center_Ini_Read("userinfo", "opt"));
  if (option.empty()) option = "2";
  engine::Download_Run run{e, engine::kTrayItems, state, server, form, tray, e.Lang_Code == "0012"};
  try {
    engine::Update_Files_Download(run, option);
  } catch (const forms::ProgramEnd&) {
    return fail("the update server stopped answering; the download gave up");
  }
  std::cout << "download  " << state.Down_Bytes << " of " << common::Center_Ini_Read("userinfo", "totalsize")
            << " bytes (" << form.lbl_Per.Caption.get() << ")\n";
  plat::XmlDoc down;
  down.load(engine::Data_File_Path(e, engine::kUpDownXml));
  for (const auto& [id, flag] : list_items(e)) {
    std::string file;
    for (const auto& n : down.select_all("//user_update"))
      if (plat::iequals(n.node().attribute("up_listid").value(), id)) file = n.node().attribute("up_filename").value();
    const std::string path = inst + "update\\" + id + "\\" + file;
    const auto len = plat::file_length(path);
    std::cout << "  " << (flag == "1" ? "downloaded " : "missing    ") << path;
    if (len) std::cout << " (" << *len << " bytes)";
    std::cout << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (cli::help_asked(argc, argv)) return usage(true);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "-m") {
    if (!cli::is_name(args[1])) return usage();
    plat::set_machine_root(fs::absolute(args[1]).lexically_normal());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return usage();
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "create")
    return args.size() == 2 && cli::is_name(args[0]) && cli::is_name(args[1]) ? cmd_create(args[0], args[1]) : usage();
  if (cmd == "profiles") return cmd_profiles();
  static const std::vector<std::string> kMachineCommands = {"facts",        "ini",      "reg",  "events",
                                                            "filter",       "download", "list", "downlist",
                                                            "install-item", "server",   "cd",   "install"};
  if (std::find(kMachineCommands.begin(), kMachineCommands.end(), cmd) == kMachineCommands.end()) return usage();
  if (plat::machine_root().empty() || !fs::exists(plat::machine_root() / "machine.ini"))
    return fail("no machine: give -m DIR or set NCU_MACHINE");
  if (cmd == "facts") return args.empty() ? cmd_facts() : usage();
  if (cmd == "ini") return cmd_ini(args);
  if (cmd == "reg") return cmd_reg(args);
  if (cmd == "events") return args.empty() ? cmd_events() : usage();
  if (cmd == "filter") return args.empty() ? cmd_filter() : usage();
  if (cmd == "download") return args.empty() ? cmd_download() : usage();
  if (cmd == "list") return cmd_list(args);
  if (cmd == "downlist") return cmd_downlist(args);
  if (cmd == "install-item") return cmd_install_item(args);
  if (cmd == "server") return cmd_server(args);
  if (cmd == "cd") {
    const int rc = cmd_cd(args);
    return rc == 2 ? usage() : rc;
  }
  if (cmd == "install") {
    if (args.size() > 1 || (args.size() == 1 && !cli::is_name(args[0]))) return usage();
    const fs::path bin = args.empty() ? fs::canonical("/proc/self/exe").parent_path() : fs::path(args[0]);
    return cmd_install(bin);
  }
  return usage();
}
