#pragma once
// Retiring the older hardware finder at the first instance's start: its windows closed by
// their title (hwfind.ini) and its Uninstall entry removed (display name holding hw_msg2).

#include <string>
#include <string_view>

namespace mainapp {

struct Main_Program;

// The whole removal; any failure ends it quietly.
void Old_Finder_Remove(const Main_Program& p);

// [hwfind] <user language code> of <autodir>hwfind.ini; empty when the file or key is missing.
std::string HwFind_Title_Read(const Main_Program& p);

// Deletes the first Uninstall subkey whose trimmed DisplayName is not empty and contains the
// text (any case).
void Uninstall_Entry_Delete(std::string_view text);

// Deletes a key of HKEY_LOCAL_MACHINE that has no subkeys.
void Reg_Key_Delete(std::string_view key);

}  // namespace mainapp
