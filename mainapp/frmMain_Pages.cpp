// The main window's pages and menus: the top bar, the left menu with its sub-menu, the
// options page with its panel, help, and the page for a start switch or a forwarded switch.
// Every switch writes [userinfo] dll_ocx (the page code the page controls and the agent's
// jobs wait for) and most write tessaly_job "99" (no page job).

#include <exception>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "mainapp/frmMain.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_Msg.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace mainapp {

namespace {

// Only exceptions derived from std::exception are swallowed, and whatever f had left to do is then
// skipped. Work that must go on after a failed call needs to stand outside that step or in one of
// its own.
template <class F>
void step(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

// Each write is followed by a pass of the event loop, so other handlers can run before this
// returns. Fields those handlers read should be set before the call, as Option_Net_Set does with
// Net_Use.
void ini_write(std::string_view key, std::string_view value) {
  common::Center_Ini_Write("userinfo", key, value);
  forms::Do_Events();
}

// The pages, below the auto-start folder.
constexpr std::string_view kPageHome = "html\\html\\start1.htm";
constexpr std::string_view kPageUpdates = "html\\html\\start2.htm";
constexpr std::string_view kPageSysInfo = "html\\SysInfo\\sysinfo.htm";
constexpr std::string_view kPageStartKor = "html\\html\\start.htm";
constexpr std::string_view kPageStartEng = "html\\html\\start_eng.htm";
constexpr std::string_view kPageOption = "html\\Option\\Option1.htm";
constexpr std::string_view kPageDriver = "html\\driver\\driver.htm";
constexpr std::string_view kPageSoftware = "html\\software\\software.htm";
constexpr std::string_view kPageWUpdate = "html\\w_update\\w_update.htm";
constexpr std::string_view kPageFind = "html\\update\\update_find.htm";

// No page job.
constexpr std::string_view kNoJob = "99";

// The left menu's slide as the updates item's sub-menu opens and closes.
constexpr int kSlideSteps = 27;  // steps of 2 pixels, 52 in all
// Event passes for each pixel of the sub-menu's slide. There is no sleep between them, so the pace
// depends on how fast the events are handled.
constexpr int kSubSlideRounds = 801;
constexpr int kFrameMs = 100;
constexpr int kSlideMs = 10;

// The help file for the language folder.
std::string Help_File(const Main_Program& p) {
  // Only "kor", in upper or lower case, selects the 0012 file; an empty or different language
  // folder gets 0009. Auto_Dir is joined without a separator, so it must already end in one.
  return p.Auto_Dir + (plat::iequals(p.Lang_Folder, "kor") ? "help\\norvikncu0012.chm" : "help\\norvikncu0009.chm");
}

// HTML Help with the display-topic command, no topic, the desktop window as owner: the help
// viewer of the Windows folder shows the file.
void Html_Help_Open(const std::string& file) {
  // The request is logged before the viewer is looked for, so a log entry does not prove that help
  // opened. Both paths are quoted below to keep those with spaces in one piece.
  plat::log_event("html_help", {{"file", file}, {"command", "display_topic"}, {"owner", "desktop"}});
  const std::string viewer = plat::win_join(common::Windows_Dir_Get(), "hh.exe");
  if (plat::file_exists(viewer)) plat::start_process("\"" + viewer + "\" \"" + file + "\"", plat::kShowNormalFocus);
}

}  // namespace

void frmMain::Page_Open(std::string_view page) { WB1.Navigate(p_.Auto_Dir + std::string(page)); }

// ---- top bar ----

void frmMain::img_But_Click(int Index) {
  // Home and options open a page; help runs the same button animation but leaves the current page
  // alone. Close and minimise belong to neither group.
  const bool page_button = Index == kButHome || Index == kButOption;
  const bool sequence = page_button || Index == kButHelp;
  if (sequence) {
    step([&] { Window_Close_ByTitle(Version_Title); });
    forms::Do_Events();
  }
  // These two writes run for all five buttons, so closing and minimising also put "0" in dll_ocx.
  // Only home writes "1", the same code img_M_But_Click writes for its item 0.
  ini_write("tessaly_job", kNoJob);
  ini_write("dll_ocx", Index == kButHome ? "1" : "0");
  if (page_button) {
    step([] { Process_Kill("hwscan.exe"); });
    forms::Do_Events();
    WB1.Stop();
    Last_Top_Button = Index;
    if (Activated_Once) Pic_Opt.Visible = false;
  }
  // Button_Sequence handles events while it animates, so a second click could start another
  // sequence inside the first. The three buttons stay disabled until it ends.
  if (sequence)
    for (int i : {kButHome, kButOption, kButHelp}) img_But[i].Enabled = false;
  try {
    if (Index == kButClose) {
      Quit_Ask(w_);
    } else if (Index == kButMin) {
      Shown = true;
      img_But[kButMin].Picture = forms::Picture();
      Window_State_Set(kStateMinimized);
    } else if (sequence) {
      Button_Sequence(Index);
    }
  } catch (...) {
    // The exception goes on to the caller, but the buttons must be enabled first or they would
    // take no more clicks.
    for (int i : {kButHome, kButOption, kButHelp}) img_But[i].Enabled = true;
    throw;
  }
  if (sequence)
    for (int i : {kButHome, kButOption, kButHelp}) img_But[i].Enabled = true;
}

// An index other than home or options falls through to the help frames, so close and minimise must
// not be passed. Frame 4 is the one a button rests on while it is chosen.
void frmMain::Button_Frame(int index, int frame) {
  auto& frames = index == kButHome ? img_Ani2 : index == kButOption ? img_Ani3 : img_Ani4;
  img_But[index].Picture = frames[frame].Picture;
}

// With animation on, four frames take at least 400 ms; the page opens at frame 2 and the menu
// changes at frame 3, so loading overlaps the animation. With it off, frame 4 is set at once and
// both follow. Help leaves Selected_Top_Button as it is, so the button of the page on show keeps
// its picture.
void frmMain::Button_Sequence(int index) {
  if (index == kButHome) {
    Selected_Top_Button = kButHome;
    Current_Left_Item = 0;
    img_But[kButOption].Picture = forms::Picture();
    img_But[kButHelp].Picture = forms::Picture();
  } else if (index == kButOption) {
    Selected_Top_Button = kButOption;
    img_But[kButHome].Picture = forms::Picture();
    img_But[kButHelp].Picture = forms::Picture();
  }
  const bool page_button = index != kButHelp;
  auto open_page = [&] { Page_Open(index == kButHome ? kPageHome : kPageOption); };
  auto set_panel = [&] { Frm_Left_Img(index == kButHome ? 1 : 2); };
  if (!Animation_On()) {
    Button_Frame(index, 4);
    if (page_button) {
      open_page();
      set_panel();
    }
  } else {
    for (int frame = 1; frame <= 4; ++frame) {
      forms::Do_Events();
      forms::Sleep(kFrameMs);
      Button_Frame(index, frame);
      if (page_button && frame == 2) open_page();
      if (page_button && frame == 3) set_panel();
    }
  }
  // Events handled between frames can select another button, for instance through a switch that
  // calls img_But_Click directly. This button must then give up its chosen picture, or two would
  // look selected.
  if (page_button && Selected_Top_Button != index) img_But[index].Picture = forms::Picture();
  if (index == kButHelp) {
    const std::string file = Help_File(p_);
    if (plat::file_exists(file)) Html_Help_Open(file);
    forms::Do_Events();
    img_But[kButHelp].Picture = forms::Picture();
  }
}

// ---- left menu ----

void frmMain::Menu_Items_Enable(bool on) {
  for (int i = 0; i < 5; ++i) img_M_But[i].Enabled = on;
  for (int i = 0; i < 3; ++i) img_S_But[i].Enabled = on;
}

// Item 4 only closes the version window and returns before any page or setting changes. The others
// write Index + 1 as their page code, so item 0 gives "1" and item 3 gives "4", then open their
// page and move the menu.
void frmMain::img_M_But_Click(int Index) {
  step([&] { Window_Close_ByTitle(Version_Title); });
  forms::Do_Events();
  if (Index == 4) return;
  WB1.Stop();
  step([] { Process_Kill("hwscan.exe"); });
  forms::Do_Events();
  ini_write("tessaly_job", kNoJob);
  ini_write("dll_ocx", std::to_string(Index + 1));
  // The slide in Left_Menu_Click handles events between its steps; disabled items keep a click
  // from starting a second slide over the first.
  Menu_Items_Enable(false);
  img_M_But[Index].ZOrder(0);
  if (Index == 0 || Index == 1) Set_User_WebDetect();
  Left_Menu_Img_Clear(Index);
  img_M_But[Index].Picture = img_M_But_Bak[Index].Picture;
  forms::Do_Events();
  switch (Index) {
    case 0: Page_Open(kPageHome); break;
    case 1: Page_Open(kPageUpdates); break;
    case 2: Page_Open(kPageSysInfo); break;
    default: Page_Open(plat::iequals(p_.Lang_Folder, "kor") ? kPageStartKor : kPageStartEng); break;
  }
  try {
    // Current_Left_Item must still hold the previous item here, because Left_Menu_Click reads it
    // to tell whether the sub-menu has to close. Going from 1 to 2 closes it; going from 0 to 2
    // moves nothing. A click on the current item reopens its page without a slide.
    if (Current_Left_Item != Index) Left_Menu_Click(Index);
  } catch (...) {
    Menu_Items_Enable(true);
    throw;
  }
  Current_Left_Item = Index;
  Menu_Items_Enable(true);
}

// The page code is "2" followed by the index as text, not a sum: 0, 1 and 2 give "20", "21" and
// "22".
void frmMain::img_S_But_Click(int Index) {
  WB1.Stop();
  step([] { Process_Kill("hwscan.exe"); });
  forms::Do_Events();
  ini_write("dll_ocx", "2" + std::to_string(Index));
  Set_User_WebDetect();
  // All three go back to the plain picture first, so that only the chosen item ends up
  // highlighted.
  for (int i = 0; i < 3; ++i) img_S_But[i].Picture = img_S_But_One[i].Picture;
  forms::Do_Events();
  Page_Open(Index == 0 ? kPageDriver : Index == 1 ? kPageSoftware : kPageWUpdate);
  img_S_But[Index].Picture = img_S_But_Bak[Index].Picture;
  forms::Do_Events();
}

// File numbers start at 1, so item 0 uses L1.bmp and L1_o.bmp. The _One holders keep the plain
// picture and the _Bak holders the highlighted one; the click handlers copy from them and need not
// read the files again.
void frmMain::Left_Menu_Img() {
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    Skin_Load(img_M_But[i].Picture, "L" + n + ".bmp");
    Skin_Load(img_M_But_One[i].Picture, "L" + n + ".bmp");
    Skin_Load(img_M_But_Bak[i].Picture, "L" + n + "_o.bmp");
  }
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    Skin_Load(img_S_But[i].Picture, "l2_" + n + ".bmp");
    Skin_Load(img_S_But_One[i].Picture, "l2_" + n + ".bmp");
    Skin_Load(img_S_But_Bak[i].Picture, "l2_" + n + "_O.bmp");
  }
}

void frmMain::Left_Menu_Img_Clear(int index) {
  for (int i = 0; i < 5; ++i)
    if (i != index) img_M_But[i].Picture = img_M_But_One[i].Picture;
}

// Tag 1 brings the left menu forward, tag 2 the options menu, which covers the left menu without
// hiding it. Both end with the sub-menu closed at once, without a slide. Current_Left_Item is not
// touched; Button_Sequence sets it to 0 itself for home.
void frmMain::Frm_Left_Img(int tag) {
  if (tag == 1) {
    img_M_But[0].Picture = img_M_But_Bak[0].Picture;
    img_M_But[0].ZOrder(0);
    for (int i = 1; i < 5; ++i) img_M_But[i].Picture = img_M_But_One[i].Picture;
    Pic_Left.ZOrder(0);
    Pic_Left.Visible = true;
    Pic_Left_Opt.Visible = false;
    WB1.Visible = true;
  } else if (tag == 2) {
    Skin_Load(Pic_Left_Opt.Picture, "l2_b1.bmp");
    Pic_Left_Opt.ZOrder(0);
    Pic_Left_Opt.Visible = true;
    WB1.Visible = true;
  }
  for (int i = 0; i < 5; ++i) img_M_But[i].Top = px(kLeftItemTops[i]);
  img_M_But[4].Visible = false;
  L2_Back.Visible = false;
}

// Item 1 opens the sub-menu, and another item closes it if Current_Left_Item is still 1; otherwise
// nothing moves. Both modes finish by setting the fixed tops, so the end positions do not depend
// on the animation.
void frmMain::Left_Menu_Click(int index) {
  const bool animate = Animation_On();
  // k is the top of the third sub-item in pixels, with the others 18 and 36 above it. At k = 40
  // they stand at 4, 22 and 40, their final places; at k = -11 only the last 5 pixels of the
  // third, 16 high, reach into the panel.
  auto sub_at = [&](int k) {
    img_S_But[0].Top = px(k - 36);
    img_S_But[1].Top = px(k - 18);
    img_S_But[2].Top = px(k);
  };
  if (index == 1) {
    L2_Back.Move(kSubPlace.left, kSubPlace.top);
    if (animate) {
      sub_at(-11);
      // Makes room first: items 2 to 4 move down 2 pixels a step, so item 2 goes from 82 to 136
      // after 27 steps. The fixed tops set afterwards bring it to 140.
      for (int s = 1; s <= kSlideSteps; ++s) {
        for (int i = 2; i < 5; ++i) img_M_But[i].Top = px(kLeftItemTops[i] + 2 * s);
        forms::Do_Events();
        forms::Sleep(kSlideMs);
      }
    }
    for (int i = 0; i < 5; ++i) img_M_But[i].Top = px(kLeftItemTopsOpen[i]);
    img_M_But[4].Visible = false;
    for (int i = 0; i < 3; ++i) {
      img_S_But[i].Picture = img_S_But_One[i].Picture;
      img_S_But[i].Visible = true;
    }
    L2_Back.Visible = true;
    if (animate) {
      for (int k = -11; k <= 40; ++k) {
        sub_at(k);
        for (int r = 0; r < kSubSlideRounds; ++r) forms::Do_Events();
      }
    }
    for (int i = 0; i < 3; ++i) img_S_But[i].Top = px(kSubItemTops[i]);
  } else if (Current_Left_Item == 1) {
    if (animate) {
      // Closing runs in the reverse order: the sub-items slide up and their panel is hidden before
      // the lower items return, starting 52 pixels down and ending at their closed tops.
      for (int k = 40; k >= -11; --k) {
        sub_at(k);
        for (int r = 0; r < kSubSlideRounds; ++r) forms::Do_Events();
      }
    }
    L2_Back.Visible = false;
    forms::Do_Events();
    if (animate) {
      for (int s = kSlideSteps - 1; s >= 0; --s) {
        for (int i = 2; i < 5; ++i) img_M_But[i].Top = px(kLeftItemTops[i] + 2 * s);
        forms::Do_Events();
        forms::Sleep(kSlideMs);
      }
    }
    for (int i = 0; i < 5; ++i) img_M_But[i].Top = px(kLeftItemTops[i]);
    img_M_But[4].Visible = false;
  }
}

// ---- options page ----

void frmMain::img_M_But_Opt_Click(int Index) {
  // The options page in the browser and the native panel take turns: this branch hides the panel
  // and shows WB1, while GiTa_Set does the opposite.
  if (Index == 0) {
    Pic_Opt.Visible = false;
    Page_Open(kPageOption);
    Skin_Load(Pic_Left_Opt.Picture, "l2_b1.bmp");
    WB1.Visible = true;
  } else {
    Skin_Load(Pic_Left_Opt.Picture, "l2_b2.bmp");
    GiTa_Set();
  }
}

// Colours, captions and choices are set anew at each opening, so the panel follows the current
// Net_Use and Ani_Use. It is shown only once it has been filled.
void frmMain::GiTa_Set() {
  const forms::Color panel = forms::RGB(247, 247, 247);
  const forms::Color text = forms::RGB(113, 113, 113);
  const forms::Color white = forms::RGB(255, 255, 255);
  Pic_Opt.BackColor = panel;
  for (forms::Label* h : {&Shape_T, &Shape_A}) {
    h->BackColor = panel;
    h->ForeColor = text;
  }
  for (forms::PictureBox* g : {&pic_net_group, &pic_ani_group}) g->BackColor = white;
  for (int i = 0; i < 2; ++i) {
    for (forms::OptionButton* o : {&Option1[i], &Option2[i]}) {
      o->BackColor = white;
      o->ForeColor = text;
    }
    lbl_GiTa_1[i].ForeColor = text;
    lbl_GiTa_2[i].ForeColor = text;
    lbl_GiTa_1[i].BackStyle = 0;
    lbl_GiTa_2[i].BackStyle = 0;
  }
  for (forms::Shape* s : {&Shape1, &Shape2}) {
    s->BackStyle = 1;
    s->BackColor = white;
    s->FillColor = white;
    s->FillStyle = 0;
    s->BorderColor = forms::RGB(153, 153, 153);
  }
  // The spaces keep the frame line, on which the heading lies, from touching its words.
  Shape_T.Caption = " " + Lang_Msg_Get(p_, "usenet3") + " ";
  lbl_GiTa_1[0].Caption = Lang_Msg_Get(p_, "usenet4");
  lbl_GiTa_1[1].Caption = Lang_Msg_Get(p_, "usenet5");
  Shape_A.Caption = " " + Lang_Msg_Get(p_, "aniuse1") + " ";
  lbl_GiTa_2[0].Caption = Lang_Msg_Get(p_, "aniuse2");
  lbl_GiTa_2[1].Caption = Lang_Msg_Get(p_, "aniuse3");
  // Choice 0 means on. A value other than "1", an empty one included, selects choice 1.
  Option1[Net_Use == "1" ? 0 : 1].Value = true;
  Option2[Ani_Use == "1" ? 0 : 1].Value = true;
  Pic_Opt.Visible = true;
  WB1.Visible = false;
}

void frmMain::Option_Net_Set(int index) {
  Net_Use = index == 0 ? "1" : "0";
  ini_write("netuse", Net_Use);
  UserUseNetPic();
}

// Animation_On reads Ani_Use, so the choice applies from the next animation without a restart.
void frmMain::Option_Ani_Set(int index) {
  Ani_Use = index == 0 ? "1" : "0";
  ini_write("aniuse", Ani_Use);
}

void frmMain::Option1_MouseUp(int Index) { Option_Net_Set(Index); }
void frmMain::Option2_MouseUp(int Index) { Option_Ani_Set(Index); }

// A click on the words does not reach the button beside them, so the button is marked here before
// the choice is stored.
void frmMain::lbl_GiTa_1_Click(int Index) {
  Option1[Index].Value = true;
  Option_Net_Set(Index);
}

void frmMain::lbl_GiTa_2_Click(int Index) {
  Option2[Index].Value = true;
  Option_Ani_Set(Index);
}

// ---- switches ----

void frmMain::Start_Menu_Panels(bool animate) {
  // Restores the look of the home page but opens no page; both callers follow it with
  // img_M_But_Click, which does.
  img_But[kButOption].Picture = forms::Picture();
  img_But[kButHelp].Picture = forms::Picture();
  if (!animate) {
    Button_Frame(kButHome, 4);
  } else {
    for (int frame = 1; frame <= 4; ++frame) {
      forms::Do_Events();
      forms::Sleep(kFrameMs);
      Button_Frame(kButHome, frame);
    }
  }
  Pic_Left.ZOrder(0);
  Pic_Left.Visible = true;
  Pic_Left_Opt.Visible = false;
  Pic_Opt.Visible = false;
  WB1.Visible = true;
}

// An empty or unknown switch opens the start page with code "4", the code img_M_But_Click writes
// for item 3. The -proinfo switch goes through that item, and -tray through the updates item.
void frmMain::Start_Page_Open() {
  const std::string& sw = p_.Start_Switch;
  if (plat::iequals(sw, "-opt")) {
    Current_Left_Item = 0;
    img_But_Click(kButOption);
  } else if (plat::iequals(sw, "-proinfo") || plat::iequals(sw, "-tray")) {
    Start_Menu_Panels(Animation_On());
    img_M_But_Click(plat::iequals(sw, "-proinfo") ? 3 : 1);
  } else {
    ini_write("dll_ocx", "4");
    Page_Open(plat::iequals(p_.Lang_Folder, "kor") ? kPageStartKor : kPageStartEng);
    forms::Do_Events();
  }
}

void frmMain::ProcessCmd(std::string_view text) {
  // A run or a popup that owns the window keeps it: the switch is dropped (the window came to
  // the front with its popups when the second start restored it). Only the version window
  // gives way to a switch, as it does to every menu.
  if (Locked() && !Version_Window_Find()) {
    plat::log_event("main_window", {{"action", "switch refused"}, {"switch", std::string(text)}, {"why", "locked"}});
    return;
  }
  step([&] { Window_Close_ByTitle(Version_Title); });
  forms::Do_Events();
  if (plat::iequals(text, "-opt")) {
    // Left_Menu_Click closes the sub-menu only when Current_Left_Item is 1, so that value is set
    // first to force it. The 2 merely stands for an item other than 1.
    Current_Left_Item = 1;
    Left_Menu_Click(2);
    Current_Left_Item = 0;
    img_But_Click(kButOption);
  } else if (plat::iequals(text, "-proinfo") || plat::iequals(text, "-tray")) {
    // Last_Top_Button has to be read before the next line resets it: the home button is animated
    // only when the options button was the last one used.
    Start_Menu_Panels(Last_Top_Button == kButOption && Animation_On());
    Last_Top_Button = kButHome;
    img_M_But_Click(plat::iequals(text, "-proinfo") ? 3 : 1);
  }
}

void frmMain::CD_Change_Call(std::string_view job) {
  ini_write("cdinout", "23");
  Set_User_WebDetect();
  ini_write("cdinout", "24");
  const std::string j = plat::ascii_upper(job);
  std::string_view page;
  if (j == "1") page = kPageFind;
  if (j == "2") page = kPageDriver;
  if (j == "3") page = kPageSoftware;
  if (j == "4") page = kPageWUpdate;
  // A job other than "1" to "4" opens nothing and leaves the window as it is, but CD_Busy must
  // still be cleared.
  if (page.empty()) {
    p_.CD_Busy = false;
    return;
  }
  Page_Open(page);
  // Kept in a step so that a failure to bring the window forward does not leave CD_Busy set.
  step([&] {
    Window_State_Set(kStateNormal);
    Show();
    forms::SetForegroundWindow(hWnd());
  });
  p_.CD_Busy = false;
}

}  // namespace mainapp
