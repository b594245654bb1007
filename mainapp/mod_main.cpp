#include "mainapp/mod_main.h"

#include <array>
#include <exception>

#include "common/App_Path.h"
#include "common/Module1.h"
#include "common/ShellAndWait.h"
#include "common/Sys_Facts.h"
#include "common/System.h"
#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/txt_con.h"
#include "forms/dialogs.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "mainapp/Main_Program.h"
#include "mainapp/main_window.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_Master.h"
#include "mainapp/mod_Msg.h"
#include "mainapp/mod_OldFinder.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/folder_copy.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/shell_execute.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"

namespace mainapp {

namespace {

constexpr uint32_t kStillActive = 259;
// How often the rights probe is asked whether it has ended.
constexpr int kProbePollMs = 30;
// The maker's web centre, used when neither center.dat nor the settings file give one.
constexpr std::string_view kDefaultCenterUrl = "http://www.norvik.co.kr";

// Numbered messages of the start.
constexpr int kErrorRights = 3;
constexpr int kErrorWindows = 4;
constexpr int kErrorPoolMissing = 6;
constexpr int kErrorBusy = 9;
constexpr int kErrorModel = 12;
constexpr int kErrorBatchDown = 17;

// Runs one step of the start; a step that fails is skipped and the start goes on.
template <class F>
void step(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

std::string ini(std::string_view section, std::string_view key) { return common::Center_Ini_Read(section, key); }
void ini_write(std::string_view section, std::string_view key, std::string_view value) {
  common::Center_Ini_Write(section, key, value);
}

bool contains_nocase(std::string_view hay, std::string_view needle) {
  return plat::ascii_upper(hay).find(plat::ascii_upper(needle)) != std::string::npos;
}

// The whole path of a helper in the program folder, quoted for a command line.
std::string quoted_path(std::string_view path) { return "\"" + std::string(path) + "\""; }

// A message box of the start that ends it.
[[noreturn]] void gate_end(const Main_Program& p, int message) {
  Show_Error_Msg(p, message);
  forms::End();
}

// Step 7: [LOGON] GROUP "0", then langprobe started hidden from the program folder and
// awaited; gives the group it wrote.
std::string Rights_Probe() {
  ini_write("LOGON", "GROUP", "0");
  forms::Do_Events();
  step([] {
    plat::Process probe = plat::start_process(quoted_path(plat::win_join(common::App_Path(), "langprobe.exe")),
                                              plat::kShowHide);
    if (!probe.valid()) return;
    uint32_t code = probe.exit_code();
    while (code == kStillActive) {
      common::Process_Poll(probe, kProbePollMs);
      code = probe.exit_code();
    }
    probe.terminate(code);
    probe.close();
  });
  return ini("LOGON", "GROUP");
}

// Step 8: the web centre address from center.dat, else the one stored, else the default.
void Center_Url_Load(Main_Program& p) {
  step([&] {
    const std::string file = plat::win_join(common::App_Path(), "center.dat");
    if (!common::FileExists(file)) return;
    const auto bytes = plat::read_file(file);
    if (!bytes) return;
    const std::string line = bytes->substr(0, bytes->find_first_of("\r\n"));
    const std::string url = plat::trim(common::Text_Unscramble(plat::from_ansi(line)), " ");
    if (!url.empty() && !plat::iequals(url, plat::trim(p.Center_Url, " "))) {
      p.Center_Url = url;
      ini_write("center", "url", p.Center_Url);
    }
  });
  if (p.Center_Url.empty()) {
    p.Center_Url = kDefaultCenterUrl;
    ini_write("center", "url", p.Center_Url);
  }
}

// Step 9: the OS name and the language folder.
void Os_Lang_Load(Main_Program& p) {
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, p.Os_Name);
  const uint32_t lcid = p.Os_Name == "Windows XP64" || p.Os_Name == "Windows LH" ? plat::user_default_lcid()
                                                                                 : plat::system_default_lcid();
  const std::string folder = Lang_Folder_Name(std::to_string(Primary_LangId(static_cast<int32_t>(lcid))));
  p.Lang_Folder = plat::iequals(folder, "etc") ? "eng" : folder;
}

// Step 11: the text tables refreshed from the install's language pool, then loaded.
void Text_Tables_Load(Main_Program& p) {
  const std::string pool = p.Inst_Html + "pool\\" + p.Lang_Folder + "\\";
  step([&] { File_Copy_Over(pool + "brow_string.xml", p.Auto_Dir + "brow_string.xml"); });
  step([&] { File_Copy_Over(pool + "loc_strings.xml", p.Auto_Dir + "loc_strings.xml"); });
  Msg_Doc_Load(p, p.Auto_Dir + "brow_string.xml");
  p.Msg_Title = Msg_Text_Get(p, "title", "").value_or("");
}

// The [CD] MODEL and VER of <folder>setup\cdver.ini.
struct Cd_Version {
  bool exists = false;
  std::string model;
  std::string ver;
};
Cd_Version Cd_Version_Read(std::string_view folder) {
  Cd_Version v;
  const std::string file = std::string(folder) + "setup\\cdver.ini";
  v.exists = common::FileExists(file);
  if (!v.exists) return v;
  v.model = common::Ini_File_Read("CD", "MODEL", file);
  v.ver = common::Ini_File_Read("CD", "VER", file);
  return v;
}

// The disc's pool matches the pool on disk: same model, a version given, and the versions
// compare equal.
bool Pool_Matches(std::string pool_model, std::string pool_ver, const Cd_Version& cd) {
  if (!plat::iequals(pool_model, cd.model) || plat::trim(cd.ver, " ").empty()) return false;
  std::string ver = cd.ver;
  return Version_Compare(pool_ver, ver) == 0;
}

// Step 7 of the model check: the pool on disk saved to html\backup\pool and the disc's
// pool copied in its place. No pool is lost on the way: the pool on disk goes only once its
// backup is whole, and it is back in place when the disc's could not be copied whole; then
// nothing was swapped, and the end of the program has nothing to put back.
void Pool_Swap(const Main_Program& p, std::string_view source) {
  const std::string html = p.Auto_Dir + "html\\";
  const std::string pool = html + "pool";
  const std::string backup = html + "backup\\pool";
  const std::string aside = html + "backup\\pool.old";
  const auto kept = [](std::string_view reason) {
    plat::log_event("pool_swap", {{"result", "the pool on disk kept"}, {"reason", std::string(reason)}});
  };
  step([&] {
    if (!plat::dir_exists(html + "backup") && !plat::make_dir(html + "backup"))
      return kept("The backup folder could not be made");
    // A backup left by a swap that was never put back holds the machine's own pool, and the
    // pool on disk is a disc's: the backup stays as it is.
    const bool earlier = common::FileExists(backup + "\\kor\\driverpool.xml");
    if (!earlier) {
      // The backup is the pool as it is now, nothing older beside it.
      if (plat::dir_exists(backup)) plat::remove_tree(backup);
      if (!plat::copy_folder_over(pool, backup)) {
        plat::remove_tree(backup);
        return kept("The pool could not be saved whole");
      }
    }
    // The pool on disk is set aside, not deleted, until the disc's stands whole in its place.
    if (plat::dir_exists(aside)) plat::remove_tree(aside);
    if (!plat::rename_file(pool, aside)) {
      if (!earlier) plat::remove_tree(backup);
      return kept("The pool could not be set aside");
    }
    if (plat::copy_folder_over(std::string(source) + "setup\\pool", pool)) {
      plat::remove_tree(aside);
      return;
    }
    plat::remove_tree(pool);
    plat::rename_file(aside, pool);
    if (!earlier) plat::remove_tree(backup);
    kept("The disc's pool could not be copied whole");
  });
}

}  // namespace

std::string Lang_Folder_Name(std::string_view id) {
  const auto n = plat::parse_int(plat::trim(id, " "));
  if (!n) return "etc";
  if (*n == 18) return "kor";
  if (*n == 9) return "eng";
  return "etc";
}

void Minimize_All_Windows() {
  // The desktop's minimise-all shortcut: left Windows key down, M down, Windows up, M up.
  plat::keybd_event(plat::VK_LWIN, false);
  plat::keybd_event(plat::VK_M, false);
  plat::keybd_event(plat::VK_LWIN, true);
  plat::keybd_event(plat::VK_M, true);
  forms::Do_Events();
}

namespace {

// The auto-start folder (and its drive) made current.
void Auto_Dir_Current(const Main_Program& p) {
  if (const char d = plat::drive_letter(p.Auto_Dir)) plat::set_current_drive(d);
  plat::set_current_dir(p.Auto_Dir);
}

}  // namespace

bool Model_CD_Check(Main_Program& p) {
  Auto_Dir_Current(p);
  std::string model;
  step([&] { model = Model_Read(p); });
  if (model.empty()) {
    step([&] {
      Auto_Dir_Current(p);
      plat::start_process(quoted_path(p.Auto_Dir + "hwscan.exe") + " -model", plat::kShowHide);
      // The model-only scan is short; one that hangs must not hold the start for good.
      const int64_t start = forms::GetTickCount();
      while (Process_Id_Find("hwscan.exe") != 0 && forms::GetTickCount() - start < common::kHwScanWaitLimitMs) {
        forms::Do_Events();
        forms::Sleep(10);
      }
    });
  }

  plat::XmlDoc driver;
  const std::string driver_text = Xml_File_Text(p.Auto_Dir + "driver.xml");
  if (driver_text.empty() || !driver.load_xml(driver_text) ||
      plat::trim(plat::xml_text(driver.select_single("/DRIVER_LIST/MODEL")), " ").empty()) {
    Show_Error_Msg(p, kErrorModel);
    return false;
  }

  plat::XmlDoc pool;
  const std::string pool_text = Xml_File_Text(p.Auto_Dir + "html\\pool\\" + p.Lang_Folder + "\\driverpool.xml");
  if (pool_text.empty() || !pool.load_xml(pool_text)) {
    Show_Error_Msg(p, kErrorPoolMissing);
    return false;
  }
  const pugi::xml_node cd = pool.select_single("/DRIVER_LIST/CD");
  if (!cd) {
    Show_Error_Msg(p, kErrorModel);
    return false;
  }
  const std::string pool_model = plat::xml_attr(cd, "MODEL");
  const std::string pool_ver = plat::xml_attr(cd, "VER");

  // The full-setup folder first; an empty one names setup\cdver.ini of the current folder.
  const Cd_Version full = Cd_Version_Read(p.Full_Setup_Dir);
  if (full.exists && !plat::trim(full.model, " ").empty()) {
    if (plat::iequals(pool_model, full.model)) {
      if (Pool_Matches(pool_model, pool_ver, full)) return true;
      if (plat::iequals(p.Full_Setup_Dir, p.Setup_Dir)) {
        Pool_Swap(p, p.Full_Setup_Dir);
        return true;
      }
    } else {
      Pool_Swap(p, p.Full_Setup_Dir);
      return true;
    }
  }
  const Cd_Version setup = Cd_Version_Read(p.Setup_Dir);
  if (!setup.exists) return true;
  if (Pool_Matches(pool_model, pool_ver, setup)) return true;
  Pool_Swap(p, p.Setup_Dir);
  return true;
}

void Main(Main_Program& p, std::string_view command_line) {
  // 1. Folders and the settings file (the common controls need no set-up here).
  common::Sys_Facts f;
  common::Win_Folders_Load(f);
  p.Windows_Dir = f.Windows_Dir;
  p.System_Dir = f.System_Dir;
  p.Settings_File = p.Windows_Dir + "\\norvikcenter.ini";

  // 2, 3. The switch, and autoplay while the tray program downloads or installs.
  p.Start_Switch = plat::trim(command_line, " ");
  if (plat::iequals(p.Start_Switch, "autoplay") && Process_Id_Find("updcenter.exe") != 0) {
    const std::string current = plat::ascii_upper(plat::trim(ini("userinfo", "current"), " "));
    if (current.find("INSTALLING") != std::string::npos || current.find("DOWNLOADING") != std::string::npos)
      forms::End();
  }

  // 4, 5.
  ini_write("restart", "fromother", "0");
  ini_write("restart", "restart", "0");
  p.Auto_Dir = ini("autoplay", "autodir");
  if (p.Auto_Dir.empty() || p.Auto_Dir.back() != '\\') p.Auto_Dir += '\\';
  p.Setup_Dir = ini("autoplay", "setupdir");
  p.Full_Setup_Dir = ini("autoplay", "fullsetupdir");
  p.Center_Url = ini("center", "url");
  p.Inst_Path = ini("autoplay", "inst_path");
  p.Inst_Html = p.Inst_Path + "html\\";

  // 6. A second start hands its switch over and ends; any other text just ends.
  if (plat::previous_instance()) {
    constexpr std::array<std::string_view, 4> kForwarded = {"start", "-opt", "-proinfo", "-tray"};
    bool known = false;
    for (auto s : kForwarded) known = known || plat::iequals(command_line, s);
    if (known) step([&] { Prev_Instance_Forward(p, command_line); });
    forms::End();
  }

  // 7-11.
  const std::string group = Rights_Probe();
  Center_Url_Load(p);
  step([&] { Os_Lang_Load(p); });
  step([&] { Master_Paths_Write(p); });
  Old_Finder_Remove(p);
  Text_Tables_Load(p);

  // 12-17: the gates.
  if (!Model_CD_Check(p)) forms::End();
  if (Process_Id_Find("batchdown.exe") != 0) {
    const int answer = Show_Error_Msg(p, kErrorBatchDown, true);
    if (answer == forms::vbNo) forms::End();
    if (answer == forms::vbYes) Process_Kill("hwscan.exe");
  }
  if (Process_Id_Find("batchsetup.exe") != 0) gate_end(p, kErrorBusy);
  if (Process_Id_Find("updcenter.exe") != 0 &&
      contains_nocase(plat::trim(ini("userinfo", "current"), " "), "installing"))
    gate_end(p, kErrorBusy);
  ini_write("LOGON", "GROUP", "0");
  if (!plat::iequals(plat::trim(group, " "), "ADMIN")) gate_end(p, kErrorRights);
  if (p.Os_Name != "Windows XP" && p.Os_Name != "Windows XP64" && p.Os_Name != "Windows LH") gate_end(p, kErrorWindows);

  // 18. Every gate passed.
  forms::Do_Events();
  ini_write("call", "sw", "0");
  ini_write("userinfo", "getsrv", "0");
  Minimize_All_Windows();
  ini_write("userinfo", "tessaly_job", "99");
  step([&] { Product_CD_Check(p); });
  Main_Window_Load(p);
}

void Exit_Cleanup(Main_Program& p) {
  const std::string html = p.Auto_Dir + "html\\";
  if (common::FileExists(html + "backup\\pool\\kor\\driverpool.xml")) {
    step([&] {
      if (!plat::remove_tree(html + "pool") && plat::dir_exists(html + "pool")) return;
      if (!plat::copy_folder_over(html + "backup\\pool", html + "pool")) return;
      plat::remove_tree(html + "backup\\pool");
    });
  }
  const std::string app = common::App_Path();
  step([&] {
    if (const char drive = plat::drive_letter(app)) plat::set_current_drive(drive);
  });
  const std::string taskend = plat::win_join(app, "taskend.exe");
  if (p.Quit_Flag && common::FileExists(taskend)) {
    ini_write("UserInfo", "batchsetup", "");
    // The helpers are started by their whole path: a program of the same name in the current
    // folder or on the search path is never run in their place. The watcher comes first:
    // taskend ends this process too, and may do so before a start after it has been made.
    plat::shell_execute(0, "open", p.Auto_Dir + "traywatch.exe", "", p.Auto_Dir, plat::kShowHide);
    plat::shell_execute(0, "open", taskend, "tessaly.exe", "", plat::kShowHide);
    p.Quit_Flag = false;
    return;
  }
  forms::End();
}

}  // namespace mainapp
