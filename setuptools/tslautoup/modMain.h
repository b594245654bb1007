#pragma once
// tslautoup.exe (also run as autopatch.exe): the self-updater of the system's own
// program files and the door to the tray program and the main program. Its one
// argument names the caller: tessaly, updcenter or update. The start passes its
// gates (rights, one instance, a pending batch install, the update option), then
// the run compares the installed version with the server's, fetches every changed
// file into a private staging folder and checks it whole, and only then stops the
// system's programs and places the new files all or none; the version is recorded
// last. It ends by starting the caller's program again, or linkmaker when a new copy
// of the updater itself arrived. It never stays resident.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/modinternet.h"
#include "setuptools/shared/modUpdate.h"

namespace setuptools::autoup {

class frmTrans;
class frmMain;

constexpr std::string_view kCallerTessaly = "tessaly";
constexpr std::string_view kCallerUpdcenter = "updcenter";
constexpr std::string_view kCallerUpdate = "update";

// The components registered again at every start, in this order, when present in
// the system folder.
constexpr std::string_view kComponents[] = {"webagent.dll", "updatectl.ocx", "setupctl.ocx", "updatectldown.ocx",
                                            "msxml.dll",    "msxml1.dll",    "msxml2.dll",   "msxml3.dll",
                                            "msxml4.dll",   "msxml5.dll"};
// The install modes a logon start hands to batch setup.
constexpr std::string_view kPendingBatchModes[] = {"1", "2", "3", "4", "5", "7"};
constexpr std::string_view kOptionOff = "4";
constexpr std::string_view kEditions64[] = {"XP-HOME64", "MCE-HOME64", "XP-PRO64", "MCE-PRO64"};

// Named bounds on the children the updater waits for: one still running at its
// bound is ended and counts as finished.
constexpr int kRegisterWaitMs = 60000;
constexpr int kLangprobeWaitMs = 60000;
constexpr int kHwscanModelWaitMs = 180000;
constexpr int kChildPollMs = 10;
constexpr int kBatchModeReadPauseMs = 100;

// The server wait after a failed fetch: tests one second apart, then the message.
constexpr int kServerWaitRounds = 30;
constexpr int kServerWaitMs = 1000;
// Resumed fetches of one file while the server answers; then the run fails.
constexpr int kResumeAttempts = 5;

// Ended before the new files are placed, in this order.
constexpr std::string_view kStopPrograms[] = {"updcenter.exe",  "tessaly.exe", "batchdown.exe",
                                              "batchsetup.exe", "taskend.exe", "hwscan.exe"};
constexpr std::string_view kServerFile = "server.dat";
constexpr std::string_view kServerIpFile = "serverip.dat";
constexpr std::string_view kVersionFile = "filever.dat";
constexpr std::string_view kListFile = "update.dat";
constexpr std::string_view kDateFile = "filedate.ini";
constexpr std::string_view kAreaFolder = "auto_two";
constexpr std::string_view kLangKorean = "0012";
constexpr std::string_view kLangDefault = "0009";
// The private work folder of a run, below the program folder (administrators only),
// made fresh and removed at the end.
constexpr std::string_view kWorkFolderName = "pellamauto";
constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// What one start knows.
struct Autoup_Program {
  std::string Caller;          // as given, trimmed (its case is passed on)
  std::string Program_Folder;  // ends with "\"
  std::string Exe_Name;        // this program's own file name (tslautoup.exe or autopatch.exe)
  std::string Windows_Dir, System_Dir, System64_Dir;
  std::string Lang_Name, Lang_Code;

  // The run.
  common::Server_State Server;
  bool Down_End_Flag = false;
  std::string Model, Area_Url, Server_Version;
  std::string Work_Dir;  // empty until made
  int Changed_Count = 0;
  int Fetched_Count = 0;
  bool Updater_Replaced = false;
  bool Window_Shown = false;

  std::unique_ptr<frmTrans> Trans;
  frmMain* Main_Form = nullptr;

  Autoup_Program();
  ~Autoup_Program();
};

// The caller's kind by its name (any case); nullopt for any other text.
std::optional<std::string_view> Caller_Kind(std::string_view caller);
bool Caller_Is(std::string_view caller, std::string_view kind);

// The whole program; command: the argument text. Ends the program (forms::End).
void Main(Autoup_Program& p, std::string_view command);

// The gates; leaves the run to the windows' timers when every gate passed.
void Start_Check(Autoup_Program& p);

// Registers the components present in the system folder, each with the system
// folder's regsvr32 by quoted paths, hidden, each waited for within its bound.
void Components_Register(const Autoup_Program& p);

// Starts the caller's program with focus (updcenter.exe, or tessaly.exe start) by
// its quoted path, and ends.
[[noreturn]] void Caller_Restart(Autoup_Program& p);

// Starts a command hidden (in a folder when given) and waits for it, letting
// messages run, up to a bound; a child still running then is ended. True when it
// ended on its own.
bool Run_Wait_Bounded(const std::string& command_line, std::string_view folder, int bound_ms);

// "\"path\"".
std::string Quoted(std::string_view path);

// The run (started by the update window's first timer).
void User_Internet_Link(Autoup_Program& p);
void Version_Decision(Autoup_Program& p);

}  // namespace setuptools::autoup
