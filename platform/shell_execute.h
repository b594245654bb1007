#pragma once
// ShellExecute with the "open" verb. An address (a text that begins with a scheme such as
// "http:" or holds "://") is opened by the browser outside the machine, whatever it ends
// with: the request is recorded and counts as done, and nothing on the machine is read or
// started. A program file (.exe) is started: its quoted path, then the parameter text, in the
// working folder given (empty: this process's current folder; the caller's own current
// folders stay as they are) and with the show state given. A package (.msi) opens in the
// system folder's installer. Any other file is opened by its viewer, which the machine does
// not have: the request is recorded and counts as done. Every request is written to the event log ("shell_open": verb,
// file, parameters, folder, show, owner, result).

#include <cstdint>
#include <string_view>

namespace plat {

// The results of ShellExecute: more than 32 when the request was carried out, else one of
// these codes.
enum ShellResult : intptr_t {
  kShellFileNotFound = 2,    // SE_ERR_FNF
  kShellPathNotFound = 3,    // SE_ERR_PNF: the working folder does not exist
  kShellBadFormat = 11,      // ERROR_BAD_FORMAT: the file holds no program
  kShellNoAssociation = 31,  // SE_ERR_NOASSOC: a verb other than "open"
  kShellDone = 42,
};

// verb: "open" or empty (the default verb, which is "open"), without regard to case.
// owner: the window handle the request is made for (0: the desktop).
intptr_t shell_execute(uint32_t owner, std::string_view verb, std::string_view file, std::string_view parameters,
                       std::string_view directory, int show);

}  // namespace plat
