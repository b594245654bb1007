/*
 * Carries out one download run: picks the selected items from the item list, sums what is still to
 * be fetched, orders them by prerequisite and handles them one after another.
 * Update_Files_Download drives the run and hands single items to Update_File_Download, which
 * counts a local pool item as done or passes the file to File_Download_Run. They report through
 * the shared Down_State, where Down_Done_Flag decides whether the item is marked as downloaded.
 * Download_End_Notify closes the run even when nothing was fetched.
 */
#include "engine/filedown.h"

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "engine/engine.h"
#include "engine/frmDownTmp.h"
#include "engine/install_order.h"
#include "engine/item_ids.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modcdfile.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "forms/forms.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace engine {

namespace {

// A size text of the catalogue as a byte count; 0 when it is not a count.
int64_t Size_Of(std::string_view text) {
  // Signs, separators and units fail the digit test, so " 2048 " gives 2048 while "-5" and "2 KB"
  // give 0.
  const std::string t = plat::trim(text);
  if (t.find_first_not_of("0123456789") != std::string::npos) return 0;
  return plat::parse_int(t).value_or(0);
}

// The first user_update of up_down.xml whose up_listid equals the id without regard to case.
pugi::xml_node Down_Record_Find(const plat::XmlDoc& doc, std::string_view id) {
  for (auto rec : doc.root().children(kUpdateElement.data()))
    if (plat::iequals(up_value(rec, up_listid), id)) return rec;
  return {};
}

void Items_Attr_Save(const Engine& e, std::string_view listid, std::initializer_list<const char*> names,
                     std::string_view value) {
  plat::XmlDoc doc;
  const std::string path = Data_File_Path(e, kUpList1Xml);
  // A list that does not load is left as it is. Otherwise the whole file is written back, with
  // duplicates of the id changed alike.
  if (!doc.load(path)) return;
  for (auto item : doc.root().children(kItemElement.data()))
    if (plat::iequals(item.attribute("id").value(), listid))
      for (const char* n : names) plat::xml_set_attr(item, n, value);
  doc.save(path);
}

}  // namespace

std::string Run_Key(std::string_view id) {
  auto parts = plat::split(id, '_');
  // An id without "_" is its own key. "X_10_3" splits into X, 10 and 3 and becomes "10_X_3", so
  // sorted keys compare by the id's second part first.
  if (parts.size() < 2) return std::string(id);
  std::swap(parts[0], parts[1]);
  std::string key = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) key += "_" + parts[i];
  return key;
}

bool Down_Needed_Check(const Engine& e, std::string_view listid) {
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, kUpList1Xml))) return false;
  // The id must match in case here, unlike in the iequals lookups. An unknown id or a missing
  // attribute means the item is not fetched.
  const auto item = doc.select_single("//item[@id=" + plat::xpath_literal(listid) + "]");
  if (!item) return false;
  return std::string_view(item.attribute("download").value()) == "0" &&
         plat::iequals(item.attribute("filesrc").value(), "NETWORK");
}

int64_t Down_Total_Size(const Engine& e, std::string_view listid) {
  plat::XmlDoc doc;
  if (!doc.load(Data_File_Path(e, kUpDownXml))) return 0;
  int64_t size = 0;
  for (auto rec : doc.root().children(kUpdateElement.data()))
    if (plat::iequals(up_value(rec, up_listid), listid)) size = Size_Of(up_value(rec, up_filesize));
  return size;
}

bool Size_Sum_Add(int64_t& sum, int64_t size) {
  int64_t out = 0;
  // On overflow out holds a wrapped number, so sum is assigned only after the test.
  if (__builtin_add_overflow(sum, size, &out)) return false;
  sum = out;
  return true;
}

void Update_Folder_Make(const Engine& e, std::string_view name) {
  std::string folder = e.Inst_Path + "update";
  if (name != "update") {
    if (!Plain_Name_Ok(name)) return;
    folder += "\\" + std::string(name);
  }
  if (!plat::dir_exists(folder)) plat::make_dirs(folder);
}

void Update_File_Download(Download_Run& r, std::string_view listid) {
  Engine& e = r.e;
  plat::XmlDoc doc;
  doc.load(Data_File_Path(e, kUpDownXml));
  const auto rec = Down_Record_Find(doc, listid);
  if (!rec) return;
  const std::string id = up_value(rec, up_listid);
  const std::string url = r.server.Server_Site + "/drvdata/" + up_value(rec, up_filepath) + "/" +
                          up_value(rec, up_filename);
  // The file lands in the item's folder only when the id and file name are plain names.
  const std::string dest = Download_File(e, id, up_value(rec, up_filename));

  // Down_Item_Max is the item count minus one, hence the + 1: item 2 of 3 has Down_Item_Max 2 and
  // shows "( 2 / 3 => size )" after the message.
  r.form.lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg3") + " ( " + std::to_string(r.s.Down_Item_No) +
                               " / " + std::to_string(r.s.Down_Item_Max + 1) + " => " +
                               Size_Text_Make(static_cast<double>(Size_Of(up_value(rec, up_filesize)))) + " )";

  // The pool lookup stands last, so it runs only when pri is not "1", the record is no patch,
  // HDD_Item_Exists finds nothing and the run has an item list.
  const bool from_pool = plat::trim(common::Center_Ini_Read("userinfo", "pri")) != "1" &&
                         up_value(rec, up_patch) == "0" && !HDD_Item_Exists(e, id) && r.items &&
                         Pool_Item_Find(e, *r.items, up_value(rec, up_typevds), up_value(rec, up_type),
                                        up_value(rec, up_typever), Pool_Mode::Download);
  if (from_pool) {
    // The total is read back from the ini entry that Update_Files_Download wrote before its loop.
    // The item's bytes are then counted as if they had been transferred, which keeps the
    // percentage in step.
    r.s.Down_Total = Size_Of(common::Center_Ini_Read("userinfo", "totalsize"));
    r.s.Down_Done_Flag = true;
    Bytes_Done_Add(r.s.Down_Bytes, Size_Of(up_value(rec, up_filesize)));
    Down_Progress_Show(r);
    r.tray.Tray_Tip_Set("downloading_msg1", std::to_string(r.s.Down_Percent) + "%");
    return;
  }
  // Down_Done_Flag is shared by the items of a run, so a true left by an earlier item has to be
  // cleared here, or the caller would mark this one as downloaded.
  if (dest.empty()) {
    // A file name that is not a plain name would land outside the item's folder: refused,
    // and not tried again.
    r.s.Down_Done_Flag = false;
    plat::log_event("download_failed", {{"url", url},
                                        {"file", up_value(rec, up_filename)},
                                        {"reason", "The file name is not a plain name"}});
    return;
  }
  // A size of 0 stands for a missing or unreadable one. It is passed on as unknown, so that the
  // server's length is not compared with 0.
  const int64_t size = Size_Of(up_value(rec, up_filesize));
  File_Download_Run(r, url, dest, size > 0 ? size : kSizeUnknown);
}

void Update_Files_Download(Download_Run& r, std::string_view option) {
  Engine& e = r.e;
  frmDownTmp& f = r.form;
  plat::XmlDoc doc;
  const std::string list_path = Data_File_Path(e, kUpList1Xml);
  doc.load(list_path);
  Update_Folder_Make(e, "update");
  // Starts at -1 because it is raised once per selected item: three items leave 2.
  r.s.Down_Item_Max = -1;
  f.List1.Clear();
  f.List2.Clear();
  f.List3.Clear();
  f.List4.Clear();

  int64_t sum = 0;
  bool sizes_ok = true;
  for (auto item : doc.root().children(kItemElement.data())) {
    const std::string id = item.attribute("id").value();
    if (std::string_view(item.attribute("downselect").value()) != "1" ||
        std::string_view(item.attribute("curselect").value()) != "1" ||
        std::string_view(item.attribute("runsetup").value()) != "0" || Item_Priority_Read(e, id) == "0")
      continue;
    ++r.s.Down_Item_Max;
    // Items already downloaded stay in the run and its numbering but add nothing to the total.
    if (Down_Needed_Check(e, id) && !Size_Sum_Add(sum, Down_Total_Size(e, id))) sizes_ok = false;
    // List4 is a sorted list box, so adding keys instead of ids does the sorting.
    f.List4.AddItem(Run_Key(id));
  }
  // A total no real download has: nothing is fetched, and the run says why.
  if (!sizes_ok) {
    plat::log_event("download_failed", {{"reason", std::string(kSizeSumFailure)}});
    // A sum of 0 skips the block below and leads straight to the end steps.
    sum = 0;
  }

  if (sum != 0) {
    common::Center_Ini_Write("userinfo", "totalsize", std::to_string(sum));
    // The second swap turns the sorted keys back into ids.
    for (int i = 0; i < f.List4.ListCount(); ++i) f.List1.AddItem(Run_Key(f.List4.List(i)));

    // List2 and List3 run in parallel, an id and its condition at the same index, with "0" for no
    // condition. The finished order is read from List1.
    Order_Lists w;
    for (int i = 0; i < f.List1.ListCount(); ++i) {
      const std::string id = f.List1.List(i);
      std::string cond = Condition_Get(e, id);
      w.List2.push_back(id);
      w.List3.push_back(cond.empty() ? "0" : cond);
    }
    Install_Order_Make(w);
    f.List1.Clear();
    for (const auto& id : w.List1) f.List1.AddItem(id);
    for (const auto& id : w.List2) f.List2.AddItem(id);
    for (const auto& c : w.List3) f.List3.AddItem(c);

    f.Pic_PicPrg.Width = 0;
    f.Pic_PicPrg.Visible = true;
    r.s.Down_Item_No = 0;
    r.tray.Held_State_Set("downloading");
    if (!r.tray.Tray_Icon_Shown() && !r.tray.Timer_Downtray_Running()) r.tray.Tray_Icon_Add();
    r.tray.DownTmp_Labels_Set(f);
    r.tray.Title_List_Fill(f);

    for (int i = 0; i < f.List1.ListCount(); ++i) {
      const std::string id = f.List1.List(i);
      // Raised before the skip below, so the number shown stays the item's place in the list.
      ++r.s.Down_Item_No;
      Update_Folder_Make(e, id);
      r.tray.Title_Line_Mark(f, i + 1);
      if (!Down_Needed_Check(e, id)) continue;
      Update_File_Download(r, id);
      // A failed item keeps its download mark of "0", and the run goes on with the next one.
      if (!r.s.Down_Done_Flag) continue;
      for (auto item : doc.root().children(kItemElement.data()))
        if (plat::iequals(item.attribute("id").value(), id)) {
          plat::xml_set_attr(item, "download", "1");
          break;
        }
    }
    // The marks set in the loop exist only in memory until this save.
    doc.save(list_path);
  }

  r.tray.Held_State_Set("downloaded");
  // Update_File_Download reads pri for its pool decision; clearing it limits the setting to this
  // run.
  common::Center_Ini_Write("userinfo", "pri", "");
  r.tray.Trans_Unload();
  f.Hide();
  f.Unload();
  Download_End_Notify(r, option);
}

void Download_End_Notify(Download_Run& r, std::string_view option) {
  // While this timer runs, Update_Files_Download does not add the tray icon, so it is added here.
  if (r.tray.Timer_Downtray_Running()) {
    r.tray.Timer_Downtray_Stop();
    r.tray.Tray_Menu_Text_Set();
    r.tray.Tray_Icon_Add();
  }
  r.tray.Tray_Tip_Set("title_msg1", "");
  common::Center_Ini_Write("userinfo", "current", "downloaded");
  // Other option values end the run without popup or schedule.
  if (option == "1" || option == "2")
    r.tray.Update_Popup_Show("opt2_msg1");
  else if (option == "3")
    r.tray.Timer_Option_Start();
}

// Both attributes get the same value because Update_Files_Download takes an item only when both
// are "1".
void Down_Select_Save(const Engine& e, std::string_view listid, std::string_view value) {
  Items_Attr_Save(e, listid, {"downselect", "curselect"}, value);
}

void Setup_Select_Save(const Engine& e, std::string_view listid, std::string_view value) {
  Items_Attr_Save(e, listid, {"setupselect"}, value);
}

}  // namespace engine
