#pragma once
// Forms and the base of their controls. See forms/forms.h for how a form is written.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/picture.h"
#include "forms/prop.h"
#include "platform/window.h"

namespace forms {

class Form;
class Menu;

// Twips per pixel of the screen (Screen.TwipsPerPixelX / Y).
constexpr int TwipsPerPixel = 15;

// Show styles.
constexpr int vbModeless = 0;
constexpr int vbModal = 1;

// Why a form unloads (QueryUnload's UnloadMode).
constexpr int vbFormControlMenu = 0;  // the user or another program closed the window (WM_CLOSE)
constexpr int vbFormCode = 1;         // Unload in code
constexpr int vbAppWindows = 2;
constexpr int vbAppTaskManager = 3;
constexpr int vbFormMDIForm = 4;
constexpr int vbFormOwner = 5;  // its owner form unloads

// Mouse buttons and shift states.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

// Key codes used by the forms.
constexpr int vbKeyTab = 9;
constexpr int vbKeyReturn = 13;
constexpr int vbKeyEscape = 27;
constexpr int vbKeyF4 = 115;

// Where a form first appears when it is shown (StartUpPosition).
constexpr int vbStartUpManual = 0;  // at its Left and Top
constexpr int vbStartUpOwner = 1;   // centred on its owner (on the screen without one)
constexpr int vbStartUpScreen = 2;  // centred on the screen
constexpr int vbStartUpWindowsDefault = 3;

// The window's state (WindowState).
constexpr int vbNormal = 0;
constexpr int vbMinimized = 1;

// Mouse pointers.
constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbCustom = 99;  // the picture of MouseIcon (the skins' hand cursor)

// Border styles.
constexpr int vbBSNone = 0;
constexpr int vbFixedSingle = 1;
constexpr int vbSizable = 2;
constexpr int vbFixedDialog = 3;

struct Font {
  std::string Name = "Tahoma";
  double Size = 9;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Charset = 0;
};

// A window region: the rectangle (0, 0)-(width, height) in pixels less single pixels.
struct Region {
  int width = 0, height = 0;
  std::set<std::pair<int, int>> removed;  // (x, y)
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && !removed.count({x, y}); }
};

class Control {
 public:
  // A control of a form; container: the frame or picture box it sits in (nullptr: the form).
  Control(Form* form, std::string name, Control* container = nullptr);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& Parent() const { return *form_; }
  const std::string& Name() const { return name_; }
  Control* Container = nullptr;
  // Index in its control array; -1 for a control of its own.
  int Index = -1;

  int Left = 0, Top = 0, Width = 0, Height = 0;
  Prop<bool> Visible{true};
  Prop<bool> Enabled{true};
  std::string Tag;
  std::string ToolTipText;
  Color ForeColor = RGB(0, 0, 0);
  Color BackColor = RGB(255, 255, 255);
  forms::Font Font;
  int MousePointer = 0;
  int TabIndex = 0;

  void Move(int left, std::optional<int> top = {}, std::optional<int> width = {}, std::optional<int> height = {});
  void SetFocus();
  void ZOrder(int position = 0);
  // Copies the design properties of another control of the same kind (Load of a control
  // array element); Visible, Index and events are not copied.
  virtual void copy_from(const Control& other);

  // Window handle of the control (local to this process).
  plat::Hwnd hWnd() const { return hwnd_; }

  // Events: the form sets what runs (a lambda calling its method).
  std::function<void()> Click;
  std::function<void()> DblClick;
  std::function<void(int Button, int Shift, float X, float Y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int&KeyCode, int Shift)> KeyDown, KeyUp;
  std::function<void(int& KeyAscii)> KeyPress;
  std::function<void()> GotFocus, LostFocus;
  // The pointer left the control (for a hover picture that must not outlast the pointer).
  std::function<void()> MouseLeave;

  // What a user does (tests and the display backend call these).
  void click();
  void dbl_click();
  void mouse_down(int button = vbLeftButton, int shift = 0, float x = 0, float y = 0);
  void mouse_move(int button = 0, int shift = 0, float x = 0, float y = 0);
  void mouse_up(int button = vbLeftButton, int shift = 0, float x = 0, float y = 0);
  // A full click with the mouse: down, up, Click.
  void mouse_click(int button = vbLeftButton, int shift = 0, float x = 0, float y = 0);
  void mouse_leave();

 protected:
  // Runs the Click event (for controls whose Value or ListIndex fires it).
  void fire_click();
  // Its form has unloaded (the window is gone); a control with work of its own ends it here.
  virtual void form_unloaded() {}
  friend class Form;

 private:
  Form* form_;
  std::string name_;
  plat::Hwnd hwnd_;
};

class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  // Properties.
  Prop<std::string> Caption;
  Prop<bool> Visible{false};
  int Left = 0, Top = 0, Width = 4800, Height = 3600;
  int BorderStyle = vbSizable;
  bool ShowInTaskbar = true;
  bool KeyPreview = false;
  bool ControlBox = true;
  bool MinButton = true;
  bool MaxButton = true;
  bool Enabled = true;
  // vbNormal or vbMinimized; the display follows at the next refresh (Refresh, or Do_Events).
  int WindowState = vbNormal;
  // Whether the form keeps a drawing of its own; while it is off the Paint event runs
  // whenever the window must be drawn again (shown, restored, Refresh).
  bool AutoRedraw = false;
  // Applied when the form is shown for the first time after it loaded (its size and owner
  // are known then); later shows keep where it is.
  int StartUpPosition = vbStartUpManual;
  int MousePointer = 0;
  Color BackColor = RGB(236, 233, 216);
  Color ForeColor = RGB(0, 0, 0);
  forms::Font Font;
  forms::Picture Picture;
  forms::Picture Icon;
  std::string Tag;

  // The keyboard of a dialog whose buttons are pictures (the skinned windows): Tab and
  // Shift+Tab move the focus between the shown and enabled Key_Buttons in their order (the
  // first has it when the form shows), Enter clicks the one with the focus, Esc clicks
  // Cancel_Button, or closes the window when it has none, and Alt+F4 closes the window
  // (QueryUnload with vbFormControlMenu) unless its KeyUp took the key (KeyCode = 0). A form
  // with neither key buttons nor a cancel button leaves these keys to its own events.
  std::vector<Control*> Key_Buttons;
  Control* Cancel_Button = nullptr;

  // Window attributes that the skinned windows set through their window handle.
  bool Layered = false;                // WS_EX_LAYERED
  int Alpha = 255;                     // layered alpha, 0 clear to 255 opaque
  bool TopMost = false;                // HWND_TOPMOST
  std::optional<Region> WindowRegion;  // none: the full window

  bool Loaded() const { return loaded_; }
  // Window handle; 0 while the form is not loaded.
  plat::Hwnd hWnd() const { return hwnd_; }
  Form* Owner() const { return owner_; }
  Control* ActiveControl() const { return active_control_; }

  // Load runs Form_Load once; Show loads, shows and activates (modal: returns when the form
  // is hidden or unloaded, the message loop running meanwhile); Unload asks QueryUnload and
  // Unload and returns false when one of them cancels.
  void Load();
  void Show(int modal = vbModeless, Form* owner = nullptr);
  void Hide();
  bool Unload(int unload_mode = vbFormCode);
  void Move(int left, std::optional<int> top = {}, std::optional<int> width = {}, std::optional<int> height = {});
  void SetFocus();
  void ZOrder(int position = 0);
  // Draws the window now (with a display).
  void Refresh();
  // Shows a menu at the mouse and returns when it closes (the dialog service answers it
  // headless: it may click one of its items).
  void PopupMenu(Menu& menu);
  // Moves the window with the mouse as a drag of its caption does (a borderless window's
  // mouse-down sends itself the caption-drag message): returns when the mouse is released,
  // the message loop running meanwhile. Headless the dialog service's on_drag does the
  // moving; without it the drag ends at once.
  void Caption_Drag();

  // Inner size in twips, and text metrics of the form's font (headless: every ANSI byte is
  // TextCharTwips wide, every line TextLineTwips high).
  int ScaleWidth() const;
  int ScaleHeight() const;
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  static constexpr int TextCharTwips = 90;
  static constexpr int TextLineTwips = 180;

  // The colour of a pixel of the form's drawing surface (GetPixel on its device context): the
  // picture where it covers the position, else the back colour inside the window, else
  // CLR_INVALID.
  Color GetPixel(int x, int y) const;

  // A control by name (and index for control arrays); nullptr when the form has none.
  Control* Controls(std::string_view name, int index = -1) const;
  const std::vector<Control*>& AllControls() const { return controls_; }

  // Messages that other processes send to this form's window, before the toolkit handles
  // them (WM_CLOSE unloads the form): return a value to answer the message yourself.
  std::function<std::optional<int64_t>(const plat::WindowMessage&)> Message_Hook;

  // What a user does.
  void click();
  void dbl_click();
  void mouse_down(int button = vbLeftButton, int shift = 0, float x = 0, float y = 0);
  void mouse_move(int button = 0, int shift = 0, float x = 0, float y = 0);
  void mouse_up(int button = vbLeftButton, int shift = 0, float x = 0, float y = 0);
  // Key presses go to the form first when KeyPreview is on, then to the active control; to
  // the form alone when no control has the focus. A disabled form takes none; the dialog
  // keys of Key_Buttons follow the events.
  void key_down(int key_code, int shift = 0);
  void key_up(int key_code, int shift = 0);
  void key_press(int key_ascii);
  // The close box or the system menu's Close: QueryUnload with vbFormControlMenu.
  void close();
  // The taskbar or the desktop minimises (vbMinimized) or restores (vbNormal) the window:
  // WindowState changes and Resize runs. A window without a minimise box (MinButton off, as
  // its style says) is not minimised from outside; false then.
  bool set_window_state(int state);
  // The window system must draw the window again (shown, uncovered): Paint runs when the
  // form keeps no drawing of its own, and never inside itself.
  void paint();

 protected:
  // Events: a form overrides what it handles.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Deactivate() {}
  virtual void Form_QueryUnload(int& Cancel, int UnloadMode) { (void)Cancel, (void)UnloadMode; }
  virtual void Form_Unload(int& Cancel) { (void)Cancel; }
  virtual void Form_Resize() {}
  virtual void Form_Paint() {}
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  virtual void Form_MouseDown(int Button, int Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
  virtual void Form_MouseMove(int Button, int Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
  virtual void Form_MouseUp(int Button, int Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
  virtual void Form_KeyDown(int& KeyCode, int Shift) { (void)KeyCode, (void)Shift; }
  virtual void Form_KeyUp(int& KeyCode, int Shift) { (void)KeyCode, (void)Shift; }
  virtual void Form_KeyPress(int& KeyAscii) { (void)KeyAscii; }

 private:
  friend class Control;
  friend struct FormsAccess;
  void show_window();
  void hide_window();
  void place_at_start_up();
  void set_caption(const std::string& c);
  void activate();
  void destroy(bool run_events);
  int64_t window_proc(const plat::WindowMessage& m);
  // The window style its properties give (WS_*), and a style set through its handle
  // (SetWindowLong) taken back into them.
  uint32_t window_style() const;
  void style_changed(uint32_t style);
  // The dialog keys of Key_Buttons and Cancel_Button (after the events, which may take them).
  bool dialog_keys() const { return !Key_Buttons.empty() || Cancel_Button; }
  void key_button_focus(int step);
  void dialog_key_down(int key_code, int shift);

  std::string name_;
  bool loaded_ = false;
  bool unloading_ = false;
  bool placed_ = false;  // the start-up position was applied since the last Load
  bool painting_ = false;
  plat::Hwnd hwnd_ = 0;
  Form* owner_ = nullptr;
  Control* active_control_ = nullptr;
  std::vector<Control*> controls_;
};

// Forms of this process that are loaded, in load order (the Forms collection).
std::vector<Form*> Loaded_Forms();
// A loaded form by name, without regard to case; nullptr when none.
Form* Find_Form(std::string_view name);
// The form whose window handle this is; nullptr when it is none of this process's forms.
Form* Form_From_Hwnd(plat::Hwnd hwnd);
// The control whose window handle this is; nullptr when none.
Control* Control_From_Hwnd(plat::Hwnd hwnd);
// The active form (the one last shown or activated); nullptr when none.
Form* Active_Form();
// SetForegroundWindow: the form of this process whose window this is becomes the active
// one, shown or not (a hidden window that pops up a menu takes the foreground first, so that
// the menu closes when the user clicks elsewhere); logged. False for a window that is not a
// loaded form of this process.
bool SetForegroundWindow(plat::Hwnd hwnd);

}  // namespace forms
