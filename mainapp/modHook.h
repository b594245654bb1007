#pragma once
// The main window's hook: a second start's switch handed over by WM_COMMAND (restore) and
// WM_COPYDATA (the switch text), and the device changes that reopen a running page job's
// page when the product CD goes into or out of the setup folder's drive.

#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace mainapp {

struct Main_Windows;

// dwData of the switch text, and the receiver's buffer.
inline constexpr uint64_t kCopyDataSwitch = 3;
inline constexpr size_t kCopyDataBuffer = 255;
// The caption a second start gives its own window before it looks for the first one.
inline constexpr std::string_view kDuplicatedCaption = "It's duplicated window...";

void Main_Wnd_Hook(Main_Windows& w);
void Main_Wnd_Unhook(Main_Windows& w);
// The subclass procedure: handles its three messages, then passes every message on (nullopt).
std::optional<int64_t> Main_Wnd_Proc(Main_Windows& w, const plat::WindowMessage& m);
void CopyData_Receive(Main_Windows& w, const plat::WindowMessage& m);

// Letters of the drives whose bits are set in the mask (bit 0 "A").
std::string Drive_Letters_Get(uint32_t mask);
// The platform's drive type number as text: 1 "USB", 2 "Removable", 3 "Fixed", 4 "Remote",
// 5 "CD", 6 "RAM disk", else "[ Unknown ]".
std::string Drive_Kind_Text(uint32_t type);
// A CD arrived ("in") or left ("out") drive letter.
void CD_InOut_Handle(Main_Windows& w, std::string_view letter, std::string_view action);

}  // namespace mainapp
