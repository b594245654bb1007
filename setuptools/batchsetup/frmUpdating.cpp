/*
 * Runs the items of the run list one after another behind a skinned progress window.
 * Install_Window holds what is common to install windows: layout, name list, progress bar,
 * dragging and cancelling. Its Form_Load starts Timer1, whose single tick calls Run, and
 * frmUpdating::Run checks the mode, fills the list, shows the window and works through the items.
 * Event pumping during the work lets timers and clicks in, so the Cancelled flag and the shared
 * drag and answer fields connect handlers with the running loop.
 */
#include "setuptools/batchsetup/frmUpdating.h"

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/mod_Delreg.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/setup_list.h"
#include "engine/update_data.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"
#include "setuptools/batchsetup/modMain.h"
#include "install/mod_InsCancel.h"
#include "install/user_Msg.h"

namespace setuptools {

namespace {

constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);
constexpr forms::Color kHeadGrey = forms::RGB(113, 113, 113);
constexpr forms::Color kListBack = forms::RGB(250, 250, 250);
constexpr forms::Color kBarColor = forms::RGB(49, 106, 197);
constexpr const char* kLabelFont = "굴림";
constexpr int kShowPauseMs = 500;
constexpr int kAniFrames = 4;
// The mouse pointer that shows the cursor picture (vbCustom).
constexpr int kCustomPointer = 99;

bool is_cd_id(std::string_view id) { return id.size() >= 2 && plat::iequals(id.substr(0, 2), "CD"); }

// The third "_" part of an id; "" when it has fewer parts.
std::string third_part(std::string_view id) {
  const auto parts = plat::split(id, '_');
  return parts.size() > 2 ? parts[2] : "";
}

// The catalogue entry runs a silent setup program.
bool Silent_Setup_Check(const engine::Engine& e, std::string_view id) {
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(e, engine::kUpDownXml))) return false;
  const auto rec = engine::Update_Record_Find(doc.doc(), id);
  return plat::xml_attr(rec, "up_setuptype") == "1" && plat::xml_attr(rec, "up_silent") == "1";
}

}  // namespace

// Marks one item as handled: setup becomes "1", and usersetup takes the given value, "1" for an
// install and "0" for a skip. False means that the list could not be read, the id is not in it or
// the save failed.
bool Setup_List_Item_Mark(std::string_view id, std::string_view path, std::string_view value, int index) {
  plat::XmlDoc doc;
  if (!doc.load(path) || !doc.root()) return false;
  pugi::xml_node target;
  int i = 0;
  for (pugi::xml_node item : doc.root().children("item")) {
    // The zero-based index tells apart items that share an id: with the same id at 0 and 2, index
    // 2 marks the later one. The counter advances on every item, matching or not.
    if (i++ == index && plat::xml_attr(item, "id") == id) {
      target = item;
      break;
    }
  }
  if (!target) {
    // When the item at the index has another id, for example because the list has changed, the
    // first item with this id is taken.
    for (pugi::xml_node item : doc.root().children("item")) {
      if (plat::xml_attr(item, "id") == id) {
        target = item;
        break;
      }
    }
  }
  if (!target) return false;
  plat::xml_set_attr(target, "setup", "1");
  plat::xml_set_attr(target, "usersetup", value);
  const bool saved = doc.save(path);
  plat::log_event("batchsetup", {{"action", "mark"}, {"id", std::string(id)}, {"usersetup", std::string(value)}});
  forms::Do_Events();
  return saved;
}

// Width and Height must be set before the call. At 15 twips per pixel, a screen 1024 pixels wide
// and a form of 4845 twips give (15360 - 4845) / 2 = 5257 for Left.
void Screen_Centre(forms::Form& f) {
  f.Left = (plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel - f.Width) / 2;
  f.Top = (plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel - f.Height) / 2;
}

Install_Window::Install_Window(Batch_Program& p, std::string name, std::string owner_name)
    : Form(std::move(name)),
      Steps(p.e, *this, {.Run_Poll_Ms = kSetupPollMs}),
      p_(p),
      owner_name_(std::move(owner_name)) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  Title_List.Move(255, 1650, 6570, 1380);
  Title_List.BackColor = kListBack;
  Title_List.Locked = true;
  List1.Move(2520, 4920, 1215, 255);
  List1.Visible = false;
  Pic_PicPrg.Move(285, 3525, 6510, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = kBarColor;
  Pic_PicPrg.Visible = false;
  lbl_Per.Move(360, 3750, 1200, 255);
  lbl_Per.Font.Name = kLabelFont;
  lbl_Per.Font.Size = 9.75;
  lbl_Per.Font.Bold = true;
  lbl_label.Move(1440, 900, 5145, 255);
  lbl_label.Font.Name = kLabelFont;
  lbl_label.Font.Bold = true;
  lbl_downPro.Move(360, 3240, 3600, 255);
  lbl_downPro.Font.Name = kLabelFont;
  lbl_downPro.Font.Bold = true;
  for (forms::Label* l : {&lbl_Per, &lbl_label, &lbl_downPro}) {
    l->BackStyle = 0;
    l->AutoSize = true;
    l->WordWrap = true;
  }
  lbl_label.Visible = false;
  lbl_downPro.Visible = false;
  img_Cancel.Move(2955, 4245, 1155, 420);
  Img_Exit.Move(6660, 210, 255, 225);
  img_MAni.Move(570, 930, 480, 480);
  // Picture holders below the visible area, never shown themselves.
  for (int i : img_Cancel_o.Indexes()) {
    img_Cancel_o(i).Move(120, 5400, 1155, 420);
    img_Cancel_o(i).Visible = false;
  }
  for (int i : img_AAni.Indexes()) {
    img_AAni(i).Move(1400 + 600 * i, 5400, 480, 480);
    img_AAni(i).Visible = false;
  }
  Imgcur.Visible = false;
  Txt_DownTmp.Move(1680, 6480, 1215, 285);

  Timer1.Interval = 100;
  Timer2.Interval = 100;
  Timer_Dumy.Interval = 1000;
  Timer_Ani.Interval = 250;
  // The timers stay off until the window is in use: Form_Load starts Timer1 and Timer_Ani,
  // Window_Show starts Timer_Dumy, and Creep_Start controls Timer2.
  for (forms::Timer* t : {&Timer1, &Timer2, &Timer_Dumy, &Timer_Ani}) t->Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer_Dumy.Tick = [this] { Timer_Dumy_Timer(); };
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };

  img_Cancel.Click = [this] { Cancel_Click(); };
  Img_Exit.Click = [this] { Cancel_Click(); };
  // Holder 1 has the highlighted picture and holder 0 the normal one; Form_MouseMove puts the
  // normal one back.
  img_Cancel.MouseMove = [this](int, int, float, float) {
    img_Cancel.Picture = img_Cancel_o(1).Picture;
    img_Cancel.MousePointer = kCustomPointer;
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kCustomPointer; };
  // The name list never keeps the focus.
  Title_List.GotFocus = [this] { Focus_Away(); };
  Title_List.KeyPress = [this](int&) { Focus_Away(); };
  Title_List.MouseDown = [this](int, int, float, float) { Focus_Away(); };
}

void Install_Window::Form_Load() {
  // A load after a cancel must not start Timer1, which would begin a new run.
  if (Cancelled) return;
  // Has to be set before Window_Show loads the shadow window, which uses this name to find its
  // owner.
  p_.st.Trans_Owner_Name = owner_name_;
  const std::string skin = p_.Skin_Folder();
  Picture = forms::LoadPicture(skin + Background_Picture());
  img_Cancel.Picture = forms::LoadPicture(skin + "pd_b_cancel.jpg");
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin + "pd_b_cancel_o.jpg");
  for (int i = 0; i < kAniFrames; ++i)
    img_AAni(i).Picture = forms::LoadPicture(skin + "ic5_" + std::to_string(i + 1) + ".bmp");
  img_MAni.Picture = img_AAni(0).Picture;
  Timer_Ani.Enabled = true;
  Caption = common::Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  Screen_Centre(*this);
  lbl_Per.ForeColor = kLabelGrey;
  lbl_downPro.ForeColor = kLabelGrey;
  lbl_label.ForeColor = kHeadGrey;
  lbl_label.Caption = common::Lang_Msg_Get("web_down_ins_msg2");
  lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg4");
  lbl_Per.Caption = "0%";
  lbl_label.Visible = true;
  lbl_downPro.Visible = true;
  // Run starts from a timer tick, so that loading can finish before the long work begins.
  Timer1.Enabled = true;
}

void Install_Window::Timer1_Timer() {
  // Switched off first, because Run pumps events and a further tick would start it a second time.
  Timer1.Enabled = false;
  Run();
}

// Adds one row for every item, even when its name is empty, so that row numbers and item positions
// stay the same. CD ids carry their own name; other names come from the catalogue for kind "1" and
// from setup_desc otherwise.
void Install_Window::Item_Names_Load(std::string_view kind) {
  List1.Clear();
  plat::XmlDoc doc;
  if (!doc.load(p_.Run_List_Path()) || !doc.root()) return;
  plat::XmlDoc catalogue;
  if (kind == "1") catalogue.load(engine::Data_File_Path(p_.e, engine::kUpDownXml));
  for (pugi::xml_node item : doc.root().children("item")) {
    const std::string id = plat::trim(plat::xml_attr(item, "id"));
    std::string name;
    if (is_cd_id(id))
      name = third_part(id);
    else if (kind == "1")
      name = plat::xml_attr(engine::Update_Record_Find(catalogue.doc(), id), "up_reasontitle");
    else
      name = plat::trim(plat::xml_attr(item, "setup_desc"));
    List1.AddItem(name);
  }
}

void Install_Window::Txt_List_Str_Set() {
  Title_List.set_Text("");
  for (int i = 0; i <= Last_Index; ++i) {
    // Moving the selection to the end makes the next text append instead of replacing what is
    // there.
    Title_List.set_SelStart(Title_List.length());
    Title_List.set_SelColor(forms::RGB(0, 0, 0));
    // The break goes before each line but the first, so no empty line is left at the end.
    Title_List.set_SelText((i > 0 ? "\r\n" : "") + List1.List(i));
    Title_List.set_SelLength(0);
  }
  Title_List.Visible = true;
}

void Install_Window::Title_Line_Mark(int n) { install::Title_Line_Mark(Title_List, n); }

void Install_Window::Progress_Show(int n) {
  const int percent = install::Progress_Percent(n, Item_Count);
  lbl_Per.Caption = std::to_string(percent) + "%";
  Pic_PicPrg.Width = install::Progress_Width(percent);
}

// The answer is preset to 0, so a window that closes without giving one counts as a no.
bool Install_Window::CD_Question() {
  p_.MsgCDShow.Label1.Caption = common::Lang_Msg_Get("user_cd_msg1");
  p_.MsgCDShow.Label2.Caption = common::Lang_Msg_Get("user_cd_msg2");
  p_.st.Dialog_Answer = 0;
  p_.MsgCDShow.Ask(nullptr);
  return p_.st.Dialog_Answer == 1;
}

// Resets the creeping progress for item n, counted from 1. With run false the bar stands still
// until Progress_Show moves it after the item.
void Install_Window::Creep_Start(int n, bool run) {
  Item_No = n;
  Creep = 0;
  Timer2.Enabled = run;
}

void Install_Window::Pause(int ms) {
  forms::Do_Events();
  forms::Sleep(ms);
}

// The shadow is placed between Load and Show: Form_Load gives it its look, and placing it before
// it is shown keeps it from appearing somewhere else first.
void Install_Window::Window_Show() {
  Show(forms::vbModeless, &p_.Trans);
  p_.Trans.Load();
  p_.Trans.Backdrop_Place();
  p_.Trans.Show();
  forms::Do_Events();
  forms::Sleep(kShowPauseMs);
  Timer_Dumy.Enabled = true;
}

// Both windows are hidden and events pumped before either is unloaded, so they leave the screen
// together.
void Install_Window::Window_Close() {
  p_.Trans.Hide();
  Hide();
  forms::Do_Events();
  p_.Trans.Unload();
  Unload();
}

void Install_Window::Timer2_Timer() {
  forms::Do_Events();
  // Each tick asks for the next creep step of the current item; no value means the creep has
  // reached its end, and the timer stops itself.
  const std::optional<int> percent = install::Creep_Percent(Creep++, Item_No, Item_Count);
  if (!percent) {
    Timer2.Enabled = false;
    return;
  }
  lbl_Per.Caption = std::to_string(*percent) + "%";
  Pic_PicPrg.Width = install::Progress_Width(*percent);
  Pause(10);
}

void Install_Window::Timer_Dumy_Timer() {
  if (install::Side_Window_Watch(Rtlupd_Seen)) Timer_Dumy.Enabled = false;
}

void Install_Window::Timer_Ani_Timer() {
  Pause(10);
  img_MAni.Picture = img_AAni(ani_frame_).Picture;
  // Wraps after the fourth picture: 0, 1, 2, 3, then 0 again.
  ani_frame_ = (ani_frame_ + 1) % kAniFrames;
}

// Asks first and changes nothing unless the answer is yes. It then stops the running setup, clears
// the saved run state, unloads both windows and ends the program.
void Install_Window::Cancel_Click() {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  const std::string text = common::Lang_Msg_Get("altmsg4") + "\r\n\r\n" + common::Lang_Msg_Get("altmsg5") + "\r\n\r\n" +
                           common::Lang_Msg_Get("altmsg6");
  if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, title) != forms::vbYes) return;
  install::Setup_Process_Kill(Steps.Setup_Path());
  forms::Sleep(kStepPauseMs);
  // Set before the windows unload, so that the item loop stops after its current item and
  // Form_Load does nothing if it is called again.
  Cancelled = true;
  // The "current" entry is cleared only by a window that says it owns it; "batchsetup" is cleared
  // in either case.
  if (Owns_Current()) common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  plat::log_event("batchsetup", {{"action", "cancel"}});
  p_.Trans.Unload();
  Unload();
  forms::End();
}

void Install_Window::Focus_Away() { Txt_DownTmp.SetFocus(); }

void Install_Window::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  dragging_ = true;
  // The flag must be up before the shadow's Timer2 starts; otherwise its first tick would take the
  // drag for finished and show the shadow again.
  p_.st.Dialog_Drag_Flag = true;
  drag_x_ = X;
  drag_y_ = Y;
  p_.Trans.Timer2.Enabled = true;
}

void Install_Window::Form_MouseMove(int Button, int, float X, float Y) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  if (!dragging_ || Button != forms::vbLeftButton) return;
  // X and Y are relative to the window, so the grab point stays fixed: grabbed at X 100 and now at
  // 160, the window moves 60 to the right, which brings the pointer back to 100.
  Move(Left + static_cast<int>(X - drag_x_), Top + static_cast<int>(Y - drag_y_));
}

void Install_Window::Form_MouseUp(int, int, float, float) {
  dragging_ = false;
  // Clearing the shared flag is all that is needed here; the shadow's next timer tick puts it back
  // behind the window.
  p_.st.Dialog_Drag_Flag = false;
}

// ---- frmUpdating: modes 1 and 7 ----

frmUpdating::frmUpdating(Batch_Program& p) : Install_Window(p, "frmUpdating", "frmupdating") {}

void frmUpdating::Run() {
  plat::XmlDoc doc;
  doc.load(p_.Run_List_Path());
  const Batch_Mode mode = Batch_Mode_Of(common::Center_Ini_Read("userinfo", "batchsetup"));
  // This window serves modes List_Network and Tray only.
  if (mode != Batch_Mode::List_Network && mode != Batch_Mode::Tray) {
    Unload();
    Run_End(p_, true);
  }
  // A list that could not be read and a list without an item at setup "0" are treated alike: there
  // is nothing to install.
  if (!doc.root() || !doc.select_single("//item[@setup='0']")) {
    Unload();
    Run_End(p_, true);
  }
  Item_Names_Load("1");
  // Taken from the filled name list, so Item_Names_Load has to come first and Txt_List_Str_Set
  // after it. An empty list gives -1 and no lines.
  Last_Index = List1.ListCount() - 1;
  Txt_List_Str_Set();
  Window_Show();
  // The "current" entry reads "installing" while the items are worked through and "installed" once
  // the loop has returned.
  common::Center_Ini_Write("userinfo", "current", "installing");
  User_Update_Starting();
  common::Center_Ini_Write("userinfo", "current", "installed");
  Window_Close();
  Run_End(p_, p_.st.Srun);
}

// Goes through all items in list order. Items already done only advance the bar; the others are
// looked up, marked, installed and then shown as complete.
void frmUpdating::User_Update_Starting() {
  plat::XmlDoc doc;
  if (!doc.load(p_.Run_List_Path()) || !doc.root()) return;
  // Ids and marks are copied out first, because Setup_List_Item_Mark loads and saves the same file
  // during the loop.
  std::vector<std::pair<std::string, std::string>> items;  // id, setup
  for (pugi::xml_node item : doc.root().children("item"))
    items.emplace_back(plat::xml_attr(item, "id"), plat::xml_attr(item, "setup"));
  // Counts the finished items too, so the percentage covers the whole list: with one of four items
  // already done, the first install is item 2 of 4.
  Item_Count = static_cast<int>(items.size());
  Pic_PicPrg.Width = 0;
  Pic_PicPrg.Visible = true;
  int n = 0;
  for (const auto& [id, setup] : items) {
    ++n;
    Title_Line_Mark(n);
    if (setup != "0") {
      Progress_Show(n);
      Pause(kStepPauseMs);
      continue;
    }
    p_.st.Dialog_Answer = 1;
    TopMost = false;
    switch (install::Item_Source_Find(p_.e, Run_Items(), *this, id)) {
      case install::Item_Source::Downloaded:
        // The mark is saved before the setup starts. If the run ends in the middle, the item
        // already counts as done, and PreInstall_Check decides on a later run whether to arm it
        // again. The index is n - 1 because n counts from 1.
        Setup_List_Item_Mark(id, p_.Run_List_Path(), "1", n - 1);
        Web_OneFile_RunCheck(id, "0");
        // Creeps only for a silent setup.
        Creep_Start(n, Silent_Setup_Check(p_.e, id));
        Steps.File_Installing(Run_Items(), id);
        break;
      case install::Item_Source::Local:
        Setup_List_Item_Mark(id, p_.Run_List_Path(), "1", n - 1);
        Web_OneFile_RunCheck(id, "1");
        Creep_Start(n, p_.e.Items.Local_Setup.Silent == "1");
        User_CD_Install_Start(id);
        Pause(kStepPauseMs);
        break;
      // Leaves setup "1" with usersetup "0", a pair that neither this loop nor PreInstall_Check
      // takes up again.
      case install::Item_Source::Skipped: Setup_List_Item_Mark(id, p_.Run_List_Path(), "0", n - 1); break;
    }
    // The creep is stopped before the exact value is shown, so that a late tick cannot overwrite
    // it.
    Timer2.Enabled = false;
    Progress_Show(n);
    Pause(kStepPauseMs);
    if (Cancelled) break;
  }
}

// Records in the item file that the setup was started and where it came from: "0" for a downloaded
// one, "1" for a local one. Nothing is written when the file or the id is not found.
void frmUpdating::Web_OneFile_RunCheck(std::string_view parId, std::string_view parStr) {
  const std::string path = engine::Data_File_Path(p_.e, Run_Items().File);
  plat::XmlDoc doc;
  if (!doc.load(path)) return;
  // The id is turned into an XPath literal so that quotes in it cannot break the expression.
  pugi::xml_node item = doc.select_single("//item[@id=" + plat::xpath_literal(parId) + "]");
  if (!item) return;
  plat::xml_set_attr(item, "runsetup", "1");
  plat::xml_set_attr(item, "setupsrc", parStr);
  doc.save(path);
}

void frmUpdating::User_CD_Install_Start(std::string_view parId) { Steps.User_CD_Install_Start(parId); }

// The same choice is used for finding, recording and installing an item, so all three work on one
// list.
engine::Item_List frmUpdating::Run_Items() const { return p_.st.Mode7_Flag ? engine::kTrayItems : engine::kPageItems; }

}  // namespace setuptools
