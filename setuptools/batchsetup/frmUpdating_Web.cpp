/*
 * Runs the full-record install list from start to end: Run checks that a web mode and a pending
 * item are still there, fills the name list, shows the window and hands over to the item loop. The
 * loop copies every record out of the list, then marks and installs the pending ones in document
 * order, and File_Installing picks the install step from the record's type. Run blocks until the
 * loop is over and ends the program through Run_End, which does not return.
 */
#include "setuptools/batchsetup/frmUpdating_Web.h"

#include <vector>

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "engine/detect_lists.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "setuptools/batchsetup/modMain.h"
#include "common/App_Path.h"
#include "common/find_appPath.h"
#include "engine/engine.h"
#include "engine/items_state.h"
#include "platform/path.h"

namespace setuptools {

frmUpdating_Web::frmUpdating_Web(Batch_Program& p) : Install_Window(p, "frmUpdating_Web", "frmupdatingweb") {}

std::string frmUpdating_Web::Background_Picture() const {
  return p_.st.Local_List_Flag ? "pd_main2.bmp" : "pd_main.bmp";
}

void frmUpdating_Web::Run() {
  plat::XmlDoc doc;
  doc.load(p_.Run_List_Path());
  // The mode is read afresh instead of taken from p_.st.Mode, because messages ran during the
  // waits since Main read it.
  if (Batch_Window_Of(Batch_Mode_Of(common::Center_Ini_Read("userinfo", "batchsetup"))) != Batch_Window::Web) {
    Unload();
    Run_End(p_, true);
  }
  // A list that failed to load has no root and ends the run like a list without any setup "0".
  if (!doc.root() || !doc.select_single("//item[@setup='0']")) {
    Unload();
    Run_End(p_, true);
  }
  Item_Names_Load("2");
  Last_Index = List1.ListCount() - 1;
  Txt_List_Str_Set();
  Window_Show();
  User_Update_Starting_Web();
  Window_Close();
  Run_End(p_, p_.st.Srun);
}

void frmUpdating_Web::User_Update_Starting_Web() {
  plat::XmlDoc doc;
  if (!doc.load(p_.Run_List_Path()) || !doc.root()) return;
  // Copied up front, since marking saves the list file during the loop; setup is therefore the
  // value from before the run.
  std::vector<std::pair<Web_Item, std::string>> items;  // record, setup
  for (pugi::xml_node x : doc.root().children("item")) {
    Web_Item r;
    r.Id = plat::xml_attr(x, "id");
    r.Desc = plat::xml_attr(x, "setup_desc");
    r.Server = plat::xml_attr(x, "server");
    r.Zip = plat::xml_attr(x, "zipfile");
    r.Path = plat::xml_attr(x, "setup_path");
    r.Type = plat::xml_attr(x, "setup_type");
    r.Silent = plat::xml_attr(x, "silent");
    r.Silent_Par = plat::xml_attr(x, "silent_par");
    r.Excep = plat::xml_attr(x, "excep");
    items.emplace_back(std::move(r), plat::xml_attr(x, "setup"));
  }
  Item_Count = static_cast<int>(items.size());
  Pic_PicPrg.Width = 0;
  Pic_PicPrg.Visible = true;
  int n = 0;
  for (const auto& [item, setup] : items) {
    ++n;
    Title_Line_Mark(n);
    // Done items still count in n: with the first of four done, the second starts as item 2 of 4.
    if (setup != "0") {
      Progress_Show(n);
      Pause(kStepPauseMs);
      continue;
    }
    TopMost = false;
    p_.st.Dialog_Answer = 1;
    bool skipped = false;
    // Asks again until the setup file appears or the user declines. Items with server "1" are not
    // asked for, as their archive is unpacked later.
    while (item.Server == "0" && !plat::file_exists(engine::Backslash_Undouble(item.Path))) {
      if (!CD_Question()) {
        // A declined item stays "0", so it is still pending for a later run, and the loop goes on
        // with the next one.
        Setup_List_Item_Mark(item.Id, p_.Run_List_Path(), "0", n - 1);
        skipped = true;
        break;
      }
    }
    if (!skipped) {
      Setup_List_Item_Mark(item.Id, p_.Run_List_Path(), "1", n - 1);
      Creep_Start(n, item.Type == "1" && item.Silent == "1");
      File_Installing(item);
    }
    // Stopped first, so that a late creep tick cannot overwrite the item's final progress.
    Timer2.Enabled = false;
    Progress_Show(n);
    Pause(kStepPauseMs);
    // Tested only after the item's marks and progress are done; the items behind it keep their
    // "0".
    if (Cancelled) break;
  }
}

void frmUpdating_Web::File_Installing(const Web_Item& item) {
  const std::string path = engine::Backslash_Undouble(item.Path);
  const std::string zip = engine::Backslash_Undouble(item.Zip);
  install::Folder_Enter(common::Path_Split_Last(path, "\\", true));
  forms::Do_Events();
  const std::string excep = item.Excep.empty() ? "0" : item.Excep;
  if (item.Server == "1") {
    Steps.install_Unzip_Wait(zip);
    forms::Do_Events();
  }
  if (item.Type == "1") {
    if (item.Silent == "1")
      Steps.Install_S_Starting(path, item.Silent_Par, item.Id, excep);
    else
      Steps.Install_Starting(path, item.Id, excep);
  } else if (item.Type == "2") {
    // A setup that runs from a copy of its folder: the local install's road, whose copy is
    // a private folder of this run.
    engine::Local_Setup_Record& rec = p_.e.Items.Local_Setup;
    // The engine's record is shared, so it is emptied first and no field of an earlier item
    // survives.
    rec = {};
    rec.Setup_Path = path;
    rec.Setup_Type = item.Type;
    rec.Wait_Process = excep;
    rec.Silent = item.Silent;
    rec.Silent_Par = item.Silent_Par;
    rec.Detect = engine::Backslash_Undouble(item.Id);
    Steps.User_CD_Install_Start(item.Id);
  } else {
    const std::string ids = engine::Backslash_Undouble(item.Id);
    Steps.sudong_Install(path, ids, ids);
  }
  install::Folder_Enter(p_.st.Prog_Dir);
}

}  // namespace setuptools
