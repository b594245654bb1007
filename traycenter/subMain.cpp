// Module subMain: the program's entry and the item-list operations of the start sequence.

#include "traycenter/subMain.h"

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/modOS_Info.h"
#include "common/page_root.h"
#include "common/mod_Delreg.h"
#include "common/wow64.h"
#include "engine/getversion.h"
#include "engine/getversion_recheck.h"
#include "engine/item_list.h"
#include "engine/update_data.h"
#include "forms/forms.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {

// Loads the item list, changes every item with an id and saves it.
template <class F>
void Items_Change(Tray_Program& p, F change) {
  const std::string path = engine::Data_File_Path(p.e, engine::kUpList1Xml);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  for (const auto& x : doc.select_all("//item")) {
    pugi::xml_node item = x.node();
    if (plat::xml_attr(item, "id").empty()) continue;
    change(item);
  }
  doc.save(path);
}

// Whether the machine still shows an item as not installed, by the same tests the re-check
// of the item list uses to offer an installed item again. An item without a test passes.
// A driver passes as well: its test reads the device list of the last hardware scan, which
// cannot show a driver installed since, so a driver whose setup ran is recorded while its
// device is present.
bool Install_Test_Failed(Tray_Program& p, const pugi::xml_node& item) {
  const std::string id = plat::xml_attr(item, "id");
  const std::string detect = plat::xml_attr(item, "detect");
  const auto parts = plat::split(id, '_');
  const std::string type = parts.size() > 1 ? plat::ascii_upper(parts[1]) : "";
  if (type == "S") return engine::Software_Item_Recheck(p.e, id, "re");
  if (type == "W")
    return engine::Hotfix_Item_Recheck(p.e, detect, "re") && engine::Software_Item_Recheck(p.e, id, "re");
  return false;
}

}  // namespace

bool Common_Controls_Init() { return true; }

void Main(Tray_Program& p, std::string_view command_line) {
  Tray_State& s = p.st;
  Common_Controls_Init();
  // The program has no task-list entry to hide in this environment.
  s.Command_Line = plat::trim(command_line);
  const bool opt_road = s.Command_Line == "-opt";
  if (plat::previous_instance() && !opt_road) forms::End();

  common::Sys_Facts f;
  common::Win_Folders_Load(f);
  p.e.Windows_Dir = f.Windows_Dir;
  p.e.System_Dir = f.System_Dir;
  p.e.Os_Code = common::Os_Short_Code(f);
  if (p.e.Os_Code.find("64") != std::string::npos) {
    p.e.System64_Dir = p.e.System_Dir;
    p.e.System_Dir = common::Wow64_Dir_Get();
  }
  p.e.Inst_Path = common::Center_Ini_Read("autoplay", "inst_path");
  if (p.e.Inst_Path.empty()) p.e.Inst_Path = common::App_Path() + "\\";
  common::set_install_page_root(p.e.Inst_Path);
  common::Server_Names_Load(p.server);
  s.Setup_Dir = common::Center_Ini_Read("autoplay", "setupdir");
  forms::Do_Events();
  s.Full_Setup_Dir = common::Center_Ini_Read("autoplay", "fullsetupdir");
  s.Lang_Name = common::Language_Info_Get(f);
  p.e.Lang_Code = f.Lang_Code;
  p.e.Ui_Lang = f.Ui_Lang;
  common::NewHw_Wizard_Close_Try();

  if (opt_road) {
    // The option dialog beside a running tray program or a pending install leaves the
    // pending batch-install mode alone: only a normal start drops it.
    p.e.Machine_Kind = common::Machine_Kind_Get();
    s.Held_Option = common::Update_Option_Get();
    s.Held_State = common::Current_State_Get();
    forms::Do_Events();
    p.Option.Load();
    return;
  }
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  if (common::Center_Ini_Read("userinfo", "opt") == "4") forms::End();
  engine::Data_Files_Reset(p.e, engine::kTrayItems);
  forms::Do_Events();
  p.Main_Form.Load();
}

void Item_Select_Reset(Tray_Program& p, std::string_view mode) {
  const std::string cur = mode == "0" ? "0" : "1";
  Items_Change(p, [&](pugi::xml_node item) {
    plat::xml_set_attr(item, "downselect", "1");
    plat::xml_set_attr(item, "setupselect", "1");
    plat::xml_set_attr(item, "curselect", cur);
  });
}

void CurSelect_Reset(Tray_Program& p) {
  Items_Change(p, [](pugi::xml_node item) { plat::xml_set_attr(item, "curselect", "0"); });
}

void Down_Select_Reset(Tray_Program& p) {
  Items_Change(p, [](pugi::xml_node item) {
    if (plat::xml_attr(item, "downselect") == "1") plat::xml_set_attr(item, "curselect", "1");
  });
}

void Installed_Items_Mark(Tray_Program& p) {
  engine::Ran_Items_Rules rules;
  rules.still_missing = [&p](const pugi::xml_node& item) { return Install_Test_Failed(p, item); };
  engine::Ran_Items_Record(p.e, engine::kTrayItems, rules);
}

bool Device_Item_Match(Tray_Program& p, std::string_view list_id) { return engine::Update_Applies(p.e, list_id); }

}  // namespace traycenter
