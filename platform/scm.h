#pragma once
// The machine's service control manager, for the kernel-driver services that programs
// install for a while (the I/O driver the device probe uses), and the devices those
// drivers offer.
//
// A service is its key HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name> (Type,
// Start, ErrorControl, ImagePath, DisplayName), which appears with CreateService and goes
// with DeleteService. A running service is a file run/services/<name> naming the device
// its driver offers. A service deleted while it runs is marked and goes when it stops.
//
// Kernel driver files are stand-ins of ours: a text file whose first line is
// "NCU-KERNEL-DRIVER" with the lines device=<device name> and bits=<32|64>. Starting a
// driver whose bits are not the machine's fails with ERROR_BAD_EXE_FORMAT, as a driver
// of the other bitness does on Windows.
//
// machine.ini:
//   [scm] start_fails=N   the first N service starts on this machine fail with
//                         ERROR_SERVICE_REQUEST_TIMEOUT (the count is kept in run/)
//
// Every call that changes a service logs an event of kind "scm" (op, service, result).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pci.h"
#include "platform/winerror.h"

namespace plat {

constexpr uint32_t SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr uint32_t SERVICE_ALL_ACCESS = 0xF01FF;
constexpr uint32_t SERVICE_KERNEL_DRIVER = 0x1;
constexpr uint32_t SERVICE_DEMAND_START = 0x3;
constexpr uint32_t SERVICE_ERROR_NORMAL = 0x1;
constexpr uint32_t SERVICE_CONTROL_STOP = 0x1;
constexpr uint32_t SERVICE_STOPPED = 0x1;
constexpr uint32_t SERVICE_RUNNING = 0x4;

// The first line of a kernel driver stand-in file.
constexpr std::string_view kKernelDriverMark = "NCU-KERNEL-DRIVER";

// A handle of the manager or of a service (SC_HANDLE); 0 is none.
using ScHandle = uint32_t;

// OpenSCManager: an administrator only (machine.ini [user] admin); else 0 and
// ERROR_ACCESS_DENIED in *error.
ScHandle open_sc_manager(uint32_t access, long* error = nullptr);

// CreateService: ERROR_SERVICE_EXISTS when a service of that name exists (also one marked
// for deletion: ERROR_SERVICE_MARKED_FOR_DELETE).
ScHandle create_service(ScHandle scm, std::string_view name, std::string_view display_name, uint32_t access,
                        uint32_t type, uint32_t start, uint32_t error_control, std::string_view image_path,
                        long* error = nullptr);

// OpenService: ERROR_SERVICE_DOES_NOT_EXIST for an unknown name.
ScHandle open_service(ScHandle scm, std::string_view name, uint32_t access, long* error = nullptr);

// StartService: ERROR_SUCCESS; ERROR_SERVICE_ALREADY_RUNNING; ERROR_FILE_NOT_FOUND (no
// driver file); ERROR_BAD_EXE_FORMAT (not a driver, or the wrong bitness);
// ERROR_SERVICE_REQUEST_TIMEOUT (the fault switch).
long start_service(ScHandle service);

// ControlService(SERVICE_CONTROL_STOP): ERROR_SERVICE_NOT_ACTIVE when it does not run.
long stop_service(ScHandle service);

// DeleteService: the key goes now, or when the running service stops.
long delete_service(ScHandle service);

// QueryServiceStatus's current state: SERVICE_RUNNING or SERVICE_STOPPED; 0 for a bad handle.
uint32_t service_state(ScHandle service);

// CloseServiceHandle.
bool close_service_handle(ScHandle handle);

// True when a service of that name exists (its key is there).
bool service_exists(std::string_view name);

// A device that a running driver offers ("\\.\UserIO"), opened by CreateFile.
class DeviceFile {
 public:
  DeviceFile() = default;
  ~DeviceFile();
  DeviceFile(DeviceFile&& o) noexcept;
  DeviceFile& operator=(DeviceFile&& o) noexcept;
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;

  // CreateFile("\\.\<device>", ..., share, OPEN_EXISTING): ERROR_FILE_NOT_FOUND when no
  // running driver offers it, ERROR_SHARING_VIOLATION when it is open and either side asks
  // for it unshared (share 0). The open holds across processes until close.
  static DeviceFile open(std::string_view name, uint32_t share, long* error = nullptr);

  bool valid() const { return fd_ >= 0; }

  // DeviceIoControl: false when the driver has stopped or does not know the code; else true
  // with what it answered in out (out_size bytes at most) and its length in returned.
  bool io_control(uint32_t code, std::string_view in, size_t out_size, std::string& out, uint32_t& returned) const;

  void close();

 private:
  int fd_ = -1;
  std::string running_;                 // host path of the serving driver's run file
  std::vector<PciFunction> functions_;  // the bus as the driver found it at open
};

// The I/O driver's one request: input the bus number and the slot value (device number in
// bits 0-4, function number in bits 5-7) as two 32-bit values; output the 256 bytes of the
// function's configuration space, or nothing when no function answers there.
constexpr uint32_t kIoctlPciConfigRead = 0x80002000;

}  // namespace plat
