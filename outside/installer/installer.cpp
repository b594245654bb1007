// installer: stands in for the installers of updates and for the outside programs that an
// install run ends or watches. Its actions come from the trailer appended to its own file
// (trailer.h; tools/instmaker writes it): registry values, files (so that one installer can
// unpack another, as a self-extracting package does), lingering, a child program, a window
// with a caption ("Attention"), the exit code, a device's driver installed through the
// device-install library as a driver package does. Every action is written to the event log
// (kind "installer", with the program's exe name).
//
// Without a trailer it is an idle program (the main program tessaly.exe, ikernel.exe,
// Rtlupd.exe): it opens a hidden window captioned with its exe name and runs until it gets
// WM_CLOSE or is ended.

#include <chrono>
#include <string>

#include "outside/installer/actions.h"
#include "outside/installer/trailer.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kMessageWaitMs = 1000;

}  // namespace

int main() {
  const std::string program = plat::program_path();
  std::string exe = plat::ascii_lower(plat::win_file_name(program));
  if (exe.empty()) exe = "installer";
  installer::set_log_identity("installer", exe);
  using installer::log_action;
  using installer::open_window;
  using installer::run_action;
  using installer::run_messages_for;
  log_action("start", {{"program", program}, {"args", plat::command_arguments()}, {"cwd", plat::current_dir()}});
  std::optional<std::string> self = program.empty() ? std::nullopt : plat::read_file(program);
  if (!self) self = plat::host_read("/proc/self/exe");
  const std::string file = self ? *self : std::string();
  const auto actions = installer::trailer_read(file);
  if (!installer::body_length(file)) {
    // An idle program: it stays until it is closed or ended.
    if (!open_window(plat::win_file_name(program), false)) plat::exit_process(1);
    for (;;) run_messages_for(kMessageWaitMs);
  }
  uint32_t exit_code = 0;
  for (const auto& a : actions) run_action(a, exit_code);
  log_action("exit", {{"code", std::to_string(exit_code)}});
  plat::exit_process(exit_code);
}
