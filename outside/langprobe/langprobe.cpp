// langprobe: writes the user's group and the language facts into the settings file
// <Windows folder>\norvikcenter.ini: [LOGON] GROUP = "ADMIN" for an administrator (nothing
// for another user: the callers reset the value to "0" before they start the probe), and
// [OS] UI_lang and lang, the primary language ids of the UI and the system language as
// decimal text ("18" for Korean, "9" for English).

#include <string>

#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/profile.h"

int main() {
  const std::string ini = plat::win_join(plat::machine_fact("system", "windows_dir", "C:\\WINDOWS"), "norvikcenter.ini");
  const long long ui = plat::machine_fact_int("system", "ui_lang", 1033);
  const long long sys = plat::machine_fact_int("system", "system_lcid", ui);
  const bool admin = plat::machine_fact_flag("user", "admin");
  bool ok = plat::write_private_profile_string("OS", "UI_lang", std::to_string(ui & 0x3FF), ini);
  ok = plat::write_private_profile_string("OS", "lang", std::to_string(sys & 0x3FF), ini) && ok;
  if (admin) ok = plat::write_private_profile_string("LOGON", "GROUP", "ADMIN", ini) && ok;
  plat::log_event("langprobe", {{"action", "probe"}, {"group", admin ? "ADMIN" : ""}, {"ui_lang", std::to_string(ui & 0x3FF)}});
  return ok ? 0 : 1;
}
