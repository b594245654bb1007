/*
 * Carries out one install run from a single timer tick. Form_Load prepares the window and starts
 * Timer1; its tick calls User_Update_Starting, where Run_Build chooses and orders the items and
 * Item_Install takes them one by one, and then the program ends. Events are handled during the
 * run, so the other timers, Cancel and a close can come in between; they meet the run through
 * run_active_, Install_Cancel_Flag and the marked_ fields. The marks in the item list are written
 * before a setup and put back when it did not start or was cancelled.
 */
#include "traycenter/frmUpdating.h"

#include <vector>

#include "common/get_userinfo.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/install_order.h"
#include "engine/setup_list.h"
#include "engine/update_data.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {

constexpr int kRunDelayMs = 100;
constexpr int kCreepMs = 100;
constexpr int kAniMs = 250;
constexpr int kWatchMs = 1000;
constexpr int kItemPauseMs = 100;
constexpr int kCancelPauseMs = 100;
constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);
constexpr forms::Color kHeadingGrey = forms::RGB(113, 113, 113);
constexpr const char* kOwnerName = "frmupdating";

}  // namespace

// What the install steps ask of this window.
class frmUpdating::Host : public Install_Host {
 public:
  explicit Host(Tray_Program& p) : p_(p) {}
  // Returned by reference, so install steps that hold on to it see a cancel made while they wait.
  const bool& Install_Cancel_Flag() const override { return p_.st.Install_Cancel_Flag; }
  bool CD_Question() override {
    p_.MsgCDShow.Label1.Caption = common::Lang_Msg_Get("user_cd_msg1");
    p_.MsgCDShow.Label2.Caption = common::Lang_Msg_Get("user_cd_msg2");
    // The answer is reset before the question, so an earlier 1 cannot count as a yes when the
    // window closes without a new answer.
    p_.st.Dialog_Answer = 0;
    p_.MsgCDShow.Ask(&p_.Updating);
    return p_.st.Dialog_Answer == 1;
  }

 private:
  Tray_Program& p_;
};

// The class declares host_ before steps_, so the host exists when the steps are built on it and is
// destroyed after them. Keep that order.
frmUpdating::frmUpdating(Tray_Program& p)
    : Form("frmUpdating"),
      p_(p),
      host_(std::make_unique<Host>(p)),
      steps_(std::make_unique<Install_Steps>(p.e, *host_)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  // Places over the skin, as the download progress window has them.
  Img_Exit.Move(6660, 210, 255, 225);
  img_MAni.Move(570, 930, 480, 480);
  lbl_label.Move(1440, 900, 5145, 300);
  lbl_label.Font.Bold = true;
  lbl_label.Font.Size = 9;
  lbl_downPro.Move(360, 3240, 3600, 270);
  lbl_downPro.Font.Bold = true;
  lbl_downPro.Font.Size = 9;
  lbl_Title.Move(225, 1590, 6570, 255);
  Title_List.Move(255, 1650, 6570, 1380);
  Pic_PicPrg.Move(285, 3525, 6510, 120);
  // The progress bar is this plain coloured box; Progress_Show changes its width, and it stays
  // hidden until Run_Build has found items.
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  Pic_PicPrg.Visible = false;
  lbl_Per.Move(360, 3750, 1800, 270);
  lbl_Per.Font.Bold = true;
  lbl_Per.Font.Size = 9.75;
  lbl_RemainTime.Move(3000, 3180, 3795, 270);
  lbl_Downsize.Move(2500, 3720, 4295, 270);
  for (forms::Label* l : {&lbl_label, &lbl_Title, &lbl_downPro, &lbl_RemainTime, &lbl_Per, &lbl_Downsize}) {
    l->BackStyle = 0;
    l->WordWrap = true;
  }
  img_Cancel.Move(2955, 4245, 1155, 420);
  // Holders of pictures, never shown themselves; below them the work lists and the focus
  // sink, outside the visible area.
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  for (int i : img_AAni.Indexes()) img_AAni(i).Visible = false;
  Imgcur.Visible = false;
  lbl_Remain.Move(120, 5100, 6000, 255);
  lbl_installPro.Move(120, 5400, 6000, 255);
  List1.Move(120, 5800, 1500, 600);
  List2.Move(1700, 5800, 1500, 600);
  List3.Move(3300, 5800, 1500, 600);
  List4.Move(4900, 5800, 1500, 600);
  // Run_Build relies on this sorting to get the items in order of update type.
  List4.Sorted = true;
  Txt_DownTmp.Move(1680, 6480, 1500, 285);

  Timer1.Interval = kRunDelayMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Interval = kCreepMs;
  Timer2.Enabled = false;
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };
  Timer_Dumy.Interval = kWatchMs;
  Timer_Dumy.Enabled = false;
  Timer_Dumy.Tick = [this] { Timer_Dumy_Timer(); };

  img_Cancel.Click = [this] { Cancel(); };
  Img_Exit.Click = [this] { Cancel(); };
  // Esc is its cancel picture's click (asked first); Alt+F4 comes to the same question
  // through the close of a running install.
  Cancel_Button = &img_Cancel;
  img_Cancel.MouseMove = [this](int, int, float, float) { img_Cancel.Picture = img_Cancel_o(1).Picture; };
  // The list is for reading only: focus, a key or a mouse press in it sends the focus to the text
  // box below the visible area.
  Title_List.GotFocus = [this] { Focus_Away(); };
  Title_List.KeyDown = [this](int&, int) { Focus_Away(); };
  Title_List.MouseDown = [this](int, int, float, float) { Focus_Away(); };
}

// Defined here because destroying host_ needs the full definition of Host, which the header only
// declares.
frmUpdating::~frmUpdating() = default;

// ---- opening ----

void frmUpdating::Form_Load() {
  // A run that was cancelled does not start again.
  if (p_.st.Install_Cancel_Flag) return;
  p_.st.Install_Cancel_Flag = false;
  p_.st.Trans_Owner_Name = kOwnerName;
  skin_ = Skin_Folder(p_);
  Picture = forms::LoadPicture(skin_ + "pd_main.bmp");
  img_Cancel.Picture = forms::LoadPicture(skin_ + "pd_b_cancel.jpg");
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin_ + "pd_b_cancel_o.jpg");
  for (int i : img_AAni.Indexes())
    img_AAni(i).Picture = forms::LoadPicture(skin_ + "ic5_" + std::to_string(i + 1) + ".bmp");
  Timer_Ani.Enabled = true;
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  // The run starts from a tick and not from here, so that loading can finish before the long work
  // begins.
  Timer1.Enabled = true;
}

void frmUpdating::Timer1_Timer() {
  // The whole run takes place inside this tick and handles events on the way, so the timer must be
  // off first or a second tick could start a second run.
  Timer1.Enabled = false;
  TopMost = false;
  lbl_label.ForeColor = kHeadingGrey;
  for (forms::Label* l : {&lbl_downPro, &lbl_Per, &lbl_RemainTime, &lbl_Downsize}) l->ForeColor = kLabelGrey;
  Title_List.BackColor = forms::RGB(250, 250, 250);
  // In the middle of the work area, as the batch setup program's install window shows.
  Left = (plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel - kWidth) / 2;
  // With a maximized height of 1040 pixels and 15 twips per pixel, (15600 - 4830) / 2 puts the top
  // at 5385.
  Top = (plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel - kHeight) / 2;
  p_.Backdrop_Show(*this, kOwnerName);
  Timer_Dumy.Enabled = true;
  // The state on disk reads "installing" for as long as the run lasts, so it still does so if a
  // setup restarts the machine midway.
  common::Center_Ini_Write("userinfo", "current", "installing");
  // Set only around the run: Form_QueryUnload treats a close as Cancel while this is true.
  run_active_ = true;
  User_Update_Starting();
  run_active_ = false;
  common::Center_Ini_Write("userinfo", "current", "installed");
  p_.Trans.Hide();
  Hide();
  forms::Do_Events();
  p_.Trans.Unload();
  Unload();
  p_.Icon_Remove();
  forms::End();
}

// ---- the run ----

void frmUpdating::User_Update_Starting() {
  Run_Build();
  // The flag is tested before each item, so after a cancel no further setup is begun.
  for (int i = 1; i <= n_ && !p_.st.Install_Cancel_Flag; ++i) {
    Title_Line_Mark(Title_List, i);
    Item_Install(i, List1.List(i - 1));
    // The creeping progress stops before the item's end value is shown; a late tick would
    // otherwise overwrite it.
    Timer2.Enabled = false;
    Progress_Show(Progress_Percent(i, n_));
    forms::Do_Events();
    forms::Sleep(kItemPauseMs);
  }
  if (n_ > 0) list_.save(list_path_);
}

// Builds the run in three passes: pick the items from the item list, sort them by key through
// List4, then let the engine reorder them by prerequisite. List1 ends up with the install order,
// and the run list file gets the same ids in the same order.
void frmUpdating::Run_Build() {
  list_path_ = engine::Data_File_Path(p_.e, engine::kUpList1Xml);
  list_ = plat::XmlDoc();
  list_.load(list_path_);
  for (forms::ListBox* l : {&List1, &List2, &List3, &List4}) l->Clear();
  n_ = 0;
  for (const auto& x : list_.select_all("//item")) {
    const pugi::xml_node item = x.node();
    const std::string id = plat::xml_attr(item, "id");
    // Priority "0" keeps an item out of the run, just as Item_Offerable keeps it out of the
    // popup's offers.
    if (engine::Item_Priority_Read(p_.e, id) == "0") continue;
    // An item takes part when its file is downloaded, the user ticked it and it is not yet
    // installed.
    if (plat::xml_attr(item, "download") == "1" && plat::xml_attr(item, "setupselect") == "1" &&
        plat::xml_attr(item, "setup") == "0") {
      ++n_;
      // Run_Key is used in both directions: here it turns the id into a sortable key, and the loop
      // below applies it again to get the id back.
      List4.AddItem(engine::Run_Key(id));
    }
  }
  // With no items, the bar, the "batchsetup" mark and the run list are left alone, and the install
  // loop has nothing to do.
  if (n_ == 0) return;
  // Update type first (the sorted keys), then every prerequisite before the items that
  // need it.
  engine::Order_Lists order;
  for (int k = 0; k < List4.ListCount(); ++k) {
    const std::string id = engine::Run_Key(List4.List(k));
    order.List2.push_back(id);
    const std::string condition = engine::Condition_Get(p_.e, id);
    // An item without a prerequisite gets "0" and not a gap, because List2 and List3 are read in
    // step: entry k of one belongs to entry k of the other.
    order.List3.push_back(condition.empty() ? "0" : condition);
  }
  engine::Install_Order_Make(order);
  // Counted again from the ordered list, since the loop and the percentages must match what List1
  // holds.
  n_ = static_cast<int>(order.List1.size());
  for (size_t k = 0; k < order.List2.size(); ++k) {
    List2.AddItem(order.List2[k]);
    List3.AddItem(order.List3[k]);
  }
  for (const auto& id : order.List1) List1.AddItem(id);
  Pic_PicPrg.Width = 0;
  Pic_PicPrg.Visible = true;
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  const std::string run_list = Run_List_Path();
  engine::Setup_List_Create(run_list);
  for (const auto& id : order.List1) engine::Setup_List_Item_Add(id, run_list);
  Title_List_Fill(p_, Title_List, List1, List1.ListCount() - 1);
}

// Takes one item through its stages: find the source, enter it in the run list, mark it in the
// item list, run the setup, and undo the marks if the setup never started. i counts from 1 and
// serves only the progress display.
void frmUpdating::Item_Install(int i, const std::string& id) {
  const Item_Source source = Item_Source_Find(p_.e, engine::kTrayItems, *host_, id);
  if (source == Item_Source::Skipped) {
    // A skipped item is entered with "0" where the others get "1", and its marks in the item list
    // stay as they were.
    engine::Setup_List_Item_Done(id, Run_List_Path(), "0");
    return;
  }
  const bool downloaded = source == Item_Source::Downloaded;
  engine::Setup_List_Item_Done(id, Run_List_Path(), "1");
  // The marks are on disk before the setup starts: a setup that restarts the machine still
  // leaves its item marked for the next start's install test.
  Item_Mark(id, downloaded ? "0" : "1");
  // Timer2_Timer works out its percentage from these two fields, so they are set before the timer
  // is started.
  creep_tick_ = 0;
  item_i_ = i;
  const bool silent = downloaded ? Silent_Setup_Check(p_, id) == "1" : p_.e.Items.Local_Setup.Silent == "1";
  // Progress creeps only during a silent setup; for other setups the bar stands still until the
  // item is over.
  Timer2.Enabled = silent;
  const Setup_Result result = downloaded ? File_Installing(id) : User_CD_Install_Start(id);
  // An item whose setup never started is not left marked as run: the next start would
  // record it as installed.
  if (result == Setup_Result::Not_Started) Item_Mark_Revert();
  // The item is finished, so a cancel that comes before the next one is marked has nothing to
  // undo.
  marked_ = pugi::xml_node();
}

// Remembers the item's old marks for Item_Mark_Revert, then writes the new ones and saves the
// list. The id is compared without regard to case, and the first match is taken.
void frmUpdating::Item_Mark(const std::string& id, std::string_view setupsrc) {
  marked_ = pugi::xml_node();
  marked_id_ = id;
  for (const auto& x : list_.select_all("//item")) {
    if (!plat::iequals(plat::xml_attr(x.node(), "id"), id)) continue;
    marked_ = x.node();
    break;
  }
  // For an id that is not in the list nothing is written, and the empty marked_ makes a later
  // revert do nothing.
  if (!marked_) return;
  marked_runsetup_ = plat::xml_attr(marked_, "runsetup");
  // Kept apart from the value, because as text a missing attribute and an empty one could not be
  // told from each other when the marks are put back.
  marked_had_setupsrc_ = static_cast<bool>(marked_.attribute("setupsrc"));
  marked_setupsrc_ = plat::xml_attr(marked_, "setupsrc");
  plat::xml_set_attr(marked_, "runsetup", "1");
  plat::xml_set_attr(marked_, "setupsrc", setupsrc);
  list_.save(list_path_);
}

void frmUpdating::Item_Mark_Revert() {
  if (!marked_) return;
  // The run list goes back with the item list: a resumed run at the next logon installs
  // the item instead of taking it as done.
  engine::Setup_List_Item_Undo(marked_id_, Run_List_Path());
  plat::xml_set_attr(marked_, "runsetup", marked_runsetup_);
  // An attribute that was not there before is removed again, so the item returns to its earlier
  // form and not to one with an empty setupsrc.
  if (marked_had_setupsrc_)
    plat::xml_set_attr(marked_, "setupsrc", marked_setupsrc_);
  else
    marked_.remove_attribute("setupsrc");
  list_.save(list_path_);
  // Emptied so that a second call, for example Cancel after a setup that never started, changes
  // nothing.
  marked_ = pugi::xml_node();
}

Setup_Result frmUpdating::File_Installing(std::string_view id) {
  return steps_->File_Installing(engine::kTrayItems, id);
}

Setup_Result frmUpdating::User_CD_Install_Start(std::string_view id) { return steps_->User_CD_Install_Start(id); }

void frmUpdating::Web_OneFile_RunCheck(std::string_view id) {
  // Works on its own copy read from disk; list_ does not see the change, and a later save of list_
  // writes its own state over it.
  plat::XmlDoc doc;
  const std::string path = engine::Data_File_Path(p_.e, engine::kUpList1Xml);
  if (!doc.load(path)) return;
  const pugi::xml_node item = doc.select_single("//item [@id=" + plat::xpath_literal(id) + "]");
  if (!item) return;
  plat::xml_set_attr(item, "runsetup", "1");
  doc.save(path);
}

void frmUpdating::Progress_Show(int percent) {
  lbl_Per.Caption = std::to_string(percent) + "%";
  Pic_PicPrg.Width = Progress_Width(percent);
}

// ---- timers ----

void frmUpdating::Timer2_Timer() {
  // The tick count starts at 0 for each item and goes up with every call; an empty result means
  // that the creep has reached its end for this item, and the timer stops.
  const auto percent = Creep_Percent(creep_tick_++, item_i_, n_);
  if (!percent) {
    Timer2.Enabled = false;
    return;
  }
  Progress_Show(*percent);
  forms::Do_Events();
  forms::Sleep(kWait_Poll_Ms);
}

void frmUpdating::Timer_Ani_Timer() {
  forms::Do_Events();
  forms::Sleep(kWait_Poll_Ms);
  img_MAni.Picture = img_AAni(ani_frame_).Picture;
  // Runs through frames 0, 1, 2, 3 and back to 0; at 250 ms a frame, one round takes about a
  // second.
  ani_frame_ = (ani_frame_ + 1) % 4;
}

void frmUpdating::Timer_Dumy_Timer() {
  // rtlupd_seen_ keeps its value from tick to tick, and the watch ends once the call reports true.
  if (Side_Window_Watch(rtlupd_seen_)) Timer_Dumy.Enabled = false;
}

// ---- cancel and closing ----

void frmUpdating::Cancel() {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  const std::string text = common::Lang_Msg_Get("altmsg4") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg5") + "\r\n\r\n" +
                           common::Lang_Msg_Get("altmsg6");
  // Any answer but Yes returns here, before anything of the run has been touched.
  if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, title) != forms::vbYes) return;
  // The running setup is ended before the flag is set and the marks are undone, so it cannot go on
  // installing an item that the lists already show as not done.
  Setup_Process_Kill(steps_->Setup_Path());
  forms::Sleep(kCancelPauseMs);
  p_.st.Install_Cancel_Flag = true;
  // The item being installed did not complete: its marks go, so that the next start does
  // not record it as installed.
  Item_Mark_Revert();
  // Cleared before events are handled below, so a close that arrives then does not ask the
  // question a second time.
  run_active_ = false;
  p_.Trans.Hide();
  Hide();
  // Emptied, where a run that reaches its end writes "installed": the next start must not take the
  // cancelled run for a finished one.
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  p_.Icon_Remove();
  forms::Do_Events();
  p_.Trans.Unload();
  Unload();
  forms::End();
}

void frmUpdating::Form_QueryUnload(int& Cancel, int UnloadMode) {
  // The program's own Unload calls pass through; without this the window could not be closed at
  // the end of the run.
  if (UnloadMode == forms::vbFormCode) return;
  // A close from outside the run's own code: during the run it is the user's Cancel (the
  // setup is ended and the run cleaned up), otherwise the window stays.
  Cancel = 1;
  // The parameter Cancel hides the method of the same name, hence this->.
  if (run_active_) this->Cancel();
}

// ---- window handling ----

void frmUpdating::Frm_Mouse_Drag(int flag) {
  // The flag is kept twice: dragging_ for this window's mouse moves, Dialog_Drag_Flag for the rest
  // of the program.
  dragging_ = flag == 1;
  p_.st.Dialog_Drag_Flag = dragging_;
  if (dragging_) p_.Trans.Timer2.Enabled = true;
}

void frmUpdating::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  Frm_Mouse_Drag(1);
  drag_x_ = X;
  drag_y_ = Y;
}

void frmUpdating::Form_MouseMove(int, int, float X, float Y) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  if (!dragging_) return;
  // The pointer position is relative to the window, so adding its distance from the press point
  // keeps the grabbed spot under the pointer.
  Left = Left + static_cast<int>(X - drag_x_);
  Top = Top + static_cast<int>(Y - drag_y_);
}

void frmUpdating::Form_MouseUp(int, int, float, float) { Frm_Mouse_Drag(0); }

void frmUpdating::Focus_Away() { Txt_DownTmp.SetFocus(); }

// Puts the window in its starting state: install texts set, 0 percent, and the labels for size and
// remaining time hidden, since an install run does not fill them.
void Updating_Labels_Set(frmUpdating& f) {
  f.lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg2");
  f.lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg4");
  f.lbl_Per.Caption = "0%";
  f.lbl_Remain.Caption = "";
  f.lbl_installPro.Caption = "";
  for (forms::Label* l : {&f.lbl_label, &f.lbl_Title, &f.lbl_downPro}) l->Visible = true;
  for (forms::Label* l : {&f.lbl_Remain, &f.lbl_installPro, &f.lbl_Downsize, &f.lbl_RemainTime}) l->Visible = false;
}

}  // namespace traycenter
