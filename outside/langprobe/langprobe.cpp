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
#include "platform/sysinfo.h"

int main() {
  const std::string ini = plat::win_join(plat::windows_dir(), "norvikcenter.ini");
  const unsigned ui = plat::system_default_ui_language();
  const unsigned sys = plat::system_default_lcid();
  const bool admin = plat::machine_fact_flag("user", "admin", true);
  bool ok = plat::write_private_profile_string("OS", "UI_lang", std::to_string(ui & 0x3FF), ini);
  ok = plat::write_private_profile_string("OS", "lang", std::to_string(sys & 0x3FF), ini) && ok;
  if (admin) ok = plat::write_private_profile_string("LOGON", "GROUP", "ADMIN", ini) && ok;
  plat::log_event("langprobe",
                  {{"action", "probe"}, {"group", admin ? "ADMIN" : ""}, {"ui_lang", std::to_string(ui & 0x3FF)}});
  return ok ? 0 : 1;
}
