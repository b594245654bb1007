// The finder's catalogue step. It fetches the model's catalogue at every run, whatever
// [userinfo] getsrv says, and the mode decides how far it goes: the driver, software and
// Windows-update pages get a fresh up_temp.xml with the local lists added; the Start page
// gets the catalogue filtered into up_down.xml and the new items in up_list.xml (the local
// lists reach it as CD items instead). Every page check on the way can stop it.

#include "common/get_userinfo.h"
#include "engine/item_list.h"
#include "engine/modSetup_PutTemp.h"
#include "engine/server_update.h"
#include "engine/update_filter.h"
#include "forms/loop.h"
#include "pagecontrols/updatectl/frmMain.h"
#include "pagecontrols/updatectl/modFinder.h"

namespace pagecontrols {

void Finder::Finder_Update_Check() {
  Finder_List_Download();
  if (!Start_Mode()) return;
  if (Page_Check()) New_Item_Count += engine::New_Item_Check(e, engine::kPageItems);
}

void Finder::Finder_List_Download() {
  const auto got = engine::Catalogue_Download(e, server, main_.Inet1, [] { forms::Do_Events(); });
  if (got == engine::Catalogue_Result::Not_Fetched) return;  // nothing written
  if (got == engine::Catalogue_Result::Replaced) {
    // A page left behind stops here; the next run removes what this one left.
    if (!Page_Check()) return;
    if (!Start_Mode()) engine::Local_Lists_Add(e);
    Finder_List_Filter();
    forms::Do_Events();
    common::Center_Ini_Write("userinfo", "getsrv", "1");
    forms::Do_Events();
  }
  engine::Catalogue_Temp_Remove(e);
}

void Finder::Finder_List_Filter() {
  if (!Start_Mode()) return;
  engine::Update_List_Filter(e);
}

}  // namespace pagecontrols
