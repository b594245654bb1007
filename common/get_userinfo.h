#pragma once
// The settings file norvikcenter.ini in the Windows folder: the blackboard that every program
// of the system reads and writes. Nothing is cached across a read and nothing locks it at
// this level (each write is one private-profile call, which the platform keeps whole).

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// <Windows folder>\norvikcenter.ini.
std::string settings_file_path();

// The value of [section] key, at most 127 bytes of its ANSI form, ended at its first NUL;
// the empty text when the file, the section or the key is missing. Neither trims nor
// changes case.
std::string Center_Ini_Read(std::string_view section, std::string_view key);

// [section] key of another settings file (cdver.ini, hwfind.ini): read as Center_Ini_Read
// reads; the empty text when the file, the section or the key is missing.
std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path);

// Sets [section] key, creating file and section when missing; the empty text leaves the key
// present with an empty value. True on success; callers ignore it.
bool Center_Ini_Write(std::string_view section, std::string_view key, std::string_view value);

// [userinfo] current: the state of the tray update cycle.
std::string Current_State_Get();

// [userinfo] opt, after letting pending messages run; seeds [userinfo] opt_tmp with it when
// opt_tmp is empty.
std::string Update_Option_Get();

// How long the start sequence waits for a running hardware scan before it ends the scan and
// goes on: a scan that hangs must not hold the update cycle for good.
inline constexpr int64_t kHwScanWaitLimitMs = 5 * 60 * 1000;

// When the program is online (Online_Flag): makes the program folder current, waits, letting
// messages run, until no process matches "hwscan.exe" or kHwScanWaitLimitMs has passed,
// then ends any that does (get_userinfo_hwscan.cpp).
void HwScan_Wait_End(bool Online_Flag);

}  // namespace common
