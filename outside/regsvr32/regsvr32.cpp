// regsvr32: registers or unregisters an in-process server library.
//
//   regsvr32 [/u] [/s] <library>
//
// The library (a Windows path of the machine) is loaded and its DllRegisterServer (or, with
// /u, DllUnregisterServer) called. Without /s the outcome is shown in a message box. Exit
// codes: 0 done, 1 bad arguments, 3 the library does not load, 4 it lacks the entry point,
// 5 the entry point failed. Every run is logged (kind "regsvr32").

#include <cstdio>
#include <string>
#include <vector>

#include "forms/dialogs.h"
#include "objhost/server.h"
#include "platform/events.h"
#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr long kProcNotFound = 127;  // ERROR_PROC_NOT_FOUND

enum Exit_Code { kDone = 0, kBadArguments = 1, kLoadFailed = 3, kNoEntryPoint = 4, kEntryFailed = 5 };

// The command line's words; a word in double quotes may hold blanks.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

std::string hex_text(objhost::HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

}  // namespace

int main() {
  bool silent = false, unregister = false, extra = false;
  std::string file;
  for (const auto& w : words(plat::command_arguments())) {
    if (plat::iequals(w, "/s") || plat::iequals(w, "-s"))
      silent = true;
    else if (plat::iequals(w, "/u") || plat::iequals(w, "-u"))
      unregister = true;
    else if (file.empty())
      file = w;
    else
      extra = true;  // one library a run
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto finish = [&](int code, const std::string& message) {
    plat::log_event("regsvr32", {{"action", unregister ? "unregister" : "register"},
                                 {"file", file},
                                 {"exit", std::to_string(code)},
                                 {"message", message}});
    if (!silent) forms::MsgBox(message, code == kDone ? forms::vbInformation : forms::vbCritical, "RegSvr32");
    return code;
  };
  if (file.empty() || extra) return finish(kBadArguments, "Usage: regsvr32 [/u] [/s] dllname");
  // Loaded as the machine loads a library, so the file counts as in use while this runs.
  const std::string full = plat::win_full_path(file);
  long error = 0;
  auto fn = plat::bind_library_export<objhost::RegisterFn>(full, entry, &error);
  if (!fn && error == kProcNotFound)
    return finish(kNoEntryPoint, file + " was loaded, but the " + entry + " entry point was not found.");
  if (!fn) return finish(kLoadFailed, "LoadLibrary(\"" + file + "\") failed.");
  const objhost::HRESULT hr = fn();
  if (objhost::FAILED(hr))
    return finish(kEntryFailed, std::string(entry) + " in " + file + " failed. Return code was: " + hex_text(hr));
  return finish(kDone, std::string(entry) + " in " + file + " succeeded.");
}
