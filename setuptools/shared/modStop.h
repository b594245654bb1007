#pragma once
// Stopping the system's running programs, shared by the programs that replace
// or remove its files (the uninstall stop, the self-updater, the disc program).

#include <array>
#include <string_view>

namespace setuptools {

constexpr std::string_view kTrayWindowTitle = "Tessaly Main Tray";

// Ended in this order, each by the end of its exe name.
constexpr std::array<std::string_view, 4> kStopPrograms = {"TessalyMainCenter.exe", "updcenter.exe", "tessaly.exe",
                                                           "traywatch.exe"};

// Finds the top-level window with exactly that title and sends it WM_CLOSE,
// waiting until it has handled it (within the platform's bound); nothing when
// there is none.
void Window_Close_ByTitle(std::string_view title);

}  // namespace setuptools
