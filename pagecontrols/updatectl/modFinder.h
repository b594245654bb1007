#pragma once
// The update finder's run: what one Show of the control does. It builds the data the
// update pages need from the server's catalogue of this model, or from the local detection
// lists (the CD items) when there is no server or nothing new, and leaves its results in the
// settings file and the data files of the data folder:
//
//   mode "Start"    the updates the last list's run installed recorded in the install
//                   history, then up_list.xml recreated and filled with the new applicable updates (or the
//                   CD items), cleaned and given its upgrade flags and file sources; the
//                   page then goes on to the update menu
//   "D_Start", "S_Start", "W_Start"
//                   a fresh catalogue up_temp.xml with the local lists added
//
// and in every mode that gets that far web_detect "1" in html\norvikmaster.xml. The run acts
// only while the main program shows the page of its mode ([userinfo] dll_ocx), and looks
// again before each long step: a page left behind stops at its next check.

#include <functional>
#include <string>
#include <string_view>

#include "common/modinternet.h"
#include "engine/engine.h"

namespace pagecontrols {

class frmMain;

// The modes a page gives the finder and the page code at which each acts.
struct Finder_Gate {
  std::string_view mode;
  std::string_view page_code;
};
inline constexpr Finder_Gate kFinderGates[] = {{"Start", "1"}, {"D_Start", "20"}, {"S_Start", "21"}, {"W_Start", "22"}};

// Whether a run in this mode may act while the main program shows the page of this code:
// the mode (any case) is one of the four and the code is exactly its page's.
bool Page_Gate(std::string_view mode, std::string_view page_code);

// The page the Start run sends its page to, below the data folder.
inline constexpr std::string_view kUpdateMenuPage = "html\\update\\update_menu.htm";
// The pages' settings file, below the data folder.
inline constexpr std::string_view kMasterXml = "html\\norvikmaster.xml";

// Pauses of the run (milliseconds): after the hardware-scan wait and before the page is
// sent to the update menu; between polls of the process list.
inline constexpr int kFinderPauseMs = 100;
inline constexpr int kHwScanPollMs = 10;

class Finder {
 public:
  // main: the control's hidden window (its transfer control); navigate: sends the hosting
  // page to a Windows path; control_folder: the control's own folder, the data folder when
  // [autoplay] inst_path is empty.
  Finder(frmMain& main, std::function<void(const std::string&)> navigate, std::string control_folder);

  // One Show: the whole run for the mode. Nothing is reported; a step that fails ends the run
  // with what it had written so far.
  void Show_Run(std::string_view mode);

  // The steps, in the order the run takes them.
  bool Page_Check();
  // The item-marking step over the list an earlier run left: every item whose setup ran
  // (runsetup "1", setup "0") and whose update still applies to this machine is marked set
  // up and recorded in the install history (up_his.xml) with today's date and its source.
  void Auto_Select_Items();
  // Whether the applicable list's record of an id applies here: software and Windows
  // updates always, a driver when a device of this machine matches it.
  bool Item_Applies_Check(std::string_view id) const;
  void Item_List_Reset();
  void Finder_Run();
  void Finder_User_Info();
  void Finder_Device_Load();
  void Finder_HwScan_Wait();
  std::string Finder_Model_Read();
  void Master_WebDetect_Set();

  // The catalogue step (modFinder_List.cpp).
  void Finder_Update_Check();
  void Finder_List_Download();
  void Finder_List_Filter();

  // The CD items (modCD_Items.cpp).
  void CD_Items_Add();
  void CD_List_Items_Add(std::string_view list_path, int list_code);
  void CD_Item_Append(std::string_view id, std::string_view detect, std::string_view patch, std::string_view date);

  bool Start_Mode() const;

  // The run values: the engine's facts with the data folder as its install folder and
  // up_list.xml as its item list, the server names, the settings read at the start.
  engine::Engine e;
  common::Server_State server;
  std::string Mode;
  std::string Page_Code;
  std::string Net_Use;
  std::string Setup_Dir;
  std::string Full_Setup_Dir;
  bool Online_Flag = false;
  int New_Item_Count = 0;

 private:
  void Run_Values_Load();
  void Show_Steps();
  void Show_Online();
  void Show_End();

  frmMain& main_;
  std::function<void(const std::string&)> navigate_;
  std::string control_folder_;
};

}  // namespace pagecontrols
