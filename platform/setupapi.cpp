/*
 * Answers device queries from the list that pnp_devices() returns. A DevInfoSet keeps that list
 * plus the positions that pass the flag filter: callers count through the filtered positions,
 * while handles refer to the whole list. cm_get_devnode_status takes such a handle but fetches the
 * list anew, so a handle fits as long as the list keeps its order.
 */
#include "platform/setupapi.h"

#include "platform/ansi.h"
#include "platform/pci.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace plat {

DevInfoSet::DevInfoSet(uint32_t flags) : all_(pnp_devices()) {
  for (size_t i = 0; i < all_.size(); ++i)
    if (!(flags & DIGCF_PRESENT) || all_[i].present) devices_.push_back(i);
}

bool DevInfoSet::enum_device(uint32_t index, DevInst& inst) const {
  if (index >= devices_.size()) return false;
  // The handle comes from the position in the whole list, not from index: with devices 0 and 2
  // present and 1 absent, index 1 gives handle 3.
  inst = static_cast<DevInst>(devices_[index] + 1);
  return true;
}

long DevInfoSet::registry_property(uint32_t index, uint32_t property, uint32_t* type, std::string& buffer,
                                   uint32_t buffer_size, uint32_t* required) const {
  if (index >= devices_.size()) return ERROR_NO_MORE_ITEMS;
  const PnpDevice& d = all_[devices_[index]];
  std::string data;
  uint32_t kind = REG_SZ;
  auto multi = [&](const std::vector<std::string>& list) {
    kind = REG_MULTI_SZ;
    // Two ids "A" and "B" become A, NUL, B, NUL, NUL: five bytes.
    for (const auto& s : list) data += to_ansi(s) + '\0';
    data += '\0';
  };
  switch (property) {
    case SPDRP_DEVICEDESC:
      if (d.description.empty()) return ERROR_INVALID_DATA;
      data = to_ansi(d.description) + '\0';
      break;
    case SPDRP_HARDWAREID:
      if (d.hardware_ids.empty()) return ERROR_INVALID_DATA;
      multi(d.hardware_ids);
      break;
    case SPDRP_COMPATIBLEIDS:
      if (d.compatible_ids.empty()) return ERROR_INVALID_DATA;
      multi(d.compatible_ids);
      break;
    case SPDRP_CLASS:
      if (d.class_name.empty()) return ERROR_INVALID_DATA;
      data = to_ansi(d.class_name) + '\0';
      break;
    case SPDRP_DRIVER: {
      const std::string key = pnp_driver_key(d, all_);
      if (key.empty()) return ERROR_INVALID_DATA;
      data = key + '\0';
      break;
    }
    default: return ERROR_INVALID_DATA;
  }
  if (type) *type = kind;
  // The size goes out before the length check, so a caller told ERROR_INSUFFICIENT_BUFFER can
  // retry with it; buffer stays untouched then.
  if (required) *required = static_cast<uint32_t>(data.size());
  if (data.size() > buffer_size) return ERROR_INSUFFICIENT_BUFFER;
  buffer = data;
  return ERROR_SUCCESS;
}

uint32_t cm_get_devnode_status(DevInst inst, uint32_t& status, uint32_t& problem) {
  const auto all = pnp_devices();
  if (inst == 0 || inst > all.size()) return CR_NO_SUCH_DEVINST;
  const PnpDevice& d = all[inst - 1];
  if (!d.present) return CR_NO_SUCH_DEVINST;
  problem = static_cast<uint32_t>(d.problem);
  status = d.problem ? DN_HAS_PROBLEM : DN_STARTED;
  return CR_SUCCESS;
}

}  // namespace plat
