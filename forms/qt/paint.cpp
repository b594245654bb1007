#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "forms/WebBrowser.h"
#include "forms/qt/internal.h"

namespace forms::qt {

namespace {

// VB's 3D edge of a sunken box (text, list and picture boxes), two pixels.
void sunken_edge(QPainter& p, const QRect& r) {
  p.save();
  p.setPen(QColor(128, 128, 128));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(QColor(255, 255, 255));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  const QRect in = r.adjusted(1, 1, -1, -1);
  p.setPen(QColor(64, 64, 64));
  p.drawLine(in.topLeft(), in.topRight());
  p.drawLine(in.topLeft(), in.bottomLeft());
  p.setPen(QColor(212, 208, 200));
  p.drawLine(in.bottomLeft(), in.bottomRight());
  p.drawLine(in.topRight(), in.bottomRight());
  p.restore();
}

QPalette palette_of(const Control& c) {
  QPalette pal = QApplication::palette();
  pal.setColor(QPalette::WindowText, to_qcolor(c.ForeColor));
  pal.setColor(QPalette::ButtonText, to_qcolor(c.ForeColor));
  pal.setColor(QPalette::Text, to_qcolor(c.ForeColor));
  pal.setColor(QPalette::Window, to_qcolor(c.BackColor));
  pal.setColor(QPalette::Base, to_qcolor(c.BackColor));
  return pal;
}

QStyle::State state_of(const Control& c, bool focused) {
  QStyle::State s = QStyle::State_None;
  if (c.Enabled) s |= QStyle::State_Enabled;
  if (focused) s |= QStyle::State_HasFocus;
  return s;
}

int align_of(int alignment) {
  switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

void paint_label(QPainter& p, const Label& l, const QRect& r) {
  if (l.BackStyle != 0) p.fillRect(r, to_qcolor(l.BackColor));
  p.setFont(to_qfont(l.Font));
  p.setPen(l.Enabled ? to_qcolor(l.ForeColor) : QColor(128, 128, 128));
  // A label breaks its text at words within its width, as the forms' labels do.
  p.drawText(r, align_of(l.Alignment) | Qt::AlignTop | Qt::TextWordWrap, qtext(l.Caption.get()));
  if (l.BorderStyle == 1) sunken_edge(p, r.adjusted(0, 0, -1, -1));
}

void paint_picture(QPainter& p, const Picture& pic, const QRect& r, bool stretch) {
  const QImage img = to_qimage(pic);
  if (img.isNull()) return;
  if (stretch) {
    p.drawImage(r, img);
  } else {
    p.drawImage(r.topLeft(), img);
  }
}

void paint_button(QWidget& w, QPainter& p, const CommandButton& b, const QRect& r, bool pressed, bool focused) {
  QStyleOptionButton o;
  o.initFrom(&w);
  o.rect = r;
  o.state = state_of(b, focused) | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
  o.palette = palette_of(b);
  o.palette.setColor(QPalette::Button, to_qcolor(b.BackColor));
  if (b.Style == 1 && b.Picture) {
    w.style()->drawControl(QStyle::CE_PushButtonBevel, &o, &p, &w);
    const QImage img = to_qimage(b.Picture);
    p.drawImage(r.center() - QPoint(img.width() / 2, img.height() / 2), img);
    return;
  }
  o.text = qtext(b.Caption);
  p.setFont(to_qfont(b.Font));
  o.fontMetrics = p.fontMetrics();
  w.style()->drawControl(QStyle::CE_PushButton, &o, &p, &w);
}

void paint_check(QWidget& w, QPainter& p, const Control& c, const QRect& r, bool focused) {
  p.fillRect(r, to_qcolor(c.BackColor));
  QStyleOptionButton o;
  o.initFrom(&w);
  o.rect = r;
  o.state = state_of(c, focused);
  o.palette = palette_of(c);
  p.setFont(to_qfont(c.Font));
  o.fontMetrics = p.fontMetrics();
  if (auto* check = dynamic_cast<const CheckBox*>(&c)) {
    o.text = qtext(check->Caption);
    o.state |= check->Value == 1 ? QStyle::State_On : check->Value == 2 ? QStyle::State_NoChange : QStyle::State_Off;
    w.style()->drawControl(QStyle::CE_CheckBox, &o, &p, &w);
  } else if (auto* option = dynamic_cast<const OptionButton*>(&c)) {
    o.text = qtext(option->Caption);
    o.state |= option->Value ? QStyle::State_On : QStyle::State_Off;
    w.style()->drawControl(QStyle::CE_RadioButton, &o, &p, &w);
  }
}

void paint_text_box(QPainter& p, const TextBox& t, const QRect& r, bool focused) {
  p.fillRect(r, to_qcolor(t.BackColor));
  if (t.BorderStyle != 0) sunken_edge(p, r.adjusted(0, 0, -1, -1));
  p.setFont(to_qfont(t.Font));
  p.setPen(t.Enabled ? to_qcolor(t.ForeColor) : QColor(128, 128, 128));
  const QRect in = t.BorderStyle != 0 ? r.adjusted(4, 3, -4, -3) : r.adjusted(1, 0, -1, 0);
  const int flags = Qt::AlignLeft | (t.MultiLine ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter);
  QRect used;
  p.drawText(in, flags, qtext(t.Text.get()), &used);
  if (focused && !t.Locked) {
    const int x = used.isNull() ? in.left() : used.right() + 1;
    p.drawLine(x, in.top() + 1, x, in.bottom() - 1);
  }
}

void paint_rich_text(QPainter& p, const RichTextBox& t, const QRect& r) {
  p.fillRect(r, to_qcolor(t.BackColor));
  sunken_edge(p, r.adjusted(0, 0, -1, -1));
  // One run per stretch of equally formatted characters; positions count characters, CR LF two.
  QTextDocument doc;
  doc.setDocumentMargin(2);
  doc.setDefaultFont(to_qfont(t.Font));
  doc.setTextWidth(r.width() - 6);
  QTextCursor cur(&doc);
  const std::u32string chars = QString::fromStdString(t.Text()).toStdU32String();
  bool block_start = true;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t ch = chars[i];
    if (ch == U'\r') continue;
    const RichTextBox::Format f = t.format_at(static_cast<int>(i));
    if (block_start) {
      QTextBlockFormat b;
      b.setLeftMargin(px(f.indent));
      cur.setBlockFormat(b);
      block_start = false;
    }
    if (ch == U'\n') {
      cur.insertBlock();
      block_start = true;
      continue;
    }
    QTextCharFormat cf;
    QFont font = to_qfont(t.Font);
    font.setBold(f.bold);
    font.setPixelSize(std::max(1, static_cast<int>(f.size * 96.0 / 72.0 + 0.5)));
    cf.setFont(font);
    cf.setForeground(to_qcolor(f.color));
    cur.insertText(QString::fromUcs4(&ch, 1), cf);
  }
  p.save();
  p.translate(r.topLeft() + QPoint(3, 2));
  doc.drawContents(&p, QRectF(0, 0, r.width() - 6, r.height() - 4));
  p.restore();
}

void paint_list(QWidget& w, QPainter& p, const ListBox& l, const QRect& r) {
  p.fillRect(r, to_qcolor(l.BackColor));
  sunken_edge(p, r.adjusted(0, 0, -1, -1));
  const QFont font = to_qfont(l.Font);
  p.setFont(font);
  const int h = std::max(1, QFontMetrics(font).height());
  const QRect bar = list_hbar(l, r);
  const int left = std::clamp(l.ScrollLeft, 0, list_hscroll_max(l, r));
  const QRect items = bar.isEmpty() ? r : r.adjusted(0, 0, 0, -bar.height());
  p.save();
  p.setClipRect(items.adjusted(2, 2, -2, -2));
  int y = r.top() + 2;
  const int row_width = std::max(r.width() - 4, l.HorizontalExtent);
  for (int i = std::max(0, l.TopIndex); i < l.ListCount() && y < items.bottom(); ++i, y += h) {
    const QRect row(r.left() + 2 - left, y, row_width, h);
    if (l.Selected(i)) {
      p.fillRect(row, QColor(49, 106, 197));
      p.setPen(Qt::white);
    } else {
      p.setPen(to_qcolor(l.ForeColor));
    }
    p.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qtext(l.List(i)));
  }
  p.restore();
  if (bar.isEmpty()) return;
  QStyleOptionSlider o;
  o.initFrom(&w);
  o.rect = QRect(QPoint(0, 0), bar.size());
  o.orientation = Qt::Horizontal;
  o.minimum = 0;
  o.maximum = list_hscroll_max(l, r);
  o.sliderPosition = o.sliderValue = left;
  o.singleStep = 8;
  o.pageStep = std::max(1, r.width() - 4);
  o.state = state_of(l, false);
  o.subControls = QStyle::SC_All;
  p.save();
  p.translate(bar.topLeft());
  w.style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &w);
  p.restore();
}

void paint_combo(QWidget& w, QPainter& p, const ComboBox& c, const QRect& r, bool focused) {
  QStyleOptionComboBox o;
  o.initFrom(&w);
  o.rect = r;
  o.state = state_of(c, focused);
  o.palette = palette_of(c);
  // Drawn as a drop-down list: the style draws the text of a list, not of an edit field.
  o.editable = false;
  o.currentText = qtext(c.Text.get());
  p.setFont(to_qfont(c.Font));
  o.fontMetrics = p.fontMetrics();
  w.style()->drawComplexControl(QStyle::CC_ComboBox, &o, &p, &w);
  w.style()->drawControl(QStyle::CE_ComboBoxLabel, &o, &p, &w);
}

void paint_frame(QPainter& p, const Frame& f, const QRect& r) {
  p.fillRect(r, to_qcolor(f.BackColor));
  p.setFont(to_qfont(f.Font));
  const int top = p.fontMetrics().height() / 2;
  if (f.BorderStyle != 0) {
    const QRect box = r.adjusted(0, top, -2, -2);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box);
    p.setPen(Qt::white);
    p.drawRect(box.translated(1, 1));
  }
  if (!f.Caption.empty()) {
    const QString caption = qtext(f.Caption);
    const QRect text(r.left() + 8, r.top(), p.fontMetrics().horizontalAdvance(caption) + 4, p.fontMetrics().height());
    p.fillRect(text, to_qcolor(f.BackColor));
    p.setPen(to_qcolor(f.ForeColor));
    p.drawText(text, Qt::AlignCenter, caption);
  }
}

void paint_shape(QPainter& p, const Shape& s, const QRect& r) {
  QRect box = r.adjusted(0, 0, -1, -1);
  if (s.Shape_ == 1 || s.Shape_ == 3 || s.Shape_ == 5) {
    const int side = std::min(box.width(), box.height());
    box = QRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  }
  QBrush brush = Qt::NoBrush;
  if (s.FillStyle == 0) {
    brush = QBrush(to_qcolor(s.FillColor));
  } else if (s.BackStyle == 1) {
    brush = QBrush(to_qcolor(s.BackColor));
  }
  QPen pen = s.BorderStyle == 0 ? QPen(Qt::NoPen) : QPen(to_qcolor(s.BorderColor), std::max(1, s.BorderWidth));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s.Shape_ >= 2);
  p.setPen(pen);
  p.setBrush(brush);
  if (s.Shape_ == 2 || s.Shape_ == 3) {
    p.drawEllipse(box);
  } else if (s.Shape_ == 4 || s.Shape_ == 5) {
    p.drawRoundedRect(box, box.width() / 8.0, box.height() / 8.0);
  } else {
    p.drawRect(box);
  }
  p.restore();
}

void paint_scroll(QWidget& w, QPainter& p, const VScrollBar& s, const QRect& r) {
  QStyleOptionSlider o;
  o.initFrom(&w);
  // The style places the arrows from the rectangle's origin: drawn at (0, 0), moved there.
  o.rect = QRect(QPoint(0, 0), r.size());
  o.orientation = Qt::Vertical;
  o.minimum = std::min(s.Min, s.Max);
  o.maximum = std::max(s.Min, s.Max);
  o.sliderPosition = s.Value;
  o.sliderValue = s.Value;
  o.singleStep = s.SmallChange;
  o.pageStep = s.LargeChange;
  o.state = state_of(s, false);
  o.subControls = QStyle::SC_All;
  p.save();
  p.translate(r.topLeft());
  w.style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &w);
  p.restore();
}

void paint_browser(QPainter& p, const WebBrowser& b, const QRect& r) {
  p.fillRect(r, Qt::white);
  sunken_edge(p, r.adjusted(0, 0, -1, -1));
  p.setPen(QColor(128, 128, 128));
  p.setFont(to_qfont(b.Font));
  p.drawText(r.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qtext(b.LocationURL()));
}

}  // namespace

QRect list_hbar(const ListBox& l, const QRect& r) {
  constexpr int kBar = 16;
  if (l.HorizontalExtent <= r.width() - 4 || r.height() <= kBar + 4) return {};
  return QRect(r.left() + 2, r.bottom() - 1 - kBar, r.width() - 4, kBar);
}

int list_hscroll_max(const ListBox& l, const QRect& r) { return std::max(0, l.HorizontalExtent - (r.width() - 4)); }

namespace {

void paint_control(QWidget& w, QPainter& p, Control& c, plat::Hwnd pressed, plat::Hwnd focused) {
  const QRect r = control_rect(c);
  const bool focus = c.hWnd() == focused;
  if (auto* l = dynamic_cast<Label*>(&c)) {
    paint_label(p, *l, r);
  } else if (auto* i = dynamic_cast<Image*>(&c)) {
    paint_picture(p, i->Picture, r, i->Stretch);
    // A picture button a person reached with Tab shows the focus.
    if (focus) {
      p.save();
      p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(1, 1, -2, -2));
      p.restore();
    }
  } else if (auto* pb = dynamic_cast<PictureBox*>(&c)) {
    p.fillRect(r, to_qcolor(pb->BackColor));
    p.save();
    p.setClipRect(r);
    paint_picture(p, pb->Picture, r, false);
    p.restore();
    if (pb->BorderStyle == 1) sunken_edge(p, r.adjusted(0, 0, -1, -1));
  } else if (auto* b = dynamic_cast<CommandButton*>(&c)) {
    paint_button(w, p, *b, r, c.hWnd() == pressed, focus);
  } else if (dynamic_cast<CheckBox*>(&c) || dynamic_cast<OptionButton*>(&c)) {
    paint_check(w, p, c, r, focus);
  } else if (auto* t = dynamic_cast<TextBox*>(&c)) {
    paint_text_box(p, *t, r, focus);
  } else if (auto* rt = dynamic_cast<RichTextBox*>(&c)) {
    paint_rich_text(p, *rt, r);
  } else if (auto* lb = dynamic_cast<ListBox*>(&c)) {
    paint_list(w, p, *lb, r);
  } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    paint_combo(w, p, *cb, r, focus);
  } else if (auto* f = dynamic_cast<Frame*>(&c)) {
    paint_frame(p, *f, r);
  } else if (auto* line = dynamic_cast<Line*>(&c)) {
    int dx = 0, dy = 0;
    for (Control* k = c.Container; k; k = k->Container) dx += k->Left, dy += k->Top;
    p.setPen(QPen(to_qcolor(line->BorderColor), std::max(1, line->BorderWidth)));
    p.drawLine(px(line->X1 + dx), px(line->Y1 + dy), px(line->X2 + dx), px(line->Y2 + dy));
  } else if (auto* s = dynamic_cast<Shape*>(&c)) {
    paint_shape(p, *s, r);
  } else if (auto* v = dynamic_cast<VScrollBar*>(&c)) {
    paint_scroll(w, p, *v, r);
  } else if (auto* wb = dynamic_cast<WebBrowser*>(&c)) {
    paint_browser(p, *wb, r);
  }
}

// Draws the controls that sit directly in a container (nullptr: the form): the lightweight
// ones first, then those with windows, each container followed by what it holds.
void paint_level(QWidget& w, QPainter& p, const Form& form, Control* level, plat::Hwnd pressed, plat::Hwnd focused) {
  for (int pass = 0; pass < 2; ++pass) {
    for (Control* c : form.AllControls()) {
      if (c->Container != level || lightweight(*c) != (pass == 0) || !c->Visible) continue;
      if (dynamic_cast<Timer*>(c) || dynamic_cast<Menu*>(c)) continue;
      paint_control(w, p, *c, pressed, focused);
      if (container(*c)) {
        p.save();
        p.setClipRect(control_rect(*c), Qt::IntersectClip);
        paint_level(w, p, form, c, pressed, focused);
        p.restore();
      }
    }
  }
}

// FNV-1a over the values paint_form reads.
class Digest {
 public:
  void add(const void* data, size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
  }
  void add(int64_t v) { add(&v, sizeof v); }
  void add(double v) { add(&v, sizeof v); }
  void add(std::string_view s) {
    add(static_cast<int64_t>(s.size()));
    add(s.data(), s.size());
  }
  void add(const Font& f) {
    add(f.Name);
    add(f.Size);
    add(static_cast<int64_t>(f.Bold | f.Italic << 1 | f.Underline << 2));
    add(static_cast<int64_t>(f.Charset));
  }
  void add(const Picture& p) { add(p.Handle()); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

void add_control(Digest& d, const Control& c) {
  d.add(static_cast<int64_t>(c.hWnd()));
  d.add(reinterpret_cast<intptr_t>(c.Container));
  for (int v : {c.Left, c.Top, c.Width, c.Height, static_cast<int>(c.Visible.get()), static_cast<int>(c.Enabled.get()),
                static_cast<int>(c.ForeColor), static_cast<int>(c.BackColor)})
    d.add(static_cast<int64_t>(v));
  d.add(c.Font);
  if (auto* l = dynamic_cast<const Label*>(&c)) {
    d.add(l->Caption.get());
    for (int v : {l->Alignment, l->BackStyle, l->BorderStyle}) d.add(static_cast<int64_t>(v));
  } else if (auto* i = dynamic_cast<const Image*>(&c)) {
    d.add(i->Picture);
    d.add(static_cast<int64_t>(i->Stretch));
  } else if (auto* pb = dynamic_cast<const PictureBox*>(&c)) {
    d.add(pb->Picture);
    d.add(static_cast<int64_t>(pb->BorderStyle));
  } else if (auto* b = dynamic_cast<const CommandButton*>(&c)) {
    d.add(b->Caption);
    d.add(static_cast<int64_t>(b->Style));
    d.add(b->Picture);
  } else if (auto* check = dynamic_cast<const CheckBox*>(&c)) {
    d.add(check->Caption);
    d.add(static_cast<int64_t>(check->Value.get()));
  } else if (auto* option = dynamic_cast<const OptionButton*>(&c)) {
    d.add(option->Caption);
    d.add(static_cast<int64_t>(option->Value.get()));
  } else if (auto* t = dynamic_cast<const TextBox*>(&c)) {
    d.add(t->Text.get());
    for (int v : {t->BorderStyle, static_cast<int>(t->MultiLine), static_cast<int>(t->Locked)})
      d.add(static_cast<int64_t>(v));
  } else if (auto* rt = dynamic_cast<const RichTextBox*>(&c)) {
    d.add(rt->Text());
    for (int i = 0; i < rt->length(); ++i) {
      const RichTextBox::Format f = rt->format_at(i);
      d.add(static_cast<int64_t>(f.color) << 8 | static_cast<int64_t>(f.bold));
      d.add(f.size);
      d.add(static_cast<int64_t>(f.indent));
    }
  } else if (auto* lb = dynamic_cast<const ListBox*>(&c)) {
    for (int v : {lb->TopIndex, lb->ScrollLeft, lb->HorizontalExtent}) d.add(static_cast<int64_t>(v));
    for (int i = 0; i < lb->ListCount(); ++i) {
      d.add(lb->List(i));
      d.add(static_cast<int64_t>(lb->Selected(i)));
    }
  } else if (auto* cb = dynamic_cast<const ComboBox*>(&c)) {
    d.add(cb->Text.get());
  } else if (auto* f = dynamic_cast<const Frame*>(&c)) {
    d.add(f->Caption);
    d.add(static_cast<int64_t>(f->BorderStyle));
  } else if (auto* line = dynamic_cast<const Line*>(&c)) {
    for (int v : {line->X1, line->Y1, line->X2, line->Y2, static_cast<int>(line->BorderColor), line->BorderWidth})
      d.add(static_cast<int64_t>(v));
  } else if (auto* s = dynamic_cast<const Shape*>(&c)) {
    for (int v : {s->Shape_, static_cast<int>(s->FillColor), s->FillStyle, static_cast<int>(s->BorderColor),
                  s->BorderStyle, s->BorderWidth, s->BackStyle})
      d.add(static_cast<int64_t>(v));
  } else if (auto* v = dynamic_cast<const VScrollBar*>(&c)) {
    for (int x : {v->Min, v->Max, v->SmallChange, v->LargeChange, v->Value.get()}) d.add(static_cast<int64_t>(x));
  } else if (auto* wb = dynamic_cast<const WebBrowser*>(&c)) {
    d.add(wb->LocationURL());
  }
}

}  // namespace

uint64_t paint_key(const Form& form) {
  Digest d;
  d.add(static_cast<int64_t>(form.BackColor));
  d.add(form.Picture);
  d.add(static_cast<int64_t>(form.Enabled));
  const Control* focus = form.ActiveControl();
  d.add(static_cast<int64_t>(focus ? focus->hWnd() : 0));
  for (const Control* c : form.AllControls()) add_control(d, *c);
  return d.value();
}

QRect control_rect(const Control& c) {
  int x = c.Left, y = c.Top;
  for (Control* k = c.Container; k; k = k->Container) {
    x += k->Left;
    y += k->Top;
  }
  return QRect(px(x), px(y), px(c.Width), px(c.Height));
}

bool control_shown(const Control& c) {
  for (const Control* k = &c; k; k = k->Container) {
    if (!k->Visible) return false;
  }
  return true;
}

bool lightweight(const Control& c) {
  return dynamic_cast<const Label*>(&c) || dynamic_cast<const Image*>(&c) || dynamic_cast<const Line*>(&c) ||
         dynamic_cast<const Shape*>(&c);
}

bool container(const Control& c) { return dynamic_cast<const Frame*>(&c) || dynamic_cast<const PictureBox*>(&c); }

void paint_form(QWidget& widget, const Form& form, QPainter& p, plat::Hwnd pressed, plat::Hwnd focused) {
  p.fillRect(widget.rect(), to_qcolor(form.BackColor));
  const QImage back = to_qimage(form.Picture);
  if (!back.isNull()) p.drawImage(0, 0, back);
  paint_level(widget, p, form, nullptr, pressed, focused);
}

Control* control_at(const Form& form, QPoint at) {
  // The reverse of the drawing order: what is drawn last lies on top.
  std::function<Control*(Control*)> level = [&](Control* in) -> Control* {
    const auto& all = form.AllControls();
    for (int pass = 1; pass >= 0; --pass) {
      for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Control* c = *it;
        if (c->Container != in || lightweight(*c) != (pass == 0) || !c->Visible) continue;
        if (dynamic_cast<Timer*>(c) || dynamic_cast<Menu*>(c) || dynamic_cast<Line*>(c)) continue;
        if (!control_rect(*c).contains(at)) continue;
        if (container(*c)) {
          if (Control* inner = level(c)) return inner;
        }
        return c;
      }
    }
    return nullptr;
  };
  return level(nullptr);
}

}  // namespace forms::qt
