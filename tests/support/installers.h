#pragma once
// Installers for tests: the installer stand-in of the build with an action trailer, written
// into a machine or kept as bytes (the update server serves them).

#include <string>
#include <string_view>
#include <vector>

#include "outside/installer/trailer.h"
#include "platform/hostfile.h"
#include "programs.h"
#include "temp_machine.h"

namespace ncutest {

// The actions of one installer, built in order.
struct Installer {
  std::vector<installer::Action> actions;
  Installer& reg(std::string key, std::string name, std::string value) {
    actions.push_back({"reg", {std::move(key), std::move(name), "sz", std::move(value)}, ""});
    return *this;
  }
  Installer& file(std::string win, std::string bytes) {
    actions.push_back({"file", {std::move(win)}, std::move(bytes)});
    return *this;
  }
  Installer& linger(int ms) {
    actions.push_back({"linger", {std::to_string(ms)}, ""});
    return *this;
  }
  Installer& child(std::string cmdline) {
    actions.push_back({"child", {std::move(cmdline)}, ""});
    return *this;
  }
  Installer& window(std::string caption) {
    actions.push_back({"window", {std::move(caption)}, ""});
    return *this;
  }
  Installer& exit(int code) {
    actions.push_back({"exit", {std::to_string(code)}, ""});
    return *this;
  }
  // The installer's bytes: the stand-in program of the build and the trailer.
  std::string bytes() const {
    const auto program = plat::host_read(bin_path("installer"));
    const auto trailer = installer::trailer_build(actions);
    if (!program || !trailer) return {};
    return std::string(installer::trailer_strip(*program)) + *trailer;
  }
};

// The stand-in without actions (an idle program: tessaly.exe, ikernel.exe, Rtlupd.exe).
inline std::string idle_program() {
  const auto program = plat::host_read(bin_path("installer"));
  return program ? std::string(installer::trailer_strip(*program)) : std::string();
}

}  // namespace ncutest
