// Selection on the checklist: a row is selected in the view and by webselect of its item in
// up_list.xml, both kept in step; selecting an update offers its unselected prerequisites,
// unselecting one offers the selected updates that depend on it. Also the read-only members
// the page and the install start use.

#include <stdexcept>

#include "common/main_window.h"
#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/install_order.h"
#include "engine/item_list.h"
#include "engine/update_data.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "pagecontrols/setupctl/mod_WSelect.h"
#include "pagecontrols/setupctl/tessalyausetup.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

namespace {

constexpr int kRowPauseMs = 10;
constexpr const char* kConfirmGuest = "frmMsgConShow_name";
// The indent of the titles in the confirmation's list, in twips.
constexpr int kTitleListIndent = 70;

std::string Msg(std::string_view key) { return common::Lang_Msg_Get(key); }

}  // namespace

// The select button carries the state: it is disabled while its row is selected. Exists is tested
// first, so an index without a button gives false.
bool tessalyausetup::Row_Selected(int Index) { return cmd_Setup.Exists(Index) && !cmd_Setup(Index).Enabled; }

// Ids are compared without regard to case here, while the webselect lookups want the exact id. -1
// means that the id has no row.
int tessalyausetup::Row_Of(std::string_view id) const {
  for (int i = 0; i < List1.ListCount(); ++i)
    if (plat::iequals(List1.List(i), id)) return i;
  return -1;
}

void tessalyausetup::cmd_Setup_Click(int Index) {
  const std::string id = List1.List(Index);
  Web_Select_Save(m_, id, "1");
  forms::Do_Events();
  Row_Show_Selected(Index, true);
  Size_Caption_Set();
  Row_Colour(Index, id, true, true);
  lbl_Size.Visible = true;
  // The flag is saved before the prerequisites are examined, which also ends a circle of
  // conditions: if A needs B and B needs A, selecting A offers B, and selecting B then finds A
  // already at "1" and asks nothing more.
  User_Condition_Value_Check(engine::Condition_Get(m_.Engine, id), "0", "1", id);
}

void tessalyausetup::cmd_Cancel_Click(int Index) {
  const std::string id = List1.List(Index);
  Web_Select_Save(m_, id, "0");
  forms::Do_Events();
  Row_Show_Selected(Index, false);
  Size_Caption_Set();
  Row_Colour(Index, id, false, false);
  lbl_Size.Visible = true;
  // The search runs the other way here: items that depend on this one and are still at "1" are
  // offered for unselecting.
  User_Condition_Value_Check(engine::Dependent_Ids_Get(m_.Engine, id), "1", "0", id);
}

// Filters the ids of parStr down to those whose webselect equals parSelGet, asks about them in one
// dialog and, on yes, clicks their rows. With parStr "A1, B2", parSelGet "0", A1 at "1" and B2 at
// "0", the dialog lists only B2 and Related_Ids becomes "B2".
void tessalyausetup::User_Condition_Value_Check(std::string_view parStr, std::string_view parSelGet,
                                                std::string_view parSelSet, std::string_view parId) {
  m_.Related_Ids.clear();
  if (parStr.empty() || parStr == "0") return;
  frmMsgConShow& dialog = Windows().con_show(m_);
  dialog.Title_List.set_Text("");
  dialog.Title_List.set_SelIndent(kTitleListIndent);
  for (const auto& part : plat::split(parStr, ',')) {
    const std::string id = plat::trim(part);
    if (Web_Select_Get(m_, id) != parSelGet) continue;
    forms::RichTextBox& list = dialog.Title_List;
    // Moving the insertion point to the end makes the text append; the line break goes in front
    // from the second title on, so the list has no blank line.
    list.set_SelStart(list.length());
    list.set_SelColor(forms::RGB(0, 0, 0));
    list.set_SelText((list.length() > 0 ? "\r\n" : "") + Reason_Title_Get(m_, id));
    m_.Related_Ids += (m_.Related_Ids.empty() ? "" : ",") + id;
  }
  if (m_.Related_Ids.empty()) return;
  // Any parSelSet other than "1" is treated as unselecting, both for the wording and for the click
  // made below.
  const bool selecting = parSelSet == "1";
  const std::string title = Reason_Title_Get(m_, parId);
  dialog.Label1.Caption = Msg(selecting ? "con_msg0" : "con_msg5");
  dialog.Label2.Caption = Msg(selecting ? "con_msg1" : "con_msg6") + title + Msg(selecting ? "con_msg11" : "con_msg61");
  dialog.Label3.Caption = Msg(selecting ? "con_msg2" : "con_msg7");

  // Cleared beforehand, so a dialog closed without an answer counts as a refusal and not as the
  // answer of an earlier one. The main window lock is released before rows are clicked, because
  // each click may open a confirmation that takes the lock itself.
  m_.Run.Dialog_Answer = 0;
  common::Main_Window_Lock lock;
  m_.Guest_Selector = kConfirmGuest;
  Popup_Show_Wait(m_, &form());
  lock.unlock();
  if (m_.Run.Dialog_Answer != 1) return;

  // The nested confirmations reset the shared list: this one walks its own copy.
  const std::string related = m_.Related_Ids;
  for (const auto& id : plat::split(related, ',')) {
    const int row = Row_Of(id);
    if (row < 0) continue;
    if (selecting)
      cmd_Setup_Click(row);
    else
      cmd_Cancel_Click(row);
  }
}

void tessalyausetup::img_TotSelect_Click() {
  // The page can call this member directly, so the image's state has to be tested here and not
  // just left to the display.
  if (!img_TotSelect.Enabled || !img_TotSelect.Visible) return;
  all_rows_select(true);
}

void tessalyausetup::img_TotUNSelect_Click() {
  if (!img_TotUNSelect.Enabled || !img_TotUNSelect.Visible) return;
  all_rows_select(false);
}

// Changes one loaded document for all rows and saves it once after the loop. No related items are
// asked about, as every row gets the same state.
void tessalyausetup::all_rows_select(bool on) {
  plat::XmlDoc list;
  const std::string path = m_.Data_File(engine::kUpListXml);
  list.load(path);
  for (int i = 0; i <= m_.Last_Row; ++i) {
    auto item = engine::Item_Record_Find(list.doc(), List1.List(i));
    if (!item) continue;
    // The throw leaves before the save, so none of this pass's flags reach the file.
    if (!item.attribute("webselect")) throw std::runtime_error("item without webselect");
    plat::xml_set_attr(item, "webselect", on ? "1" : "0");
    Row_Show_Selected(i, on);
    lbl_Title(i).ForeColor = lbl_label(i).ForeColor = on ? kText : kGrey;
    forms::Do_Events();
    forms::Sleep(kRowPauseMs);
  }
  list.save(path);
  Size_Caption_Set();
  lbl_Size.Visible = true;
}

// Unlike Web_Select_Get this ignores setup, so an installed item whose webselect is "1" gives
// true.
bool tessalyausetup::Get_CurSelect_Case(std::string_view parId) {
  plat::XmlDoc list;
  if (!list.load(m_.Data_File(engine::kUpListXml))) return false;
  const auto item = engine::Item_Record_Find(list.doc(), parId);
  return item && plat::xml_attr(item, "webselect") == "1";
}

// A row counts only when the view and the file agree that it is selected.
int32_t tessalyausetup::Get_File_Count() {
  int32_t n = 0;
  for (int i = 0; i <= m_.Last_Row; ++i)
    if (Row_Selected(i) && Get_CurSelect_Case(List1.List(i))) ++n;
  return n;
}

// The page takes the sum as a 32-bit number: a sum beyond it fails the call, as a size that
// is not a number does, and never wraps round to a wrong figure.
int32_t tessalyausetup::Get_File_Size() {
  int64_t total = 0;
  for (int i = 0; i <= m_.Last_Row; ++i)
    if (Row_Selected(i) && Get_CurSelect_Case(List1.List(i)) &&
        !engine::Size_Sum_Add(total, Get_Curfile_Size(List1.List(i))))
      throw std::overflow_error(std::string(engine::kSizeSumFailure));
  // Two sizes of 1,500,000,000 make 3,000,000,000, which fits the 64-bit total but is above
  // 2,147,483,647 and so throws.
  if (total > INT32_MAX || total < INT32_MIN) throw std::overflow_error("the selected sizes add up beyond 32 bits");
  return static_cast<int32_t>(total);
}

// A missing file or record counts as 0, whereas a record whose size is unreadable or beyond 32
// bits throws and so fails the whole sum.
int32_t tessalyausetup::Get_Curfile_Size(std::string_view parId) {
  plat::XmlDoc down;
  if (!down.load(m_.Data_File(engine::kUpDownXml))) return 0;
  const auto rec = engine::Update_Record_Find(down.doc(), parId);
  if (!rec) return 0;
  const auto size = plat::parse_int(plat::trim(engine::up_value(rec, engine::up_filesize)));
  if (!size || *size > INT32_MAX || *size < INT32_MIN) throw std::runtime_error("up_filesize is not a number");
  return static_cast<int32_t>(*size);
}

std::string tessalyausetup::Get_File_PathFind(std::string_view parId) {
  plat::XmlDoc list;
  if (!list.load(m_.Data_File(engine::kUpListXml))) return {};
  const auto item = engine::Item_Record_Find(list.doc(), parId);
  return item ? plat::xml_attr(item, "filesrc") : std::string();
}

std::string tessalyausetup::Web_FileUp_Check(std::string_view parId) {
  plat::XmlDoc list;
  if (!list.load(m_.Data_File(engine::kUpListXml))) return "0";
  const auto item = engine::Item_Record_Find(list.doc(), parId);
  if (!item || !item.attribute("fileupchk")) return "0";
  return plat::xml_attr(item, "fileupchk");
}

// One row whose up_silent is "0" gives true, whether or not that row is selected.
bool tessalyausetup::Total_Install_Silent_Disable_Check() {
  plat::XmlDoc down;
  if (!down.load(m_.Data_File(engine::kUpDownXml))) return false;
  for (int i = 0; i <= m_.Last_Row; ++i) {
    const auto rec = engine::Update_Record_Find(down.doc(), List1.List(i));
    if (rec && engine::up_value(rec, engine::up_silent) == "0") return true;
  }
  return false;
}

// Undoes the highlight that the MouseMove handlers gave the last hovered row. That row may have
// been unloaded since, hence the Exists test; disabled buttons keep their picture.
void tessalyausetup::User_Mouse_Reset() {
  const int i = hovered_row_;
  if (!cmd_Setup.Exists(i)) return;
  if (cmd_Setup(i).Enabled) cmd_Setup(i).Picture = cmd_Setup_enable.Picture;
  if (cmd_Cancel(i).Enabled) cmd_Cancel(i).Picture = cmd_Cancel_enable.Picture;
}

}  // namespace pagecontrols
