#pragma once
// The values the list-and-setup control, its dialogs and the download-and-install window
// share for as long as the component stays loaded: the folders, facts and server names the
// control's Show loads, the last row index, and the run state of an install run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Sys_Facts.h"
#include "common/modinternet.h"
#include "engine/engine.h"
#include "engine/install_order.h"

namespace forms {
class Form;
}

namespace pagecontrols {

struct Setup_Module;

// The download-and-install window as the install start sees it: the hidden lists that carry
// the run, the captions of its elements, and its showing over the overlay.
class Down_Window {
 public:
  virtual ~Down_Window() = default;
  // List2 the selected ids in row order, List3 their prerequisite lists, List1 the ids in
  // install order.
  virtual engine::Order_Lists& Lists() = 0;
  // The caption and the visibility of one of its elements (lbl_label, lbl_downPro, ...);
  // what is not given stays as it is.
  virtual void Element_Set(std::string_view element, std::optional<std::string> caption,
                           std::optional<bool> visible) = 0;
  // Shows the window modeless, owned by the overlay. The window sets Window_Closed of the
  // run state when it unloads, and User_Cancel ("yes") when the user closed it.
  virtual void Show_Owned(forms::Form& overlay) = 0;
};

// Where the control's install run stands. Install claims the run while its own steps let
// messages run (the server test, the messages, the tray program's end); the hand-off holds
// it from showing the download window until the page is sent on. A run that stops before
// its hand-off, and every hand-off when it ends, leaves the control idle again. The
// window's close does not: the hand-off that waits for it ends the run once its own last
// steps are done.
enum class Run_Stage { Idle, Starting, Handed_Off };

// The run state of the control's install run and of its windows.
struct Run_State {
  Run_Stage Stage = Run_Stage::Idle;
  // A run of the control is under way: a second Install or hand-off does nothing meanwhile.
  bool Run_Busy() const { return Stage != Run_Stage::Idle; }
  bool Down_Stop = false;
  std::string Run_Mode;   // "down" or "setup"
  std::string Run_Phase;  // "down" or "setup"
  std::string User_Cancel = "no";
  bool Setup_Cancel = false;
  int64_t Total_Size = 0;
  int64_t Received_Size = 0;
  int Run_Last = -1;
  std::string Current_Item;
  bool Window_Closed = false;
  bool Popup_Done = false;
  bool CD_Closed = false;
  int16_t Dialog_Answer = 0;
};

struct Setup_Module {
  // The data folder: [autoplay] inst_path as stored, or the component's folder and "\".
  std::string Data_Folder;
  common::Sys_Facts Facts;  // Windows folder, OS facts, language, model
  std::string Os_Code;
  std::string Setup_Dir;       // [autoplay] setupdir
  std::string Full_Setup_Dir;  // [autoplay] fullsetupdir
  common::Server_State Server;
  std::string Page_Code;  // [userinfo] dll_ocx as last read
  // "Korean" or "English".
  std::string Language;
  // Index of the last checklist row, -1 when the list is empty; during an install run
  // Run_Last.
  int Last_Row = -1;
  Run_State Run;
  // The window that shows the overlay's guest: "frmMsgConShow_name" the confirmation dialog,
  // anything else the download window.
  std::string Guest_Selector;
  // The ids the confirmation dialog asks about, joined by ",".
  std::string Related_Ids;

  // The engine's facts and state for the engine routines the control runs (its install
  // folder is the data folder).
  engine::Engine Engine;

  // Makes the download-and-install window of a run.
  std::function<std::unique_ptr<Down_Window>(Setup_Module&)> Down_Window_Make;
  // The window of the run under way (while the overlay shows it).
  std::unique_ptr<Down_Window> Down;

  // The picture folder of the language: <data folder>html\img\kor\ or ...\eng\.
  std::string Picture_Folder() const;
  // A data file of the data folder.
  std::string Data_File(std::string_view name) const { return Data_Folder + std::string(name); }
};

// The component's one module state.
Setup_Module& Module();

// The folder of the component's own file, with a trailing "\".
std::string Component_Folder();

// The page check: reads [userinfo] dll_ocx afresh into the page code; true when it is
// exactly "1".
bool Page_Check(Setup_Module& m);

}  // namespace pagecontrols
