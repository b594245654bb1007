#include "hwdetect/mod_main.h"

#include "common/App_Path.h"
#include "common/ShellAndWait.h"
#include "common/System.h"
#include "common/hwinstall.h"
#include "forms/loop.h"
#include "hwdetect/mod_DriverXml.h"
#include "hwdetect/mod_Helpers.h"
#include "hwdetect/mod_Model.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace hwdetect {

namespace {

std::string with_backslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Starts the language probe hidden and waits for it, within a bound; the GROUP value it
// left, or "" when it did not end in time.
std::string run_langprobe(const Hw_Scan& s) {
  Center_Ini_Write(s, "LOGON", "GROUP", "0");
  forms::Do_Events();
  plat::Process p = plat::start_process("\"" + s.Program_File("langprobe.exe") + "\"", plat::kShowHide);
  if (p.valid()) {
    int waited = 0;
    while (p.exit_code() == plat::STILL_ACTIVE) {
      if (waited >= kLangprobeLimitMs) {
        plat::log_event("hwscan", {{"wait", "langprobe"}, {"result", "gave up"}});
        return {};
      }
      // On the virtual clock the step also gives the probe its length in real time, so a
      // loaded machine cannot run the bound out before the probe had its time.
      common::Process_Poll(p, kLangprobeStepMs);
      waited += kLangprobeStepMs;
    }
    p.close();
    forms::Do_Events();
  }
  return Center_Ini_Read(s, "LOGON", "GROUP");
}

void language_folder(Hw_Scan& s) {
  const bool user_locale = s.Platform == "Windows XP64" || s.Platform == "Windows LH";
  const uint32_t lcid = user_locale ? plat::user_default_lcid() : plat::system_default_lcid();
  Lang_Folder_Name(s, std::to_string(lcid & 0x3FF));
  if (s.Lang_Folder == "etc") s.Lang_Folder = "eng";
}

}  // namespace

int Main(Hw_Scan& s, std::string_view command_line) {
  if (plat::previous_instance()) return 0;
  s.Program_Dir = common::App_Path();
  s.Windows_Dir = plat::windows_dir();
  s.Settings_Path = plat::win_join(s.Windows_Dir, "norvikcenter.ini");
  s.Rules = Hw_Rules_Load(s.Program_File(kRulesFile));

  Center_Ini_Write(s, "userinfo", "tessaly_job", "99");
  s.Output_Dir = with_backslash(Center_Ini_Read(s, "autoplay", "inst_path"));

  const std::string group = run_langprobe(s);
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, s.Platform);
  language_folder(s);

  Center_Ini_Write(s, "LOGON", "GROUP", "0");
  if (!plat::iequals(plat::trim(group), "ADMIN")) return 0;
  if (s.Platform != "Windows XP" && s.Platform != "Windows XP64" && s.Platform != "Windows LH") return 0;

  s.Output_Dir = with_backslash(s.Output_Dir.empty() ? s.Program_Dir : s.Output_Dir);
  const std::string command = plat::trim(command_line);
  if (File_Open_Check(s.Program_File("check.exe")))
    plat::start_process("\"" + s.Program_File("check.exe") + "\"", plat::kShowHide);

  if (plat::ascii_upper(command) == "-MODEL") {
    const std::string path = s.Output_Dir + std::string(kDriverXml);
    Driver_Xml_Create(s, path);
    Model_Detect(s);
    Driver_Xml_Save(s, path);
    return 0;
  }
  // A folder given on the command line is used as given: the caller ends it with "\".
  if (!command.empty() && command.front() != '-') s.Output_Dir = command;

  const std::string ini = s.Device_Ini();
  // The probe file of the last good scan is kept in memory until this scan has reached the
  // I/O driver: a model run reads its subsystem.
  const std::optional<std::string> previous_ini = plat::read_file(ini);
  if (plat::file_exists(ini)) {
    plat::set_attributes(ini, plat::kAttrArchive);
    plat::delete_file(ini);
  }
  if (const char d = plat::drive_letter(s.Program_Dir)) plat::set_current_drive(d);
  plat::set_current_dir(s.Program_Dir);
  using DevprobeFn = int32_t (*)(const char*);
  if (auto probe = plat::bind_library_export<DevprobeFn>(s.Program_File("devprobe.dll"), "Devprobe")) {
    const std::string access = plat::to_ansi(s.Rules.access);
    // A bus walk that never reached the I/O driver would write a list without its PCI
    // devices: the list of the last good scan stays.
    if (probe(access.c_str()) == 0) {
      if (previous_ini) plat::write_file(ini, *previous_ini);
      plat::log_event("hwscan", {{"devprobe", "0"}, {"result", "device list kept"}});
      return 0;
    }
  }
  common::Get_Present("");
  s.Inst_Path = with_backslash(Center_Ini_Read(s, "autoplay", "inst_path"));
  if (s.Inst_Path.empty()) s.Inst_Path = "\\";
  HW_Scan_Run(s);
  return 0;
}

}  // namespace hwdetect
