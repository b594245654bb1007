/*
 * Carries out the actions of a trailer one by one and logs what came of them. run_action picks the
 * work by the verb and reads the fields by position; an exit code travels back through its
 * reference argument while the other results go only to the log. Window messages are handled in
 * run_messages_for, so a window opened by one action answers during a later "linger".
 * set_log_identity has to come before the first log_action, otherwise events carry the default
 * kind and an empty exe name.
 */
#include "outside/installer/actions.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace installer {

namespace {

constexpr const char* kWindowClass = "NcuInstaller";
// The longest single wait; run_messages_for looks at the clock again after each one.
constexpr int kMessageWaitMs = 1000;

std::string g_kind = "installer";  // the kind of every event
std::string g_exe;                 // the exe name, in every event

// The key path starts with the name of a root, as in "root\sub\key", and is split at the first
// backslash. Gives a registry error code, ERROR_BAD_PATHNAME when the root is unknown or no subkey
// follows.
long reg_write(const std::string& key_path, const std::string& name, const std::string& type,
               const std::string& value) {
  const size_t cut = key_path.find('\\');
  const auto root = plat::reg_root_by_name(key_path.substr(0, cut));
  if (!root || cut == std::string::npos) return plat::ERROR_BAD_PATHNAME;
  plat::HKey key = 0;
  long rc = plat::reg_create_key(*root, key_path.substr(cut + 1), key);
  if (rc != plat::ERROR_SUCCESS) return rc;
  if (plat::iequals(type, "dword")) {
    const uint32_t v = static_cast<uint32_t>(plat::parse_int(value).value_or(0));
    std::string data(4, '\0');
    // A DWORD is stored with its lowest byte first: 258 becomes the bytes 2, 1, 0, 0. Text that is
    // no number was turned into 0 above.
    for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    rc = plat::reg_set_value(key, name, plat::REG_DWORD, data);
  } else {
    // Any type other than "dword" is written as a string, with the terminating NUL counted in its
    // data.
    rc = plat::reg_set_value(key, name, plat::REG_SZ, plat::to_ansi(value) + std::string(1, '\0'));
  }
  plat::reg_close_key(key);
  return rc;
}

// A path with a drive is taken as it is; any other below the current folder.
std::string full_path(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path;
  return plat::win_join(plat::current_dir(), path);
}

}  // namespace

void set_log_identity(std::string_view kind, std::string_view exe) {
  g_kind = std::string(kind);
  g_exe = std::string(exe);
}

void log_action(std::string_view action, plat::EventFields fields) {
  // Placed in front so that exe and action lead each event, ahead of the caller's own fields.
  fields.insert(fields.begin(), {{"exe", g_exe}, {"action", std::string(action)}});
  plat::log_event(g_kind, fields);
}

// Runs the window messages of this program for ms of real time (a window of ours answers
// WM_CLOSE by ending the program, as a closed installer does).
void run_messages_for(int64_t ms) {
  // The steady clock keeps the duration right when the system time is changed meanwhile.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Dispatching comes before the time test, so even 0 ms handles the waiting messages once. With
    // 2500 ms and no messages the waits are about 1000, 1000 and 500 ms.
    plat::dispatch_window_messages();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    plat::wait_window_messages(static_cast<int>(std::min<int64_t>(left, kMessageWaitMs)));
  }
}

plat::Hwnd open_window(std::string_view caption, bool visible) {
  return plat::create_window(kWindowClass, caption, visible, 0, [](const plat::WindowMessage& m) -> int64_t {
    if (m.msg == plat::WM_CLOSE) {
      // The caption is read while the window still exists. The program then ends with code 0,
      // whatever an earlier "exit" action had set, and the remaining actions do not run.
      log_action("close", {{"caption", plat::get_window_text(m.hwnd)}});
      plat::destroy_window(m.hwnd);
      plat::exit_process(0);
    }
    return 0;
  });
}

void run_action(const Action& a, uint32_t& exit_code) {
  // A field that the trailer leaves out reads as an empty text, so short actions need no checks of
  // their own.
  const auto field = [&](size_t i) { return i < a.fields.size() ? a.fields[i] : std::string(); };
  if (a.verb == "reg") {
    const long rc = reg_write(field(0), field(1), field(2), field(3));
    log_action("reg", {{"key", field(0)}, {"name", field(1)}, {"value", field(3)}, {"result", std::to_string(rc)}});
  } else if (a.verb == "file") {
    const std::string path = full_path(field(0));
    // The file is written only when its parent folder exists or could be made.
    const bool ok = plat::make_dirs(plat::win_parent(path)) && plat::write_file(path, a.bytes);
    log_action("file", {{"path", path}, {"length", std::to_string(a.bytes.size())}, {"result", ok ? "0" : "1"}});
  } else if (a.verb == "linger") {
    const int64_t ms = plat::parse_int(field(0)).value_or(0);
    // Logged before the wait, because a WM_CLOSE during it ends the program.
    log_action("linger", {{"ms", std::to_string(ms)}});
    run_messages_for(ms);
  } else if (a.verb == "child") {
    uint32_t error = 0;
    plat::Process p = plat::start_process(field(0), plat::kShowNormalFocus, &error);
    log_action("child", {{"cmdline", field(0)},
                         {"pid", std::to_string(p.valid() ? p.pid() : 0)},
                         {"error", std::to_string(error)}});
  } else if (a.verb == "window") {
    const plat::Hwnd w = open_window(field(0), true);
    log_action("window", {{"caption", field(0)}, {"result", w ? "0" : "1"}});
  } else if (a.verb == "driver") {
    // The library's driver install: the device gets the INF's driver, version and date.
    using UpdateFn = int32_t (*)(uint32_t, const char*, const char*, const char*, int32_t, int32_t, int32_t*);
    long error = 0;
    int32_t restart = 0, result = 0;
    // Made a full path here, so the library does not have to resolve it against its own current
    // folder.
    const std::string inf = full_path(field(1));
    // When the library or its export cannot be bound, result stays 0 and the event carries the
    // error.
    if (auto fn = plat::bind_library_export<UpdateFn>(field(2), "UpdateDrv4PNPDevices", &error)) {
      const std::string id = plat::to_ansi(field(0)), inf_ansi = plat::to_ansi(inf);
      result = fn(0, id.c_str(), "none", inf_ansi.c_str(), 1, 0, &restart);
    }
    log_action("driver", {{"hwid", field(0)},
                          {"inf", inf},
                          {"result", std::to_string(result)},
                          {"restart", std::to_string(restart)},
                          {"error", std::to_string(error)}});
  } else if (a.verb == "exit") {
    // Only notes the code: the actions behind it still run, and a later "exit" replaces it.
    exit_code = static_cast<uint32_t>(plat::parse_int(field(0)).value_or(0));
  } else {
    log_action("unknown", {{"verb", a.verb}});
  }
}

}  // namespace installer
