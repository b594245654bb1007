#pragma once
// hwinstall.dll: the device-install library of the machine's maker, which the programs load
// from their program folder by full path. Texts are NUL-terminated strings in the machine's
// ANSI code page; numbers are 32-bit. The library works on the machine's device list
// (<machine>/devices/pnp.ini, see README.md) and logs every call to the event log with the
// kind "hwinstall".

#include <cstdint>

extern "C" {

// Installs the driver of the INF file, or of the first INF file of the folder, that names
// the present device with the given hardware ID. text, mode and flags are recorded only
// (the programs pass "none", 1 and 0). Gives 1 when the driver was installed, else 0;
// *restart becomes 1 when the INF's install section asks for a restart (Reboot or Restart),
// else 0.
int32_t UpdateDrv4PNPDevices(uint32_t owner, const char* hardware_id, const char* text, const char* inf_path,
                             int32_t mode, int32_t flags, int32_t* restart);

// Looks for a present device that hardware_id (or compatible_id) names: the same ID, or a
// less specific form of one of its hardware or compatible IDs. Gives 1 and writes that ID
// of the device, ended by a NUL, into buffer (at most 256 bytes with the NUL); gives 0 and
// leaves the buffer alone when there is none.
int32_t FindCompHardwareId(const char* hardware_id, const char* compatible_id, char* buffer);

// Removes the present device that hardware_id names together with its driver: the driver's
// facts leave the device list and the registry (the device's Driver value and its driver
// key below Control\Class). The hardware stays in the machine, so Windows finds the device
// again at once, without a driver (problem 28), ready for the next driver install. text and
// flags are recorded only (the programs pass " " and 0). Gives 1 when a device was removed,
// 0 when no present device fits.
int32_t RemoveDevice(const char* text, const char* hardware_id, int32_t flags);

// 1 when the machine has a present battery (a device of the class Battery), else 0.
int32_t Is_Notebook();

// The presence scan: adds to <Windows folder>\norvik_up.ini [SysInfo] hwtype (d desktop,
// n notebook, t tablet) and, for every present device, an entry in the section of its class
// ("unknown" for a device without a class) in the key form of the device probe: HWIDn,
// Versionn, DriverDaten, Providern, Statusn, DeviceNamen, and BusNon, DevNon, FuncNon for
// PCI devices; n is the first index that the section does not hold yet. text is recorded
// only (the programs pass the empty text).
void Get_Present(const char* text);

}  // extern "C"
