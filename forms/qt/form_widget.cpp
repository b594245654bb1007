#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "forms/form_check.h"
#include "forms/loop.h"
#include "forms/qt/internal.h"
#include "forms/tooltip.h"

namespace forms::qt {

namespace {

// MousePointer of a control that shows a pointer of its own (vbCustom).
constexpr int kCustomPointer = 99;
// How long a window manager may take to iconify a minimised window.
constexpr int kIconifyWaitMs = 300;

// What one notch of the mouse wheel scrolls a page control taller than its box (pixels), and
// the width of the bar that shows where its view lies.
constexpr int kWheelStepPx = 40;
constexpr int kScrollBarPx = 4;

// The rich text of a tip: with a maximum width its line breaks stay and its lines wrap at
// that width; without one it is a single line.
QString tip_markup(const ToolTip& t) {
  QString body;
  for (const auto& line : t.Lines()) {
    if (!body.isEmpty()) body += "<br/>";
    body += qtext(line).toHtmlEscaped();
  }
  const QString colours =
      QString("color:%1;background-color:%2;").arg(to_qcolor(t.TextColor).name(), to_qcolor(t.BackColor).name());
  if (t.MaxTipWidth < 0) return "<p style='white-space:pre;" + colours + "'>" + body + "</p>";
  return QString("<table width='%1' style='%2'><tr><td>").arg(t.MaxTipWidth).arg(colours) + body + "</td></tr></table>";
}

// The tip shown now, by its owner's window (0: none).
plat::Hwnd g_tip_owner = 0;

// Shows the tip of the control under the mouse, or hides the one shown when the mouse left
// its owner.
void tip_follow(QWidget* widget, const Control* c, QPoint at, int scrolled) {
  ToolTip* tip = c ? ToolTip_Of(c->hWnd()) : nullptr;
  if (g_tip_owner && (!tip || g_tip_owner != tip->Owner())) {
    if (ToolTip* old = ToolTip_Of(g_tip_owner)) old->Hide_Tip();
    QToolTip::hideText();
    g_tip_owner = 0;
  }
  // A tip without text shows nothing, as the common controls' tooltip does.
  if (!tip || g_tip_owner || tip->Text.empty()) return;
  g_tip_owner = tip->Owner();
  tip->Show_Over();
  QToolTip::setFont(to_qfont(forms::Font{}));
  QToolTip::showText(widget->mapToGlobal(at - QPoint(0, scrolled)) + QPoint(12, 16), tip_markup(*tip), widget,
                     control_rect(*c).translated(0, -scrolled));
}

int shift_state(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= vbShiftMask;
  if (m & Qt::ControlModifier) s |= vbCtrlMask;
  if (m & Qt::AltModifier) s |= vbAltMask;
  return s;
}

int button_of(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return vbLeftButton;
  if (b == Qt::RightButton) return vbRightButton;
  if (b == Qt::MiddleButton) return 4;
  return 0;
}

int buttons_of(Qt::MouseButtons b) {
  int v = 0;
  if (b & Qt::LeftButton) v |= vbLeftButton;
  if (b & Qt::RightButton) v |= vbRightButton;
  if (b & Qt::MiddleButton) v |= 4;
  return v;
}

// Takes the keyboard: a control a person can type into or press.
bool focusable(const Control* c) {
  return dynamic_cast<const TextBox*>(c) || dynamic_cast<const RichTextBox*>(c) ||
         dynamic_cast<const CommandButton*>(c) || dynamic_cast<const CheckBox*>(c) ||
         dynamic_cast<const OptionButton*>(c) || dynamic_cast<const ListControl*>(c);
}

// Drops the last character of a UTF-8 text.
std::string drop_last(std::string s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
  return s;
}

// The item row of a list box under a point (pixels from its top).
int list_row(const ListBox& l, int y) {
  const int h = std::max(1, QFontMetrics(to_qfont(l.Font)).height());
  return l.TopIndex + std::max(0, y - 2) / h;
}

// The pointer over a control: the hand over the skins' picture buttons and over a custom
// pointer (the skinned windows' hand cursor), the text cursor over text boxes.
Qt::CursorShape cursor_over(const Control& c) {
  if (dynamic_cast<const Image*>(&c) || c.MousePointer == kCustomPointer) return Qt::PointingHandCursor;
  if (dynamic_cast<const TextBox*>(&c)) return Qt::IBeamCursor;
  return Qt::ArrowCursor;
}

}  // namespace

FormWidget::FormWidget(Form& form) : QWidget(nullptr, Qt::Window), form_(&form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  flags_ = windowFlags();
}

void FormWidget::sync() {
  if (!form_) return;
  const Form& f = *form_;
  Qt::WindowFlags want = Qt::Window;
  if (f.BorderStyle == vbBSNone) want |= Qt::FramelessWindowHint;
  if (f.TopMost) want |= Qt::WindowStaysOnTopHint;
  if (!f.ShowInTaskbar) want |= Qt::Tool;
  if (f.BorderStyle == vbFixedDialog || f.BorderStyle == vbFixedSingle) want |= Qt::MSWindowsFixedSizeDialogHint;
  // A bordered window without a minimise or maximise box (its style may change while it is
  // shown: a locked main window loses its minimise box).
  if (f.BorderStyle != vbBSNone && (!f.MinButton || !f.MaxButton)) {
    want |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (f.MinButton) want |= Qt::WindowMinimizeButtonHint;
    if (f.MaxButton) want |= Qt::WindowMaximizeButtonHint;
  }
  if (want != flags_) {
    flags_ = want;
    const bool shown = isVisible();
    setWindowFlags(want);
    if (shown) show();
  }
  const int w = std::max(1, px(f.BorderStyle == vbBSNone ? f.Width : f.ScaleWidth()));
  const int h = std::max(1, px(f.BorderStyle == vbBSNone ? f.Height : f.ScaleHeight()));
  if (size() != QSize(w, h)) resize(w, h);
  if (pos() != QPoint(px(f.Left), px(f.Top))) {
    placing_ = true;
    move(px(f.Left), px(f.Top));
    placing_ = false;
  }
  const QString title = qtext(f.Caption.get());
  if (windowTitle() != title) setWindowTitle(title);
  const double opacity = f.Layered ? f.Alpha / 255.0 : 1.0;
  if (windowOpacity() != opacity) setWindowOpacity(opacity);
  const bool region = f.WindowRegion.has_value();
  const bool region_changed = region != has_region_ || (region && (f.WindowRegion->width != region_.width ||
                                                                   f.WindowRegion->height != region_.height ||
                                                                   f.WindowRegion->removed != region_.removed));
  if (region_changed) {
    has_region_ = region;
    if (region) {
      region_ = *f.WindowRegion;
      QRegion r(0, 0, region_.width, region_.height);
      for (const auto& [x, y] : region_.removed) r -= QRegion(x, y, 1, 1);
      setMask(r);
    } else {
      region_ = Region{};
      clearMask();
    }
  }
  apply_state();
  const bool showing = !isVisible() && !off_screen_;
  if (showing) show();
  // An owned window stays above its owner (the window manager keeps it there where one
  // runs; without one, raising does); a window that shows comes up with what stands on it.
  if (f.Owner() != owner_ || showing) {
    owner_ = f.Owner();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* other = dynamic_cast<FormWidget*>(top);
      if (!other || other == this || !other->form()) continue;
      if (owner_ && other->form() == owner_ && other->windowHandle() && windowHandle()) {
        windowHandle()->setTransientParent(other->windowHandle());
        raise();
      }
    }
    if (showing) raise_with_popups(*form_, false);
  }
}

void FormWidget::embed(QWidget* host, QRect at, bool shown) {
  if (parentWidget() != host) {
    hide();
    setParent(host);
    // Back to a window of its own, the next sync sets its flags again.
    flags_ = windowFlags();
  }
  if (!host) {
    scroll_ = 0;
    return;
  }
  placing_ = true;
  if (at.isValid() && geometry() != at) setGeometry(at);
  placing_ = false;
  if (isVisible() != shown) setVisible(shown);
  if (shown) raise();
  scroll_ = std::min(scroll_, scroll_limit());
}

int FormWidget::scroll_limit() const {
  if (!form_ || isWindow()) return 0;
  const Form& f = *form_;
  const int content = px(f.BorderStyle == vbBSNone ? f.Height : f.ScaleHeight());
  return std::max(0, content - height());
}

QPoint FormWidget::form_point(QPointF at) const { return at.toPoint() + QPoint(0, scroll_); }

void FormWidget::update_if_changed() {
  if (!form_) return;
  const uint64_t key = paint_key(*form_);
  if (key == painted_key_) return;
  painted_key_ = key;
  update();
  forms::detail::form_check_changed(*form_);
}

void FormWidget::paintEvent(QPaintEvent*) {
  if (!form_) return;
  QPainter p(this);
  // The form may have grown or shrunk since the last scroll.
  const int limit = scroll_limit();
  scroll_ = std::min(scroll_, limit);
  p.translate(0, -scroll_);
  Control* focus = form_->ActiveControl();
  // As on the desktop, a picture button shows the focus once the keyboard is in use.
  if (focus && dynamic_cast<Image*>(focus) && !keyboard_cues_) focus = nullptr;
  paint_form(*this, *form_, p, pressed_, focus ? focus->hWnd() : 0);
  if (limit <= 0) return;
  // Where the view lies in the whole form: a thin bar at the right edge.
  p.resetTransform();
  const int content = height() + limit;
  const int thumb = std::max(12, height() * height() / content);
  const int top = (height() - thumb) * scroll_ / limit;
  p.fillRect(QRect(width() - kScrollBarPx, 0, kScrollBarPx, height()), QColor(225, 225, 225));
  p.fillRect(QRect(width() - kScrollBarPx, top, kScrollBarPx, thumb), QColor(160, 160, 160));
}

void FormWidget::press_on(Control* c, QPoint at, int button, int shift) {
  const QRect r = control_rect(*c);
  const float x = static_cast<float>((at.x() - r.x()) * TwipsPerPixel);
  const float y = static_cast<float>((at.y() - r.y()) * TwipsPerPixel);
  if (focusable(c) && c->Enabled) c->SetFocus();
  c->mouse_down(button, shift, x, y);
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  if (!form_) return;
  const QPoint at = form_point(e->position());
  const int button = button_of(e->button());
  const int shift = shift_state(e->modifiers());
  guarded([&] {
    if (Control* c = control_at(*form_, at)) {
      capture_ = c->hWnd();
      form_captured_ = false;
      if (button == vbLeftButton) pressed_ = c->hWnd();
      press_on(c, at, button, shift);
    } else {
      capture_ = 0;
      form_captured_ = true;
      form_->mouse_down(button, shift, static_cast<float>(at.x() * TwipsPerPixel),
                        static_cast<float>(at.y() * TwipsPerPixel));
    }
  });
  update();
}

void FormWidget::hover(plat::Hwnd over) {
  if (over == hover_) return;
  const plat::Hwnd left = hover_;
  hover_ = over;
  if (Control* c = Control_From_Hwnd(left)) guarded([&] { c->mouse_leave(); });
}

void FormWidget::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (form_) hover(0);
}

bool FormWidget::focusNextPrevChild(bool next) {
  // Tab on a skinned dialog moves between its picture buttons, which the form does itself.
  if (form_ && (!form_->Key_Buttons.empty() || form_->Cancel_Button)) return false;
  return QWidget::focusNextPrevChild(next);
}

void FormWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!form_) return;
  const QPoint at = form_point(e->position());
  const int buttons = buttons_of(e->buttons());
  const int shift = shift_state(e->modifiers());
  guarded([&] {
    Control* c = capture_ ? Control_From_Hwnd(capture_) : nullptr;
    if (!c && !form_captured_) c = control_at(*form_, at);
    if (!capture_) hover(c ? c->hWnd() : 0);
    if (!form_) return;
    tip_follow(this, c, at, scroll_);
    if (c) {
      const QRect r = control_rect(*c);
      c->mouse_move(buttons, shift, static_cast<float>((at.x() - r.x()) * TwipsPerPixel),
                    static_cast<float>((at.y() - r.y()) * TwipsPerPixel));
      setCursor(cursor_over(*c));
    } else if (form_) {
      form_->mouse_move(buttons, shift, static_cast<float>(at.x() * TwipsPerPixel),
                        static_cast<float>(at.y() * TwipsPerPixel));
      setCursor(Qt::ArrowCursor);
    }
  });
}

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!form_) return;
  const QPoint at = form_point(e->position());
  const int button = button_of(e->button());
  const int shift = shift_state(e->modifiers());
  const plat::Hwnd captured = capture_;
  const bool form_captured = form_captured_;
  capture_ = 0;
  form_captured_ = false;
  pressed_ = 0;
  guarded([&] {
    if (Control* c = captured ? Control_From_Hwnd(captured) : nullptr) {
      const QRect r = control_rect(*c);
      c->mouse_up(button, shift, static_cast<float>((at.x() - r.x()) * TwipsPerPixel),
                  static_cast<float>((at.y() - r.y()) * TwipsPerPixel));
      if (button != vbLeftButton || !form_ || !r.contains(at) || Control_From_Hwnd(captured) != c) return;
      // What a click on each kind of control does.
      if (auto* check = dynamic_cast<CheckBox*>(c)) {
        check->toggle();
      } else if (auto* option = dynamic_cast<OptionButton*>(c)) {
        option->choose();
      } else if (auto* list = dynamic_cast<ListBox*>(c)) {
        const QRect bar = list_hbar(*list, r);
        const int row = list_row(*list, at.y() - r.y());
        if (bar.contains(at)) {
          // The horizontal bar: a third of the list's width to the side clicked.
          const int step = std::max(8, bar.width() / 3);
          list->ScrollLeft = std::clamp(list->ScrollLeft + (at.x() < bar.center().x() ? -step : step), 0,
                                        list_hscroll_max(*list, r));
        } else if (row < list->ListCount()) {
          if (list->MultiSelect) {
            list->set_Selected(row, !list->Selected(row));
            list->click();
          } else {
            list->pick(row);
          }
        }
      } else if (auto* combo = dynamic_cast<ComboBox*>(c)) {
        QMenu menu;
        for (int i = 0; i < combo->ListCount(); ++i) menu.addAction(qtext(combo->List(i)))->setData(i);
        menu.setMinimumWidth(r.width());
        if (QAction* a = menu.exec(mapToGlobal(r.bottomLeft() - QPoint(0, scroll_)))) combo->pick(a->data().toInt());
      } else if (auto* bar = dynamic_cast<VScrollBar*>(c)) {
        bar->Value = bar->Value + (at.y() - r.y() < r.height() / 2 ? -bar->SmallChange : bar->SmallChange);
      } else {
        c->click();
      }
    } else if (form_captured && form_) {
      form_->mouse_up(button, shift, static_cast<float>(at.x() * TwipsPerPixel),
                      static_cast<float>(at.y() * TwipsPerPixel));
      if (button == vbLeftButton && form_ && rect().contains(at - QPoint(0, scroll_))) form_->click();
    }
  });
  update();
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!form_) return;
  const QPoint at = form_point(e->position());
  guarded([&] {
    if (Control* c = control_at(*form_, at)) {
      c->dbl_click();
    } else {
      form_->dbl_click();
    }
  });
}

void FormWidget::wheelEvent(QWheelEvent* e) {
  if (!form_) return;
  const int delta = e->angleDelta().y();
  if (auto* list = dynamic_cast<ListBox*>(control_at(*form_, form_point(e->position())))) {
    const QRect r = control_rect(*list);
    if (e->angleDelta().x() != 0 && !list_hbar(*list, r).isEmpty()) {
      const int step = e->angleDelta().x() > 0 ? -8 : 8;
      list->ScrollLeft = std::clamp(list->ScrollLeft + step, 0, list_hscroll_max(*list, r));
    } else if (delta != 0) {
      const int step = delta > 0 ? -1 : 1;
      list->TopIndex = std::clamp(list->TopIndex + step, 0, std::max(0, list->ListCount() - 1));
    }
    update();
    return;
  }
  // A page control taller than its box on the page (the checklist) scrolls inside the box.
  const int limit = scroll_limit();
  if (limit <= 0 || delta == 0) {
    e->ignore();
    return;
  }
  const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
  scroll_ = std::clamp(scroll_ - notches * kWheelStepPx, 0, limit);
  update();
}

void FormWidget::type_into(Control* c, QKeyEvent* e) {
  auto* box = dynamic_cast<TextBox*>(c);
  auto* combo = dynamic_cast<ComboBox*>(c);
  if ((!box || box->Locked) && (!combo || combo->Style == 2)) return;
  if (!c->Enabled) return;
  Prop<std::string>& text = box ? box->Text : combo->Text;
  if (e->key() == Qt::Key_Backspace) {
    text = drop_last(text.get());
  } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && box && box->MultiLine) {
    text = text.get() + "\r\n";
  } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
    const std::string add = e->text().toStdString();
    if (box && box->MaxLength > 0 && static_cast<int>(QString::fromStdString(text.get()).size()) >= box->MaxLength)
      return;
    text = text.get() + add;
  }
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
  if (!form_) return;
  keyboard_cues_ = true;
  const int code = key_code(e->key());
  const int shift = shift_state(e->modifiers());
  guarded([&] {
    if (code) form_->key_down(code, shift);
    if (!form_) return;
    if (!e->text().isEmpty()) {
      const QChar ch = e->text().at(0);
      if (ch.unicode() < 128) form_->key_press(ch.unicode());
    }
    if (!form_) return;
    Control* focus = form_->ActiveControl();
    if (focus) type_into(focus, e);
    // Enter and Escape press the default and cancel buttons (a skinned dialog's picture
    // buttons answered them already).
    const bool dialog = !form_->Key_Buttons.empty() || form_->Cancel_Button;
    if ((code == vbKeyReturn || code == vbKeyEscape) && !dialog) {
      for (Control* c : form_->AllControls()) {
        auto* b = dynamic_cast<CommandButton*>(c);
        if (b && control_shown(*b) && (code == vbKeyReturn ? b->Default : b->Cancel)) {
          b->click();
          break;
        }
      }
    } else if (code == 32 && focus && (dynamic_cast<CommandButton*>(focus) || dynamic_cast<CheckBox*>(focus))) {
      if (auto* check = dynamic_cast<CheckBox*>(focus)) {
        check->toggle();
      } else {
        focus->click();
      }
    }
  });
  update();
}

void FormWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!form_ || e->isAutoRepeat()) return;
  const int code = key_code(e->key());
  const int shift = shift_state(e->modifiers());
  if (code) guarded([&] { form_->key_up(code, shift); });
}

void FormWidget::closeEvent(QCloseEvent* e) {
  // The window manager's close (Alt+F4, the close box): the form decides in QueryUnload.
  e->ignore();
  if (form_) guarded([&] { form_->close(); });
}

void FormWidget::apply_state() {
  const bool want = form_->WindowState == vbMinimized;
  if (want == minimized_) return;
  minimized_ = want;
  stating_ = true;
  if (want) {
    showMinimized();
    // Where no window manager takes the window off the screen (a bare X server), it goes
    // itself, as a minimised window does.
    QTimer::singleShot(kIconifyWaitMs, this, [this] {
      if (!form_ || !minimized_ || !windowHandle() || !windowHandle()->isExposed()) return;
      off_screen_ = true;
      stating_ = true;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
      stating_ = false;
    });
  } else if (off_screen_) {
    off_screen_ = false;
    show();
    raise_with_popups(*form_, true);
  } else {
    showNormal();
    raise_with_popups(*form_, true);
  }
  stating_ = false;
}

void FormWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A window that takes no input hands its activation on to the window standing on it, as a
  // locked main window does to its popup.
  if (e->type() == QEvent::ActivationChange && form_ && isWindow() && isActiveWindow() && !isEnabled()) {
    QTimer::singleShot(0, this, [this] {
      if (form_ && isActiveWindow() && !isEnabled()) guarded([&] { activate_popup_of(*form_); });
    });
    return;
  }
  if (e->type() != QEvent::WindowStateChange || !form_ || stating_) return;
  // The window manager minimised or restored the window: the form hears of it; a window
  // without a minimise box (a locked main window) comes back at once.
  const int state = isMinimized() ? vbMinimized : vbNormal;
  if (state == form_->WindowState) return;
  bool taken = false;
  guarded([&] { taken = form_->set_window_state(state); });
  if (taken) {
    minimized_ = state == vbMinimized;
  } else if (state == vbMinimized) {
    QTimer::singleShot(0, this, [this] {
      if (form_ && isMinimized()) showNormal();
    });
  }
}

void FormWidget::moveEvent(QMoveEvent* e) {
  // A move by the window manager is the user's: the form learns its new place.
  if (form_ && !placing_ && isVisible()) {
    form_->Left = e->pos().x() * TwipsPerPixel;
    form_->Top = e->pos().y() * TwipsPerPixel;
  }
}

int key_code(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

}  // namespace forms::qt
