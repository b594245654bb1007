/*
 * Builds the main window, brings it up in two stages and handles its dragging, hover, network icon
 * and closing. The constructor places the controls and wires their events; Form_Load prepares
 * settings, hook and data, and as its last act starts Timer1. That timer's tick loads the skin,
 * opens the start page and shows the window with its shadow. From then on the form and panel mouse
 * handlers share Dragging, drag_panel_ and the press point, while Net_Use decides the network icon
 * and whether Timer2 keeps checking the server.
 */
#include "mainapp/frmMain.h"

#include <exception>
#include <memory>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/modinternet.h"
#include "common/page_root.h"
#include "common/trans.h"
#include "common/txt_con.h"
#include "engine/engine.h"
#include "engine/update_data.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "mainapp/main_window.h"
#include "mainapp/modHook.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_Master.h"
#include "mainapp/mod_Msg.h"
#include "mainapp/mod_main.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"

namespace mainapp {

namespace {

// Runs one step of a handler; a step that fails is skipped and the handler goes on.
template <class F>
void step(F f) {
  // Work done before the throw stays done, so a step may end half applied. Exceptions not derived
  // from std::exception still pass through.
  try {
    f();
  } catch (const std::exception&) {
  }
}

void ini_write(std::string_view section, std::string_view key, std::string_view value) {
  common::Center_Ini_Write(section, key, value);
}

// The hand cursor that Imgcur holds.
constexpr int kHandPointer = forms::vbCustom;

// The bottom bar before and after the first show, in twips.
constexpr int kBottomTop = 5580;
constexpr int kBottomTopShown = 5565;

// The first line of a scrambled one-line file of the program folder, unscrambled and
// trimmed; nothing when the file is missing.
std::optional<std::string> Scrambled_Line(std::string_view name) {
  const std::string file = plat::win_join(common::App_Path(), name);
  if (!plat::file_exists(file)) return std::nullopt;
  const auto bytes = plat::read_file(file);
  if (!bytes) return std::nullopt;
  // Without a line break find_first_of gives npos, and substr then takes the whole file.
  const std::string line = bytes->substr(0, bytes->find_first_of("\r\n"));
  forms::Do_Events();
  return plat::trim(common::Text_Unscramble(plat::from_ansi(line)), " ");
}

void place(forms::Control& c, const Place& p) { c.Move(p.left, p.top, p.width, p.height); }
// Lets a column of controls share one Place: top_px, in pixels, replaces p.top, while the other
// three values are used as they stand.
void place(forms::Control& c, const Place& p, int top_px) { c.Move(p.left, px(top_px), p.width, p.height); }

std::unique_ptr<Main_Windows>& windows_slot() {
  static std::unique_ptr<Main_Windows> w;
  return w;
}

}  // namespace

Main_Windows* Program_Windows() { return windows_slot().get(); }

// A second call keeps the windows already made and ignores p, so pointers from Program_Windows
// stay valid.
void Main_Window_Load(Main_Program& p) {
  auto& w = windows_slot();
  if (!w) w = std::make_unique<Main_Windows>(p);
  w->Main.Load();
}

// Runs while Main_Windows is itself being built, as its member Main. Trans exists by then, but
// Question, the answer fields and the hook state do not, so w may be stored here but those members
// must not be used yet.
frmMain::frmMain(Main_Program& p, Main_Windows& w) : Form("frmMain"), p_(p), w_(w) {
  BorderStyle = forms::vbBSNone;
  KeyPreview = true;
  StartUpPosition = forms::vbStartUpScreen;
  Width = kMainWidth;
  Height = kMainHeight;
  ControlBox = false;
  MaxButton = false;

  // The top bar and the two caption buttons.
  place(Pic_Top, kTopBarPlace);
  place(img_But[kButClose], kCloseButPlace);
  place(img_But[kButMin], kMinButPlace);
  for (int i : {kButHome, kButOption, kButHelp}) {
    // The tables of places start at kButHome, so i - kButHome gives entry 0 for the home button.
    img_But[i].Container = &Pic_Top;
    place(img_But[i], kBarButPlaces[i - kButHome]);
  }

  // The left menu and its sub-menu (places inside the panels are pixels, Part of the skin).
  place(Pic_Left, kLeftPlace);
  for (int i = 0; i < 5; ++i) place(img_M_But[i], kLeftItemPlace, kLeftItemTops[i]);
  img_M_But[4].Visible = false;
  place(L2_Back, kSubPlace);
  L2_Back.BorderStyle = 0;
  L2_Back.Visible = false;
  for (int i = 0; i < 3; ++i) place(img_S_But[i], kSubItemPlace, kSubItemTops[i]);
  place(Pic_Left_Opt, kLeftPlace);
  Pic_Left_Opt.Visible = false;
  for (int i = 0; i < 2; ++i) place(img_M_But_Opt[i], kOptItemPlace, kLeftItemTops[i]);

  // The options panel.
  place(Pic_Opt, kOptPlace);
  Pic_Opt.Visible = false;
  Shape1.Move(px(24), px(30), px(406), px(90));
  Shape2.Move(px(24), px(150), px(406), px(90));
  Shape_T.Move(px(36), px(21), px(160), px(18));
  Shape_A.Move(px(36), px(141), px(160), px(18));
  for (forms::Label* h : {&Shape_T, &Shape_A}) h->AutoSize = true;
  place(pic_net_group, kNetGroupPlace);
  place(pic_ani_group, kAniGroupPlace);
  for (forms::PictureBox* g : {&pic_net_group, &pic_ani_group}) g->BorderStyle = 0;
  for (int i = 0; i < 2; ++i) {
    Option1[i].Move(0, px(kChoiceTops[i]), px(16), px(16));
    Option2[i].Move(0, px(kChoiceTops[i]), px(16), px(16));
    place(lbl_GiTa_1[i], kChoicePlace, kChoiceTops[i]);
    place(lbl_GiTa_2[i], kChoicePlace, kChoiceTops[i]);
  }

  // The bottom bar with the network icon, the right border and the browser.
  Pic_Bot.Move(0, kBottomTop, kMainWidth, 390);
  img_Net.Move(5490, 90, 3510, 315);
  Pic_Right.Move(8985, kLeftPlace.top, 150, 4170);
  WB1.Move(2115, 1320, 6900, 4275);
  // These stay hidden until Timer1_Timer has loaded their pictures and opened the start page, so
  // no half-drawn window appears.
  for (forms::Control* c : std::initializer_list<forms::Control*>{&Pic_Top, &Pic_Left, &Pic_Bot, &img_Net, &WB1})
    c->Visible = false;
  for (forms::PictureBox* b : {&Pic_Top, &Pic_Left, &Pic_Left_Opt, &Pic_Opt, &Pic_Bot, &Pic_Right}) b->BorderStyle = 0;
  Imgcur.Visible = false;

  // Picture holders lie outside the visible area.
  for (auto* holders : {&img_Ani2, &img_Ani3, &img_Ani4, &img_M_But_One, &img_M_But_Bak})
    for (int i : holders->Indexes()) (*holders)[i].Move(-2 * kMainWidth, 0), (*holders)[i].Visible = false;
  for (auto* holders : {&img_S_But_One, &img_S_But_Bak})
    for (int i : holders->Indexes()) (*holders)[i].Move(-2 * kMainWidth, 0), (*holders)[i].Visible = false;

  // Both timers start disabled: Form_Load turns on Timer1 when its work is done, and UserUseNetPic
  // switches Timer2 with the network setting.
  Timer1.Interval = kFirstShowMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Interval = kNetRefreshMs;
  Timer2.Enabled = false;
  Timer2.Tick = [this] { Timer2_Timer(); };

  // Events.
  img_But.Click = [this](int i) { img_But_Click(i); };
  img_M_But.Click = [this](int i) { img_M_But_Click(i); };
  img_S_But.Click = [this](int i) { img_S_But_Click(i); };
  img_M_But_Opt.Click = [this](int i) { img_M_But_Opt_Click(i); };
  Option1.MouseUp = [this](int i, int, int, float, float) { Option1_MouseUp(i); };
  Option2.MouseUp = [this](int i, int, int, float, float) { Option2_MouseUp(i); };
  lbl_GiTa_1.Click = [this](int i) { lbl_GiTa_1_Click(i); };
  lbl_GiTa_2.Click = [this](int i) { lbl_GiTa_2_Click(i); };
  img_But.MouseMove = [this](int i, int, int, float, float) { Hover(img_But[i]); };
  img_M_But.MouseMove = [this](int i, int, int, float, float) { Hover(img_M_But[i]); };
  img_S_But.MouseMove = [this](int i, int, int, float, float) { Hover(img_S_But[i]); };
  img_M_But_Opt.MouseMove = [this](int i, int, int, float, float) { Hover(img_M_But_Opt[i]); };
  Option1.MouseMove = [this](int i, int, int, float, float) { Hover(Option1[i]); };
  Option2.MouseMove = [this](int i, int, int, float, float) { Hover(Option2[i]); };
  lbl_GiTa_1.MouseMove = [this](int i, int, int, float, float) { Hover(lbl_GiTa_1[i]); };
  lbl_GiTa_2.MouseMove = [this](int i, int, int, float, float) { Hover(lbl_GiTa_2[i]); };
  // The text is chosen on each move, so it follows a change of Net_Use without further work.
  img_Net.MouseMove = [this](int, int, float, float) {
    img_Net.ToolTipText = Lang_Msg_Get(p_, Net_Use == "1" ? "usenet1" : "usenet2");
  };
  // The hover pictures of close and minimise go when the pointer leaves them.
  for (int i : {kButClose, kButMin}) img_But[i].MouseLeave = [this] { Frm_Img_Clear(); };
  // A panel receives the mouse in place of the form beneath it, so each needs its own drag
  // handlers. The handlers capture a pointer to a member, valid as long as the form.
  for (forms::PictureBox* panel : {&Pic_Top, &Pic_Bot, &Pic_Left, &Pic_Left_Opt}) {
    panel->MouseDown = [this, panel](int b, int, float x, float y) { Panel_MouseDown(*panel, b, x, y); };
    panel->MouseMove = [this, panel](int b, int, float x, float y) { Panel_MouseMove(*panel, b, x, y); };
    panel->MouseUp = [this](int b, int, float, float) { Panel_MouseUp(b); };
  }
}

// Auto_Dir already ends with a backslash: with Lang_Folder "kor", "top.bmp" becomes Auto_Dir
// followed by image\kor\top.bmp.
forms::Picture frmMain::Skin(std::string_view file) const {
  return forms::LoadPicture(p_.Auto_Dir + "image\\" + p_.Lang_Folder + "\\" + std::string(file));
}

// A picture that does not load leaves the target as it was, so a missing skin file never blanks a
// control.
void frmMain::Skin_Load(forms::Picture& target, std::string_view file) const {
  if (forms::Picture pic = Skin(file)) target = pic;
}

// ---- load step ----

void frmMain::Form_Load() {
  p_.Quit_Flag = false;
  // Only the install folder's pages may reach the update center's objects.
  common::set_install_page_root(p_.Inst_Path);
  step([&] {
    const std::string title = Lang_Msg_Get(p_, "title_msg1");
    Caption = title + std::string(kMainCaptionTail);
    Version_Title = title + std::string(kVersionCaptionTail);
  });
  // Paired with Main_Wnd_Unhook in Form_QueryUnload.
  step([&] { Main_Wnd_Hook(w_); });
  step([&] {
    Skin_Load(Picture, "s_main.bmp");
    Width = kMainWidth;
    Height = kMainHeight;
  });
  step([&] { common::Corner_Region_Set(*this, common::Trans_Key_Color, kMainRegionWidth, kMainRegionHeight); });
  // Must come before Server_Names_Load: it may write new ipname and sitename values to the
  // settings, which are the names the server state is filled from.
  step([&] { Web_User_Detect(); });
  step([&] { Server_Names_Load(p_); });
  step([&] {
    Web_Select_All();
    forms::Do_Events();
    Down_List_Select_All();
    forms::Do_Events();
  });
  step([&] {
    engine::Engine e;
    e.Inst_Path = plat::win_join(common::App_Path(), "");
    engine::Data_Files_Reset(e, engine::kPageItems);
    forms::Do_Events();
  });
  // No caption and no system menu, but the taskbar can minimise and restore it.
  step([&] { plat::set_window_style(hWnd(), kStyleMinimizeBox); });
  // Started last because the steps above call Do_Events; an earlier start could let the first show
  // run in the middle of the load.
  Timer1.Enabled = true;
}

// The site name is looked at only after an address was found, so the settings receive neither
// value, the address alone, or both.
void frmMain::Web_User_Detect() {
  const auto ip = Scrambled_Line("serverip.dat");
  if (!ip) return;
  ini_write("userinfo", "ipname", *ip);
  forms::Do_Events();
  const auto site = Scrambled_Line("server.dat");
  if (!site) return;
  ini_write("userinfo", "sitename", *site);
  forms::Do_Events();
}

// Sets the first web_detect node to "0" and saves the document. If the file does not load or has
// no such node, nothing is written.
void frmMain::Set_User_WebDetect() {
  step([&] {
    const std::string file = p_.Auto_Dir + "html\\norvikmaster.xml";
    plat::XmlDoc doc;
    if (!doc.load(file)) return;
    auto node = doc.select_single("//web_detect");
    if (!node) return;
    node.text().set("0");
    doc.save(file);
  });
  forms::Do_Events();
}

// ---- first show ----

void frmMain::Timer1_Timer() {
  step([&] {
    // For i = 0 this loads M_1.bmp, O_1.bmp and H_1.bmp. The hidden holders keep the pictures in
    // memory, so a button can take one without reading the disk.
    for (int i = 0; i < 5; ++i) {
      const std::string n = std::to_string(i + 1) + ".bmp";
      Skin_Load(img_Ani2[i].Picture, "M_" + n);
      Skin_Load(img_Ani3[i].Picture, "O_" + n);
      Skin_Load(img_Ani4[i].Picture, "H_" + n);
    }
  });
  // Makes the timer fire once. It is off before the Do_Events below, which could otherwise deliver
  // another tick while this one is still running.
  Timer1.Enabled = false;
  step([&] {
    place(Pic_Top, kTopBarPlace);
    place(Pic_Left, kLeftPlace);
    Pic_Bot.Move(0, kBottomTopShown, kMainWidth, 390);
    Skin_Load(Pic_Top.Picture, "top.bmp");
    Skin_Load(Pic_Left.Picture, "l_back.bmp");
    Skin_Load(Pic_Bot.Picture, "bottom.bmp");
    Skin_Load(Pic_Right.Picture, "right.bmp");
  });
  step([&] {
    // Holder 4 contains M_5.bmp, so the holders must be filled before this step.
    img_But[kButHome].Picture = img_Ani2[4].Picture;
    Left_Menu_Img();
    Pic_Top.Visible = true;
    Pic_Left.Visible = true;
    Pic_Bot.Visible = true;
  });
  place(WB1, kBrowserPlace);
  // Read before UserUseNetPic runs below, since that call decides by Net_Use whether to contact
  // the server at all.
  Net_Use = common::Center_Ini_Read("userinfo", "netuse");
  Ani_Use = common::Center_Ini_Read("userinfo", "aniuse");
  forms::Do_Events();
  step([&] { Start_Page_Open(); });
  step([&] {
    WB1.Visible = true;
    img_Net.Visible = true;
    // The shadow form is loaded before the main window shows because it is passed to Show as the
    // owner. It is placed while still unshown, then made visible.
    w_.Trans.Load();
    Show(forms::vbModeless, &w_.Trans);
    w_.Trans.Shadow_Place();
    w_.Trans.Show();
  });
  step([&] { UserUseNetPic(); });
  // Opens the gate in Form_Resize, which until now ignored every size change so as not to touch
  // the shadow too early.
  Shown = true;
  Main_Pos_Write();
}

// Stores the position as "Left,Top": a window at 1500 and 900 is written as "1500,900".
void frmMain::Main_Pos_Write() {
  ini_write("userinfo", "main_pos", std::to_string(Left) + "," + std::to_string(Top));
  forms::Do_Events();
}

void frmMain::Form_Activate() {
  // Only the first activation shows the browser; later ones leave its visibility alone.
  if (Activated_Once) return;
  Activated_Once = true;
  WB1.Visible = true;
}

// The minimise-box bit of the window style carries the lock: a style without it disables the form,
// and its return enables the form again. A style that changes nothing about the lock is ignored.
void frmMain::Lock_Follow(uint32_t style) {
  const bool locked = (style & plat::WS_MINIMIZEBOX) == 0;
  if (locked == Locked()) return;
  Enabled = !locked;
  if (!locked) return;
  // What the pointer was doing when the lock came ends here: no hover picture stays, no
  // drag goes on.
  Frm_Img_Clear();
  // Ending the drag through Frm_Mouse_Drag also clears the shared Drag_Flag, which the shadow's
  // follow timer depends on.
  if (Dragging) Frm_Mouse_Drag(0);
  drag_panel_ = nullptr;
}

// Runs Form_Resize directly so that the shadow is hidden or shown together with the new state.
void frmMain::Window_State_Set(int state) {
  if (WindowState == state) return;
  WindowState = state;
  Form_Resize();
  Refresh();
}

void frmMain::Form_Resize() {
  if (!Shown) return;
  if (WindowState == kStateMinimized)
    w_.Trans.Hide();
  else if (w_.Trans.Loaded())
    w_.Trans.Show(forms::vbModeless);
}

// ---- closing ----

void frmMain::Form_KeyUp(int& KeyCode, int Shift) {
  // Shift must equal the Alt mask exactly, so Ctrl+Alt+F4 does not ask. A minimised window does
  // not ask either.
  if (KeyCode == forms::vbKeyF4 && Shift == forms::vbAltMask && WindowState != kStateMinimized) Quit_Ask(w_);
}

// The cancel argument is left untouched, so this handler never stops the unload. The hook is
// removed before the clean-up, and because that runs as a step, its failure cannot prevent
// Exit_Cleanup. Other unload modes keep the Quit_Flag value already set.
void frmMain::Form_QueryUnload(int&, int UnloadMode) {
  if (UnloadMode == forms::vbFormControlMenu) p_.Quit_Flag = true;
  step([&] { Main_Wnd_Unhook(w_); });
  Exit_Cleanup(p_);
}

// ---- dragging and hover ----

void frmMain::Frm_Mouse_Drag(int flag) {
  // Just the value 1 starts a drag; any other ends it. Dragging serves this form's handlers and
  // Drag_Flag the other windows, so both must change together here.
  const bool on = flag == 1;
  p_.Drag_Flag = on;
  // The shadow's follow timer stops itself once it has placed the shadow after the drag.
  if (on) w_.Trans.Timer2.Enabled = true;
  Dragging = on;
}

void frmMain::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  w_.Trans.Hide();
  Frm_Mouse_Drag(1);
  // A null panel while Dragging is set means that the form itself was pressed, which
  // Form_MouseMove checks.
  drag_panel_ = nullptr;
  Press_X = X;
  Press_Y = Y;
}

void frmMain::Form_MouseMove(int, int, float X, float Y) {
  if (Dragging && !drag_panel_) {
    // X is relative to the form, and the form follows the pointer. Pressed at 300 and now at 340,
    // the window moves 40 to the right, which puts the pointer back at 300; Press_X therefore
    // stays fixed for the whole drag.
    Move(Left + static_cast<int>(X - Press_X), Top + static_cast<int>(Y - Press_Y));
    Refresh();
  } else if (!Dragging) {
    Frm_Img_Clear();
  }
}

void frmMain::Form_MouseUp(int Button, int, float, float) { Panel_MouseUp(Button); }

void frmMain::Panel_MouseDown(forms::Control& panel, int Button, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  Frm_Mouse_Drag(1);
  drag_panel_ = &panel;
  Press_X = X;
  Press_Y = Y;
}

void frmMain::Panel_MouseMove(forms::Control& panel, int, float X, float Y) {
  if (!Dragging) Frm_Img_Clear();
  // Coordinates are relative to the panel that reports them, so moves from a panel other than the
  // pressed one must not shift the window.
  if (!Dragging || drag_panel_ != &panel) return;
  Move(Left + static_cast<int>(X - Press_X), Top + static_cast<int>(Y - Press_Y));
  Refresh();
}

void frmMain::Panel_MouseUp(int Button) {
  // Also serves Form_MouseUp. A release without a drag, such as after Lock_Follow ended it, does
  // not write the position.
  if (Button != forms::vbLeftButton || !Dragging) return;
  Main_Pos_Write();
  Frm_Mouse_Drag(0);
  drag_panel_ = nullptr;
}

void frmMain::Frm_Img_Clear() {
  img_But[kButClose].Picture = forms::Picture();
  img_But[kButMin].Picture = forms::Picture();
}

// Controls are told apart by address: close and minimise also get a hover picture, which
// Frm_Img_Clear removes, while the others change just the pointer.
void frmMain::Hover(forms::Control& c) {
  c.MousePointer = kHandPointer;
  if (&c == &img_But[kButClose]) Skin_Load(img_But[kButClose].Picture, "cap_close_o.bmp");
  if (&c == &img_But[kButMin]) Skin_Load(img_But[kButMin].Picture, "cap_min_o.bmp");
}

// ---- network icon ----

void frmMain::Net_Picture(const char* file) { Skin_Load(img_Net.Picture, file); }

void frmMain::UserUseNetPic() {
  if (Net_Use != "1") {
    Net_Picture("netunuse.bmp");
    Timer2.Enabled = false;
    return;
  }
  // Starts as false so that a check that throws shows the disconnected picture. The timer is
  // enabled in either case, so a later tick can correct the icon.
  bool online = false;
  bool down_end = false;
  step([&] { online = common::Server_Online_Check(p_.Server, Inet1, down_end); });
  Net_Picture(online ? "netuse.bmp" : "netdiscon.bmp");
  Timer2.Enabled = true;
}

void frmMain::Timer2_Timer() {
  // Pending events run before the test below, so a change they make to Net_Use or CD_Busy already
  // counts for this tick. On return the icon keeps its last picture.
  forms::Do_Events();
  forms::Sleep(10);
  if (Net_Use != "1" || p_.CD_Busy) return;
  bool online = false;
  bool down_end = false;
  step([&] { online = common::Server_Online_Check(p_.Server, Inet1, down_end); });
  Net_Picture(online ? "netuse.bmp" : "netdiscon.bmp");
}

}  // namespace mainapp
