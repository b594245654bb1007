/*
 * Runs a popup window that downloads a list of updates one after another and shows its progress.
 * The constructor places the controls and wires their events, Form_Load fetches the pictures, and
 * Form_Activate starts Timer1, whose single tick does the whole run. Within that tick each item
 * passes through Web_OneFile_Downloading, which checks its names, then down_Starting, which
 * repeats attempts, and Download, which makes one attempt. Waiting loops keep pumping events, so
 * the cancel and close handlers run inside them and end the run through Down_Cancel and the flags
 * in Agent::down. List1 and that run state must be filled before the window is shown.
 */
#include "webagent/frmDownTmp.h"

#include "common/main_window.h"
#include "common/modinternet.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/filedown.h"
#include "engine/item_ids.h"
#include "engine/path_guard.h"
#include "engine/update_data.h"
#include "install/user_Msg.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent_env.h"

namespace webagent {

namespace {

constexpr forms::Color kHeadingGrey = forms::RGB(113, 113, 113);
constexpr forms::Color kLabelGrey = forms::RGB(84, 84, 84);
constexpr forms::Color kTitleBack = forms::RGB(250, 250, 250);
constexpr int kWaitStepMs = 10;
constexpr int kServerPauseMs = 1000;

// The item's record of up_temp.xml (compared in code: the id never becomes part of a query).
pugi::xml_node temp_record(plat::XmlDoc& doc, const Agent& a, std::string_view id) {
  // The caller owns doc and must keep it alive while it uses the result, since a pugixml node is
  // only a handle into its document. A file that does not load gives an empty node, which callers
  // test as false.
  if (!doc.load(a.inst_dir + std::string(engine::kUpTempXml))) return {};
  return engine::Update_Record_Find(doc.doc(), id);
}

}  // namespace

frmDownTmp::frmDownTmp(Agent& a) : Form("frmDownTmp"), a_(a) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  // The form must see the keys itself, or Form_KeyUp would miss Alt+F4 while Txt_DownTmp has the
  // focus.
  KeyPreview = true;
  MinButton = MaxButton = false;
  Width = kWidth;
  Height = kHeight;
  // Places over the skin pd_main2.bmp: the title band takes the upper 510 twips.
  Img_Exit.Move(6600, 105, 300, 300);
  ico_ani.Move(300, 720, 480, 480);
  lbl_label.Move(930, 780, 5900, 300);
  lbl_label.Font.Bold = true;
  lbl_downPro.Move(930, 1140, 5900, 270);
  lbl_downPro.Font.Bold = true;
  lbl_Title.Move(930, 1410, 5900, 240);
  Title_List.Move(255, 1650, 6570, 1380);
  lbl_RemainTime.Move(3000, 3180, 3795, 270);
  lbl_RemainTime.Alignment = 1;
  Pic_PicPrg.Move(285, 3525, 0, 120);
  Pic_PicPrg.BorderStyle = 0;
  Pic_PicPrg.BackColor = forms::RGB(49, 106, 197);
  lbl_Per.Move(285, 3180, 1800, 270);
  lbl_Per.Font.Bold = true;
  lbl_Per.Font.Size = 9.75;
  lbl_Downsize.Move(2500, 3720, 4295, 270);
  lbl_Downsize.Alignment = 1;
  lbl_Downsize.Font.Bold = true;
  for (forms::Label* l : {&lbl_label, &lbl_Title, &lbl_downPro, &lbl_RemainTime, &lbl_Per, &lbl_Downsize})
    l->BackStyle = 0;
  img_Cancel.Move(2955, 4245, 1170, 375);
  // Esc is its cancel picture's click.
  Cancel_Button = &img_Cancel;
  // Holders of pictures and the hidden parts lie out of sight.
  for (int i : img_Cancel_o.Indexes()) img_Cancel_o(i).Visible = false;
  for (int i : icon1.Indexes()) icon1(i).Visible = false;
  lbl_Remain.Move(1700, 5400, 3000, 255);
  lbl_Remain.Visible = false;
  cmd_DownCancel.Move(4800, 5400, 1500, 375);
  cmd_DownCancel.Visible = false;
  lbl_installPro.Move(120, 5400, 6000, 255);
  List1.Move(120, 5800, 1500, 600);
  List1.Visible = false;
  // Placed below the window's height of 4830 but left visible, because it has to accept the focus
  // that Title_List gives away.
  Txt_DownTmp.Move(120, 6500, 1500, 285);
  Timer1.Interval = 100;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  icons.Interval = kIconMs;
  icons.Enabled = false;
  icons.Tick = [this] {
    // Cycles 0, 1, 2, 3, 0 over the four pictures held in icon1.
    frame_ = frame_ >= 3 ? 0 : frame_ + 1;
    ico_ani.Picture = icon1(frame_).Picture;
  };
  // The retry limit presses this button; in this window it does nothing.
  cmd_DownCancel.Click = [] {};
  img_Cancel.Click = [this] { Cancel_Click(); };
  Img_Exit.Click = [this] { Cancel_Click(); };
  // Shows the highlighted picture; Form_MouseMove puts the normal one back once the pointer is
  // over the form itself again.
  img_Cancel.MouseMove = [this](int, int, float, float) {
    img_Cancel.Picture = img_Cancel_o(1).Picture;
    img_Cancel.MousePointer = forms::vbCustom;
  };
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = forms::vbCustom; };
  // The title list never keeps the focus.
  Title_List.MousePointer = forms::vbArrow;
  Title_List.GotFocus = [this] { Txt_DownTmp.SetFocus(); };
  Title_List.KeyDown = [this](int&, int) { Txt_DownTmp.SetFocus(); };
  Title_List.MouseDown = [this](int, int, float, float) { Txt_DownTmp.SetFocus(); };
}

std::string frmDownTmp::Picture_Folder() const { return a_.inst_dir + "html\\img\\" + a_.img_lang; }

void frmDownTmp::Form_Load() {
  const std::string skin = Picture_Folder();
  Picture = forms::LoadPicture(skin + "\\pd_main2.bmp");
  img_Cancel.Picture = forms::LoadPicture(skin + "\\pd_b_cancel.jpg");
  img_Cancel_o(0).Picture = img_Cancel.Picture;
  img_Cancel_o(1).Picture = forms::LoadPicture(skin + "\\pd_b_cancel_o.jpg");
  // The animation only where its first frame exists.
  if (File_Exist_Check(skin + "\\ic1_1.bmp")) {
    frame_ = 1;
    ico_ani.Picture = forms::LoadPicture(skin + "\\ic1_1.bmp");
    icon1(0).Picture = ico_ani.Picture;
    for (int i = 1; i < 4; ++i) icon1(i).Picture = forms::LoadPicture(skin + "\\ic1_" + std::to_string(i + 1) + ".bmp");
    icons.Enabled = true;
  }
  Caption = common::Lang_Msg_Get("title_msg1") + "Popup";
  Width = kWidth;
  Height = kHeight;
  // Over the main program's window, as its overlay is.
  common::Main_Pos_Place(*this, Center_Ini_Read(a_, "userinfo", "main_pos"));
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kWidth / forms::TwipsPerPixel,
                            kHeight / forms::TwipsPerPixel);
  // In "down" mode with Down_Stop already set, Form_Activate starts no run, and End_Main_Program
  // keeps its value for Form_Unload. Every other opening clears it.
  if (!(a_.down.Run_Mode == "down" && a_.down.Down_Stop)) End_Main_Program = false;
  run_started_ = false;
}

void frmDownTmp::Form_Activate() {
  // Activated again while its run is under way (a window of the run closed), it does not
  // start the run a second time.
  if (run_started_) return;
  // Starting by timer lets the activation return before the long run begins.
  if (a_.down.Run_Mode != "down" || !a_.down.Down_Stop) Timer1.Enabled = true;
}

// Reads up_temp.xml afresh at each call unless the id starts with "CD" in either letter case. An
// id without a record gives an empty title.
std::string frmDownTmp::Reason_Title_Get(std::string_view id) {
  if (plat::istarts_with(id, "CD")) return engine::Id_Part(id, 2);
  plat::XmlDoc doc;
  const pugi::xml_node rec = temp_record(doc, a_, id);
  return rec ? engine::Update_Title(rec) : std::string();
}

// Writes one line per List1 item, in the same order. An item without a title still takes its blank
// line, so item i stays on line i + 1, the line Timer1_Timer marks.
void frmDownTmp::Txt_List_Str_Set() {
  std::string text;
  for (int i = 0; i < List1.ListCount(); ++i) {
    if (i > 0) text += "\r\n";
    text += Reason_Title_Get(List1.List(i));
  }
  Title_List.set_Text(text);
  Title_List.Visible = true;
}

// A missing record or a size that does not parse counts as 0, so such an item adds nothing to the
// total.
int64_t frmDownTmp::Web_Download_Total_Size(std::string_view id) {
  plat::XmlDoc doc;
  const pugi::xml_node rec = temp_record(doc, a_, id);
  if (!rec) return 0;
  return plat::parse_int(plat::trim(engine::up_value(rec, engine::up_filesize), " ")).value_or(0);
}

void frmDownTmp::Timer1_Timer() {
  // The run pumps events, so a timer left enabled could tick again and start a second run inside
  // the first.
  Timer1.Enabled = false;
  run_started_ = true;
  Down_Window_State& d = a_.down;
  engine::Down_State& s = d.transfer;
  lbl_label.ForeColor = kHeadingGrey;
  for (forms::Label* l : {&lbl_downPro, &lbl_Per, &lbl_RemainTime, &lbl_Downsize}) l->ForeColor = kLabelGrey;
  Title_List.BackColor = kTitleBack;
  Title_List.set_Text("");
  Txt_List_Str_Set();
  if (d.Run_Mode == "down") plat::make_dir(a_.inst_dir + "update");
  Down_Cancel = false;
  k_ = 0;
  // Kept as the base text for the per-item counter, which is rebuilt from it for each file and
  // removed at the end.
  saved_downPro_ = lbl_downPro.Caption.get();
  const int count = List1.ListCount();
  for (int i = 0; i < count; ++i) {
    // Adds to whatever Down_Total already holds. If the sum fails, the total becomes 0 and the
    // items are still downloaded.
    if (!engine::Size_Sum_Add(s.Down_Total, Web_Download_Total_Size(List1.List(i)))) {
      plat::log_event("download_failed", {{"reason", std::string(engine::kSizeSumFailure)}});
      s.Down_Total = 0;
      break;
    }
  }
  // Run_Last counts from zero: 2 gives n_ = 3, shown as "1 / 3" for the first item.
  n_ = d.Run_Last + 1;
  const bool network = plat::trim(Center_Ini_Read(a_, "userinfo", "netuse"), " ") == "1";
  Pic_PicPrg.Width = 0;
  for (int i = 0; i < count && !Down_Cancel; ++i) {
    const std::string id = List1.List(i);
    lbl_Title.Caption = Reason_Title_Get(id);
    k_ = i + 1;
    // A stop left over from before would make down_Starting give up after its first attempt.
    d.Down_Stop = false;
    // In other modes the loop only walks through the titles.
    if (d.Run_Mode != "down") continue;
    if (!network) {
      // Nothing is fetched without the network; the bar moves item by item.
      const int percent = n_ > 0 ? (i + 1) * 100 / n_ : 100;
      lbl_Per.Caption = std::to_string(percent) + "%";
      // Item 1 of 3 gives 33 percent and, in integer arithmetic, 33 * 434 / 100 = 143 pixels,
      // converted to twips.
      Pic_PicPrg.Width = percent * kBarPixels / 100 * forms::TwipsPerPixel;
      continue;
    }
    // An id that is not a plain name gets no folder; Web_OneFile_Downloading then refuses and logs
    // it.
    if (engine::Plain_Name_Ok(id)) plat::make_dir(a_.inst_dir + "update\\" + id);
    install::Title_Line_Mark(Title_List, i + 1);
    Web_OneFile_Downloading(id);
  }
  if (Down_Cancel) return;  // the window is closing already
  lbl_downPro.Caption = saved_downPro_;
  cmd_DownCancel.Enabled = false;
  const std::string total = engine::Size_Text_Make(static_cast<double>(s.Down_Total));
  lbl_Downsize.Caption = total + " / " + total;
  Unload();
}

// Turns an item's record into a URL and a destination, then hands both to down_Starting. An item
// without a record is skipped silently, and a failure is not returned, so the run goes on to the
// next item.
void frmDownTmp::Web_OneFile_Downloading(std::string_view id) {
  plat::XmlDoc doc;
  const pugi::xml_node rec = temp_record(doc, a_, id);
  if (!rec) return;
  const std::string file = engine::up_value(rec, engine::up_filename);
  const std::string folder = engine::up_value(rec, engine::up_filepath);
  // Names from the catalogue become a path only as plain names inside the update folder.
  if (!engine::Plain_Name_Ok(id) || !engine::Plain_Name_Ok(file)) {
    plat::log_event("download_failed", {{"id", std::string(id)}, {"reason", "not a plain file name"}});
    return;
  }
  const std::string url = Center_Ini_Read(a_, "userinfo", "sitename") + "/drvdata/" + folder + "/" + file;
  const std::string destination = a_.inst_dir + "update\\" + std::string(id) + "\\" + file;
  const std::string size = engine::up_value(rec, engine::up_filesize);
  // The catalogue's size, when it gives one, is the length a whole file has.
  const auto bytes = plat::parse_int(plat::trim(size, " "));
  // down_Starting takes no size, so it travels to Download in this member and must be set before
  // the call.
  item_size_ = bytes && *bytes > 0 ? *bytes : engine::kSizeUnknown;
  lbl_downPro.Caption = saved_downPro_ + " ( " + std::to_string(k_) + " / " + std::to_string(n_) + " => " +
                        engine::Size_Text_Make(static_cast<double>(plat::parse_int(size).value_or(0))) + " )";
  down_Starting(url, destination);
}

// Makes one attempt, with this window's own labels and bar as the progress display. down_Starting
// reads the outcome from the flags and error text in d.transfer.
void frmDownTmp::Download(std::string_view url, std::string_view destination) {
  const engine::Transfer_Controls controls{*this,        Inet2,          Inet1,      lbl_Per,
                                           lbl_Downsize, lbl_RemainTime, lbl_Remain, Pic_PicPrg};
  Down_Window_State& d = a_.down;
  engine::Http_File_Get(d.transfer, controls, d.Lang_Name == "Korean", url, destination, item_size_);
}

// Repeats attempts until the file is done, the item fails, the user stops, or the server stays
// away too long. Only an attempt that leaves an error text without failing the item leads to a
// wait and another try.
void frmDownTmp::down_Starting(std::string_view url, std::string_view destination) {
  Down_Window_State& d = a_.down;
  engine::Down_State& s = d.transfer;
  // A partial file from an earlier run sets the mark, so fetching those bytes again does not count
  // as progress.
  int64_t longest = plat::file_length(destination).value_or(0);
  int without_progress = 0;
  for (;;) {
    // Cleared before each attempt; an old Down_End_Flag would end the wait below at once, and an
    // old error text would make a finished file look failed.
    s.Down_Error_Text.clear();
    s.Down_Done_Flag = false;
    s.Down_End_Flag = false;
    s.item_failed = false;
    s.attempt_stalled = false;
    // Cancel_Click and Form_QueryUnload also set Down_End_Flag, so closing the window releases the
    // wait that follows.
    Download(url, destination);
    while (!s.Down_End_Flag) forms::Do_Events();
    // Tested before the empty error text, so a failed or stopped item still reaches the log entry
    // at the end.
    if (s.item_failed || d.Down_Stop) break;
    if (s.Down_Error_Text.empty()) return;  // complete, refused by the server, or stopped

    // Attempts that bring no new byte cannot finish the file, however often they run.
    const int64_t now = plat::file_length(destination).value_or(0);
    // Progress is measured against the longest length so far. With 500 bytes reached, later
    // attempts ending at 300 and 400 both count as without progress, while one ending at 600
    // resets the count. A stalled attempt never counts as progress.
    if (now > longest && !s.attempt_stalled) {
      longest = now;
      without_progress = 0;
    } else if (++without_progress >= engine::kAttemptsWithoutProgress) {
      s.item_failed = true;
      break;
    }

    // Wait for the server: about one test a second; at the limit the item stays unfinished.
    bool online = false;
    // The first 29 passes sleep 10 + 1000 ms each and the 30th stops after its 10 ms, so the
    // sleeps add up to 29.3 seconds, plus the time of the server tests.
    for (int pass = 0;;) {
      if (Down_Cancel || d.User_Cancel == "yes") return;
      forms::Do_Events();
      forms::Sleep(kWaitStepMs);
      if (++pass == kServerWaitPasses) {
        cmd_DownCancel.click();
        break;
      }
      forms::Do_Events();
      forms::Sleep(kServerPauseMs);
      // Do_Events may have run Cancel_Click just before, so the flag is read again before the
      // server is contacted.
      if (Down_Cancel) return;
      if (Update_Site_ConCheck()) {
        online = true;
        break;
      }
    }
    if (!online) break;
    // The next attempt counts the partial file again.
    engine::Bytes_Done_Add(s.Down_Bytes, -plat::file_length(destination).value_or(0));
  }
  s.Down_Done_Flag = false;
  plat::log_event("download_failed", {{"url", std::string(url)},
                                      {"file", std::string(destination)},
                                      {"reason", s.Down_Error_Text.empty() ? "stopped" : s.Down_Error_Text}});
}

// Reads the addresses from the settings at each call and also leaves the answer in a_.online_flag.
// It works on Inet1, so the transfer object Inet2 is not touched.
bool frmDownTmp::Update_Site_ConCheck() {
  common::Server_State server;
  server.Server_Host = Center_Ini_Read(a_, "userinfo", "ipname");
  server.Server_Site = Center_Ini_Read(a_, "userinfo", "sitename");
  bool end = false;
  a_.online_flag = common::Server_Online_Check(server, Inet1, end);
  return a_.online_flag;
}

// Usually runs inside a Do_Events call of the run, so control returns to the waiting loop
// afterwards. The flags are set before Unload so that this loop finds them and ends.
void frmDownTmp::Cancel_Click() {
  Down_Window_State& d = a_.down;
  d.Run_Busy = false;
  Down_Cancel = true;
  if (d.Run_Mode == "down") d.User_Cancel = "yes";
  d.Down_Stop = true;
  d.transfer.Down_End_Flag = true;
  Unload();
}

// Also runs when the download phase ended by itself, so Down_Stop alone does not mean that the
// user cancelled. Only a close by the control menu code, which Form_KeyUp passes, is recorded as a
// cancel here.
void frmDownTmp::Form_QueryUnload(int&, int UnloadMode) {
  Down_Window_State& d = a_.down;
  a_.popup.Window_Closed = true;
  d.Down_Stop = true;
  d.transfer.Down_End_Flag = true;
  Inet2.cancel();
  if (UnloadMode == forms::vbFormControlMenu) {
    d.Run_Busy = false;
    Down_Cancel = true;
    d.User_Cancel = "yes";
  }
}

void frmDownTmp::Form_Unload(int&) {
  icons.Enabled = false;
  if (!End_Main_Program) return;
  // Ends the main program through the helper of the program folder.
  plat::shell_execute(0, "open", a_.inst_dir + "taskend.exe", "tessaly.exe", "", plat::kShowDefault);
}

void frmDownTmp::Form_KeyUp(int& KeyCode, int Shift) {
  // Shift must equal the Alt mask exactly, so Alt+F4 with Ctrl or Shift held as well is ignored
  // here.
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  // Alt+F4 asks its own question; the window closes only on its answer.
  KeyCode = 0;
  const std::string text = Msg_Text_Get(a_, "MSG", "24") + "\r\n" + Msg_Text_Get(a_, "MSG", "25");
  if (forms::MsgBox(text, forms::vbYesNo + forms::vbQuestion, a_.title_text) == forms::vbNo) return;
  // Set before Unload because Form_Unload reads it to decide whether to start the helper.
  End_Main_Program = true;
  Unload(forms::vbFormControlMenu);
}

void frmDownTmp::Form_MouseMove(int Button, int, float, float) {
  img_Cancel.Picture = img_Cancel_o(0).Picture;
  // The window has no border or title bar, so dragging its bare surface with the left button moves
  // it.
  if (Button == forms::vbLeftButton) Caption_Drag();
}

}  // namespace webagent
