#pragma once
// What the Qt backend's files share: the window of a form, colours, fonts and pictures in Qt
// terms, and the guard that keeps the forms' exceptions (End above all) from crossing Qt's
// event dispatch.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <exception>
#include <functional>

#include "forms/controls.h"
#include "forms/form.h"

namespace forms::qt {

// Pixels of twips.
inline int px(int twips) { return twips / TwipsPerPixel; }

QColor to_qcolor(Color c);
// The font of a form or control: its name first, then the Korean font of the machine's
// fonts for what it lacks; the size in points at 96 pixels to the inch.
QFont to_qfont(const forms::Font& f);
// The picture as an image (decoded bitmaps pixel for pixel; other formats from their file);
// a null image for the empty picture or a file that does not load.
QImage to_qimage(const Picture& p);
QString qtext(const std::string& s);

// Runs an event of the forms from inside Qt's dispatch: an exception (End, or a fault) is
// kept and raised again once Qt has returned to the pump.
void guarded(const std::function<void()>& event);

// Where a control lies on its form, in pixels, with the places of its containers added.
QRect control_rect(const Control& c);
// Visible, and every container it sits in visible.
bool control_shown(const Control& c);
// Drawn below the controls with windows of their own (labels, images, lines, shapes).
bool lightweight(const Control& c);
// Holds other controls (frames and picture boxes).
bool container(const Control& c);

// A list box's horizontal bar within its rectangle r (empty while its HorizontalExtent fits),
// and how far its items can be scrolled to the left.
QRect list_hbar(const ListBox& l, const QRect& r);
int list_hscroll_max(const ListBox& l, const QRect& r);

// Paints the form's surface and its controls.
void paint_form(QWidget& widget, const Form& form, QPainter& painter, plat::Hwnd pressed, plat::Hwnd focused);

// A digest of everything paint_form draws from (the form's surface, its controls, their order
// and the control with the focus): equal digests paint equal windows.
uint64_t paint_key(const Form& form);

// The topmost control under a point of the form (pixels), or nullptr.
Control* control_at(const Form& form, QPoint p);

// Forms' key codes for Qt keys (0 for keys the forms do not name).
int key_code(int qt_key);

// Raises a form's window and then, above it in their order, the windows that stand on it:
// the forms it owns, the windows of this process made its children, and what the forms shown
// inside it (a page control) own, each followed by those standing on it. With others, the
// windows of other programs made its children are brought up as well (their programs raise
// them).
void raise_with_popups(Form& form, bool others);
// A window that takes no input (a locked main window) was activated: the topmost of the
// windows standing on it that takes input becomes the active one instead.
void activate_popup_of(Form& form);

class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form& form);
  Form* form() const { return form_; }
  // The form goes: nothing of it is touched again.
  void forget() { form_ = nullptr; }
  // Brings the window up to date with its form.
  void sync();
  // Shows the window inside another widget (a page control over its <object>) at a place of
  // it instead of as a window of its own; hidden while shown is false. nullptr: a window again.
  void embed(QWidget* host, QRect at, bool shown);
  // How far the form is scrolled inside its box when it is shown inside another widget and
  // is taller than the box (pixels; the wheel scrolls it), and how far it can be.
  int scrolled() const { return scroll_; }
  int scroll_limit() const;
  // Asks for a repaint when what the window draws changed since the last time it was asked.
  void update_if_changed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void changeEvent(QEvent*) override;
  void leaveEvent(QEvent*) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Minimises or restores the window as its form's WindowState says.
  void apply_state();

  void press_on(Control* c, QPoint at, int button, int shift);
  // The pointer is over this control now (0: over none): the one it left hears of it.
  void hover(plat::Hwnd over);
  void type_into(Control* c, QKeyEvent* e);
  // A point of the widget in the form's pixels.
  QPoint form_point(QPointF at) const;

  Form* form_;
  plat::Hwnd capture_ = 0;  // control that got the button press (0: the form, when pressed)
  bool form_captured_ = false;
  plat::Hwnd pressed_ = 0;      // drawn pressed
  plat::Hwnd hover_ = 0;        // the control under the pointer
  bool keyboard_cues_ = false;  // a key was pressed in the window: the focus is drawn
  Qt::WindowFlags flags_;
  bool has_region_ = false;
  Region region_;
  bool placing_ = false;      // a move of ours, not the user's
  Form* owner_ = nullptr;     // the owner the window stacks above
  int scroll_ = 0;            // pixels of the form above the top of its box (embedded only)
  uint64_t painted_key_ = 0;  // paint_key of the form when a repaint was last asked for
  bool minimized_ = false;    // minimised by its form
  bool off_screen_ = false;   // minimised, and taken off the screen where no window manager did it
  bool stating_ = false;      // a state change of ours, not the window manager's
};

}  // namespace forms::qt
