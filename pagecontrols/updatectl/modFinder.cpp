#include "pagecontrols/updatectl/modFinder.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/Sys_Facts.h"
#include "common/get_userinfo.h"
#include "common/hwinstall.h"
#include "common/killapp.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/vbXML.h"
#include "common/wow64.h"
#include "engine/getversion.h"
#include "engine/getversion_recheck.h"
#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modVerBigo.h"
#include "engine/update_data.h"
#include "forms/clock.h"
#include "forms/loop.h"
#include "pagecontrols/updatectl/frmMain.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

namespace {

// Makes a folder (and its drive) the current folder.
void Current_Folder_Set(const std::string& folder) {
  const std::string full = plat::win_full_path(folder);
  if (const char d = plat::drive_letter(full)) plat::set_current_drive(d);
  plat::set_current_dir(full);
}

}  // namespace

bool Page_Gate(std::string_view mode, std::string_view page_code) {
  for (const auto& g : kFinderGates)
    if (plat::iequals(mode, g.mode)) return page_code == g.page_code;
  return false;
}

Finder::Finder(frmMain& main, std::function<void(const std::string&)> navigate, std::string control_folder)
    : main_(main), navigate_(std::move(navigate)), control_folder_(std::move(control_folder)) {}

bool Finder::Start_Mode() const { return plat::iequals(Mode, "Start"); }

bool Finder::Page_Check() {
  Page_Code = common::Center_Ini_Read("userinfo", "dll_ocx");
  forms::Do_Events();
  return Page_Gate(Mode, Page_Code);
}

void Finder::Show_Run(std::string_view mode) {
  Mode = std::string(mode);
  try {
    Show_Steps();
  } catch (const std::exception&) {
    // A step that fails ends the run silently with what it wrote so far.
  }
}

void Finder::Run_Values_Load() {
  common::Sys_Facts f;
  engine::Engine_Folders_Load(e, f, control_folder_);
  common::Server_Names_Load(server);
  Setup_Dir = common::Center_Ini_Read("autoplay", "setupdir");
  forms::Do_Events();
  Full_Setup_Dir = common::Center_Ini_Read("autoplay", "fullsetupdir");
}

void Finder::Show_Steps() {
  Run_Values_Load();
  common::Center_Ini_Write("userinfo", "tessaly_job", "99");
  if (!Page_Check()) return;  // also every mode outside the four

  Net_Use = common::Center_Ini_Read("userinfo", "netuse");
  if (Start_Mode()) {
    // The list of the last run still says which of its updates the update menu installed:
    // they go into the install history before the list is made afresh.
    Auto_Select_Items();
    Item_List_Reset();
    if (Net_Use != "1") {
      CD_Items_Add();
      forms::Do_Events();
      Show_End();
      return;
    }
  } else if (Net_Use != "1") {
    return;
  }
  Show_Online();
}

// The server part: the reachability test, then the catalogue or, in mode "Start", the CD
// items when the server is out of reach or has nothing new.
void Finder::Show_Online() {
  const bool start = Start_Mode();
  common::Center_Ini_Write("userinfo", "iconnect", "0");
  forms::Do_Events();
  if (!Page_Check()) return;
  bool transfer_ended = false;
  Online_Flag = common::Server_Online_Check(server, main_.Inet1, transfer_ended);
  if (Online_Flag) {
    common::Center_Ini_Write("userinfo", "iconnect", "1");
    forms::Do_Events();
    if (!Page_Check()) return;
    New_Item_Count = 0;
    Finder_Run();
    forms::Do_Events();
    if (start && New_Item_Count == 0) {
      CD_Items_Add();
      forms::Do_Events();
    }
  } else {
    if (!start) return;
    CD_Items_Add();
    forms::Do_Events();
  }
  Show_End();
}

// The end of the run: web_detect, then in mode "Start" the list's flags and sources and the
// update menu, each behind a page check.
void Finder::Show_End() {
  Master_WebDetect_Set();
  forms::Do_Events();
  if (!Start_Mode()) return;
  if (!Page_Check()) return;
  engine::Upgrade_Flag_Set(e, engine::kPageItems);
  forms::Do_Events();
  if (!Page_Check()) return;
  engine::File_Source_Set(e, engine::kPageItems, engine::Source_Rule::Hdd_Marker);
  forms::Do_Events();
  forms::Sleep(kFinderPauseMs);
  navigate_(e.Inst_Path + std::string(kUpdateMenuPage));
}

bool Finder::Item_Applies_Check(std::string_view id) const { return engine::Update_Applies(e, id); }

void Finder::Auto_Select_Items() {
  engine::Ran_Items_Rules rules;
  rules.web_select = true;
  rules.devices_load = [this] { Finder_Device_Load(); };
  engine::Ran_Items_Record(e, engine::kPageItems, rules);
}

void Finder::Item_List_Reset() { engine::Empty_Xml_Write(engine::Data_File_Path(e, engine::kUpListXml)); }

void Finder::Finder_Run() {
  Finder_User_Info();
  forms::Do_Events();
  if (!Page_Check()) return;
  Finder_Device_Load();
  forms::Do_Events();
  if (Start_Mode()) {
    // The items of the earlier run were marked before the list was made afresh
    // (Auto_Select_Items); the re-check runs as the engine's.
    if (!Page_Check()) return;
    engine::Item_List_Recheck(e, engine::kPageItems);
  }
  if (!Page_Check()) return;
  Finder_Update_Check();
  if (!Start_Mode()) return;
  if (Page_Check()) engine::Item_List_Clean(e, engine::kPageItems);
}

void Finder::Finder_User_Info() {
  common::Sys_Facts f;
  common::Language_Info_Get(f);
  e.Lang_Code = f.Lang_Code;
  e.Ui_Lang = f.Ui_Lang;
  // The computer type, with the data folder current before each of its two tests (the
  // device-install library expects to run there).
  Current_Folder_Set(e.Inst_Path);
  if (plat::get_system_metrics(plat::SM_TABLETPC) == 1) {
    e.Machine_Kind = "T";
    return;
  }
  Current_Folder_Set(e.Inst_Path);
  e.Machine_Kind = common::Is_Notebook() > 0 ? "N" : "D";
}

void Finder::Finder_Device_Load() {
  Finder_HwScan_Wait();
  forms::Sleep(kFinderPauseMs);
  if (!Page_Check()) return;
  engine::Device_List_Load(e);
  Finder_Model_Read();
}

void Finder::Finder_HwScan_Wait() {
  Current_Folder_Set(e.Inst_Path);
  // Bounded as the engine's wait is: a scan that hangs must not hold the page for good.
  const int64_t start = forms::GetTickCount();
  while (common::Process_Run_Check("hwscan.exe") && forms::GetTickCount() - start < common::kHwScanWaitLimitMs) {
    forms::Do_Events();
    forms::Sleep(kHwScanPollMs);
  }
  forms::Do_Events();
  common::Process_Kill("hwscan.exe");
}

std::string Finder::Finder_Model_Read() {
  common::vbXML reader;
  reader.OpenXML(engine::Data_File_Path(e, engine::kDriverXml), 0);
  e.Model_Name = reader.ReadNode("//MODEL");
  e.SubSys_No = reader.ReadNode("//SUBSYSNO");
  return e.Model_Name;
}

void Finder::Master_WebDetect_Set() {
  const std::string path = engine::Data_File_Path(e, kMasterXml);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  const auto node = doc.select_single("//web_detect");
  if (!node) return;
  plat::xml_set_text(node, "1");
  doc.save(path);
}

}  // namespace pagecontrols
