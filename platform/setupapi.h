#pragma once
// The Setup API and configuration manager view of the machine's devices (devices/pnp.ini):
// device information sets over all setup classes, the registry properties of a device, and
// the node state of a device instance.
//
// A set is a snapshot taken when it is made; it lives until destroyed. Property reads follow
// the Windows contract: a property the device lacks gives ERROR_INVALID_DATA, a buffer too
// small ERROR_INSUFFICIENT_BUFFER with the size needed, an index past the end
// ERROR_NO_MORE_ITEMS. Texts are handed over in the machine's ANSI code page, each ended by
// a NUL (a multi-string list ends with one more).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace plat {

// SetupDiGetClassDevs flags the scan uses: DIGCF_PRESENT and DIGCF_ALLCLASSES.
constexpr uint32_t DIGCF_PRESENT = 0x02;
constexpr uint32_t DIGCF_ALLCLASSES = 0x04;

// SetupDiGetDeviceRegistryProperty properties.
constexpr uint32_t SPDRP_DEVICEDESC = 0x00;
constexpr uint32_t SPDRP_HARDWAREID = 0x01;
constexpr uint32_t SPDRP_COMPATIBLEIDS = 0x02;
constexpr uint32_t SPDRP_CLASS = 0x07;
constexpr uint32_t SPDRP_DRIVER = 0x09;

// Configuration manager results and node status bits.
constexpr uint32_t CR_SUCCESS = 0x00;
constexpr uint32_t CR_NO_SUCH_DEVINST = 0x0D;
constexpr uint32_t DN_STARTED = 0x00000008;
constexpr uint32_t DN_HAS_PROBLEM = 0x00000400;

// A device instance handle (DEVINST): an index into the machine's device list, plus one.
using DevInst = uint32_t;

class DevInfoSet {
 public:
  // SetupDiGetClassDevs(NULL, NULL, NULL, flags) with DIGCF_ALLCLASSES: every device of the
  // machine, or only the present ones with DIGCF_PRESENT.
  explicit DevInfoSet(uint32_t flags);

  // SetupDiEnumDeviceInfo: false (ERROR_NO_MORE_ITEMS) past the last device; else the
  // instance handle of the index-th device.
  bool enum_device(uint32_t index, DevInst& inst) const;

  // SetupDiGetDeviceRegistryProperty of the index-th device: ERROR_SUCCESS with the bytes in
  // buffer (buffer_size bytes at most) and *required the size needed; or an error code.
  long registry_property(uint32_t index, uint32_t property, uint32_t* type, std::string& buffer, uint32_t buffer_size,
                         uint32_t* required) const;

  size_t size() const { return devices_.size(); }

 private:
  std::vector<PnpDevice> all_;   // the whole list, for driver key numbering
  std::vector<size_t> devices_;  // indexes into all_
};

// CM_Get_DevNode_Status: CR_SUCCESS with the status bits and the problem number of a present
// device; CR_NO_SUCH_DEVINST for a device that is not present or a handle of nothing.
uint32_t cm_get_devnode_status(DevInst inst, uint32_t& status, uint32_t& problem);

}  // namespace plat
