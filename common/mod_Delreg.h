#pragma once
// Helpers the tray program uses at its start and around installs.

#include <string>
#include <string_view>

namespace common {

// A key of hwfind.ini in the install folder (which ends with "\"): the file keeps, in section
// "hwfind", the window title of the older hardware finder per language code. Read like the
// settings file: empty default, 128-character buffer, at most 127 bytes, cut at the first NUL.
std::string HwFind_Ini_Read(std::string_view install_folder, std::string_view section, std::string_view key);

// Window helpers (mod_Delreg_windows.cpp).

// Runs NewHw_Wizard_Close (NewHw_Wizard.h); any failure it raises is ignored.
void NewHw_Wizard_Close_Try();

// How often Window_Close_All looks for the title before it gives up on a window that stays.
constexpr int kWindowCloseAllAttempts = 100;

// Finds a top-level window with exactly this title (any class), sends it WM_CLOSE, lets
// messages run, sleeps 10 ms and looks again, while such a window exists; at most
// kWindowCloseAllAttempts rounds, and no further round after a window that did not answer
// within the platform's bound.
void Window_Close_All(std::string_view title);

}  // namespace common
