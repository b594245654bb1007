#pragma once
// The device-install library hwinstall.dll of the program folder. Each routine binds the
// library by its full path (<program folder>\hwinstall.dll, never a bare name) at its first
// call. When the library or the routine cannot be bound, the call fails like any failing
// step: it gives 0 and writes nothing. Texts pass in the machine's ANSI code page.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace common {

// Non-zero: the driver of the INF file (or folder) is installed for the present device with
// that hardware ID; restart becomes non-zero when Windows must restart to finish.
int32_t UpdateDrv4PNPDevices(plat::Hwnd owner, std::string_view hardware_id, std::string_view text,
                             std::string_view inf_path, int32_t mode, int32_t flags, int32_t& restart);

// Non-zero: buffer (made 256 bytes long when shorter) holds, ended by a NUL, the hardware ID
// of a present device that the given ID names; zero: no such device, buffer unchanged.
int32_t FindCompHardwareId(std::string_view hardware_id, std::string_view compatible_id, std::string& buffer);

// Removes the present device with that hardware ID together with its installed driver. text
// and flags are passed on as given (the programs pass " " and 0). The library's result.
int32_t RemoveDevice(std::string_view text, std::string_view hardware_id, int32_t flags);

// Above zero: the machine is a notebook.
int32_t Is_Notebook();

// The presence scan into <Windows folder>\norvik_up.ini.
void Get_Present(std::string_view text);

}  // namespace common
