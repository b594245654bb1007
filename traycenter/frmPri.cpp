/*
 * Runs one urgent update from start to end: it downloads the items listed in List1, installs them
 * in that order, then restores the shared state and re-arms the main window's cycle. Timer3 starts
 * the run, and Priority_Update_Run leads it through Download_Phase to either Install_Phase or,
 * after a stop request, Urgent_Run_Release. The two phases share List1's order, since file_ok_
 * records by list index which files are whole. Events are pumped during the installs, so timers
 * and window handlers can run inside the run and speak to it through flags in this window and in
 * p_. Selections_Restore must be reached on each way out, also when the program ends by exception.
 */
#include "traycenter/frmPri.h"

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/fileDownloading.h"
#include "engine/filedown.h"
#include "engine/item_ids.h"
#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/setup_list.h"
#include "engine/update_data.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/mod_Priority.h"
#include "traycenter/subMain.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {

constexpr int kRunDelayMs = 1000;
constexpr int kBlinkMs = 500;
// Timer2 ticks at this pace to move the bar while a silent setup runs.
constexpr int kCreepMs = 100;
// Four frames at 250 ms make one turn of the animation per second.
constexpr int kAniMs = 250;
// Pauses after each installed item and after the last one.
constexpr int kItemPauseMs = 100;
constexpr int kEndPauseMs = 500;
constexpr forms::Color kTitleBlue = forms::RGB(0, 5, 112);
constexpr forms::Color kNoticeGrey = forms::RGB(77, 77, 77);
constexpr forms::Color kBlinkRed = forms::RGB(255, 0, 0);
constexpr forms::Color kBlinkBlue = forms::RGB(0, 0, 255);

}  // namespace

// Positions and sizes are in twips, unlike the region and bar constants, which are in pixels. At
// 15 twips per pixel the width 7080 is 472 pixels, the same as kRegionWidth, so the two sets have
// to change together.
frmPri::frmPri(Tray_Program& p) : Form("frmPri"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  // The form has to see keys before the focused control does, or Form_KeyUp would miss Alt+F4
  // while a text box holds the focus.
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  // Places over the skin: the title band above 510 twips with the close spot at its right
  // end; the notice, the item texts and the progress below it; the blinking notice and the
  // close button at the foot.
  Img_Exit.Move(6600, 105, 300, 300);
  img_MAni.Move(300, 720, 480, 480);
  Label2.Move(930, 720, 5900, 500);
  lbl_downPro.Move(930, 1260, 5900, 270);
  lbl_downPro.Font.Bold = true;
  lbl_installPro.Move(930, 1560, 5900, 270);
  RichTextBox1.Move(255, 1950, 6570, 2850);
  lbl_Title.Move(255, 4920, 6570, 255);
  lbl_Per.Move(285, 5250, 1800, 270);
  lbl_Per.Font.Bold = true;
  lbl_RemainTime.Move(3000, 5250, 3795, 270);
  lbl_RemainTime.Alignment = 1;
  // The full bar of 6510 twips is kBarPixels (434) at 15 twips per pixel. Bar_Set works from the
  // constant, so a new width here needs a new constant too.
  Pic_PicPrg.Move(285, 5580, 6510, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  Pic_PicPrg.Visible = false;
  lbl_Downsize.Move(2500, 5760, 4295, 270);
  lbl_Downsize.Alignment = 1;
  Label1.Move(255, 6240, 5200, 270);
  Label1.Font.Bold = true;
  img_Cancel.Move(5600, 6480, 1170, 375);
  lbl_Remain.Visible = false;
  for (forms::Label* l :
       {&Label1, &Label2, &lbl_Title, &lbl_downPro, &lbl_installPro, &lbl_Per, &lbl_RemainTime, &lbl_Downsize})
    l->BackStyle = 0;
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  for (int i : img_AAni.Indexes()) img_AAni(i).Visible = false;
  // Below the visible area: the id lists and the focus sink.
  List1.Move(120, 7200, 1500, 600);
  List2.Move(1700, 7200, 1500, 600);
  List1.Visible = false;
  List2.Visible = false;
  // List1 is left unsorted on purpose of the run: its order is the install order, and its index is
  // also the index into file_ok_.
  List2.Sorted = true;
  Txt_DownTmp.Move(3300, 7200, 1500, 285);
  Text2.Move(4900, 7200, 1500, 285);
  Inet2.StateChanged = [this](int state) { Text2.Text = Inet_State_Text(state); };

  Timer1.Interval = kBlinkMs;
  Timer2.Interval = kCreepMs;
  Timer3.Interval = kRunDelayMs;
  Timer_Ani.Interval = kAniMs;
  // No timer may tick before its handler is set below. Form_Load starts Timer_Ani, Timer3_Timer
  // starts Timer1, and Install_Item starts Timer2 for silent setups.
  for (forms::Timer* t : {&Timer1, &Timer2, &Timer3, &Timer_Ani}) t->Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer3.Tick = [this] { Timer3_Timer(); };
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };
  img_Cancel.Click = [this] { Hide_Both(); };
  Img_Exit.Click = [this] { Hide_Both(); };
  // Esc hides the window as its close picture does.
  Cancel_Button = &img_Cancel;
  img_Cancel.MouseMove = [this](int, int, float, float) { img_Cancel.Picture = img_Cancel_o(1).Picture; };
  // The item texts never keep the focus (no caret in them).
  RichTextBox1.GotFocus = [this] { Txt_DownTmp.SetFocus(); };
  RichTextBox1.KeyDown = [this](int&, int) { Txt_DownTmp.SetFocus(); };
  RichTextBox1.MouseDown = [this](int, int, float, float) { Txt_DownTmp.SetFocus(); };
}

void frmPri::Form_Load() {
  // Claims the shared backdrop for this window. Hide_Both and the unloading code compare this name
  // before they touch the backdrop, so that one owned by another window is left alone.
  p_.st.Trans_Owner_Name = "frmpri";
  // Any language other than "Korean" gets the "eng" pictures. No separator is added after
  // Inst_Path, so it has to end with a backslash.
  const std::string skin = p_.e.Inst_Path + "html\\img\\" + (p_.st.Lang_Name == "Korean" ? "kor" : "eng") + "\\";
  Picture = forms::LoadPicture(skin + "tp2_main.bmp");
  img_Cancel.Picture = forms::LoadPicture(skin + "b_close.jpg");
  // Keeps the normal picture, because img_Cancel itself is overwritten while the mouse is over it;
  // Form_MouseMove puts this copy back.
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin + "b_close_o.jpg");
  for (int i = 0; i < 4; ++i) img_AAni(i).Picture = forms::LoadPicture(skin + "ic6_" + std::to_string(i + 1) + ".bmp");
  Timer_Ani.Enabled = true;
  Caption = common::Lang_Msg_Get("title_msg1");
  Label1.Caption = common::Lang_Msg_Get("pri_msg7");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
}

// ---- the run ----

void frmPri::Timer3_Timer() {
  Timer1.Enabled = true;
  // Makes the timer fire once. The run lasts far longer than the interval and pumps events, so a
  // timer still enabled could start a second run inside the first.
  Timer3.Enabled = false;
  Label1.Caption = common::Lang_Msg_Get("pri_msg7");
  lbl_Title.ForeColor = kTitleBlue;
  Label2.ForeColor = kNoticeGrey;
  // Form_KeyUp asks its question only in this phase; Install_Phase changes it to "setup", after
  // which Alt+F4 is swallowed.
  p_.st.Pri_Phase = std::string(kPhaseDown);
  plat::log_event("urgent_run", {{"items", std::to_string(List1.ListCount())}});
  Priority_Update_Run();
}

void frmPri::Priority_Update_Run() {
  // Lets Selections_Restore work once more for this run, as an earlier run may have left the flag
  // set.
  restored_ = false;
  try {
    Download_Phase();
    // The stop request is looked at between the phases and after each download, but not during the
    // installs, so one that arrives later does not cut them short.
    if (Pri_Stop_Request) return Urgent_Run_Release();
    Install_Phase();
  } catch (const forms::ProgramEnd&) {
    // The program ends inside the run (the give-up, Alt+F4, a close of the main window):
    // the other items still get their selection back and the urgent state ends.
    Selections_Restore();
    // Passed on after the cleanup, so that the program still ends instead of going on with its
    // cycle.
    throw;
  }
}

void frmPri::Download_Phase() {
  engine::Engine& e = p_.e;
  // This and the next call change the selections of the pending items. Selections_Restore is the
  // counterpart, so a new exit from the run has to lead there.
  Pri_Others_Unselect(p_, *this);
  Pri_Items_Select(p_, *this, "1");
  engine::Update_Folder_Make(e, "update");
  Pri_Stop_Request = false;
  // The caption without the item counter. Each download builds its text from this copy; appending
  // to the label itself would pile up one counter after another.
  saved_downPro_ = lbl_downPro.Caption;
  item_count_ = List1.ListCount();
  file_ok_.assign(static_cast<size_t>(item_count_), false);
  for (int k = 0; k < item_count_; ++k) {
    const std::string id = List1.List(k);
    // Items that need no download are skipped before their size is added, so Down_Total covers
    // only what is still to be fetched.
    if (engine::Down_Needed_Check(e, id) && !engine::Size_Sum_Add(p_.down.Down_Total, Pri_Size_Get(p_, id))) {
      // No real set of files has such a total: the progress goes without one, and each
      // item's own transfer fails on its size.
      plat::log_event("download_failed", {{"id", id}, {"reason", std::string(engine::kSizeSumFailure)}});
      p_.down.Down_Total = 0;
    }
    engine::Update_Folder_Make(e, id);
  }
  Pic_PicPrg.Width = 0;
  Pic_PicPrg.Visible = true;
  Pri_Down_Labels_Set(*this);

  for (int k = 0; k < item_count_; ++k) {
    const std::string id = List1.List(k);
    const std::string title = Reason_Title_Get(p_, id);
    lbl_Title.Caption = title;
    item_no_ = k + 1;
    // The end flag is cleared for each item, whereas Pri_Stop_Request lasts for the whole phase.
    // That is why the loop tests the latter to decide whether to go on.
    p_.down.Down_End_Flag = false;
    Pri_Line_Mark(RichTextBox1, std::to_string(k + 1) + ". " + title);
    if (engine::Down_Needed_Check(e, id)) {
      // Cleared first because Priority_File_Downloading can return before any transfer starts, for
      // example when the record is not found. The item then counts as not fetched instead of
      // inheriting the previous item's success.
      p_.down.Down_Done_Flag = false;
      Priority_File_Downloading(id);
      file_ok_[static_cast<size_t>(k)] = p_.down.Down_Done_Flag;
    } else {
      // Fetched earlier, or found locally: it counts when it lies there in full.
      file_ok_[static_cast<size_t>(k)] = engine::HDD_Item_Exists(e, id);
    }
    if (Pri_Stop_Request) break;
  }
}

// Takes the item's record from the catalogue, builds the address and the local path, and runs the
// transfer. The outcome is left in Down_Done_Flag rather than returned, and the list file is
// changed only after a completed transfer.
void frmPri::Priority_File_Downloading(std::string_view id) {
  engine::Engine& e = p_.e;
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(e, engine::kUpDownXml))) return;
  const pugi::xml_node rec = engine::Update_Record_Find(doc.doc(), id);
  if (!rec) return;
  const std::string file_name = plat::xml_attr(rec, "up_filename");
  // With up_filepath "a/b" and up_filename "x.exe" the address ends in "/drvdata/a/b/x.exe".
  const std::string url = p_.server.Server_Site + "/drvdata/" + plat::xml_attr(rec, "up_filepath") + "/" + file_name;
  const int64_t size = Pri_Size_Get(p_, id);
  lbl_downPro.Caption = saved_downPro_ + " ( " + std::to_string(item_no_) + " / " + std::to_string(item_count_) +
                        " => " + engine::Size_Text_Make(static_cast<double>(size)) + " )";
  // The file lands in the item's folder only when the id and the file name are plain names.
  const std::string path = engine::Download_File(e, id, file_name);
  if (path.empty()) {
    plat::log_event("download_failed",
                    {{"url", url}, {"file", file_name}, {"reason", "The file name is not a plain name"}});
    return;
  }
  // A size of zero or below is passed as unknown, so it is not taken for the real length of the
  // file.
  down_Starting(url, path, size > 0 ? size : engine::kSizeUnknown);
  if (!p_.down.Down_Done_Flag) return;
  const std::string list_path = engine::Data_File_Path(e, engine::kUpList1Xml);
  plat::XmlDoc list;
  if (!list.load(list_path)) return;
  if (pugi::xml_node item = list.select_single("//item[@id=" + plat::xpath_literal(id) + "]")) {
    plat::xml_set_attr(item, "downselect", "1");
    plat::xml_set_attr(item, "download", "1");
    list.save(list_path);
  }
}

void frmPri::down_Starting(std::string_view url, std::string_view path, int64_t catalogue_size) {
  // The server test between attempts goes through the main window's control, idle then.
  const engine::Transfer_Controls controls{*this,        Inet2,          p_.Main_Form.Inet1, lbl_Per,
                                           lbl_Downsize, lbl_RemainTime, lbl_Remain,         Pic_PicPrg};
  // The run holds the address of the local controls, so that object has to live until
  // File_Download_Run returns.
  engine::Download_Run run{p_.e,
                           engine::kTrayItems,
                           p_.down,
                           p_.server,
                           p_.DownTmp,
                           p_.Links,
                           p_.st.Lang_Name == "Korean",
                           engine::Transfer_Mode::Urgent_Window,
                           &controls};
  engine::File_Download_Run(run, url, path, catalogue_size);
}

void frmPri::Install_Phase() {
  lbl_downPro.Caption = saved_downPro_;
  p_.st.Pri_Phase = std::string(kPhaseSetup);
  Pri_Install_Labels_Set(*this);
  RichTextBox1.set_SelColor(forms::RGB(0, 0, 0));
  RichTextBox1.set_SelBold(false);
  Window_Show();
  // The mark is cleared before the first setup starts, so it is already gone if the program ends
  // during the installs.
  common::Center_Ini_Write("userinfo", "pri", "");
  Bar_Set(0);
  Pic_PicPrg.Visible = true;
  const double total = static_cast<double>(p_.down.Down_Total);
  lbl_Downsize.Caption = engine::Size_Text_Make(total) + " / " + engine::Size_Text_Make(total);

  // Stands while the installs run and is cleared in Priority_Reboot_Check. Selections_Restore does
  // not touch it.
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  const std::string run_list = Run_List_Path();
  engine::Setup_List_Create(run_list);
  // The whole list is written before the first setup starts; Install_Item then updates the entries
  // one by one.
  for (int k = 0; k < List1.ListCount(); ++k) engine::Setup_List_Item_Add(List1.List(k), run_list);

  const int n = List1.ListCount();
  for (int k = 0; k < n; ++k) {
    Install_Item(k, run_list);
    // Stops the creep before the real percentage is shown, or a late tick could overwrite it with
    // an estimate.
    Timer2.Enabled = false;
    const int percent = Progress_Percent(k + 1, n);
    lbl_Per.Caption = std::to_string(percent) + "%";
    Bar_Set(percent);
    forms::Do_Events();
    forms::Sleep(kItemPauseMs);
  }
  // Sets the full width directly, which also fills the bar when List1 is empty and the loop never
  // ran.
  Pic_PicPrg.Width = kBarPixels * forms::TwipsPerPixel;
  forms::Do_Events();
  forms::Sleep(kEndPauseMs);
  Priority_Reboot_Check();
}

void frmPri::Install_Item(int k, const std::string& run_list) {
  const std::string id = List1.List(k);
  const std::string title = Reason_Title_Get(p_, id);
  lbl_Title.Caption = title;
  Pri_Line_Mark(RichTextBox1, std::to_string(k + 1) + ". " + title);
  // Only a whole file is run: one whose transfer completed at the server's length, or one
  // already in its folder at the catalogue's size. Anything else is left for a later run.
  const bool complete = k < static_cast<int>(file_ok_.size()) && file_ok_[static_cast<size_t>(k)] &&
                        engine::HDD_Item_Exists(p_.e, id);
  // The index is compared with the size of file_ok_ before it is read, because List1 is counted
  // again after the downloads. The file is also looked up on disk again, as it may have changed
  // since it was fetched.
  if (!complete) {
    engine::Setup_List_Item_Done(id, run_list, "0");
    plat::log_event("urgent_item_skipped", {{"id", id}, {"reason", "The install file is not complete"}});
    return;
  }
  // Written before the setup starts, so the entry stands even if the program ends inside the
  // setup.
  engine::Setup_List_Item_Done(id, run_list, "1");
  creep_item_ = k + 1;
  creep_tick_ = 0;
  // Only a silent setup gets the creeping bar; for another one the bar stays at the last finished
  // item until the install returns.
  if (Silent_Setup_Check(p_, id) == "1") Timer2.Enabled = true;
  Web_File_Installing(id);
  // Done whatever Web_File_Installing returned. An item whose setup never started therefore gets
  // these marks too, and it is runsetup, set through Setup_Started, that tells the two apart.
  Web_OneFile_Installing_OK(id, true);
}

// The program's cancel flag, which only the install window's Cancel sets: clear here.
const bool& frmPri::Install_Cancel_Flag() const { return p_.st.Install_Cancel_Flag; }

bool frmPri::Web_File_Installing(std::string_view id) {
  // The window passes itself as the host, so the steps call back into it for the cancel flag, the
  // CD question and the notice that a setup has started.
  Install_Steps steps(p_.e, *this, Install_Options{.Exact_Id_Lookup = true, .Return_To_Inst_Path = true});
  return steps.File_Installing(engine::kTrayItems, id) == Setup_Result::Started;
}

// Loads the list afresh and saves it at once, because other steps of the run write the same file
// and a copy kept in memory would undo their changes. A missing file or unknown id changes
// nothing.
void frmPri::Web_OneFile_RunCheck(std::string_view id) {
  const std::string path = engine::Data_File_Path(p_.e, engine::kUpList1Xml);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  if (pugi::xml_node item = doc.select_single("//item[@id=" + plat::xpath_literal(id) + "]")) {
    plat::xml_set_attr(item, "setupselect", "1");
    plat::xml_set_attr(item, "runsetup", "1");
    doc.save(path);
  }
}

void frmPri::Web_OneFile_Installing_OK(std::string_view id, bool file_complete) {
  const std::string path = engine::Data_File_Path(p_.e, engine::kUpList1Xml);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  if (pugi::xml_node item = doc.select_single("//item[@id=" + plat::xpath_literal(id) + "]")) {
    plat::xml_set_attr(item, "downselect", "1");
    plat::xml_set_attr(item, "setupselect", "1");
    // Without a complete file the download attribute keeps its earlier value; it is not reset to
    // "0".
    if (file_complete) plat::xml_set_attr(item, "download", "1");
    doc.save(path);
  }
}

// Ends a run that reached the installs. The cycle is re-armed last, after the files are updated
// and the window is gone, so that its timer does not start on a half-finished state. The calls
// after Unload still use p_, so the object has to outlive its unloading.
void frmPri::Priority_Reboot_Check() {
  Selections_Restore();
  p_.st.Urgent_Run_Done = true;
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  Installed_Items_Mark(p_);
  engine::Download_State_Check(p_.e, engine::kTrayItems);
  Timer1.Enabled = false;
  Hide_Both();
  forms::Do_Events();
  if (plat::iequals(p_.st.Trans_Owner_Name, "frmpri")) p_.Trans.Unload();
  Unload();
  Tray_Tip_Set(p_, "title_msg1");
  Cycle_Rearm();
}

// Unlike Priority_Reboot_Check, this leaves Urgent_Run_Done unset and only hides the window. The
// batchsetup value needs no clearing here because Install_Phase has not written it.
void frmPri::Urgent_Run_Release() {
  Selections_Restore();
  engine::Download_State_Check(p_.e, engine::kTrayItems);
  Timer1.Enabled = false;
  Hide_Both();
  Tray_Tip_Set(p_, "title_msg1");
  Cycle_Rearm();
}

void frmPri::Selections_Restore() {
  if (restored_) return;
  // Set before the work, so that a program end after a normal finish, caught in
  // Priority_Update_Run, does not restore the selections twice.
  restored_ = true;
  Pri_Items_Select(p_, *this, "2");
  common::Center_Ini_Write("userinfo", "pri", "");
  p_.st.Urgent_Run_Active = false;
}

void frmPri::Cycle_Rearm() {
  // Starts one of two timers: the normal one without a postponement, the postponement timer when a
  // later value is stored.
  if (common::Center_Ini_Read("userinfo", "later").empty())
    p_.Main_Form.Timer1.Enabled = true;
  else
    p_.Main_Form.Timer_Later.Enabled = true;
}

// ---- window ----

void frmPri::Window_Show() {
  const int width = plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel;
  const int height = plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel;
  // The lower limit of 0 keeps the top left corner on the screen when the work area is smaller
  // than the window.
  Move(std::max(0, (width - kWidth) / 2), std::max(0, (height - kHeight) / 2));
  p_.Backdrop_Show(*this, "frmpri");
}

void frmPri::Hide_Both() {
  if (plat::iequals(p_.st.Trans_Owner_Name, "frmpri")) p_.Trans.Hide();
  Hide();
}

// Multiplies before dividing, as percent / 100 would be 0 for anything below 100. For 33 percent,
// 33 * 434 / 100 gives 143 whole pixels, which are then turned into twips.
void frmPri::Bar_Set(int percent) { Pic_PicPrg.Width = percent * kBarPixels / 100 * forms::TwipsPerPixel; }

void frmPri::Frm_Mouse_Drag(int flag) {
  dragging_ = flag == 1;
  p_.st.Dialog_Drag_Flag = dragging_;
  if (dragging_) p_.Trans.Timer2.Enabled = true;
}

void frmPri::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  Frm_Mouse_Drag(1);
  drag_x_ = X;
  drag_y_ = Y;
}

void frmPri::Form_MouseMove(int, int, float X, float Y) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  if (!dragging_) return;
  // X is measured from the window's own edge, so the grab point stays fixed and is not updated.
  // Grabbed at 200 with the mouse now at 260, the window moves by 60 and the mouse is over 200
  // again.
  Left = Left + static_cast<int>(X - drag_x_);
  Top = Top + static_cast<int>(Y - drag_y_);
}

void frmPri::Form_MouseUp(int, int, float, float) { Frm_Mouse_Drag(0); }

void frmPri::Form_KeyUp(int& KeyCode, int Shift) {
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // The window answers Alt+F4 itself: its question while it downloads, nothing after.
  KeyCode = 0;
  if (p_.st.Pri_Phase != kPhaseDown) return;
  const std::string title = common::Lang_Msg_Get("title_msg1");
  const std::string text = title + " " + common::Lang_Msg_Get("altmsg1") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg2");
  if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, title) != forms::vbYes) return;
  // The flags are set before the window goes, so that the download loop sees the stop. The
  // selections are not restored here; Priority_Update_Run does that as the program end passes
  // through it.
  Pri_Stop_Request = true;
  p_.down.Down_End_Flag = true;
  Hide_Both();
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  p_.Icon_Remove();
  forms::Do_Events();
  if (plat::iequals(p_.st.Trans_Owner_Name, "frmpri")) p_.Trans.Unload();
  Unload();
  forms::End();
}

void frmPri::Form_QueryUnload(int& Cancel, int UnloadMode) {
  (void)Cancel;
  // The system's close: the downloads stop after the current transfer and nothing is
  // installed; once the installs run they go on.
  if (UnloadMode != forms::vbFormControlMenu) return;
  Pri_Stop_Request = true;
  p_.down.Down_End_Flag = true;
}

void frmPri::Timer1_Timer() {
  // The counter goes 1, then 2 and back to 0, so the notice turns blue on the first tick and red
  // on the second.
  ++blink_;
  if (blink_ % 2 == 0) {
    Label1.ForeColor = kBlinkRed;
    blink_ = 0;
  } else {
    Label1.ForeColor = kBlinkBlue;
  }
}

void frmPri::Timer2_Timer() {
  // The tick is passed before it is raised, so each item starts at tick 0. No value means the
  // creep has reached its end, and the timer stops until the next silent setup.
  const std::optional<int> creep = Creep_Percent(creep_tick_++, creep_item_, item_count_);
  if (!creep) {
    Timer2.Enabled = false;
    return;
  }
  const int percent = *creep;
  lbl_Per.Caption = std::to_string(percent) + "%";
  Bar_Set(percent);
  forms::Do_Events();
  forms::Sleep(10);
}

void frmPri::Timer_Ani_Timer() {
  forms::Do_Events();
  forms::Sleep(10);
  img_MAni.Picture = img_AAni(ani_frame_).Picture;
  // Wraps from frame 3 back to 0, the four pictures that Form_Load put into img_AAni.
  ani_frame_ = (ani_frame_ + 1) % 4;
}

std::string frmPri::find_Data(std::string_view text, std::string_view separator, bool front) {
  return engine::Str_Last_Split(text, separator, front);
}

}  // namespace traycenter
