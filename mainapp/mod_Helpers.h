#pragma once
// The main program's small helpers: registry reads with the view retry, processes by exe
// name, start-and-wait, closing a window by its title, the workstation test, the restart,
// the language code of the user locale, the version comparison and the server names.
// Where the shared library carries the same routine, these are its routines.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Module1.h"
#include "common/killapp.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace mainapp {

struct Main_Program;

// A REG_SZ or REG_EXPAND_SZ value cut at its first NUL; empty when missing or of another type.
std::string Reg_String_Read(plat::HKey root, std::string_view key, std::string_view value_name);
// A REG_DWORD value; 99 when it cannot be read or is of another type.
int32_t Reg_Dword_Read(plat::HKey root, std::string_view key, std::string_view value_name);

using common::FileExists;

// Processes by the end of their exe name (any case): common::Process_Run_Check and
// common::Process_Kill.
using common::Process_Kill;
using common::Process_Run_Check;

// The id of the first process whose whole exe name equals the name (any case); 0 when none.
int Process_Id_Find(std::string_view exe_name);

// Starts the command with the window style and waits, letting messages run every 10 ms,
// while it runs. Throws std::runtime_error when it cannot be started.
void Shell_Run_Wait(std::string_view command_line, int32_t window_style);

// The title by which the main window names the web agent's version window; the agent keeps
// that window's handle in [userinfo] Frm_ver (its caption is the agent's own text).
inline constexpr std::string_view kVersionWindowTitle = "Norvik Corvane Update Version";

// Sends WM_CLOSE to the window with the title and waits until it has handled it. For the
// version window the handle is the number in [userinfo] Frm_ver, used only while it still
// names a live window that is a child of this program's main window (as the agent makes its
// version window), whatever its caption; any other title is looked up by the platform.
void Window_Close_ByTitle(std::string_view title);

// The agent's version window as Window_Close_ByTitle finds it: the handle in [userinfo]
// Frm_ver while it names a live child window of this program's main window; 0 when none.
plat::Hwnd Version_Window_Find();

// Sets the workstation flag when the OS product type is 1; gives whether the query worked.
struct Workstation_State {
  bool Workstation = false;
  int Product_Type = 0;
};
bool Workstation_Check(Workstation_State& w);

// Enables the shutdown privilege and, only then, asks for a restart. True when it was asked.
bool NT_Reboot();

// Four-character language code of the user default locale ("0012", "0009", "0404", ...).
std::string User_Lang_Code();
// The code of a locale id by the table of User_Lang_Code.
std::string Lang_Code_Of_Lcid(int32_t lcid);
int32_t Primary_LangId(int32_t id);

// The dotted comparison (common::Version_Compare); the main program's form leaves the
// caller's texts as they compared: an empty text becomes "0" and the shorter one is padded
// with ".0" parts.
int Version_Compare(std::string& a, std::string& b);

// [userinfo] ipname and sitename into the program's server names.
void Server_Names_Load(Main_Program& p);

}  // namespace mainapp
