#pragma once
// The main window: a borderless skinned window that frames the browser WB1 showing the local
// pages, with a top bar of five buttons, a left menu with its sub-menu, an options page of its
// own with a native panel, and a network icon at the bottom. Its caption (title_msg1 +
// " Main Program") is how the other programs find it. The pages and menus are in
// frmMain_Pages.cpp; the hook, the forwarded switches and the CD events in modHook.

#include <string>
#include <string_view>

#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "platform/net.h"

namespace mainapp {

struct Main_Program;
struct Main_Windows;

// Window size in twips, and its region in pixels.
inline constexpr int kMainWidth = 9135;
inline constexpr int kMainHeight = 6090;
inline constexpr int16_t kMainRegionWidth = 609;
inline constexpr int16_t kMainRegionHeight = 406;
// What follows title_msg1 in the captions of the main window and of the agent's version window.
inline constexpr std::string_view kMainCaptionTail = " Main Program";
inline constexpr std::string_view kVersionCaptionTail = " Version";
// Delay of the first show after the load step, and the network icon's refresh.
inline constexpr int kFirstShowMs = 1000;
inline constexpr int kNetRefreshMs = 3000;
// WS_MINIMIZEBOX: the only style the window keeps (no caption, no system menu).
inline constexpr uint32_t kStyleMinimizeBox = 0x20000;

// Indexes of the top bar.
inline constexpr int kButClose = 0;
inline constexpr int kButMin = 1;
inline constexpr int kButHome = 2;
inline constexpr int kButOption = 3;
inline constexpr int kButHelp = 4;

// Window states (WindowState).
inline constexpr int kStateNormal = 0;
inline constexpr int kStateMinimized = 1;

// Pixels inside the panels, kept as twips by the toolkit.
constexpr int px(int pixels) { return pixels * forms::TwipsPerPixel; }

// The window's layout in twips, each place inside what holds the control: where the window puts
// its controls, and where a tool that clicks the window as a person does aims.
struct Place {
  int left = 0, top = 0, width = 0, height = 0;
};
// On the window: the close and minimise buttons (img_But kButClose, kButMin), the top bar, the
// panels below it (the left menu, the options menu in its place, the options panel), and the
// browser once the first show has placed it.
inline constexpr Place kCloseButPlace{8715, 210, 165, 150};
inline constexpr Place kMinButPlace{8460, 210, 165, 150};
inline constexpr Place kTopBarPlace{0, 420, kMainWidth, 945};
inline constexpr Place kLeftPlace{0, 1365, 2160, 4200};
inline constexpr Place kOptPlace{2160, 1365, 6810, 4170};
inline constexpr Place kBrowserPlace{2115, 1335, 6900, 4260};
// On the top bar: home, options and help (img_But kButHome, kButOption, kButHelp).
inline constexpr Place kBarButPlaces[3] = {{345, 150, 1770, 720}, {2160, 150, 1785, 720}, {3945, 150, 1785, 720}};
// The left menu's items on their panel (img_M_But; the options menu's img_M_But_Opt at the same
// tops): left and size, and their tops in pixels with the updates item's sub-menu closed and
// open.
inline constexpr Place kLeftItemPlace{px(4), 0, 2040, 555};
inline constexpr Place kOptItemPlace{px(4), 0, 2025, 495};
inline constexpr int kLeftItemTops[5] = {12, 47, 82, 117, 152};
inline constexpr int kLeftItemTopsOpen[5] = {12, 47, 140, 175, 210};
// The sub-menu (L2_Back) on the left menu, and its items on it (img_S_But, each as tall as its
// picture, whose words need 16 pixels), their tops in pixels.
inline constexpr Place kSubPlace{px(8), px(84), px(128), px(56)};
inline constexpr Place kSubItemPlace{px(12), 0, 1275, px(16)};
inline constexpr int kSubItemTops[3] = {4, 22, 40};
// The options panel's two groups, and the words of their choices in them (lbl_GiTa_1 and
// lbl_GiTa_2), their tops in pixels.
inline constexpr Place kNetGroupPlace{px(36), px(48), px(380), px(64)};
inline constexpr Place kAniGroupPlace{px(36), px(168), px(380), px(64)};
inline constexpr Place kChoicePlace{px(22), 0, px(350), px(16)};
inline constexpr int kChoiceTops[2] = {6, 34};

class frmMain : public forms::Form {
 public:
  frmMain(Main_Program& p, Main_Windows& w);

  // ---- controls ----
  forms::PictureBox Pic_Top{this, "Pic_Top"};
  forms::PictureBox Pic_Left{this, "Pic_Left"};
  forms::PictureBox L2_Back{this, "L2_Back", &Pic_Left};
  forms::PictureBox Pic_Left_Opt{this, "Pic_Left_Opt"};
  forms::PictureBox Pic_Opt{this, "Pic_Opt"};
  forms::PictureBox Pic_Bot{this, "Pic_Bot"};
  forms::PictureBox Pic_Right{this, "Pic_Right"};
  forms::ControlArray<forms::Image> img_But{this, "img_But", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_M_But{this, "img_M_But", {0, 1, 2, 3, 4}, &Pic_Left};
  forms::ControlArray<forms::Image> img_S_But{this, "img_S_But", {0, 1, 2}, &L2_Back};
  forms::ControlArray<forms::Image> img_M_But_Opt{this, "img_M_But_Opt", {0, 1}, &Pic_Left_Opt};
  forms::Image img_Net{this, "img_Net", &Pic_Bot};
  forms::Image Imgcur{this, "Imgcur"};
  forms::WebBrowser WB1{this, "WB1"};
  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  plat::InetTransfer Inet1;

  // Picture holders outside the visible area.
  forms::ControlArray<forms::Image> img_Ani2{this, "img_Ani2", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_Ani3{this, "img_Ani3", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_Ani4{this, "img_Ani4", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_M_But_One{this, "img_M_But_One", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_M_But_Bak{this, "img_M_But_Bak", {0, 1, 2, 3, 4}};
  forms::ControlArray<forms::Image> img_S_But_One{this, "img_S_But_One", {0, 1, 2}};
  forms::ControlArray<forms::Image> img_S_But_Bak{this, "img_S_But_Bak", {0, 1, 2}};

  // The options panel: its two groups of option buttons each in a holder of its own, so
  // that choosing in one group leaves the other.
  forms::Shape Shape1{this, "Shape1", &Pic_Opt};
  forms::Shape Shape2{this, "Shape2", &Pic_Opt};
  forms::Label Shape_T{this, "Shape_T", &Pic_Opt};  // the headings lie on the frames' top edge
  forms::Label Shape_A{this, "Shape_A", &Pic_Opt};
  forms::PictureBox pic_net_group{this, "pic_net_group", &Pic_Opt};
  forms::PictureBox pic_ani_group{this, "pic_ani_group", &Pic_Opt};
  forms::ControlArray<forms::OptionButton> Option1{this, "Option1", {0, 1}, &pic_net_group};
  forms::ControlArray<forms::OptionButton> Option2{this, "Option2", {0, 1}, &pic_ani_group};
  forms::ControlArray<forms::Label> lbl_GiTa_1{this, "lbl_GiTa_1", {0, 1}, &pic_net_group};
  forms::ControlArray<forms::Label> lbl_GiTa_2{this, "lbl_GiTa_2", {0, 1}, &pic_ani_group};

  // ---- window state ----
  std::string Net_Use;    // [userinfo] netuse; "1" is on
  std::string Ani_Use;    // [userinfo] aniuse; "1" is on
  bool Dragging = false;  // a drag by the window or a panel runs
  float Press_X = 0, Press_Y = 0;
  bool Shown = false;  // the first show has ended (the minimise button sets it too)
  bool Activated_Once = false;
  int Current_Left_Item = 0;  // 0 to 3
  int Selected_Top_Button = kButHome;
  int Last_Top_Button = kButHome;
  std::string Version_Title;  // title_msg1 + " Version"

  // ---- operations of the window ----
  void Web_User_Detect();
  void Set_User_WebDetect();
  void UserUseNetPic();
  void Frm_Img_Clear();
  void Frm_Mouse_Drag(int flag);
  // Minimises or restores the window (the taskbar, the minimise button, WM_COMMAND): the
  // Resize event runs when the state changes.
  void Window_State_Set(int state);
  // [userinfo] main_pos = left,top in twips.
  void Main_Pos_Write();
  // The lock: while a popup or a run of another part of the system owns the window, they take
  // its minimise box away (its style), and the window then takes no click, key or menu
  // command until they give it back. Lock_Follow hears of each change of the style.
  bool Locked() const { return !Enabled; }
  void Lock_Follow(uint32_t style);

  // ---- pages and menus ----
  void img_But_Click(int Index);
  void img_M_But_Click(int Index);
  void img_S_But_Click(int Index);
  void img_M_But_Opt_Click(int Index);
  void Option1_MouseUp(int Index);
  void Option2_MouseUp(int Index);
  void lbl_GiTa_1_Click(int Index);
  void lbl_GiTa_2_Click(int Index);
  void Left_Menu_Img();
  void Left_Menu_Img_Clear(int index);
  void Frm_Left_Img(int tag);
  void Left_Menu_Click(int index);
  void GiTa_Set();
  // The first page for the start switch (first show) and a forwarded switch.
  void Start_Page_Open();
  void ProcessCmd(std::string_view text);
  // Reopens the page of a running page job after a CD event.
  void CD_Change_Call(std::string_view job);

  // The page of the auto-start folder given by its path below it, opened in WB1.
  void Page_Open(std::string_view page);

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Resize() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  void Panel_MouseDown(forms::Control& panel, int Button, float X, float Y);
  void Panel_MouseMove(forms::Control& panel, int Button, float X, float Y);
  void Panel_MouseUp(int Button);
  void Hover(forms::Control& c);
  void Button_Sequence(int index);
  void Button_Frame(int index, int frame);
  void Start_Menu_Panels(bool animate);
  void Net_Picture(const char* file);
  void Option_Net_Set(int index);
  void Option_Ani_Set(int index);
  void Menu_Items_Enable(bool on);
  forms::Picture Skin(std::string_view file) const;
  // Loads a picture of the skin folder into a picture; a picture that cannot be loaded
  // leaves it as it was.
  void Skin_Load(forms::Picture& target, std::string_view file) const;
  bool Animation_On() const { return Ani_Use == "1"; }

  Main_Program& p_;
  Main_Windows& w_;
  forms::Control* drag_panel_ = nullptr;
};

}  // namespace mainapp
