#include "pagecontrols/setupctl/frmDownTmp.h"

#include <algorithm>
#include <cmath>

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/main_window.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/item_ids.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modcdfile.h"
#include "engine/setup_list.h"
#include "engine/update_data.h"
#include "install/mod_InsCancel.h"
#include "install/user_Msg.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "pagecontrols/setupctl/mod_WSelect.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace pagecontrols {

namespace {

constexpr int kStartDelayMs = 100;
constexpr int kAniMs = 250;
constexpr int kCreepMs = 100;
constexpr int kWatchMs = 1000;
constexpr int kWaitStepMs = 10;
constexpr int kServerWaitMs = 1000;
constexpr int kKillPauseMs = 100;
constexpr int kItemPauseMs = 100;
constexpr int kEndPauseMs = 500;
// The pass of the server wait that gives up: 29 server tests before it.
constexpr int kServerWaitPasses = engine::kServerWaitTests + 1;
// The silent-progress ticks of one item: 1000 ticks of 100 ms creep through its share.
constexpr int kCreepTicks = 1000;
constexpr const char* kMainExe = "tessaly.exe";
constexpr const char* kRunList = "batchsetup.xml";
constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);

std::string Msg(std::string_view key) { return common::Lang_Msg_Get(key); }

// The item of up_list.xml with exactly that id, its attributes set, the list saved; a list
// that does not load, or an id it does not hold, is left alone.
void List_Item_Mark(const Setup_Module& m, std::string_view id,
                    std::initializer_list<std::pair<const char*, std::string_view>> values) {
  const std::string path = m.Data_File(engine::kUpListXml);
  plat::XmlDoc list;
  if (!list.load(path)) return;
  for (const auto& x : list.select_all("//item")) {
    if (plat::xml_attr(x.node(), "id") != id) continue;
    for (const auto& [name, value] : values) plat::xml_set_attr(x.node(), name, value);
    list.save(path);
    return;
  }
}

int64_t Size_Of(std::string_view text) {
  const auto v = plat::parse_int(plat::trim(text));
  return v && *v > 0 ? *v : 0;
}

int64_t Length_Or_Zero(std::string_view path) { return plat::file_length(path).value_or(0); }

}  // namespace

frmDownTmp::frmDownTmp(Setup_Module& m) : Form("frmDownTmp"), m_(m), unused_tray_window_(m.Engine, s_) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Width = kWidth;
  Height = kHeight;
  // The current item's title sits below the title list, which shows every title of the run.
  lbl_Title.Move(360, 1800, 6300, 255);
  Title_List.Move(255, 1650, 6570, 1380);
  lbl_label.Move(1440, 900, 5400, 300);
  lbl_label.Font.Bold = true;
  lbl_downPro.Move(360, 3240, 4000, 255);
  // The right-aligned labels end where the bar ends.
  lbl_RemainTime.Move(3810, 3240, 2985, 255);
  lbl_RemainTime.Alignment = 1;
  Pic_PicPrg.Move(285, 3525, 0, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  Pic_PicPrg.Visible = false;
  lbl_Per.Move(360, 3750, 1800, 255);
  lbl_Per.Font.Bold = true;
  lbl_Downsize.Move(3810, 3750, 2985, 255);
  lbl_Downsize.Alignment = 1;
  for (forms::Label* l : {&lbl_label, &lbl_Title, &lbl_downPro, &lbl_RemainTime, &lbl_Per, &lbl_Downsize})
    l->BackStyle = 0;
  img_MAni.Move(570, 930, 480, 480);
  img_Cancel.Move(2955, 4245, 1170, 375);
  Img_Exit.Move(6660, 210, 255, 225);
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  for (int i : img_AAni.Indexes()) img_AAni(i).Visible = false;
  // Below the visible area: what the window keeps but never shows.
  lbl_Remain.Move(120, 5400, 1500, 255);
  lbl_installPro.Move(1700, 5400, 3000, 255);
  cmd_DownCancel.Move(4800, 5400, 1200, 375);
  List1.Move(120, 5800, 1500, 600);
  List2.Move(1700, 5800, 1500, 600);
  List3.Move(3300, 5800, 1500, 600);
  Txt_DownTmp.Move(4900, 5800, 1500, 285);
  Imgcur.Visible = false;

  Timer1.Interval = kStartDelayMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };
  Timer2.Interval = kCreepMs;
  Timer2.Enabled = false;
  Timer2.Tick = [this] { Timer2_Timer(); };
  Timer_Dumy.Interval = kWatchMs;
  Timer_Dumy.Enabled = false;
  Timer_Dumy.Tick = [this] { Timer_Dumy_Timer(); };

  img_Cancel.Click = [this] { img_Cancel_Click(); };
  Img_Exit.Click = [this] { img_Cancel_Click(); };
  // Esc is its cancel picture's click.
  Cancel_Button = &img_Cancel;
  cmd_DownCancel.Click = [this] { cmd_DownCancel_Click(); };
  img_Cancel.MouseMove = [this](int, int, float, float) {
    img_Cancel.MousePointer = forms::vbCustom;
    img_Cancel.Picture = img_Cancel_o(1).Picture;
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = forms::vbCustom; };
  // The title list cannot be edited: the focus goes on to the hidden text box.
  Title_List.GotFocus = [this] { Txt_DownTmp.SetFocus(); };
  Title_List.KeyDown = [this](int&, int) { Txt_DownTmp.SetFocus(); };
  Title_List.MouseDown = [this](int, int, float, float) { Txt_DownTmp.SetFocus(); };
}

frmDownTmp::~frmDownTmp() = default;

std::unique_ptr<Down_Window> Down_Window_Create(Setup_Module& m) { return std::make_unique<frmDownTmp>(m); }

// ---- the hand-over ----

void frmDownTmp::Element_Set(std::string_view element, std::optional<std::string> caption,
                             std::optional<bool> visible) {
  forms::Control* c = Controls(element);
  if (!c) return;
  if (caption) {
    if (auto* l = dynamic_cast<forms::Label*>(c))
      l->Caption = *caption;
    else if (auto* b = dynamic_cast<forms::CommandButton*>(c))
      b->Caption = *caption;
  }
  if (visible) c->Visible = *visible;
}

void frmDownTmp::Show_Owned(forms::Form& overlay) {
  List1.Clear();
  List2.Clear();
  List3.Clear();
  for (const auto& id : lists_.List1) List1.AddItem(id);
  for (const auto& id : lists_.List2) List2.AddItem(id);
  for (const auto& c : lists_.List3) List3.AddItem(c);
  Show(forms::vbModeless, &overlay);
}

// ---- the window ----

void frmDownTmp::Form_Load() {
  // Over the main program's window, as its overlay is.
  common::Main_Pos_Place(*this, common::Center_Ini_Read("userinfo", "main_pos"));
  if (m_.Run.Setup_Cancel) return;
  pictures_ = m_.Picture_Folder();
  Picture = forms::LoadPicture(pictures_ + "pd_main.bmp");
  img_Cancel.Picture = forms::LoadPicture(pictures_ + "pd_b_cancel.jpg");
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(pictures_ + "pd_b_cancel_o.jpg");
  Caption = Msg("title_msg1") + " Popup";
  Width = kWidth;
  Height = kHeight;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
}

void frmDownTmp::Form_Activate() {
  // The window is activated again whenever a setup's window or the CD question closes; the
  // run starts once per opening.
  if (started_) return;
  if (m_.Run.Setup_Cancel || (m_.Run.Run_Mode == "down" && m_.Run.Down_Stop)) return;
  started_ = true;
  Timer1.Enabled = true;
}

void frmDownTmp::Form_QueryUnload(int&, int UnloadMode) {
  m_.Run.Window_Closed = true;
  Stop_Set();
  Inet2.cancel();
  if (UnloadMode == forms::vbFormControlMenu) {
    down_cancel_ = true;
    m_.Run.User_Cancel = "yes";
    // The run ends with its window: no further item is installed behind a closed window.
    m_.Run.Setup_Cancel = true;
  }
  Timer2.Enabled = false;
  Timer_Dumy.Enabled = false;
  Timer_Ani.Enabled = false;
}

void frmDownTmp::Form_KeyUp(int& KeyCode, int Shift) {
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // Alt+F4 asks its own question while the run downloads and does nothing while it installs:
  // the window never closes by it.
  KeyCode = 0;
  if (m_.Run.Run_Phase != "down") return;
  const std::string title = Msg("title_msg1");
  if (forms::MsgBox(title + " " + Msg("altmsg1") + "\r\n\r\n" + Msg("altmsg2"), forms::vbYesNo + forms::vbQuestion,
                    title) != forms::vbYes)
    return;
  img_Cancel_Click();
  common::Process_Kill(kMainExe);
  forms::Sleep(kKillPauseMs);
}

void frmDownTmp::Form_MouseMove(int, int, float, float) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  img_Cancel.MousePointer = 0;
}

void frmDownTmp::Form_MouseDown(int Button, int, float, float) {
  if (Button == forms::vbLeftButton) Caption_Drag();
}

void frmDownTmp::Timer_Ani_Timer() {
  forms::Do_Events();
  forms::Sleep(kWaitStepMs);
  img_MAni.Picture = img_AAni(frame_).Picture;
  frame_ = frame_ == 3 ? 0 : frame_ + 1;
}

void frmDownTmp::Frames_Load(const char* prefix) {
  for (int i = 0; i < 4; ++i)
    img_AAni(i).Picture = forms::LoadPicture(pictures_ + prefix + std::to_string(i + 1) + ".bmp");
}

void frmDownTmp::Bar_Set(int percent) { Pic_PicPrg.Width = percent * kBarPixels / 100 * forms::TwipsPerPixel; }

void frmDownTmp::Stop_Set() {
  m_.Run.Down_Stop = true;
  s_.Down_End_Flag = true;
}

void frmDownTmp::Sizes_Keep() {
  m_.Run.Total_Size = s_.Down_Total;
  m_.Run.Received_Size = s_.Down_Bytes;
}

std::string frmDownTmp::Title_Of(std::string_view id) { return Reason_Title_Get(m_, id); }

void frmDownTmp::Txt_List_Str_Set() {
  Title_List.set_Text("");
  for (int i = 0; i < List1.ListCount(); ++i) {
    Title_List.set_SelStart(static_cast<int>(Title_List.Text().size()));
    Title_List.set_SelColor(forms::RGB(0, 0, 0));
    Title_List.set_SelText((i == 0 ? std::string() : std::string("\r\n")) + Title_Of(List1.List(i)));
  }
}

// ---- cancel and close ----

void frmDownTmp::img_Cancel_Click() {
  if (m_.Run.Run_Phase == "setup") {
    const std::string text = Msg("altmsg4") + "\r\n\r\n" + Msg("altmsg5") + "\r\n\r\n" + Msg("altmsg6");
    if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, Msg("title_msg1")) != forms::vbYes) return;
    install::Setup_Process_Kill(steps_ ? steps_->Setup_Path() : std::string());
    forms::Sleep(kKillPauseMs);
  }
  m_.Run.Setup_Cancel = true;
  down_cancel_ = true;
  m_.Run.User_Cancel = "yes";
  Stop_Set();
  Hide();
  if (Windows().Popup) Windows().Popup->Hide();
  Unload();
}

void frmDownTmp::cmd_DownCancel_Click() {
  down_cancel_ = true;
  m_.Run.User_Cancel = "yes";
  Stop_Set();
  Unload();
}

void frmDownTmp::User_Reboot_Check() {
  Timer_Dumy.Enabled = false;
  Unload();
}

// ---- the run ----

void frmDownTmp::Timer1_Timer() {
  Timer1.Enabled = false;
  lbl_label.ForeColor = forms::RGB(113, 113, 113);
  for (forms::Label* l : {&lbl_downPro, &lbl_Per, &lbl_RemainTime, &lbl_Downsize}) l->ForeColor = kLabelGrey;
  Title_List.BackColor = forms::RGB(250, 250, 250);
  Txt_List_Str_Set();
  Title_List.Visible = true;

  const bool down = m_.Run.Run_Mode == "down";
  frame_ = 0;
  Frames_Load(down ? "ic1_" : "ic5_");
  Timer_Ani.Enabled = true;
  if (down) Update_Folder_Make(m_, "update");

  down_cancel_ = false;
  item_no_ = 0;
  saved_downPro_ = lbl_downPro.Caption;
  s_ = engine::Down_State();
  s_.Down_Total = m_.Run.Total_Size;
  s_.Down_Bytes = m_.Run.Received_Size;
  for (int i = 0; i < List1.ListCount(); ++i) {
    const std::string id = List1.List(i);
    // A sum beyond any real download leaves the run without a total; each item's own
    // transfer still checks its size.
    if (Web_Download_PreCheck(id) && !engine::Size_Sum_Add(s_.Down_Total, Web_Download_Total_Size(id))) {
      s_.Down_Total = 0;
      break;
    }
  }
  Sizes_Keep();
  const int n = m_.Run.Run_Last + 1;
  item_count_ = n;
  netuse_ = common::Center_Ini_Read("userinfo", "netuse");
  Download_Phase(n);
  if (down_cancel_) return;  // the window is already closing

  lbl_downPro.Caption = saved_downPro_;
  cmd_DownCancel.Enabled = false;
  if (down) {
    const std::string total = engine::Size_Text_Make(static_cast<double>(s_.Down_Total));
    lbl_Downsize.Caption = total + " / " + total;
    lbl_RemainTime.Caption = "0";
  }
  Install_Phase();
}

void frmDownTmp::Download_Phase(int n) {
  const bool down = m_.Run.Run_Mode == "down";
  Bar_Set(0);
  Pic_PicPrg.Visible = true;
  for (int i = 0; i < List1.ListCount() && !down_cancel_; ++i) {
    const std::string id = List1.List(i);
    lbl_Title.Caption = Title_Of(id);
    item_no_ = i + 1;
    m_.Run.Down_Stop = s_.Down_End_Flag = false;
    if (!down) continue;
    if (netuse_ != "1") {
      // Without network use nothing is fetched; the bar moves item by item.
      const int percent = install::Progress_Percent(i + 1, n);
      lbl_Per.Caption = std::to_string(percent) + "%";
      Bar_Set(percent);
      continue;
    }
    Update_Folder_Make(m_, id);
    install::Title_Line_Mark(Title_List, i + 1);
    if (Web_Download_PreCheck(id)) Web_OneFile_Downloading(id);
  }
}

bool frmDownTmp::Web_Download_PreCheck(std::string_view id) {
  plat::XmlDoc list;
  if (!list.load(m_.Data_File(engine::kUpListXml))) return false;
  for (const auto& x : list.select_all("//item")) {
    if (plat::xml_attr(x.node(), "id") != id) continue;
    return plat::ascii_upper(plat::xml_attr(x.node(), "filesrc")) == "NETWORK" &&
           plat::xml_attr(x.node(), "download") == "0";
  }
  return false;
}

int64_t frmDownTmp::Web_Download_Total_Size(std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(m_.Data_File(engine::kUpDownXml))) return 0;
  const auto rec = engine::Update_Record_Find(down.doc(), id);
  return rec ? Size_Of(engine::up_value(rec, engine::up_filesize)) : 0;
}

void frmDownTmp::Web_OneFile_Downloading(std::string_view id) {
  plat::XmlDoc down;
  if (!down.load(m_.Data_File(engine::kUpDownXml))) return;
  const auto rec = engine::Update_Record_Find(down.doc(), id);
  if (!rec) return;
  const std::string file_name = engine::up_value(rec, engine::up_filename);
  const std::string url = m_.Server.Server_Site + "/drvdata/" + engine::up_value(rec, engine::up_filepath) + "/" +
                          file_name;
  const int64_t size = Size_Of(engine::up_value(rec, engine::up_filesize));
  lbl_downPro.Caption = saved_downPro_ + " ( " + std::to_string(item_no_) + " / " + std::to_string(item_count_) +
                        " => " + engine::Size_Text_Make(static_cast<double>(size)) + " )";
  // The file lands in the item's folder only when the id and the file name are plain names.
  const std::string path = engine::Download_File(m_.Engine, id, file_name);
  if (path.empty()) {
    plat::log_event("download_failed",
                    {{"url", url}, {"file", file_name}, {"reason", "The file name is not a plain name"}});
    return;
  }
  s_.Down_Done_Flag = false;
  if (engine::up_value(rec, engine::up_patch) != "0" || engine::HDD_Item_Exists(m_.Engine, id) ||
      !engine::Pool_Item_Find(m_.Engine, engine::kPageItems, engine::up_value(rec, engine::up_typevds),
                              engine::up_value(rec, engine::up_type), engine::up_value(rec, engine::up_typever),
                              engine::Pool_Mode::Download)) {
    down_Starting(url, path, size);
  } else {
    // The local pool holds the setup: the item counts as received without a transfer.
    engine::Bytes_Done_Add(s_.Down_Bytes, size);
    engine::Download_Run run{m_.Engine, std::nullopt,           s_, m_.Server, unused_tray_window_,
                             no_tray_,  m_.Language == "Korean"};
    const engine::Transfer_Controls controls{*this,      Inet2,        Windows().main().Inet1,
                                             lbl_Per,    lbl_Downsize, lbl_RemainTime,
                                             lbl_Remain, Pic_PicPrg};
    run.mode = engine::Transfer_Mode::Urgent_Window;
    run.controls = &controls;
    engine::Down_Progress_Show(run);
    s_.Down_Done_Flag = true;
    Sizes_Keep();
  }
  if (s_.Down_Done_Flag) List_Item_Mark(m_, id, {{"downselect", "1"}, {"download", "1"}});
}

void frmDownTmp::down_Starting(std::string_view url, std::string_view destination, int64_t size) {
  int64_t longest = Length_Or_Zero(destination);  // the most of the file that was ever on disk
  int without_progress = 0;
  catalogue_size_ = size > 0 ? size : engine::kSizeUnknown;
  for (;;) {
    s_.Down_Error_Text.clear();
    s_.Down_Done_Flag = false;
    s_.Down_End_Flag = m_.Run.Down_Stop = false;
    s_.item_failed = false;
    s_.attempt_stalled = false;
    Download(url, destination);
    while (!s_.Down_End_Flag) forms::Do_Events();
    Sizes_Keep();
    const auto failed = [&] {
      s_.Down_Done_Flag = false;
      plat::log_event("download_failed",
                      {{"url", std::string(url)}, {"file", std::string(destination)}, {"reason", s_.Down_Error_Text}});
    };
    // An error that asking again cannot mend (a full disk, a length that is not the
    // catalogue's) ends the item; what is on disk stays for a later run.
    if (s_.item_failed) return failed();
    if (s_.Down_Error_Text.empty() || down_cancel_) return;

    // Attempts that bring no new byte cannot finish the file, however often they run.
    const int64_t now = Length_Or_Zero(destination);
    if (now > longest && !s_.attempt_stalled) {
      longest = now;
      without_progress = 0;
    } else if (++without_progress >= engine::kAttemptsWithoutProgress) {
      engine::Bytes_Done_Add(s_.Down_Bytes, -now);
      Sizes_Keep();
      return failed();
    }

    // Wait for the server: a test about every second, 29 at most; the 30th pass gives up.
    for (int counter = 0;;) {
      if (down_cancel_ || m_.Run.User_Cancel == "yes") return;
      forms::Do_Events();
      forms::Sleep(kWaitStepMs);
      if (++counter == kServerWaitPasses) {
        cmd_DownCancel.click();
        return;
      }
      forms::Do_Events();
      forms::Sleep(kServerWaitMs);
      if (down_cancel_) return;
      if (Server_Online_Check(m_, Windows().main())) break;
    }
    // The next transfer counts the partial file again.
    engine::Bytes_Done_Add(s_.Down_Bytes, -Length_Or_Zero(destination));
    Sizes_Keep();
  }
}

int frmDownTmp::Download(std::string_view url, std::string_view destination) {
  engine::Download_Run run{m_.Engine, std::nullopt,           s_, m_.Server, unused_tray_window_,
                           no_tray_,  m_.Language == "Korean"};
  // The server test between attempts goes through the control's hidden window.
  const engine::Transfer_Controls controls{*this,      Inet2,        Windows().main().Inet1,
                                           lbl_Per,    lbl_Downsize, lbl_RemainTime,
                                           lbl_Remain, Pic_PicPrg};
  run.mode = engine::Transfer_Mode::Urgent_Window;
  run.controls = &controls;
  engine::Http_File_Get(run, url, destination, catalogue_size_);
  return 0;
}

// ---- install phase ----

void frmDownTmp::Install_Phase() {
  m_.Run.Run_Phase = "setup";
  if (m_.Run.Run_Mode == "down") {
    Timer_Ani.Enabled = false;
    img_MAni.Picture = forms::Picture();
    frame_ = 0;
    Frames_Load("ic5_");
    Timer_Ani.Enabled = true;
  }
  lbl_label.Caption = Msg("web_down_ins_msg2");
  lbl_downPro.Caption = Msg("web_down_ins_msg4");
  lbl_Per.Caption = "0%";
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&lbl_Downsize, &lbl_RemainTime, &lbl_Remain, &lbl_installPro})
    c->Visible = false;
  forms::Do_Events();
  const int n = m_.Run.Run_Last + 1;
  item_count_ = n;
  Bar_Set(0);
  Pic_PicPrg.Visible = true;

  // The pending install mode: the batch setup program finishes a run cut short at the next
  // logon from the run list.
  common::Center_Ini_Write("userinfo", "batchsetup", netuse_ == "1" ? "1" : "2");
  forms::Do_Events();
  const std::string run_list = m_.Data_File(kRunList);
  engine::Setup_List_Create(run_list);
  for (int i = 0; i < List1.ListCount(); ++i) {
    if (netuse_ == "1")
      engine::Setup_List_Item_Add(List1.List(i), run_list);
    else
      engine::Setup_List_Build(m_.Engine, List1.List(i), run_list);
  }
  Timer_Dumy.Enabled = true;

  install::Install_Options options;
  options.Exact_Id_Lookup = true;
  options.Return_To_Inst_Path = true;
  install::Install_Host& host = *this;
  steps_ = std::make_unique<install::Install_Steps>(m_.Engine, host, options);
  for (int i = 0; i < List1.ListCount() && !m_.Run.Setup_Cancel; ++i)
    if (!Install_Item(i, n, run_list)) break;
  if (m_.Run.Setup_Cancel) return;  // the window is already closing

  lbl_Per.Caption = "100%";
  Bar_Set(100);
  forms::Do_Events();
  forms::Sleep(kEndPauseMs);
  User_Reboot_Check();
}

bool frmDownTmp::Install_Item(int i, int n, const std::string& run_list) {
  const std::string id = List1.List(i);
  lbl_Title.Caption = Title_Of(id);
  install::Title_Line_Mark(Title_List, i + 1);
  const install::Item_Source source = install::Item_Source_Find(m_.Engine, engine::kPageItems, *this, id);
  if (m_.Run.Setup_Cancel) return false;
  if (source == install::Item_Source::Skipped) {
    engine::Setup_List_Item_Done(id, run_list, "0");
  } else {
    const bool local = source == install::Item_Source::Local;
    // Taken in hand before its setup starts: a run cut short from here on leaves the marks.
    engine::Setup_List_Item_Done(id, run_list, "1");
    if (local) forms::Do_Events();
    install_index_ = i;
    ticks_ = 0;
    const std::string silent = local ? m_.Engine.Items.Local_Setup.Silent : install::Silent_Setup_Check(m_.Engine, id);
    if (silent == "1") Timer2.Enabled = true;
    Web_OneFile_RunCheck(id, local ? "1" : "0");
    forms::Do_Events();
    const install::Setup_Result result = local ? steps_->User_CD_Install_Start(id)
                                               : steps_->File_Installing(engine::kPageItems, id);
    if (result == install::Setup_Result::Not_Started && !m_.Run.Setup_Cancel) {
      // No setup ran (its file is missing or cannot start): the item is not done. The run
      // list gets it back for the batch setup program and the update list shows it again.
      engine::Setup_List_Item_Undo(id, run_list);
      List_Item_Mark(m_, id, {{"runsetup", "0"}, {"setupselect", "0"}});
      plat::log_event("install_failed", {{"id", id}, {"source", local ? "local" : "update"}});
    } else {
      Web_OneFile_Installing_OK(id);
    }
    if (m_.Run.Setup_Cancel) return false;
    if (local) forms::Do_Events();
  }
  Timer2.Enabled = false;
  const int percent = install::Progress_Percent(i + 1, n);
  lbl_Per.Caption = std::to_string(percent) + "%";
  Bar_Set(percent);
  forms::Do_Events();
  forms::Sleep(kItemPauseMs);
  return !m_.Run.Setup_Cancel;
}

bool frmDownTmp::CD_Question() {
  frmMsgCDShow& cd = Windows().cd_show(m_);
  m_.Run.Dialog_Answer = 0;
  m_.Run.CD_Closed = false;
  cd.Load();
  cd.Label1.Caption = Msg("user_cd_msg1");
  cd.Label2.Caption = Msg("user_cd_msg2");
  cd.Show(forms::vbModeless, this);
  while (!m_.Run.CD_Closed) {
    // A run cancelled meanwhile takes the question with it.
    if (m_.Run.Setup_Cancel) {
      cd.Unload();
      return false;
    }
    forms::Do_Events();
    forms::Sleep(kWaitStepMs);
  }
  return m_.Run.Dialog_Answer == 1;
}

void frmDownTmp::Web_OneFile_RunCheck(std::string_view id, std::string_view source) {
  List_Item_Mark(m_, id, {{"setupselect", "1"}, {"runsetup", "1"}, {"setupsrc", source}});
}

void frmDownTmp::Web_OneFile_Installing_OK(std::string_view id) {
  List_Item_Mark(m_, id, {{"webselect", "1"}, {"downselect", "1"}, {"setupselect", "1"}, {"download", "1"}});
}

void frmDownTmp::Timer2_Timer() {
  forms::Do_Events();
  if (!m_.Run.Setup_Cancel) {
    ++ticks_;
    const int v = install_index_ * kCreepTicks + ticks_;
    if (v < install_index_ * kCreepTicks + kCreepTicks) {
      const int n = std::max(1, item_count_);
      const int percent = static_cast<int>(std::floor(static_cast<double>(v) / (n * kCreepTicks) * 100));
      lbl_Per.Caption = std::to_string(percent) + "%";
      Bar_Set(percent);
      forms::Do_Events();
      forms::Sleep(kWaitStepMs);
      return;
    }
  }
  Timer2.Enabled = false;
}

void frmDownTmp::Timer_Dumy_Timer() {
  if (install::Side_Window_Watch(rtlupd_seen_)) Timer_Dumy.Enabled = false;
}

}  // namespace pagecontrols
