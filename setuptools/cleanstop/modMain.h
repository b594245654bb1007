#pragma once
// cleanstop: clears the way when the system is taken off a machine. It closes
// the tray program's window, ends the system's running programs and deletes the
// scriptable web component and the page controls from the (WOW64) system
// folder.

#include <array>
#include <string_view>

#include "setuptools/shared/modStop.h"

namespace setuptools {

// Deleted from the system folder in this order.
constexpr std::array<std::string_view, 4> kStopFiles = {"webagent.dll", "updatectl.ocx", "updatectldown.ocx",
                                                        "setupctl.ocx"};
constexpr int kStopSettleMs = 1000;
constexpr int kFileDeletePauseMs = 100;

// Deletes a file when it exists (its attributes reset first), then lets
// messages run and waits kFileDeletePauseMs; a file that cannot be deleted
// stays, without a message.
void File_Delete_Wait(std::string_view file);

// The whole program.
void Cleanstop_Main();

}  // namespace setuptools
