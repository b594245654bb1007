// winprobe: a program for tests of processes and windows across programs. It logs how it
// was started (event "winprobe", action "start": command line, arguments, current folder,
// show state, program path, the descriptors it was given beyond the standard three) and then,
// by its arguments:
//   -exit N          exit code (at once without a window, else when the window closes)
//   -sleep MS        without a window: run this long before exiting
//   -return          without a window: return the exit code from main (as most programs
//                    end) rather than through exit_process
//   -class C         open a window of class C ...
//   -caption T       ... with caption T
//   -hang            with a window: never let messages run
//   -ignoreclose     WM_CLOSE is answered but the window stays
//   -callback T      on WM_COMMAND, first send WM_COPYDATA "callback" to the window
//                    captioned T and answer with its result
//   -style N         the window's style (WS_* bits, decimal)
//   -load PATH       load the library at the full Windows path first (logged as action
//                    "loaded" with its error code)
// Every message the window gets is logged (action = message name, wparam, data, id).
// Answers: WM_COPYDATA gives the data's length, WM_COMMAND gives wparam + 1.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/events.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tools/cli.h"

namespace {

constexpr std::string_view kUsage =
    "usage: winprobe [-exit N] [-sleep MS] [-return] [-class C] [-caption T] [-hang] [-ignoreclose]\n"
    "                [-callback T] [-style N] [-load PATH] [ANY ARGUMENT...]\n";

std::string msg_name(uint32_t msg) {
  switch (msg) {
    case plat::WM_CLOSE: return "close";
    case plat::WM_COMMAND: return "command";
    case plat::WM_COPYDATA: return "copydata";
    case plat::WM_DEVICECHANGE: return "devicechange";
    case plat::WM_STYLECHANGED: return "stylechanged";
    default: return std::to_string(msg);
  }
}

std::string host_cwd() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// What the descriptors above the standard three lead to ("pipe:[1234]" ...), " " between them,
// as the program found them when it started.
std::string inherited_descriptors() {
  std::string out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = e.path().filename().string();
    if (name == "0" || name == "1" || name == "2") continue;
    std::error_code rc;
    const std::string target = std::filesystem::read_symlink(e.path(), rc).string();
    if (target.find("/proc/") != std::string::npos && target.find("/fd") != std::string::npos) continue;
    out += (out.empty() ? "" : " ") + target;
  }
  return out;
}

}  // namespace

int main() {
  const std::string descriptors = inherited_descriptors();
  const auto args = plat::split_arguments(plat::command_arguments());
  // It stands in for other programs, so it takes whatever command line they are given and
  // logs it; only a lone --help or -h is its own.
  if (args.size() == 1 && cli::asks_help(args[0])) return cli::usage(kUsage, true, 2);
  std::string cls, caption, callback, library;
  uint32_t exit_code = 0;
  int sleep_ms = 0;
  uint32_t style = 0;
  bool hang = false, ignore_close = false, has_window = false, from_main = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string next = i + 1 < args.size() ? args[i + 1] : "";
    if (a == "-exit")
      exit_code = static_cast<uint32_t>(plat::parse_int(next).value_or(0)), ++i;
    else if (a == "-sleep")
      sleep_ms = static_cast<int>(plat::parse_int(next).value_or(0)), ++i;
    else if (a == "-style")
      style = static_cast<uint32_t>(plat::parse_int(next).value_or(0)), ++i;
    else if (a == "-class")
      cls = next, has_window = true, ++i;
    else if (a == "-caption")
      caption = next, has_window = true, ++i;
    else if (a == "-callback")
      callback = next, ++i;
    else if (a == "-load")
      library = next, ++i;
    else if (a == "-hang")
      hang = true;
    else if (a == "-return")
      from_main = true;
    else if (a == "-ignoreclose")
      ignore_close = true;
  }
  plat::log_event("winprobe", {{"action", "start"},
                               {"cmdline", plat::command_line()},
                               {"args", plat::command_arguments()},
                               {"cwd", plat::current_dir()},
                               {"show", plat::show_state_name(plat::startup_show_state())},
                               {"program", plat::program_path()},
                               {"hostcwd", host_cwd()},
                               {"previnstance", plat::previous_instance() ? "1" : "0"},
                               {"descriptors", descriptors}});
  if (!library.empty()) {
    long error = 0;
    plat::bind_library_export(library, "DllRegisterServer", &error);
    plat::log_event("winprobe", {{"action", "loaded"}, {"path", library}, {"error", std::to_string(error)}});
  }
  if (!has_window) {
    if (sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    if (from_main) return static_cast<int>(exit_code);
    plat::exit_process(exit_code);
  }

  bool open = true;
  const plat::Hwnd me = plat::create_window(
      cls, caption, true, 0,
      [&](const plat::WindowMessage& m) -> int64_t {
        plat::log_event("winprobe", {{"action", msg_name(m.msg)},
                                     {"wparam", std::to_string(m.wparam)},
                                     {"data", m.msg == plat::WM_STYLECHANGED ? std::to_string(m.lparam) : m.data},
                                     {"id", std::to_string(m.copydata_id)}});
        switch (m.msg) {
          case plat::WM_CLOSE:
            if (!ignore_close) {
              plat::destroy_window(m.hwnd);
              open = false;
            }
            return 0;
          case plat::WM_COPYDATA: return static_cast<int64_t>(m.data.size());
          case plat::WM_COMMAND:
            if (!callback.empty()) {
              const plat::Hwnd target = plat::find_window(std::nullopt, callback);
              return plat::send_copydata(target, m.hwnd, 7, "callback");
            }
            return static_cast<int64_t>(m.wparam) + 1;
          default: return 0;
        }
      },
      style);
  if (!me) return 1;
  while (open) {
    if (hang) {
      ::pause();
      continue;
    }
    plat::wait_window_messages(1000);
    plat::dispatch_window_messages();
  }
  plat::exit_process(exit_code);
}
