#pragma once
// The install of one update item, as the install windows run it: unpacking the downloaded
// package, the plain or silent setup and the waits after it, the INF driver install for a
// present device, the install from the CD or hard-disk copy, and the source test that picks
// between them. The tray program's install window and urgent window and the batch setup
// program's install window each hold one Install_Steps; what differs between them (the
// cancel flag, the item marks, the insert-CD question, where the current folder returns)
// comes from the window through Install_Host and Install_Options.
//
// Every wait lets messages run (so the window's Cancel, creep and watch timers act) and
// stops when the host's cancel flag is set. The steps report nothing to the user and throw
// nothing; a step that fails drops the rest of the item's install.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/update_data.h"
#include "install/mod_InsCancel.h"
#include "platform/process.h"

namespace engine {
struct Engine;
}

namespace install {

// Times of the waits around a setup.
inline constexpr int kSetup_Settle_Steps = 21;  // after a setup or INF install: 21 x 100 ms
inline constexpr int kUnzip_Settle_Steps = 11;  // after an unpack step: 11 x 100 ms
inline constexpr int64_t kSettle_Step_Ms = 100;
inline constexpr int64_t kExcep_Pause_Ms = 2000;  // before each wait for up_excep
inline constexpr int64_t kWait_Poll_Ms = 10;      // one poll of a process wait
inline constexpr int64_t kLocal_Copy_Pause_Ms = 500;
// The longest each of the two waits for the process that a setup leaves running (up_excep)
// may take; afterwards the install goes on as if it had ended. A name that matches some
// process for good (a blank-like "exe") would otherwise hold the run forever.
inline constexpr int64_t kExcep_Wait_Limit_Ms = 30 * 60 * 1000;

// What the window that runs an install supplies.
class Install_Host {
 public:
  virtual ~Install_Host() = default;
  // The program's Install_Cancel_Flag: every wait stops once it is set.
  virtual const bool& Install_Cancel_Flag() const = 0;
  // The insert-CD question (the item's setup is neither downloaded nor found locally):
  // true when the user answered Yes and the search is to be repeated.
  virtual bool CD_Question() = 0;
  // Just before the setup program of the item (or its INF install) starts, after any
  // unpack step. The urgent window marks the item here.
  virtual void Setup_Starting(std::string_view id) { (void)id; }
  // The setup program of the item has started (its process exists).
  virtual void Setup_Started(std::string_view id) { (void)id; }
};

// What differs between the windows that run the steps.
struct Install_Options {
  // up_down.xml entries are looked up with the id as written (urgent window); otherwise
  // without regard to case (install windows).
  bool Exact_Id_Lookup = false;
  // After a downloaded item the current drive and folder return to the install folder
  // (urgent window); otherwise to the program folder.
  bool Return_To_Inst_Path = false;
  // How often the wait for a running setup reads its exit code (the tray's windows 10 ms,
  // the batch setup program 100 ms).
  int64_t Run_Poll_Ms = kWait_Poll_Ms;
};

// What the install of one item came to.
enum class Setup_Result {
  Not_Started,  // no setup program or INF install started (missing entry or file, start failed)
  Started,      // a setup program (or the INF install) ran; the waits after it are over
};

// Where the source test found an item's install data.
enum class Item_Source {
  Downloaded,  // the downloaded file is whole in update\<id>\ (HDD_Item_Exists)
  Local,       // on the CD or the hard-disk copy; the engine's Local_Setup_Record is filled
  Skipped,     // neither, and the user declined the insert-CD question
};

// The source test of one item: downloaded file, else local setup, else the insert-CD
// question until it is declined. items: the item list of the run (its upgrade marks).
Item_Source Item_Source_Find(engine::Engine& e, engine::Item_List items, Install_Host& host, std::string_view id);

class Install_Steps {
 public:
  Install_Steps(engine::Engine& e, Install_Host& host, Install_Options options = {});

  // Installs one item from its downloaded file in <install folder>update\<id>\: unpack,
  // then the setup (plain or silent) or the INF install, as its catalogue entry says; the
  // upgrade mark of the item in items picks the silent parameters.
  Setup_Result File_Installing(engine::Item_List items, std::string_view id);
  // Installs one item from the local source that CD_Item_Exists found (the engine's
  // Local_Setup_Record). A setup run from a copy of its folder runs from a private folder
  // under the Windows Temp folder, removed afterwards.
  Setup_Result User_CD_Install_Start(std::string_view id);
  // Runs a setup program (shown normally) and waits: for it to end, 21 x 100 ms, and for
  // the process excep to end ("" or "0": none). The path is remembered for Cancel.
  Setup_Result Install_Starting(std::string_view file, std::string_view id, std::string_view excep);
  // The same with the silent parameters (expanded) after the quoted path.
  Setup_Result Install_S_Starting(std::string_view file, std::string_view parameters, std::string_view id,
                                  std::string_view excep);
  // Runs an unpack program hidden with the current folder as it is, waits for it and then
  // 11 x 100 ms. False when it could not be started.
  bool install_Unzip_Wait(std::string_view file);
  // The INF driver install for the first present hardware ID of the comma list.
  Setup_Result sudong_Install(std::string_view inf_path, std::string_view hardware_ids, std::string_view id);
  // The hardware ID is among the machine's devices (<install folder>driver.xml).
  bool Hw_KeyId_Check(std::string_view hardware_id);
  // The device node of the hardware ID, or "not found".
  std::string get_devicenode(std::string_view hardware_id, std::string_view compatible_id);

  // The full path of the last setup program started (empty before the first); what Cancel
  // ends with Setup_Process_Kill.
  const std::string& Setup_Path() const { return setup_path_; }

 private:
  Setup_Result Run_And_Wait(const std::string& command, std::string_view id, std::string_view excep);
  bool Wait_While(const std::function<bool()>& running, std::string_view name);
  // Lets the window run until the process ends or the run is cancelled.
  void Wait_Exit(plat::Process& p);
  bool Cancelled() const { return host_.Install_Cancel_Flag(); }

  engine::Engine& e_;
  Install_Host& host_;
  Install_Options opt_;
  std::string setup_path_;
};

// Current drive and folder to a folder of the machine (a path with its drive letter, with or
// without a closing backslash); false for a path without a drive or a folder that is not there.
bool Folder_Enter(std::string_view folder);

// One tick of the side-window watch of an install run: closes the new-hardware wizard;
// notes once "Rtlupd.exe" has been seen running; once it has and a top-level window titled
// "Attention" exists, ends every "Rtlupd.exe" and answers true (the watch is over).
bool Side_Window_Watch(bool& rtlupd_seen);

// The install run list of the tray program's install runs: batchsetup.xml in the program
// folder, the copy the batch setup program reads when it resumes a run at the next logon.
// Both tray windows that install write this one.
std::string Run_List_Path();

// "1" when the id's catalogue entry (up_down.xml) has up_setuptype "1" and up_silent "1",
// else "0": its setup runs silently, so the window's bar creeps while it runs.
std::string Silent_Setup_Check(const engine::Engine& e, std::string_view list_id);

// Progress of a run of n items after item i: Int(i / n x 100) percent; the bar's width in
// twips for a percentage (434 pixels full, 15 twips a pixel).
inline constexpr int kBar_Full_Pixels = 434;
int Progress_Percent(int i, int n);
int Progress_Width(int percent);
// The creep while the silent setup of item i runs, at tick t (from 0): the percentage, or
// nullopt once the position reaches the end of item i (the creep stops there).
std::optional<int> Creep_Percent(int t, int i, int n);

}  // namespace install
