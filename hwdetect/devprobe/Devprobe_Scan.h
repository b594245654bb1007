#pragma once
// The device probe: finds the PCI functions through the kernel I/O driver, classifies them
// by class code, asks the setup services for each one's driver and state, and writes the
// device list INI norvik_up.ini in the Windows folder. devprobe.dll exports it as Devprobe.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scm.h"

namespace hwdetect {

// The service and device names of the kernel I/O driver, and its two files.
constexpr std::string_view kIoServiceName = "UserIO";
constexpr std::string_view kIoDeviceName = "\\\\.\\UserIO";
constexpr std::string_view kIoDriver32 = "UserIO.sys";
constexpr std::string_view kIoDriver64 = "UserIO64.sys";

// How often and how far apart the driver is tried, and the pause between bus walks.
constexpr int kIoDriverTries = 6;
constexpr int kIoDriverRetryMs = 500;
constexpr int kBusWalkRetryMs = 100;
constexpr int kBusWalks = 3;
constexpr int kBusCount = 10;
constexpr int kSlotCount = 256;

// The device table: 200 places, blocks of 10 from place 10, one block per category.
constexpr int kTablePlaces = 200;
constexpr int kBlockPlaces = 10;

// INI section of each block, by its base place / 10.
std::string_view Device_Category_Section(int base);

// The block base place of a class code; 0 when the function is not recorded.
int Device_Category_Of(uint8_t base_class, uint8_t sub_class);

struct Probe_Device {
  uint16_t vendor = 0;  // 0: a free place
  uint16_t device = 0;
  uint8_t revision = 0;
  int bus = 0;
  int dev = 0;
  int func = 0;
  std::string subsys;  // subsystem ID then subsystem vendor ID, 8 upper-case hex digits
};

// What the calling program lends the probe: letting its messages run, and its sleep.
struct Probe_Host {
  std::function<void()> pump;
  std::function<void(int)> sleep_ms;
};

class Device_Probe {
 public:
  // program_folder: where the driver files, hw_list.ini and hwrules.ini lie.
  Device_Probe(std::string program_folder, Probe_Host host = {});

  // 0 for a wrong access text (nothing happens) and when no bus walk could reach the
  // driver; 1 after a scan.
  int32_t Devprobe(std::string_view access);

  // The steps, for the library and its tests.
  bool SetupIoDriver(int mode);
  void ScanPciBus();
  std::string LookupDeviceName(uint16_t vendor, uint16_t device, std::string_view subsys) const;
  // 0 not listed by the setup services, 1 present without a readable node state,
  // 2 working, else the problem number.
  int ReadDriverInfo(uint16_t vendor, uint16_t device, std::string_view subsys, std::string_view revision,
                     std::string& description, std::string& version, std::string& date, std::string& provider) const;
  std::string ReadEnumClass(uint16_t vendor, uint16_t device, std::string_view subsys) const;
  void ReadEnumSubsys(uint16_t vendor, uint16_t device, std::string& subsys, std::string& revision) const;

  const std::array<Probe_Device, kTablePlaces>& table() const { return table_; }
  int found() const { return found_; }
  bool driver_reached() const { return driver_reached_; }

 private:
  bool StartIoDriver();
  void RemoveIoDriver();
  void pump() const;
  void sleep(int ms) const;

  std::string folder_;
  Probe_Host host_;
  std::array<Probe_Device, kTablePlaces> table_{};
  int found_ = 0;
  bool driver_reached_ = false;
  plat::DeviceFile device_;
};

}  // namespace hwdetect
