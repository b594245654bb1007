/*
 * Retires an older finder during the start: closes its windows by title, then deletes its
 * uninstall entry from the registry. Old_Finder_Remove takes the title from hwfind.ini and the
 * entry's text from msg_lang.xml, and skips the step whose text is blank.
 */
#include "mainapp/mod_OldFinder.h"

#include <exception>

#include "common/Module1.h"
#include "common/mod_Delreg.h"
#include "common/modregistry.h"
#include "mainapp/Main_Program.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_Msg.h"
#include "platform/text.h"

namespace mainapp {

namespace {

constexpr std::string_view kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

}  // namespace

std::string HwFind_Title_Read(const Main_Program& p) {
  if (!common::FileExists(p.Auto_Dir + "hwfind.ini")) return {};
  return common::HwFind_Ini_Read(p.Auto_Dir, "hwfind", User_Lang_Code());
}

void Reg_Key_Delete(std::string_view key) { common::Reg_Key_Del(plat::HKEY_LOCAL_MACHINE, key); }

// The text must not be empty: an empty one is found in every name, so the first entry with a
// DisplayName would be deleted.
void Uninstall_Entry_Delete(std::string_view text) {
  plat::HKey key = 0;
  common::Reg_Key_Open(plat::HKEY_LOCAL_MACHINE, kUninstallKey, key);
  if (!key) return;
  const std::string wanted = plat::ascii_upper(text);
  std::string name;
  for (long i = 0;; ++i) {
    const long rc = common::Reg_Key_Enum(key, i, name);
    if (rc != 0) break;
    const std::string sub = std::string(kUninstallKey) + "\\" + common::Null_Cut(name);
    const std::string shown = plat::trim(Reg_String_Read(plat::HKEY_LOCAL_MACHINE, sub, "DisplayName"), " ");
    if (shown.empty() || plat::ascii_upper(shown).find(wanted) == std::string::npos) continue;
    Reg_Key_Delete(sub);
    // A deletion shifts the indexes of the later subkeys, so the walk ends with the first match.
    break;
  }
  plat::reg_close_key(key);
}

void Old_Finder_Remove(const Main_Program& p) {
  try {
    const std::string title = HwFind_Title_Read(p);
    const std::string text = plat::trim(Lang_Msg_Get(p, "hw_msg2"), " ");
    if (!plat::trim(title, " ").empty()) common::Window_Close_All(title);
    if (!text.empty()) Uninstall_Entry_Delete(text);
  } catch (const std::exception&) {
    // Retiring the older finder never stops the start.
  }
}

}  // namespace mainapp
