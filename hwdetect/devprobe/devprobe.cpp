// devprobe.dll: the device probe library. One export, Devprobe, by name.

#include <cstdint>
#include <memory>

#include "hwdetect/devprobe/Devprobe_Scan.h"
#include "platform/ansi.h"
#include "platform/library.h"
#include "platform/path.h"

#define DEVPROBE_EXPORT __attribute__((visibility("default")))

extern "C" DEVPROBE_EXPORT int32_t Devprobe(const char* access);

namespace {

// The device table lives as long as the library in the calling process.
hwdetect::Device_Probe& probe() {
  static hwdetect::Device_Probe p(plat::win_parent(plat::module_path_of(reinterpret_cast<const void*>(&Devprobe))));
  return p;
}

}  // namespace

extern "C" DEVPROBE_EXPORT int32_t Devprobe(const char* access) {
  return probe().Devprobe(access ? plat::from_ansi(access) : std::string());
}
