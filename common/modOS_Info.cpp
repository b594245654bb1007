/*
 * Turns what Windows reports about itself into texts in Sys_Facts and into short codes.
 * Os_Short_Code picks a family from the platform name and, for XP, XP64 and LH, has
 * Os_Edition_Text fill the shared Os_Edition and Os_SP, then searches that text for fixed phrases.
 * The wording built in one function must therefore stay in step with the searches in the other.
 */
#include "common/modOS_Info.h"

#include "common/App_Path.h"
#include "common/System.h"
#include "common/hwinstall.h"
#include "common/vbXML.h"
#include "common/wow64.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "forms/loop.h"

namespace common {

void Win_Folders_Load(Sys_Facts& f) {
  f.Windows_Dir = plat::windows_dir();
  f.System_Dir = plat::system_dir();
}

void Os_Edition_Text(Sys_Facts& f) {
  auto plain = plat::get_version();
  if (!plain) return;
  if (plain->major != 5 && plain->major != 6) return;
  auto ex = plat::get_version_ex();
  if (!ex) return;
  // The personal suite bit marks a Home edition; every edition without it is worded as
  // Professional or Pro.
  const bool home = (ex->suite_mask & plat::VER_SUITE_PERSONAL) != 0;
  std::string edition;
  if (plain->major == 5) {
    if (plain->minor == 0)
      edition = "Windows 2000";
    else if (plain->minor == 1)
      edition = home ? "Windows XP Home Edition" : "Windows XP Professional Edition";
    else if (plain->minor == 2)
      edition = home ? "Windows XP Home 64 Edition" : "Windows XP Professional 64 Edition";
  } else {
    // A WOW64 folder exists only on 64-bit Windows, so a non-empty answer yields, for example,
    // "Windows LH Pro 64 Edition".
    const bool x64 = !Wow64_Dir_Get().empty();
    edition = std::string("Windows LH ") + (home ? "Home" : "Pro") + (x64 ? " 64" : " 32") + " Edition";
  }
  f.Os_Edition = edition;
  f.Os_SP = std::to_string(ex->sp_major);
}

int32_t Low_Word(int32_t value) { return value & 0xFFFF; }

std::string Null_Cut_Trim(std::string_view text) {
  const size_t nul = text.find('\0');
  std::string_view s = text.substr(0, nul);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string Os_Short_Code(Sys_Facts& f) {
  int16_t major = 0, minor = 0;
  std::string platform;
  System().WinVer(major, minor, platform);
  if (platform == "Windows ME") return "ME";
  if (platform == "Windows 98SE" || platform == "Windows 98") return "98";
  if (platform == "Windows 2000") return "2K";
  if (platform != "Windows XP" && platform != "Windows XP64" && platform != "Windows LH") return "XP";

  // Os_Edition_Text can return without writing, so old texts would otherwise be matched below. If
  // both stay empty, the searches fail and XP becomes "XP-PRO-SP0".
  f.Os_Edition.clear();
  f.Os_SP.clear();
  Os_Edition_Text(f);
  std::string plain, mce;
  if (platform == "Windows XP") {
    const bool home = f.Os_Edition.find("Windows XP Home Edition") != std::string::npos;
    plain = home ? "XP-HOME" : "XP-PRO";
    mce = home ? "MCE-HOME" : "MCE-PRO";
  } else if (platform == "Windows XP64") {
    const bool home = f.Os_Edition.find("Windows XP Home 64 Edition") != std::string::npos;
    plain = home ? "XP-HOME64" : "XP-PRO64";
    mce = home ? "MCE-HOME64" : "MCE-PRO64";
  } else {
    const bool home = f.Os_Edition.find("Windows LH Home") != std::string::npos;
    const bool x32 = f.Os_Edition.find("32") != std::string::npos;
    plain = std::string(home ? "LH-HOME" : "LH-PRO") + (x32 ? "32" : "64");
    mce = "MCE-" + plain;
  }
  // An XP Home machine with the media center metric at 1 and service pack 2 gives "MCE-HOME" and
  // then "MCE-HOME-SP2".
  std::string code = plat::get_system_metrics(plat::SM_MEDIACENTER) == 1 ? mce : plain;
  code += (!f.Os_SP.empty() && f.Os_SP != "0") ? "-SP" + f.Os_SP : "-SP0";
  return code;
}

std::string Machine_Kind_Get() {
  const std::string folder = App_Path();
  if (!folder.empty()) {
    // The first character serves as the drive letter, hence the test for an empty folder before
    // it.
    plat::set_current_drive(folder[0]);
    plat::set_current_dir(folder);
  }
  forms::Do_Events();
  // The tablet test comes first, so a tablet that would also count as a notebook gives "T".
  if (plat::get_system_metrics(plat::SM_TABLETPC) == 1) return "T";
  if (Is_Notebook() > 0) return "N";
  return "D";
}

std::string Model_Info_Load(Sys_Facts& f, std::string_view install_folder) {
  vbXML reader;
  reader.OpenXML(std::string(install_folder) + "driver.xml", 0);
  f.Model_Name = reader.ReadNode("//MODEL");
  f.Sub_Model = reader.ReadNode("//SUBMODEL");
  f.SubSys_No = reader.ReadNode("//SUBSYSNO");
  return f.Model_Name;
}

std::string Info_Version_Get() { return "1.0"; }

}  // namespace common
