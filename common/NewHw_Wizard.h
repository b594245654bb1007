#pragma once
// Closing the platform's new-hardware wizard, which may stand open after Windows found new
// hardware and get in the way of driver installs: the process that owns the wizard's window
// of class "NewDevClass" has every titled top-level window closed.

#include <cstdint>
#include <string_view>

#include "platform/window.h"

namespace common {

// Finds the wizard's process (Window_Process_Wait("NewDevClass", "")) and, when there is
// one, runs NewHw_Window_Enum over every top-level window with that process id.
void NewHw_Wizard_Close();

// The id of the process that owns the top-level window of this class with exactly this
// title (an empty title matches only an empty one), or 0. When the first look finds
// nothing, lets messages run, waits 10 ms and looks once more.
uint32_t Window_Process_Wait(std::string_view class_name, std::string_view title);

// The enumeration callback: a titled window of the wizard process (parameter) is sent
// WM_CLOSE, and the call returns when the window has handled it; untitled windows are
// passed over. Always 1, so that the enumeration goes on to the end.
int32_t NewHw_Window_Enum(plat::Hwnd window, uint32_t wizard_pid);

}  // namespace common
