#pragma once
// The device-install library installed into a temporary machine's program folder, and the
// machine's device list written from a few lines.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/App_Path.h"
#include "temp_machine.h"

namespace commontest {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Norvik\\update";

// Copies the built hwinstall.dll into the program folder and makes that folder the
// program folder of this process (until the object goes).
class HwInstalled {
 public:
  explicit HwInstalled(const ncutest::TempMachine& m, bool with_library = true) {
    const auto dir = m.host(kProgramFolder);
    std::filesystem::create_directories(dir);
    if (with_library)
      std::filesystem::copy_file(ncutest::bin_path("hwinstall.dll"), dir / "hwinstall.dll",
                                 std::filesystem::copy_options::overwrite_existing);
    common::App_Path_Set(kProgramFolder);
  }
  ~HwInstalled() { common::App_Path_Set(""); }
  HwInstalled(const HwInstalled&) = delete;
  HwInstalled& operator=(const HwInstalled&) = delete;
};

// Writes <machine>/devices/pnp.ini.
inline void Write_Devices(const ncutest::TempMachine& m, std::string_view ini) {
  std::filesystem::create_directories(m.root() / "devices");
  std::ofstream(m.root() / "devices" / "pnp.ini", std::ios::binary) << ini;
}

}  // namespace commontest
