#pragma once
// batchsetup.exe: installs the items of the install run list batchsetup.xml in one run.
// The self-updater starts it with "-srun" at logon when an install mode is pending, the web
// agent with "web"; neither argument carries the mode, which always comes from [userinfo]
// batchsetup. Before every run it loads the hidden detection page, waits for a running
// hardware scan and re-arms the items of an earlier run whose install did not take; then
// the install window of the mode works through the list and ends the program.

#include <string>
#include <string_view>

#include "common/frmPool.h"
#include "common/frmTrans.h"
#include "engine/engine.h"
#include "install/frmMsgCDShow.h"
#include "setuptools/batchsetup/frmUpdating.h"
#include "setuptools/batchsetup/frmUpdating_Web.h"

namespace setuptools {

// The pending install mode of [userinfo] batchsetup, compared as exact text after trimming.
enum class Batch_Mode {
  None,          // any other text, empty included: no run pending
  List_Network,  // "1": the list control's run with the network in use: ids and flags
  List_Local,    // "2": the list control's run without the network: full records
  Web_Drivers,   // "3", "4", "5": the web agent's run of one local list: full records
  Web_Software,
  Web_Updates,
  Tray,  // "7": the tray program's install run: ids and flags
};

// Which install window a mode loads.
enum class Batch_Window { None, Install, Web };

// Which side owns the tray state key [userinfo] current: an install-window run does, a web
// run never touches it. Unset until a window is chosen, which counts as a web run.
enum class Run_Kind { Unset, Install, Web };

Batch_Mode Batch_Mode_Of(std::string_view value);
Batch_Window Batch_Window_Of(Batch_Mode mode);
// The local detection list a web mode installs from: 1 drivers, 2 software, 3 Windows
// updates (the detection job numbers); 0 for the other modes.
int Batch_List_Job(Batch_Mode mode);

constexpr std::string_view kSrunArgument = "-srun";
constexpr std::string_view kRunListName = "batchsetup.xml";
constexpr std::string_view kUpdaterExe = "tslautoup.exe";
constexpr std::string_view kOldUpdaterExe = "autopatch.exe";
constexpr std::string_view kUpdaterCaller = "updcenter";
constexpr std::string_view kDetectPage = "html\\update\\update_find_tot.htm";
constexpr std::string_view kHwscanExe = "hwscan.exe";

// The detection page normally completes in well under a second; a page that never reports
// back does not hold the run: past this bound it counts as loaded.
constexpr int kDetectPageWaitMs = 60000;
// A running hardware scan is waited for up to this long, then ended.
constexpr int kHwscanWaitMs = 120000;
constexpr int kWaitPollMs = 10;
constexpr int kStepPauseMs = 100;

// The program-wide values batchsetup declares once.
struct Batch_State {
  std::string Command_Line;  // trimmed
  bool Srun = false;         // the command line is "-srun" (any case)
  std::string Mode_Text;     // trimmed [userinfo] batchsetup at start
  Batch_Mode Mode = Batch_Mode::None;
  bool Mode7_Flag = false;       // item flags in up_list_1.xml instead of up_list.xml
  bool Local_List_Flag = false;  // the second background picture of the web window
  Run_Kind Kind = Run_Kind::Unset;
  std::string Lang_Name;  // "Korean" or "English"
  std::string Prog_Dir;   // the program folder, without "\"
  std::string Setup_Dir;  // [autoplay] setupdir and fullsetupdir as stored
  std::string Full_Setup_Dir;
  bool Pool_Page_Loaded = false;
  // The shadow window's owner ("frmupdating" or "frmupdatingweb") and the drag flag it
  // follows.
  std::string Trans_Owner_Name;
  bool Dialog_Drag_Flag = false;
  // The insert-CD prompt's answer: 1 the user confirmed.
  int Dialog_Answer = 0;
};

class Batch_Program {
 public:
  Batch_Program();
  Batch_Program(const Batch_Program&) = delete;
  Batch_Program& operator=(const Batch_Program&) = delete;

  engine::Engine e;
  Batch_State st;

  common::frmTrans Trans;
  frmUpdating Updating;
  frmUpdating_Web Updating_Web;
  install::frmMsgCDShow MsgCDShow;
  common::frmPool Pool;

  // The one run list every step reads and marks: the copy in the program folder, which the
  // install windows install from and the tray program writes; the re-arming and the item
  // names use it too, so that they reach the run that installs.
  std::string Run_List_Path() const;
  // Pictures of the install windows for the user's language, ending with "\".
  std::string Skin_Folder() const;
};

// The entry point; command_line: the text after the program's name.
void Main(Batch_Program& p, std::string_view command_line);

// Moves a pending option change into [userinfo] opt and optdate unless the tray program is
// in the middle of a cycle; gives [userinfo] opt.
std::string Option_Tmp_Apply();

// Starts the self-updater with "updcenter" by its quoted path (tslautoup.exe, deleting
// autopatch.exe beside it; else autopatch.exe); nothing when neither is there.
void Updater_Restart(const Batch_Program& p);

// Empties [userinfo] batchsetup (and current for an install-window run) and reads the mode
// back: false when the settings file kept the mode (a read-only settings file), in which
// case the self-updater must not be started, or the two would start each other forever.
bool Run_Keys_Clear(const Batch_Program& p);

// The end of a run: clears the keys, starts the self-updater when asked and the keys could
// be cleared, and ends the program.
[[noreturn]] void Run_End(Batch_Program& p, bool restart_updater);

}  // namespace setuptools
