/*
 * Runs the life of forms and their controls: loading, showing, activating, input and unloading,
 * with the shared state() holding the loaded forms, the active form and the control handles. Load
 * enters a form in that state and creates its window, show_window makes it visible, and destroy
 * takes it out again. Messages come in through window_proc, which turns them into the same calls
 * that program code makes. Event handlers may hide or unload the form they run for, so the code
 * tests loaded_ and Visible again after raising events.
 */
#include "forms/form.h"

#include <algorithm>

#include "forms/backend.h"
#include "forms/controls.h"
#include "forms/detail.h"
#include "forms/dialogs.h"
#include "forms/form_check.h"
#include "forms/loop.h"
#include "forms/scope_end.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace forms {

using detail::state;

namespace {

// The window class of every form in the window directory.
constexpr const char* kFormClass = "NcuFormWindow";

// Shown and enabled, and so is every container it sits in: a person can reach it.
bool reachable(const Control* c) {
  // One hidden or disabled container anywhere up the chain is enough to put the control out of
  // reach.
  for (; c; c = c->Container)
    if (!c->Visible || !c->Enabled) return false;
  return true;
}

}  // namespace

// ---- Control ----

Control::Control(Form* form, std::string name, Control* container)
    : Container(container), form_(form), name_(std::move(name)) {
  auto& s = state();
  // Load draws on the same counter for a form without a directory window, so the two kinds of
  // handle cannot collide.
  hwnd_ = s.next_control_hwnd++;
  s.controls[hwnd_] = this;
  form_->controls_.push_back(this);
}

// The form is used here, so a control must be destroyed before its form. Clearing active_control_
// keeps later keys from going to a control that is gone.
Control::~Control() {
  auto& s = state();
  s.controls.erase(hwnd_);
  auto& list = form_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (form_->active_control_ == this) form_->active_control_ = nullptr;
}

// Takes over place, looks and container. Visible, Index and the event handlers stay as they were
// in this control.
void Control::copy_from(const Control& o) {
  Left = o.Left;
  Top = o.Top;
  Width = o.Width;
  Height = o.Height;
  Enabled.set_raw(o.Enabled);
  Tag = o.Tag;
  ToolTipText = o.ToolTipText;
  ForeColor = o.ForeColor;
  BackColor = o.BackColor;
  Font = o.Font;
  MousePointer = o.MousePointer;
  Container = o.Container;
}

void Control::Move(int left, std::optional<int> top, std::optional<int> width, std::optional<int> height) {
  Left = left;
  if (top) Top = *top;
  if (width) Width = *width;
  if (height) Height = *height;
}

// The new control is already the active one when the old one's LostFocus runs. Focusing the
// control that has the focus raises neither event.
void Control::SetFocus() {
  Control* old = form_->active_control_;
  if (old == this) return;
  form_->active_control_ = this;
  if (old && old->LostFocus) old->LostFocus();
  if (GotFocus) GotFocus();
}

void Control::ZOrder(int) {}

void Control::fire_click() {
  if (Click) Click();
}

void Control::click() {
  if (!Enabled || !form_->Enabled) return;
  fire_click();
}

void Control::dbl_click() {
  if (Enabled && form_->Enabled && DblClick) DblClick();
}

void Control::mouse_down(int button, int shift, float x, float y) {
  if (Enabled && form_->Enabled && MouseDown) MouseDown(button, shift, x, y);
}

void Control::mouse_move(int button, int shift, float x, float y) {
  if (Enabled && form_->Enabled && MouseMove) MouseMove(button, shift, x, y);
}

void Control::mouse_up(int button, int shift, float x, float y) {
  if (Enabled && form_->Enabled && MouseUp) MouseUp(button, shift, x, y);
}

// Not tied to Enabled as the other mouse events are: a control disabled under the pointer still
// hears that the pointer left.
void Control::mouse_leave() {
  if (MouseLeave) MouseLeave();
}

// Each of the three steps tests Enabled afresh, so a MouseDown handler that disables the control
// also stops MouseUp and Click.
void Control::mouse_click(int button, int shift, float x, float y) {
  mouse_down(button, shift, x, y);
  mouse_up(button, shift, x, y);
  click();
}

// ---- Form ----

Form::Form(std::string name) : name_(std::move(name)) {
  // Both callbacks have the new value stored through set_raw by the methods they call. Assigning
  // true to Visible thus loads, shows and activates the form; assigning false hides it.
  Caption.on_set([this](const std::string& c) { set_caption(c); });
  Visible.on_set([this](const bool& v) {
    if (v) {
      show_window();
      activate();
    } else {
      Hide();
    }
  });
}

// A derived form's own part is already gone at this point, so the teardown must not raise form
// events.
Form::~Form() { destroy(false); }

void Form::set_caption(const std::string& c) {
  Caption.set_raw(c);
  if (detail::in_directory(hwnd_)) plat::set_window_caption(hwnd_, c);
}

void Form::Load() {
  if (loaded_) return;
  auto& s = state();
  // Set before the window exists and before Form_Load runs, so that a handler which shows or loads
  // this form does not start a second load.
  loaded_ = true;
  placed_ = false;
  s.loaded.push_back(this);
  hwnd_ = plat::create_window(
      kFormClass, Caption.get(), Visible, owner_ && detail::in_directory(owner_->hwnd_) ? owner_->hwnd_ : 0,
      [this](const plat::WindowMessage& m) { return window_proc(m); }, window_style());
  // Without a machine there is no window directory; the form still gets a handle of its own.
  if (!hwnd_) hwnd_ = s.next_control_hwnd++;
  // destroy disarms the timers, so each load has to arm them again.
  for (Control* c : controls_) {
    if (auto* t = dynamic_cast<Timer*>(c)) TimerAccess::rearm(*t);
  }
  Form_Load();
}

void Form::show_window() {
  if (!loaded_) Load();
  // Form_Load may have unloaded the form or shown it already; in both cases nothing is left to do
  // here.
  if (!loaded_ || Visible) return;
  place_at_start_up();
  Visible.set_raw(true);
  if (detail::in_directory(hwnd_)) plat::set_window_visible(hwnd_, true);
  plat::log_event("form_shown", {{"form", name_},
                                 {"caption", Caption.get()},
                                 {"type", Form_Type(*this)},
                                 {"left", std::to_string(Left / TwipsPerPixel)},
                                 {"top", std::to_string(Top / TwipsPerPixel)},
                                 {"width", std::to_string(Width / TwipsPerPixel)},
                                 {"height", std::to_string(Height / TwipsPerPixel)}});
  // A dialog shows with the focus on its first key button (Enter answers it).
  if (!Key_Buttons.empty() && std::find(Key_Buttons.begin(), Key_Buttons.end(), active_control_) == Key_Buttons.end())
    key_button_focus(0);
  if (Backend* b = backend()) b->window_changed(*this);
  detail::form_check_shown(*this);
  dialogs().form_shown(*this);
  // The steps above can run handlers, such as GotFocus of the first key button, so the form may be
  // hidden or unloaded by now.
  if (loaded_ && Visible) paint();
}

// Centres the form once per load, so a form the user moved keeps its place when it is hidden and
// shown again. With an owner at Left 3000 and Width 6000, a form 2000 wide gets Left 3000 + (6000
// - 2000) / 2 = 5000. A form that asks for its owner but has no loaded one is centred on the
// screen.
void Form::place_at_start_up() {
  if (placed_) return;
  placed_ = true;
  if (StartUpPosition != vbStartUpOwner && StartUpPosition != vbStartUpScreen) return;
  int left = 0, top = 0;
  int width = plat::get_system_metrics(plat::SM_CXSCREEN) * TwipsPerPixel;
  int height = plat::get_system_metrics(plat::SM_CYSCREEN) * TwipsPerPixel;
  if (StartUpPosition == vbStartUpOwner && owner_ && owner_->loaded_) {
    left = owner_->Left;
    top = owner_->Top;
    width = owner_->Width;
    height = owner_->Height;
  }
  Left = left + (width - Width) / 2;
  Top = top + (height - Height) / 2;
}

// Visible is cleared first, so a handler that hides the form again returns at once. Only a form
// that was active raises Form_Deactivate and hands activation to its owner, if that is visible.
void Form::hide_window() {
  if (!Visible) return;
  Visible.set_raw(false);
  detail::form_check_forget(*this);
  if (detail::in_directory(hwnd_)) plat::set_window_visible(hwnd_, false);
  if (Backend* b = backend()) b->window_changed(*this);
  auto& s = state();
  if (s.active == this) {
    s.active = nullptr;
    Form_Deactivate();
    if (owner_ && owner_->loaded_ && owner_->Visible) owner_->activate();
  }
}

void Form::activate() {
  auto& s = state();
  if (!loaded_ || s.active == this) return;
  Form* prev = s.active;
  // The new form is recorded before either event runs, so Form_Deactivate of the old form already
  // finds it active. A repeated activate of the same form raises nothing.
  s.active = this;
  if (prev && prev->loaded_) prev->Form_Deactivate();
  Form_Activate();
}

void Form::Show(int modal, Form* owner) {
  Load();
  if (!loaded_) return;
  // A given owner replaces the earlier one. A modal form without any owner takes the active form,
  // which hide_window later activates again.
  if (owner && owner != this) {
    owner_ = owner;
  } else if (modal == vbModal && !owner_ && state().active != this) {
    owner_ = state().active;
  }
  show_window();
  if (!loaded_ || !Visible) return;
  activate();
  if (modal != vbModal || !loaded_ || !Visible) return;
  dialogs().modal_shown(*this);
  // The loop ends when the form is hidden as well as when it is unloaded; a caller can still read
  // a form that only hid itself. Do_Events handles what is due, then idle_wait blocks until there
  // is more, and its false means that waiting longer would be endless.
  while (loaded_ && Visible) {
    Do_Events();
    if (!loaded_ || !Visible) break;
    if (!detail::idle_wait(-1)) {
      throw std::logic_error("modal form " + name_ + " waits, but nothing is left that could close it");
    }
  }
}

void Form::Hide() {
  if (loaded_) hide_window();
}

// False means that a handler cancelled and the form stays loaded. A nested call from one of the
// handlers returns true at once, since the outer call is still at work.
bool Form::Unload(int unload_mode) {
  if (!loaded_ || unloading_) return true;
  {
    const auto unloading = flag_for_scope(unloading_);
    int cancel = 0;
    Form_QueryUnload(cancel, unload_mode);
    if (cancel) return false;
    if (!loaded_) return true;
    Form_Unload(cancel);
    if (cancel) return false;
    if (!loaded_) return true;
    // Owned windows go with their owner.
    const std::vector<Form*> loaded = state().loaded;
    for (Form* f : loaded) {
      if (f != this && f->owner_ == this && f->loaded_) {
        f->Unload(vbFormOwner);
        // An owned form that refused to unload is taken down without further events: its owner is
        // going and cannot wait for it.
        if (f->loaded_) f->destroy(false);
      }
    }
  }
  destroy(true);
  return true;
}

// With run_events the form is hidden in the usual way, with Form_Deactivate and the return to the
// owner; without it only the flag is cleared.
void Form::destroy(bool run_events) {
  auto& s = state();
  if (Backend* b = backend()) b->window_destroyed(*this);
  if (loaded_) {
    if (run_events) {
      hide_window();
    } else {
      Visible.set_raw(false);
    }
    loaded_ = false;
    for (Control* c : controls_) {
      if (auto* t = dynamic_cast<Timer*>(c)) TimerAccess::disarm(*t);
    }
    // Copied so that a control may leave controls_ while form_unloaded runs.
    const std::vector<Control*> controls = controls_;
    for (Control* c : controls) c->form_unloaded();
    if (detail::in_directory(hwnd_)) plat::destroy_window(hwnd_);
    hwnd_ = 0;
    s.loaded.erase(std::remove(s.loaded.begin(), s.loaded.end(), this), s.loaded.end());
  }
  detail::form_check_forget(*this);
  if (s.active == this) s.active = nullptr;
  // Forms that stay loaded must not keep a pointer to an owner that may soon be deleted.
  for (Form* f : s.loaded) {
    if (f->owner_ == this) f->owner_ = nullptr;
  }
  owner_ = nullptr;
  active_control_ = nullptr;
}

uint32_t Form::window_style() const {
  uint32_t style = Visible ? plat::WS_VISIBLE : 0;
  // A borderless form gets none of the caption or button styles, whatever its properties say.
  if (BorderStyle == vbBSNone) return style | plat::WS_POPUP;
  style |= plat::WS_CAPTION;
  if (ControlBox) style |= plat::WS_SYSMENU;
  if (MinButton) style |= plat::WS_MINIMIZEBOX;
  if (MaxButton) style |= plat::WS_MAXIMIZEBOX;
  return style;
}

// Takes the buttons from the new style, then compares its visible bit with Visible. show_window
// and hide_window tell the backend themselves, so the last branch does so only when visibility is
// unchanged.
void Form::style_changed(uint32_t style) {
  MinButton = (style & plat::WS_MINIMIZEBOX) != 0;
  MaxButton = (style & plat::WS_MAXIMIZEBOX) != 0;
  if ((style & plat::WS_VISIBLE) && !Visible)
    show_window();
  else if (!(style & plat::WS_VISIBLE) && Visible)
    hide_window();
  else if (Backend* b = backend())
    b->window_changed(*this);
}

int64_t Form::window_proc(const plat::WindowMessage& m) {
  try {
    // The hook comes first, and an answer from it ends the handling: even WM_CLOSE then does not
    // unload the form.
    if (Message_Hook) {
      if (auto r = Message_Hook(m)) return *r;
    }
    if (m.msg == plat::WM_CLOSE) Unload(vbFormControlMenu);
    if (m.msg == plat::WM_ACTIVATE && m.wparam == plat::WA_ACTIVE && loaded_) {
      plat::log_event("activated", {{"form", name_}, {"caption", Caption.get()}});
      activate();
      if (Backend* b = backend()) b->window_to_front(*this);
    }
    if (m.msg == plat::WM_SYSCOMMAND && m.wparam == plat::SC_MINIMIZE) set_window_state(vbMinimized);
    if (m.msg == plat::WM_SYSCOMMAND && m.wparam == plat::SC_RESTORE) set_window_state(vbNormal);
    if (m.msg == plat::WM_STYLECHANGED && static_cast<int64_t>(m.wparam) == plat::GWL_STYLE)
      style_changed(static_cast<uint32_t>(m.lparam));
    // Keys that reach the window (from a test, or another program) as the keyboard's.
    const int shift = (m.lparam & plat::kKeyContextAlt) ? vbAltMask : 0;
    if (m.msg == plat::WM_KEYDOWN || m.msg == plat::WM_SYSKEYDOWN) key_down(static_cast<int>(m.wparam), shift);
    if (m.msg == plat::WM_KEYUP || m.msg == plat::WM_SYSKEYUP) key_up(static_cast<int>(m.wparam), shift);
  } catch (const ProgramEnd& e) {
    // The platform's dispatcher is not ours to unwind; the end is raised again once it
    // returns to Do_Events.
    state().pending_end = e;
  }
  return 0;
}

void Form::Move(int left, std::optional<int> top, std::optional<int> width, std::optional<int> height) {
  Left = left;
  if (top) Top = *top;
  if (width) Width = *width;
  if (height) Height = *height;
}

void Form::SetFocus() { activate(); }

void Form::ZOrder(int) {}

void Form::Refresh() {
  if (Backend* b = backend(); b && loaded_) b->window_changed(*this);
  if (loaded_ && Visible) paint();
}

// False means refused: the form is not loaded, or it has no minimize button. Form_Resize runs
// before the backend is told and may unload the form, hence the later tests of loaded_.
bool Form::set_window_state(int state) {
  if (!loaded_) return false;
  if (state == vbMinimized && !MinButton) return false;
  if (WindowState == state) return true;
  WindowState = state;
  Form_Resize();
  if (Backend* b = backend(); b && loaded_) b->window_changed(*this);
  if (state == vbNormal && loaded_ && Visible) paint();
  return true;
}

void Form::paint() {
  // painting_ stops the recursion when Form_Paint calls Refresh. A form with AutoRedraw gets no
  // Form_Paint at all.
  if (!loaded_ || AutoRedraw || painting_) return;
  const auto painting = flag_for_scope(painting_);
  Form_Paint();
}

void Form::PopupMenu(Menu& menu) { dialogs().popup(*this, menu); }

void Form::Caption_Drag() {
  if (loaded_) dialogs().drag(*this);
}

// A bordered form loses 8 pixels of width and 27 of height: 100 by 100 pixels outside leave 92 by
// 73 inside. Smaller forms stop at 0, and a borderless form loses nothing.
int Form::ScaleWidth() const { return BorderStyle == vbBSNone ? Width : std::max(0, Width - 2 * 4 * TwipsPerPixel); }

int Form::ScaleHeight() const {
  return BorderStyle == vbBSNone ? Height : std::max(0, Height - (2 * 4 + 19) * TwipsPerPixel);
}

// Measures by character count with a fixed width, not by the font. "ab\r\nabcd" has lines of 2 and
// 4 characters once the carriage return is dropped, so the result is 4 * TextCharTwips.
int Form::TextWidth(std::string_view text) const {
  size_t widest = 0;
  for (const std::string& line : plat::split(text, '\n')) {
    std::string l = line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    widest = std::max(widest, plat::ansi_length(l));
  }
  return static_cast<int>(widest) * TextCharTwips;
}

int Form::TextHeight(std::string_view text) const {
  return static_cast<int>(plat::split(text, '\n').size()) * TextLineTwips;
}

// Takes pixels, not twips. A point outside the inner area gives CLR_INVALID; one inside that the
// picture does not cover gives BackColor.
Color Form::GetPixel(int x, int y) const {
  const int w = BorderStyle == vbBSNone ? Width / TwipsPerPixel : ScaleWidth() / TwipsPerPixel;
  const int h = BorderStyle == vbBSNone ? Height / TwipsPerPixel : ScaleHeight() / TwipsPerPixel;
  if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
  const Color c = Picture.pixel(x, y);
  return c == CLR_INVALID ? BackColor : c;
}

Control* Form::Controls(std::string_view name, int index) const {
  for (Control* c : controls_) {
    if (plat::iequals(c->Name(), name) && c->Index == index) return c;
  }
  return nullptr;
}

void Form::click() {
  if (Enabled) Form_Click();
}
void Form::dbl_click() {
  if (Enabled) Form_DblClick();
}
void Form::mouse_down(int button, int shift, float x, float y) {
  if (Enabled) Form_MouseDown(button, shift, x, y);
}
void Form::mouse_move(int button, int shift, float x, float y) {
  if (Enabled) Form_MouseMove(button, shift, x, y);
}
void Form::mouse_up(int button, int shift, float x, float y) {
  if (Enabled) Form_MouseUp(button, shift, x, y);
}

void Form::key_down(int key_code, int shift) {
  if (!Enabled) return;
  // Fixed before any handler runs, so a Form_KeyDown that moves the focus does not redirect this
  // key. The key code is tested again before each later step: a 0 reaches neither the control nor
  // the dialog keys.
  Control* target = active_control_;
  if (KeyPreview || !target) Form_KeyDown(key_code, shift);
  if (key_code != 0 && target && target->KeyDown) target->KeyDown(key_code, shift);
  if (key_code != 0 && loaded_ && dialog_keys()) dialog_key_down(key_code, shift);
}

void Form::key_up(int key_code, int shift) {
  if (!Enabled) return;
  Control* target = active_control_;
  if (KeyPreview || !target) Form_KeyUp(key_code, shift);
  if (key_code != 0 && target && target->KeyUp) target->KeyUp(key_code, shift);
  // Alt+F4 closes a dialog, as the window menu's Close does.
  if (key_code == vbKeyF4 && (shift & vbAltMask) && loaded_ && dialog_keys()) close();
}

void Form::key_press(int key_ascii) {
  if (!Enabled) return;
  Control* target = active_control_;
  if (KeyPreview || !target) Form_KeyPress(key_ascii);
  if (key_ascii != 0 && target && target->KeyPress) target->KeyPress(key_ascii);
}

// Moves among the reachable key buttons and wraps at both ends. With three of them and the focus
// on the first, step -1 gives ((0 - 1) % 3 + 3) % 3 = 2, the last; the added n is needed because %
// keeps the minus sign. Step 0, or a focus elsewhere, picks the first.
void Form::key_button_focus(int step) {
  std::vector<Control*> reach;
  for (Control* c : Key_Buttons)
    if (reachable(c)) reach.push_back(c);
  if (reach.empty()) return;
  const auto at = std::find(reach.begin(), reach.end(), active_control_);
  const int n = static_cast<int>(reach.size());
  int next = 0;
  if (at != reach.end() && step != 0) next = ((static_cast<int>(at - reach.begin()) + step) % n + n) % n;
  reach[next]->SetFocus();
}

void Form::dialog_key_down(int key_code, int shift) {
  if (key_code == vbKeyTab && !Key_Buttons.empty()) {
    key_button_focus((shift & vbShiftMask) ? -1 : 1);
  } else if (key_code == vbKeyReturn && !Key_Buttons.empty()) {
    if (std::find(Key_Buttons.begin(), Key_Buttons.end(), active_control_) == Key_Buttons.end()) key_button_focus(0);
    if (reachable(active_control_)) active_control_->mouse_click();
  } else if (key_code == vbKeyEscape && !(shift & vbAltMask)) {
    // A cancel button that is hidden or disabled makes Escape do nothing; the form is closed
    // directly only when no cancel button is set.
    if (Cancel_Button) {
      if (reachable(Cancel_Button)) Cancel_Button->mouse_click();
    } else {
      close();
    }
  }
}

// Goes through Unload, so Form_QueryUnload and Form_Unload can still keep the form open.
void Form::close() { Unload(vbFormControlMenu); }

// ---- lookups ----

std::vector<Form*> Loaded_Forms() { return state().loaded; }

Form* Find_Form(std::string_view name) {
  for (Form* f : state().loaded) {
    if (plat::iequals(f->Name(), name)) return f;
  }
  return nullptr;
}

Form* Form_From_Hwnd(plat::Hwnd hwnd) {
  // Zero is the handle of a form without a window, so it must not match one.
  if (hwnd == 0) return nullptr;
  for (Form* f : state().loaded) {
    if (f->hWnd() == hwnd) return f;
  }
  return nullptr;
}

Control* Control_From_Hwnd(plat::Hwnd hwnd) {
  auto& m = state().controls;
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : it->second;
}

Form* Active_Form() { return state().active; }

// Activates a loaded form even while it is hidden, without showing it; a handle that belongs to no
// loaded form gives false.
bool SetForegroundWindow(plat::Hwnd hwnd) {
  Form* f = Form_From_Hwnd(hwnd);
  if (!f || !f->Loaded()) return false;
  FormsAccess::activate(*f);
  if (Backend* b = backend()) b->window_to_front(*f);
  plat::log_event("foreground", {{"form", f->Name()}, {"caption", f->Caption.get()}});
  return true;
}

}  // namespace forms
