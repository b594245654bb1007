/*
 * Runs the tray program from timers. Loading the window enables Timer_FStart, whose handler
 * collects machine facts and options, brings the item list up to date and then hands over to the
 * urgent run, a postponement or the dispatcher in Timer1. The dispatcher branches on Held_State,
 * the copy in memory of [userinfo] current, and starts a download, shows a popup or begins an
 * hourly retry that later leads back to it. Handlers share p_.st and pump messages while they
 * work, so one-shot timers are switched off first. Messages of the tray icon arrive as mouse moves
 * of picTemp, and closing the window ends the program.
 */
#include "traycenter/frmMain.h"

#include <cmath>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/modOS_Info.h"
#include "common/mod_Delreg.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/getversion.h"
#include "engine/getversion_recheck.h"
#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/modVerBigo.h"
#include "engine/server_update.h"
#include "engine/update_data.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/subMain.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {

// For Timer_FStart, Timer1 and Timer2, whose handlers switch their own timer off: the interval is
// only a short delay that lets the current handler return first.
constexpr int kOnceMs = 100;
constexpr int kMinuteMs = 60 * 1000;
constexpr int kSecondMs = 1000;
// How long a download runs before its tray icon appears; Timer_Downtray switches itself off on its
// first tick.
constexpr int kDowntrayMs = 30 * 1000;
// The progress window's region in pixels.
constexpr int16_t kDownTmpRegionWidth = 472;
constexpr int16_t kDownTmpRegionHeight = 322;

// The items of the item list, in order, as (id, attribute reader) pairs.
struct Item_View {
  std::string id, setup, download, downselect;
};

// A list that can't be loaded gives an empty vector, so callers treat it like a list without
// items.
std::vector<Item_View> Items_Read(Tray_Program& p) {
  std::vector<Item_View> out;
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpList1Xml))) return out;
  for (const auto& x : doc.select_all("//item")) {
    const pugi::xml_node n = x.node();
    out.push_back({plat::xml_attr(n, "id"), plat::xml_attr(n, "setup"), plat::xml_attr(n, "download"),
                   plat::xml_attr(n, "downselect")});
  }
  return out;
}

// Every occurrence of a text replaced.
std::string Replace_All(std::string text, std::string_view from, std::string_view to) {
  // An empty search text is found at every position, so the loop below would not come to an end.
  if (from.empty()) return text;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. In "a@@@b" the match is at 1, and with a two-character replacement the
  // next search starts at 3.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

frmMain::frmMain(Tray_Program& p) : Form("frmMain"), p_(p) {
  Caption = std::string(kMainCaption);
  ShowInTaskbar = false;
  Visible = false;
  List1.Visible = false;
  picTemp.Visible = false;
  Text2.Visible = false;
  Inet1.StateChanged = [this](int state) { Text2.Text = Inet_State_Text(state); };
  for (forms::Timer* t : {&Timer_FStart, &Timer1, &Timer2}) t->Interval = kOnceMs;
  for (forms::Timer* t : {&Timer_Start, &Timer_iCheck, &Timer_Downloading, &Timer_Pri, &Timer_Later})
    t->Interval = kMinuteMs;
  Timer_Option.Interval = kSecondMs;
  Timer_Downtray.Interval = kDowntrayMs;
  // No timer runs until something enables it; Form_Load starts the first one.
  for (forms::Timer* t : {&Timer_FStart, &Timer1, &Timer2, &Timer_Start, &Timer_iCheck, &Timer_Downloading, &Timer_Pri,
                          &Timer_Later, &Timer_Option, &Timer_Downtray})
    t->Enabled = false;
  Timer_FStart.Tick = [this] { Timer_FStart_Timer(); };
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
  // The four retry timers share one handler. Each lambda holds its own copy of the pointer, which
  // tells Timer_Hourly whose hour is over.
  for (forms::Timer* t : {&Timer_Start, &Timer_iCheck, &Timer_Downloading, &Timer_Pri})
    t->Tick = [this, t] { Timer_Hourly(*t); };
  Timer_Later.Tick = [this] { Timer_Later_Timer(); };
  Timer_Option.Tick = [this] { Timer_Option_Timer(); };
  Timer_Downtray.Tick = [this] { Timer_Downtray_Timer(); };
  mnu_Temp.Visible = false;
  // The two lines of the menu are separators, not items without a caption.
  mnu_Line.Caption = "-";
  mnu_Line1.Caption = "-";
  // Only X is passed on, because it carries the number of the icon's message and not a position.
  picTemp.MouseMove = [this](int, int, float X, float) { picTemp_MouseMove(X); };
  mnu_Prg_Info.Click = [] { common::Shell_Open(plat::win_join(common::App_Path(), "tessaly.exe"), "-proinfo"); };
  mnu_Tsl_Run.Click = [] { common::Shell_Open(plat::win_join(common::App_Path(), "tessaly.exe"), "-tray"); };
  mnu_Opt.Click = [] { common::Shell_Open(plat::win_join(common::App_Path(), "tessaly.exe"), "-opt"); };
  mnu_Exit.Click = [this] { mnu_Exit_Click(); };
  mnu_Pause.Click = [this] { mnu_Pause_Click(); };
  mnu_Cancel.Click = [this] { mnu_Cancel_Click(); };
}

// The long start sequence runs from a timer tick, so loading the window can finish before it
// begins.
void frmMain::Form_Load() { Timer_FStart.Enabled = true; }

bool frmMain::Server_Test() { return common::Server_Online_Check(p_.server, Inet1, p_.down.Down_End_Flag); }

// ---- start sequence ----

void frmMain::Get_UserInformation() {
  p_.e.Machine_Kind = common::Machine_Kind_Get();
  // Both values are copies of the ini file. Code that changes the state has to write the ini key
  // and the copy, as the dispatcher works from the copy.
  p_.st.Held_Option = common::Update_Option_Get();
  p_.st.Held_State = common::Current_State_Get();
}

void frmMain::GetHwscan_Run() {
  // The wait comes first, so the device list and the model facts are read after the scan and not
  // during it.
  common::HwScan_Wait_End(p_.server.Online_Flag);
  forms::Sleep(100);
  engine::Device_List_Load(p_.e);
  common::Sys_Facts f;
  common::Model_Info_Load(f, p_.e.Inst_Path);
  p_.e.Model_Name = f.Model_Name;
  p_.e.SubSys_No = f.SubSys_No;
  common::Info_Version_Get();
}

void frmMain::Page_Load_Wait() {
  // Cleared before the navigation, so that an earlier page load isn't taken for this one.
  p_.st.Pool_Page_Loaded = false;
  p_.Pool.WB.Navigate(p_.e.Inst_Path + "html\\update\\update_find_tot.htm");
  // A page that never reports its load must not hold the start sequence for good.
  const int64_t start = forms::GetTickCount();
  // The page's load can only be reported while messages are pumped. The short sleep keeps the loop
  // from using the processor fully; after 60000 ms the sequence goes on without the page.
  while (!p_.st.Pool_Page_Loaded && forms::GetTickCount() - start < kPageWaitLimitMs) {
    forms::Do_Events();
    forms::Sleep(10);
  }
  forms::Do_Events();
  forms::Sleep(100);
}

void frmMain::Timer_FStart_Timer() {
  // Switched off before anything else: the sequence pumps messages and outlasts the 100 ms
  // interval, so another tick could start it a second time inside itself.
  Timer_FStart.Enabled = false;
  Get_UserInformation();
  // A download in progress keeps its selection. Otherwise option "1" starts with the flag "0" and
  // any other option with "1".
  if (common::Current_State_Get() != "downloading") Item_Select_Reset(p_, p_.st.Held_Option == "1" ? "0" : "1");
  Server_Test();
  // Read before the page is loaded and written back after it, so the key holds its earlier value
  // whatever happened to it meanwhile.
  const std::string job = plat::trim(common::Center_Ini_Read("userinfo", "tessaly_job"));
  forms::Do_Events();
  if (p_.server.Online_Flag) Page_Load_Wait();
  common::Center_Ini_Write("userinfo", "tessaly_job", job);
  forms::Do_Events();
  GetHwscan_Run();
  forms::Do_Events();
  common::NewHw_Wizard_Close_Try();
  // The item list is brought up to date in steps that work on the same data, and
  // Tessaly_Link_Check reads the result. The state must therefore be settled after these steps and
  // before the dispatcher runs.
  Installed_Items_Mark(p_);
  engine::Item_List_Recheck(p_.e, engine::kTrayItems);
  engine::Download_State_Check(p_.e, engine::kTrayItems);
  forms::Do_Events();
  if (p_.server.Online_Flag) {
    engine::Server_Update_Check(p_.e, p_.server, Inet1);
    forms::Do_Events();
  }
  engine::Upgrade_Flag_Set(p_.e, engine::kTrayItems);
  forms::Do_Events();
  engine::File_Source_Set(p_.e, engine::kTrayItems);
  forms::Do_Events();
  engine::Item_List_Clean(p_.e, engine::kTrayItems);
  Tessaly_Link_Check();
  p_.st.Urgent_Run_Active = false;
  Top_Priority_Check();
  // Either the urgent run has begun or Timer_Pri is waiting for the server. In both cases the
  // normal dispatcher must stay off; for the second, Timer_Hourly takes up the work again.
  if (p_.st.Urgent_Run_Active || Timer_Pri.Enabled) return;
  Later_Or_Dispatch();
}

void frmMain::Later_Or_Dispatch() {
  // A non-empty key means the user has postponed: Timer_Later then looks once a minute whether the
  // wait is over and starts Timer1 itself.
  if (common::Center_Ini_Read("userinfo", "later").empty())
    Timer1.Enabled = true;
  else
    Timer_Later.Enabled = true;
}

// ---- dispatcher and new cycle ----

void frmMain::Timer1_Timer() {
  Timer1.Enabled = false;
  Tray_State& s = p_.st;
  // The key opt_tmp remembers the option that was in force, so that a change of option during a
  // download can be noticed at the next start.
  if (s.Held_State != "downloading") {
    common::Center_Ini_Write("userinfo", "opt_tmp", s.Held_Option);
  } else if (s.Held_Option == "1") {
    if (common::Center_Ini_Read("userinfo", "opt_tmp") == s.Held_Option) {
      Timer_Downtray.Enabled = true;
      p_.Download(s.Held_Option);
    } else {
      // The option has changed to "1" since the download began, for example opt_tmp is "2" and
      // Held_Option is "1". The state goes back to "start" and the selection to "0", so the code
      // below shows the offer and doesn't resume the download.
      common::Center_Ini_Write("userinfo", "current", "start");
      s.Held_State = "start";
      common::Center_Ini_Write("userinfo", "opt_tmp", "1");
      Item_Select_Reset(p_, "0");
    }
  } else if (s.Held_Option == "2" || s.Held_Option == "3") {
    common::Center_Ini_Write("userinfo", "opt_tmp", s.Held_Option);
    Item_Select_Reset(p_, "1");
  }

  // Copied only here, because the block above may have set the state back to "start".
  const std::string state = s.Held_State;
  const bool online = p_.server.Online_Flag;
  if (state == "start") {
    if (!online) {
      Hourly_Start(Timer_Start);
    } else if (s.Held_Option == "1") {
      // In this state, option "1" asks first, while "2" and "3" download without asking. Option
      // "4" matches no branch, so nothing is shown or fetched.
      Tray_Menu_Text_Set(*this);
      p_.Icon_Add();
      Update_Popup_Show(p_, "opt1_msg1");
    } else if (s.Held_Option == "2" || s.Held_Option == "3") {
      Timer_Downtray.Enabled = true;
      p_.Download(s.Held_Option);
    }
  } else if (state == "downloading") {
    if (!online) {
      Hourly_Start(Timer_Downloading);
    } else {
      Timer_Downtray.Enabled = true;
      p_.Download(s.Held_Option);
    }
  } else if (state == "downloaded") {
    // The files are there. Option "3" waits for its scheduled time; the other options offer the
    // installation at once.
    Tray_Menu_Text_Set(*this);
    p_.Icon_Add();
    if (s.Held_Option == "3")
      Option_Timer_Start(p_);
    else
      Update_Popup_Show(p_, "opt2_msg1");
  } else if (state == "installing") {
    // An installation that was begun but not recorded as finished is offered again, without
    // waiting for the schedule.
    Tray_Menu_Text_Set(*this);
    p_.Icon_Add();
    Update_Popup_Show(p_, "opt2_msg1");
  } else if (state == "installed") {
    common::Center_Ini_Write("userinfo", "current", "");
    First_Run_Check();
  } else {
    First_Run_Check();
  }
}

void frmMain::First_Run_Check() {
  // Tests the server anew and doesn't rely on the flag from the start sequence. Offline, the hour
  // of Timer_iCheck leads back through Timer1 to the dispatcher.
  if (Server_Test()) {
    Timer2.Enabled = true;
  } else {
    Hourly_Start(Timer_iCheck);
  }
}

void frmMain::Timer2_Timer() {
  Timer2.Enabled = false;
  Tray_State& s = p_.st;
  // Read again from the ini file, since the option may have been changed after the start sequence
  // took its copy.
  s.Held_Option = common::Update_Option_Get();
  common::Center_Ini_Write("userinfo", "current", "start");
  Tray_Menu_Text_Set(*this);
  if (s.Held_Option == "1")
    Update_Popup_Show(p_, "opt1_msg1");
  else if (s.Held_Option == "2" || s.Held_Option == "3")
    p_.Download(s.Held_Option);
}

// ---- hourly retries, postponement and schedule ----

void frmMain::Hourly_Start(forms::Timer& t) {
  // The counter is shared by the retry timers, so starting one begins a full hour, and two enabled
  // together would both advance it.
  p_.st.Hour_Counter = 0;
  t.Enabled = true;
}

void frmMain::Timer_Hourly(forms::Timer& t) {
  // 59 ticks only count; the 60th, after 60 times 60 seconds, goes on to the server test.
  if (++p_.st.Hour_Counter < kHourTicks) return;
  t.Enabled = false;
  // Still offline: the same timer counts another full hour.
  if (!Server_Test()) {
    Hourly_Start(t);
    return;
  }
  // The urgent check comes before normal work. It may start the urgent run or enable Timer_Pri
  // again, and only when it does neither does the dispatcher get its turn.
  if (&t == &Timer_Pri) {
    Top_Priority_Check();
    if (!p_.st.Urgent_Run_Active && !Timer_Pri.Enabled) Later_Or_Dispatch();
    return;
  }
  engine::Server_Update_Check(p_.e, p_.server, Inet1);
  // An interrupted download is taken up directly; the other retry timers go through the
  // dispatcher.
  if (&t == &Timer_Downloading) {
    Timer_Downtray.Enabled = true;
    p_.Download(p_.st.Held_Option);
    return;
  }
  Timer1.Enabled = true;
}

void frmMain::User_Later_TimeOut() {
  // Emptied first, so that a restart from here on doesn't wait again. The server test decides only
  // about the catalogue check: Timer1 is started either way and deals with being offline itself.
  common::Center_Ini_Write("userinfo", "later", "");
  Timer_Later.Enabled = false;
  if (Server_Test()) engine::Server_Update_Check(p_.e, p_.server, Inet1);
  Timer1.Enabled = true;
}

void frmMain::Timer_Later_Timer() {
  // An empty or malformed value counts as over, so a key emptied by someone else ends the wait at
  // the next tick.
  if (Later_Wait_Over(common::Center_Ini_Read("userinfo", "later"))) User_Later_TimeOut();
}

void frmMain::Timer_Option_Timer() {
  if (!Option_Time_Check()) return;
  // Off before the popup is shown, or the one-second ticks could open it again while it waits for
  // an answer.
  Timer_Option.Enabled = false;
  Update_Popup_Show(p_, "opt2_msg1");
}

void frmMain::Timer_Downtray_Timer() {
  Timer_Downtray.Enabled = false;
  Tray_Menu_Text_Set(*this);
  p_.Icon_Add();
}

// ---- state reconciliation and the urgent check ----

void frmMain::Tessaly_Link_Check() {
  Tray_State& s = p_.st;
  // Writes the ini key and the copy together, so the two can't drift apart here.
  const auto set = [&](const std::string& state) {
    common::Center_Ini_Write("userinfo", "current", state);
    s.Held_State = state;
  };
  std::vector<Item_View> open;
  for (auto& it : Items_Read(p_))
    if (it.setup == "0" && Item_Offerable(p_, it.id)) open.push_back(it);
  // With nothing left to install, any held state is out of date, even "downloading".
  if (open.empty()) return set("");
  // From here the held state stays unless an item contradicts it. With "downloaded", an open item
  // with downselect "1" and download "0" sends it back to "start", while one with downselect "0"
  // doesn't. An empty state becomes "start" as soon as any open item still has to be downloaded.
  const std::string held = s.Held_State;
  if (held.empty() || held == "start") {
    for (const auto& it : open)
      if (it.download == "0") return set("start");
  } else if (held == "downloaded" || held == "installing" || held == "installed") {
    for (const auto& it : open)
      if (it.downselect == "1" && it.download == "0") return set("start");
  }
}

int frmMain::Priority_List_Setting_Count() {
  List1.Clear();
  for (const auto& it : Items_Read(p_))
    if (it.setup == "0" && Item_Offerable(p_, it.id)) List1.AddItem(it.id);
  // The last index and not the count: three items give 2, an empty list gives -1.
  // Top_Priority_Check relies on this in its loops and its test for an empty list.
  return List1.ListCount() - 1;
}

bool frmMain::Get_Updata_Priority(std::string_view id) { return engine::Item_Priority_Read(p_.e, id) == "4"; }

void frmMain::Top_Priority_Check() {
  Tray_State& s = p_.st;
  frmPri& pri = p_.Pri;
  const int last = Priority_List_Setting_Count();
  if (last < 0) {
    s.Urgent_Run_Done = false;
    return;
  }
  // Emptied before the decision and set to "1" only once the urgent run really starts, so the
  // early returns below leave no mark of a run.
  common::Center_Ini_Write("userinfo", "pri", "");
  // The urgent window is loaded as its lists are filled, so that its timer can run.
  pri.Load();
  pri.List1.Clear();
  pri.List2.Clear();
  for (int i = 0; i <= last; ++i)
    if (Get_Updata_Priority(List1.List(i))) pri.List1.AddItem(List1.List(i));
  if (pri.List1.ListCount() == 0) return;
  // Offline, the half-filled lists don't matter: after the hour this whole check runs again and
  // clears them.
  if (!p_.server.Online_Flag) {
    Hourly_Start(Timer_Pri);
    return;
  }
  // List1 of the urgent window holds only items of priority "4"; List2 takes every open item.
  for (int i = 0; i <= last; ++i) pri.List2.AddItem(List1.List(i));
  pri.Label2.Caption = common::Lang_Msg_Get("pri_msg1");
  pri.RichTextBox1.set_Text("");
  for (int i = 0; i < pri.List1.ListCount(); ++i) Set_Priority_Txt(pri.List1.List(i), i + 1);
  pri.lbl_Title.Caption = "";
  pri.lbl_downPro.Caption = common::Lang_Msg_Get("web_down_ins_msg3");
  pri.lbl_installPro.Caption = common::Lang_Msg_Get("web_down_ins_msg4");
  for (forms::Label* l : {&pri.lbl_Title, &pri.lbl_downPro, &pri.lbl_installPro}) l->Visible = true;
  // Figures of an earlier download must not show up as progress of this run.
  p_.down.Down_Bytes = 0;
  p_.down.Down_Total = 0;
  common::Center_Ini_Write("userinfo", "pri", "1");
  Tray_Menu_Text_Set(*this);
  p_.Icon_Add();
  Tray_Tip_Set(p_, "pri_msg5");
  // The flag keeps callers from starting the dispatcher and makes a left click on the icon open
  // the urgent window. It is set before that window's timer gets to work.
  s.Urgent_Run_Active = true;
  pri.Timer3.Enabled = true;
}

void frmMain::Set_Priority_Txt(std::string_view id, int number) {
  plat::XmlDoc doc;
  // An unreadable file, a missing record or another priority adds no text. The number comes from
  // the list position, so an omitted item leaves a gap in the numbering.
  if (!doc.load(engine::Data_File_Path(p_.e, engine::kUpDownXml))) return;
  const pugi::xml_node rec = engine::Update_Record_Find(doc.doc(), id);
  if (!rec || plat::trim(plat::xml_attr(rec, "up_priority")) != "4") return;
  forms::RichTextBox& box = p_.Pri.RichTextBox1;
  const auto append = [&](forms::Color color, int indent, const std::string& text) {
    // The selection is moved to the end first, so the colour, size and indent apply to the text
    // inserted next and not to earlier items.
    box.set_SelStart(box.length());
    box.set_SelColor(color);
    box.set_SelBold(false);
    box.set_SelFontSize(10);
    box.set_SelIndent(indent);
    box.set_SelText(text);
  };
  // Numbers from 10 on are one digit wider, so their detail lines are indented further: 240 for
  // item 9, 350 for item 10.
  const int indent = number >= 10 ? 350 : 240;
  const forms::Color line = forms::RGB(75, 75, 75);
  append(forms::RGB(78, 78, 78), 0,
         std::string(box.length() > 0 ? "\r\n" : "") + std::to_string(number) + ". " +
             plat::xml_attr(rec, "up_reasontitle") + "\r\n");
  // A missing or unreadable size counts as 0.
  const double size = static_cast<double>(plat::parse_int(plat::xml_attr(rec, "up_filesize")).value_or(0));
  append(line, indent, common::Lang_Msg_Get("web_setup_msg8") + " " + engine::Size_Text_Make(size) + "\r\n");
  append(line, indent, common::Lang_Msg_Get("web_setup_msg12") + " " + plat::xml_attr(rec, "up_typever") + "\r\n");
  // The description marks its line breaks with "@@@".
  append(line, indent, Replace_All(plat::xml_attr(rec, "up_reasondesc"), "@@@", "\r\n") + "\r\n");
}

// ---- closing ----

void frmMain::Form_Unload(int& Cancel) {
  (void)Cancel;
  Main_Close_End();
}

void frmMain::Main_Close_End() {
  // Do_Events below can deliver a second close while the first is still cleaning up. That one
  // skips the cleanup and goes straight to the end of the program.
  if (!closing_) {
    closing_ = true;
    common::Center_Ini_Write("userinfo", "pri", "");
    p_.Icon_Remove();
    // Set before the transfers are cancelled, so that code coming back from a cancelled transfer
    // already finds the flag.
    p_.down.Down_End_Flag = true;
    p_.DownTmp.Inet1.cancel();
    p_.DownTmp.Inet2.cancel();
    p_.Pri.Inet2.cancel();
    forms::Do_Events();
  }
  // Whoever closes the main window (the menu, the popup, another program) ends the program
  // here: a download or a dialog that was under way never resumes.
  forms::End();
}

// ---- tray icon and menu ----

void frmMain::picTemp_MouseMove(float X) {
  // X comes in twips, so dividing gives back the message number: at 15 twips a pixel, 7755 is 517,
  // WM_RBUTTONUP. Rounding removes the error of the float division.
  const int message = static_cast<int>(std::lround(X / forms::TwipsPerPixel));
  Tray_State& s = p_.st;
  // The menu and the windows opened from here pump messages, so further icon messages arrive in
  // the meantime. They are dropped, not queued.
  if (s.Click_Guard) return;
  s.Click_Guard = true;
  // ProgramEnd has to travel on or the program would not end; other exceptions stop here. The
  // guard is cleared on each way out, or the icon would no longer react.
  try {
    Icon_Message(message);
  } catch (const forms::ProgramEnd&) {
    s.Click_Guard = false;
    throw;
  } catch (...) {
  }
  s.Click_Guard = false;
}

void frmMain::Icon_Message(int message) {
  Tray_State& s = p_.st;
  switch (message) {
    case forms::WM_MOUSEMOVE:
      // The tip is refreshed only when the pointer moves over the icon. A negative percentage is
      // shown as 0%.
      if (s.Held_State == "downloading")
        Tray_Tip_Set(p_, "downloading_msg1", std::to_string(std::max<int>(0, p_.down.Down_Percent)) + "%");
      break;
    case forms::WM_LBUTTONUP: {
      // The size of a maximised window leaves out the taskbar. Metrics come in pixels and form
      // positions in twips, hence the factor.
      const int right = plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel;
      const int bottom = plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel;
      if (s.Urgent_Run_Active) {
        // A question is already open, so the urgent window stays as it is; the break leaves the
        // whole switch.
        if (p_.MsgShow.Visible) break;
        p_.Pri.Move(right - frmPri::kWidth - 210, bottom - frmPri::kHeight - 240);
        p_.Backdrop_Show(p_.Pri, "frmpri");
      } else if (s.Held_State == "downloading" && !p_.MsgCDShow.Visible) {
        engine::frmDownTmp& f = p_.DownTmp;
        f.Move(right - engine::frmDownTmp::kWidth - 210, bottom - engine::frmDownTmp::kHeight - 240);
        common::Corner_Region_Set(f, common::Trans_Key_Color, kDownTmpRegionWidth, kDownTmpRegionHeight);
        forms::Do_Events();
        p_.Backdrop_Show(f, "frmdowntmp");
      }
      break;
    }
    case forms::WM_LBUTTONDBLCLK:
      if (s.Dbl_Click_Target == "inst") {
        Start_Label_Set(p_.Update_Start);
        p_.Update_Start.Load();
      } else if (s.Dbl_Click_Target == "down") {
        Down_Label_Set(p_.Down);
        p_.Down.Load();
      }
      break;
    case forms::WM_RBUTTONUP:
      // Windows closes a tray menu on a click elsewhere only if its owner is the foreground
      // window.
      forms::SetForegroundWindow(hWnd());
      // Set just before the menu opens, because the state may have changed since it was last
      // shown.
      Menu_Items_Show();
      PopupMenu(mnuMain);
      break;
    default: break;
  }
}

void frmMain::Menu_Items_Show() {
  const bool downloading = p_.st.Held_State == "downloading";
  for (forms::Menu* m : {&mnu_Prg_Info, &mnu_Line}) m->Visible = true;
  // During a download the menu offers pause and cancel in place of the program, options and exit
  // entries.
  for (forms::Menu* m : {&mnu_Pause, &mnu_Cancel}) m->Visible = downloading;
  for (forms::Menu* m : {&mnu_Tsl_Run, &mnu_Opt, &mnu_Line1, &mnu_Exit}) m->Visible = !downloading;
}

void frmMain::mnu_Exit_Click() {
  // Written before Unload, which leads through Form_Unload to Main_Close_End and ends the program
  // there. Without it the next start would take up the download.
  if (p_.st.Held_State == "downloading") common::Center_Ini_Write("userinfo", "current", "start");
  Unload();
  forms::End();
}

void frmMain::mnu_Pause_Click() {
  Tray_State& s = p_.st;
  // One entry serves as pause and resume. Only the flag changes and the transfer controls aren't
  // cancelled, unlike in mnu_Cancel_Click.
  if (!p_.down.Down_Pause_Flag) {
    mnu_Pause.Caption = common::Lang_Msg_Get("downloading_resume_msg1");
    Tray_Tip_Set(p_, "downloading_pause_msg2");
    p_.down.Down_Pause_Flag = true;
  } else {
    mnu_Pause.Caption = common::Lang_Msg_Get("downloading_pause_msg1");
    p_.down.Down_Pause_Flag = false;
    s.Held_State = "downloading";
  }
}

void frmMain::mnu_Cancel_Click() {
  // Has to precede the cancelling and Unload: the next start then begins with the offer or a new
  // download, not by resuming this one.
  if (p_.st.Held_State == "downloading") common::Center_Ini_Write("userinfo", "current", "start");
  p_.down.Down_End_Flag = true;
  p_.DownTmp.Inet1.cancel();
  p_.DownTmp.Inet2.cancel();
  p_.Icon_Remove();
  forms::Do_Events();
  Unload();
  forms::End();
}

}  // namespace traycenter
