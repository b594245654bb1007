/*
 * Draws a form and its controls through QPainter and the Qt style, computes a hash by which a
 * caller can tell whether the picture would change, and finds the control under a point.
 * paint_form fills the surface and then lets paint_level walk down the containers; paint_control
 * builds a Canvas for each control it is given and with_drawn picks the painter for its kind.
 * paint_key goes through the same with_drawn, but feeds the values to a Digest instead of a
 * painter. control_at walks the levels in the opposite order to paint_level, and both take places
 * from control_rect, so a change to the layering or the skipped kinds has to be made in both.
 */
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
  // The save and restore keep the caller's pen. In each ring the light lines come after the dark
  // ones, so the bottom left and top right corners they share end up light.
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

// Starts from the application's palette and replaces only the text and background roles, so
// shadows, highlights and the like stay those of the desktop. The Button role is left alone too;
// paint_button sets it itself.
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

// Any value other than 1 and 2 falls back to the left. Only the horizontal part is returned, so
// the caller adds the vertical flag.
int align_of(int alignment) {
  switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// A control being drawn: the window's painter and style, where the control lies and the state
// of the window's pointer and keyboard. The control itself is seen only as a Control (what
// every control draws from: its place, Enabled, colours and font, in the digest for all);
// what its kind adds reaches its painter only as the values with_drawn hands it.
struct Canvas {
  QWidget& w;
  QPainter& p;
  const Control& c;
  // Given by control_rect: in pixels from the form's corner, not from the container's, so painters
  // use it without adding offsets.
  QRect r;
  bool focused;
  bool pressed;
};

void paint_label(Canvas& k, const std::string& caption, int alignment, int back_style, int border_style) {
  QPainter& p = k.p;
  // With back_style 0 nothing is filled, and what was drawn earlier shows through between the
  // letters.
  if (back_style != 0) p.fillRect(k.r, to_qcolor(k.c.BackColor));
  p.setFont(to_qfont(k.c.Font));
  // A disabled control gets grey text whatever its ForeColor; paint_text_box does the same.
  p.setPen(k.c.Enabled ? to_qcolor(k.c.ForeColor) : QColor(128, 128, 128));
  // A label breaks its text at words within its width, as the forms' labels do.
  p.drawText(k.r, align_of(alignment) | Qt::AlignTop | Qt::TextWordWrap, qtext(caption));
  if (border_style == 1) sunken_edge(p, k.r.adjusted(0, 0, -1, -1));
}

void paint_picture(QPainter& p, const Picture& pic, const QRect& r, bool stretch) {
  const QImage img = to_qimage(pic);
  // An empty picture, or one that could not be loaded, gives a null image and leaves the area as
  // it was.
  if (img.isNull()) return;
  if (stretch) {
    p.drawImage(r, img);
  } else {
    // Drawn at its natural size without a clip of its own: a larger image reaches beyond r unless
    // the caller has set a clip, as paint_picture_box does.
    p.drawImage(r.topLeft(), img);
  }
}

void paint_image(Canvas& k, const Picture& picture, bool stretch) {
  paint_picture(k.p, picture, k.r, stretch);
  // A picture button a person reached with Tab shows the focus.
  if (!k.focused) return;
  k.p.save();
  k.p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
  k.p.setBrush(Qt::NoBrush);
  // drawRect with a one pixel pen covers one pixel more than the rectangle's width and height. For
  // a control 20 wide the adjusted rectangle starts at 1 and is 17 wide, so the outline covers 1
  // to 18 and stays one pixel inside on both sides.
  k.p.drawRect(k.r.adjusted(1, 1, -2, -2));
  k.p.restore();
}

void paint_picture_box(Canvas& k, const Picture& picture, int border_style) {
  k.p.fillRect(k.r, to_qcolor(k.c.BackColor));
  k.p.save();
  // The picture is not scaled, so the clip cuts off what exceeds the box. The edge is drawn after
  // the restore and so lies over the picture.
  k.p.setClipRect(k.r);
  paint_picture(k.p, picture, k.r, false);
  k.p.restore();
  if (border_style == 1) sunken_edge(k.p, k.r.adjusted(0, 0, -1, -1));
}

void paint_button(Canvas& k, const std::string& caption, int style, const Picture& picture) {
  QStyleOptionButton o;
  // initFrom fills the option from the whole form's widget, including its rectangle, state,
  // palette and font metrics. The control's own values must therefore be assigned after it, or
  // they would be overwritten.
  o.initFrom(&k.w);
  o.rect = k.r;
  o.state = state_of(k.c, k.focused) | (k.pressed ? QStyle::State_Sunken : QStyle::State_Raised);
  o.palette = palette_of(k.c);
  o.palette.setColor(QPalette::Button, to_qcolor(k.c.BackColor));
  // Both conditions are needed for a graphical button: style 1 without a picture is drawn as an
  // ordinary one with its caption. With a picture only the bevel is drawn by the style, and the
  // caption is left out.
  if (style == 1 && picture) {
    k.w.style()->drawControl(QStyle::CE_PushButtonBevel, &o, &k.p, &k.w);
    const QImage img = to_qimage(picture);
    // Centres the image by its own half size: in a button 100 wide starting at 0 the centre is 49,
    // so an image 32 wide starts at 33.
    k.p.drawImage(k.r.center() - QPoint(img.width() / 2, img.height() / 2), img);
    return;
  }
  o.text = qtext(caption);
  k.p.setFont(to_qfont(k.c.Font));
  // Taken after setFont, so that the style measures the caption with the font it is drawn in
  // rather than the widget's.
  o.fontMetrics = k.p.fontMetrics();
  k.w.style()->drawControl(QStyle::CE_PushButton, &o, &k.p, &k.w);
}

// A check box or an option button: its box (or circle) in a state, and its caption.
void paint_check(Canvas& k, const std::string& caption, QStyle::State state, QStyle::ControlElement element) {
  k.p.fillRect(k.r, to_qcolor(k.c.BackColor));
  QStyleOptionButton o;
  o.initFrom(&k.w);
  o.rect = k.r;
  // The mark (on, off or undecided) comes in from the caller and is combined with the enabled and
  // focus flags, which lets check boxes and option buttons share this code.
  o.state = state_of(k.c, k.focused) | state;
  o.palette = palette_of(k.c);
  k.p.setFont(to_qfont(k.c.Font));
  o.fontMetrics = k.p.fontMetrics();
  o.text = qtext(caption);
  k.w.style()->drawControl(element, &o, &k.p, &k.w);
}

void paint_check_box(Canvas& k, const std::string& caption, int value) {
  // 1 is checked and 2 the undecided third state; any other value is drawn unchecked.
  paint_check(k, caption,
              value == 1   ? QStyle::State_On
              : value == 2 ? QStyle::State_NoChange
                           : QStyle::State_Off,
              QStyle::CE_CheckBox);
}

void paint_option(Canvas& k, const std::string& caption, bool value) {
  paint_check(k, caption, value ? QStyle::State_On : QStyle::State_Off, QStyle::CE_RadioButton);
}

void paint_text_box(Canvas& k, const std::string& text, int border_style, bool multi_line, bool locked) {
  QPainter& p = k.p;
  p.fillRect(k.r, to_qcolor(k.c.BackColor));
  if (border_style != 0) sunken_edge(p, k.r.adjusted(0, 0, -1, -1));
  p.setFont(to_qfont(k.c.Font));
  p.setPen(k.c.Enabled ? to_qcolor(k.c.ForeColor) : QColor(128, 128, 128));
  // Keeps the text clear of the two pixel edge when there is one; without an edge one pixel at
  // either side is enough.
  const QRect in = border_style != 0 ? k.r.adjusted(4, 3, -4, -3) : k.r.adjusted(1, 0, -1, 0);
  const int flags = Qt::AlignLeft | (multi_line ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter);
  QRect used;
  // Also reports the rectangle the text took up, which places the caret below. For an empty text
  // Qt draws nothing and leaves it null.
  p.drawText(in, flags, qtext(text), &used);
  if (k.focused && !locked) {
    // An empty text puts the caret at the left margin, any other text one pixel to the right of
    // its bounding rectangle. A locked box shows no caret even with the focus.
    const int x = used.isNull() ? in.left() : used.right() + 1;
    p.drawLine(x, in.top() + 1, x, in.bottom() - 1);
  }
}

// The format of each character of a rich text box.
std::vector<RichTextBox::Format> formats_of(const RichTextBox& t) {
  // Reads one format per character position into a plain list, so that painter and digest work on
  // the same values.
  std::vector<RichTextBox::Format> out;
  out.reserve(static_cast<size_t>(t.length()));
  for (int i = 0; i < t.length(); ++i) out.push_back(t.format_at(i));
  return out;
}

void paint_rich_text(Canvas& k, const std::string& text, const std::vector<RichTextBox::Format>& formats) {
  const QRect& r = k.r;
  k.p.fillRect(r, to_qcolor(k.c.BackColor));
  sunken_edge(k.p, r.adjusted(0, 0, -1, -1));
  // One run per stretch of equally formatted characters; positions count characters, CR LF two.
  QTextDocument doc;
  doc.setDocumentMargin(2);
  doc.setDefaultFont(to_qfont(k.c.Font));
  // The same six pixels are taken off the width in drawContents below; the two must agree, or
  // wrapped lines would be cut off or break too early.
  doc.setTextWidth(r.width() - 6);
  QTextCursor cur(&doc);
  // In UTF-32 each code point is one element, so the index i serves for formats as well; in UTF-16
  // a character outside the basic plane would take two and shift all that follow.
  const std::u32string chars = QString::fromStdString(text).toStdU32String();
  bool block_start = true;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t ch = chars[i];
    // A carriage return draws nothing but still uses up an index. In "a\r\nb" the b is at 3 and
    // takes formats[3].
    if (ch == U'\r') continue;
    // A list of formats shorter than the text is allowed: the remaining characters get a default
    // Format.
    const RichTextBox::Format f = i < formats.size() ? formats[i] : RichTextBox::Format{};
    // The indent belongs to the paragraph and is taken from its first character; for an empty line
    // that is the line feed itself.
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
    QFont font = to_qfont(k.c.Font);
    font.setBold(f.bold);
    // Points to pixels at 96 per inch, rounded: size 10 gives 13.33 and so 13, size 12 gives 16.
    // The lower bound of 1 is there because Qt takes only pixel sizes above zero.
    font.setPixelSize(std::max(1, static_cast<int>(f.size * 96.0 / 72.0 + 0.5)));
    cf.setFont(font);
    cf.setForeground(to_qcolor(f.color));
    cur.insertText(QString::fromUcs4(&ch, 1), cf);
  }
  k.p.save();
  // Moves the document's origin inside the edge; drawContents clips to the rectangle given in
  // these moved coordinates.
  k.p.translate(r.topLeft() + QPoint(3, 2));
  doc.drawContents(&k.p, QRectF(0, 0, r.width() - 6, r.height() - 4));
  k.p.restore();
}

// A list box's horizontal bar and how far its items scroll, for an extent of its items.
constexpr int kListBar = 16;

// Returns an empty rectangle when the items fit between the edges or the box is too low to hold a
// bar. For a box of 100 by 80 at (0, 0) and an extent of 150 the bar is 96 wide, starts at (2, 62)
// and ends at row 77, leaving the two edge rows free.
QRect hbar_of(int extent, const QRect& r) {
  if (extent <= r.width() - 4 || r.height() <= kListBar + 4) return {};
  return QRect(r.left() + 2, r.bottom() - 1 - kListBar, r.width() - 4, kListBar);
}

// The part of the extent that does not fit: 150 in a box 100 wide leaves 150 - 96 = 54, and 0 when
// all of it fits.
int hscroll_max_of(int extent, const QRect& r) { return std::max(0, extent - (r.width() - 4)); }

std::vector<std::string> items_of(const ListBox& l) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(l.ListCount()));
  for (int i = 0; i < l.ListCount(); ++i) out.push_back(l.List(i));
  return out;
}

// Runs parallel to items_of by index; paint_list treats an index beyond its end as not selected.
std::vector<bool> selected_of(const ListBox& l) {
  std::vector<bool> out;
  out.reserve(static_cast<size_t>(l.ListCount()));
  for (int i = 0; i < l.ListCount(); ++i) out.push_back(l.Selected(i));
  return out;
}

void paint_list(Canvas& k, const std::vector<std::string>& items, const std::vector<bool>& selected, int top_index,
                int scroll_left, int extent) {
  QPainter& p = k.p;
  const QRect& r = k.r;
  p.fillRect(r, to_qcolor(k.c.BackColor));
  sunken_edge(p, r.adjusted(0, 0, -1, -1));
  const QFont font = to_qfont(k.c.Font);
  p.setFont(font);
  // At least 1, because the row loop advances y by h and relies on that to reach the bottom.
  const int h = std::max(1, QFontMetrics(font).height());
  const QRect bar = hbar_of(extent, r);
  // ScrollLeft may lie outside the range, for instance after the extent shrank, so it is limited
  // here for the rows and the bar alike.
  const int left = std::clamp(scroll_left, 0, hscroll_max_of(extent, r));
  const QRect shown = bar.isEmpty() ? r : r.adjusted(0, 0, 0, -bar.height());
  p.save();
  p.setClipRect(shown.adjusted(2, 2, -2, -2));
  int y = r.top() + 2;
  // The row spans the larger of the view and the extent, so a selected item's highlight fills the
  // view at any scroll position. With extent 150 scrolled by 54 in a box 100 wide, it runs from
  // -52 to 97, just up to the right edge.
  const int row_width = std::max(r.width() - 4, extent);
  const int count = static_cast<int>(items.size());
  // A negative top index starts at the first item. The last row may be only partly visible; the
  // clip cuts it off above the bar or the edge.
  for (int i = std::max(0, top_index); i < count && y < shown.bottom(); ++i, y += h) {
    const QRect row(r.left() + 2 - left, y, row_width, h);
    if (i < static_cast<int>(selected.size()) && selected[i]) {
      p.fillRect(row, QColor(49, 106, 197));
      p.setPen(Qt::white);
    } else {
      p.setPen(to_qcolor(k.c.ForeColor));
    }
    p.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qtext(items[i]));
  }
  p.restore();
  if (bar.isEmpty()) return;
  QStyleOptionSlider o;
  o.initFrom(&k.w);
  // Placed at the origin and moved by the translate below, for the same reason as in paint_scroll.
  o.rect = QRect(QPoint(0, 0), bar.size());
  o.orientation = Qt::Horizontal;
  o.minimum = 0;
  o.maximum = hscroll_max_of(extent, r);
  o.sliderPosition = o.sliderValue = left;
  o.singleStep = 8;
  // The page is the visible width. Together with the maximum it gives the slider its proportion:
  // 96 of 54 + 96 = 150.
  o.pageStep = std::max(1, r.width() - 4);
  o.state = state_of(k.c, false);
  o.subControls = QStyle::SC_All;
  p.save();
  p.translate(bar.topLeft());
  k.w.style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, &k.w);
  p.restore();
}

void paint_combo(Canvas& k, const std::string& text) {
  QStyleOptionComboBox o;
  o.initFrom(&k.w);
  o.rect = k.r;
  o.state = state_of(k.c, k.focused);
  o.palette = palette_of(k.c);
  // Drawn as a drop-down list: the style draws the text of a list, not of an edit field.
  o.editable = false;
  o.currentText = qtext(text);
  k.p.setFont(to_qfont(k.c.Font));
  o.fontMetrics = k.p.fontMetrics();
  // The style draws a combo box in two steps: this call gives the frame and arrow, the next one
  // the text, which has to come second to lie on top.
  k.w.style()->drawComplexControl(QStyle::CC_ComboBox, &o, &k.p, &k.w);
  k.w.style()->drawControl(QStyle::CE_ComboBoxLabel, &o, &k.p, &k.w);
}

void paint_frame(Canvas& k, const std::string& caption, int border_style) {
  QPainter& p = k.p;
  const QRect& r = k.r;
  p.fillRect(r, to_qcolor(k.c.BackColor));
  p.setFont(to_qfont(k.c.Font));
  // The border starts half a text line down, so that it runs through the middle of the caption.
  const int top = p.fontMetrics().height() / 2;
  if (border_style != 0) {
    // Two pixels are taken off at the right and bottom: one for drawRect's extra pixel, one for
    // the white copy shifted by (1, 1). In a frame 100 wide the grey lines cover 0 to 98 and the
    // white ones 1 to 99.
    const QRect box = r.adjusted(0, top, -2, -2);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box);
    p.setPen(Qt::white);
    p.drawRect(box.translated(1, 1));
  }
  if (!caption.empty()) {
    const QString shown = qtext(caption);
    const QRect text(r.left() + 8, r.top(), p.fontMetrics().horizontalAdvance(shown) + 4, p.fontMetrics().height());
    // Wipes the border behind the caption, so it must come after the border and before the text.
    p.fillRect(text, to_qcolor(k.c.BackColor));
    p.setPen(to_qcolor(k.c.ForeColor));
    p.drawText(text, Qt::AlignCenter, shown);
  }
}

void paint_line(Canvas& k, int x1, int y1, int x2, int y2, Color border_color, int border_width) {
  // The ends are given within the container: its place (and its containers') is added.
  int dx = 0, dy = 0;
  // The offsets are summed in the controls' own units and px is applied to the total, as in
  // control_rect, so a line keeps in step with its neighbours. The Canvas rectangle is not used
  // here.
  for (const Control* in = k.c.Container; in; in = in->Container) dx += in->Left, dy += in->Top;
  k.p.setPen(QPen(to_qcolor(border_color), std::max(1, border_width)));
  k.p.drawLine(px(x1 + dx), px(y1 + dy), px(x2 + dx), px(y2 + dy));
}

void paint_shape(Canvas& k, int shape, Color fill_color, int fill_style, Color border_color, int border_style,
                 int border_width, int back_style) {
  QPainter& p = k.p;
  QRect box = k.r.adjusted(0, 0, -1, -1);
  // These shapes keep equal sides: the shorter side counts and the result is centred. A box of 101
  // by 41 becomes 41 by 41, starting 30 from the left.
  if (shape == 1 || shape == 3 || shape == 5) {
    const int side = std::min(box.width(), box.height());
    box = QRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  }
  // The fill colour wins when fill_style is 0; otherwise an opaque back_style shows BackColor, and
  // failing both the shape is hollow.
  QBrush brush = Qt::NoBrush;
  if (fill_style == 0) {
    brush = QBrush(to_qcolor(fill_color));
  } else if (back_style == 1) {
    brush = QBrush(to_qcolor(k.c.BackColor));
  }
  QPen pen = border_style == 0 ? QPen(Qt::NoPen) : QPen(to_qcolor(border_color), std::max(1, border_width));
  p.save();
  // Smooths the ellipses and rounded corners; the straight sides of shapes 0 and 1 stay sharp.
  p.setRenderHint(QPainter::Antialiasing, shape >= 2);
  p.setPen(pen);
  p.setBrush(brush);
  if (shape == 2 || shape == 3) {
    p.drawEllipse(box);
  } else if (shape == 4 || shape == 5) {
    // The corner radii are an eighth of each side: a box of 80 by 40 gets 10 and 5.
    p.drawRoundedRect(box, box.width() / 8.0, box.height() / 8.0);
  } else {
    p.drawRect(box);
  }
  p.restore();
}

void paint_scroll(Canvas& k, int min, int max, int small_change, int large_change, int value) {
  QStyleOptionSlider o;
  o.initFrom(&k.w);
  // The style places the arrows from the rectangle's origin: drawn at (0, 0), moved there.
  o.rect = QRect(QPoint(0, 0), k.r.size());
  o.orientation = Qt::Vertical;
  // The option needs an ascending range, while a control may have Min above Max: Min 100 and Max 0
  // are drawn as 0 to 100.
  o.minimum = std::min(min, max);
  o.maximum = std::max(min, max);
  o.sliderPosition = value;
  o.sliderValue = value;
  o.singleStep = small_change;
  o.pageStep = large_change;
  o.state = state_of(k.c, false);
  o.subControls = QStyle::SC_All;
  k.p.save();
  k.p.translate(k.r.topLeft());
  k.w.style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &k.p, &k.w);
  k.p.restore();
}

void paint_browser(Canvas& k, const std::string& location) {
  QPainter& p = k.p;
  p.fillRect(k.r, Qt::white);
  sunken_edge(p, k.r.adjusted(0, 0, -1, -1));
  p.setPen(QColor(128, 128, 128));
  p.setFont(to_qfont(k.c.Font));
  p.drawText(k.r.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qtext(location));
}

// What each kind of control draws beyond what every control has, in one place for the painter
// and the repaint digest: calls use(painter, values...) with the kind's painter and the values
// it draws. paint_control draws with them, paint_key hashes them, so a value that reaches a
// painter is in the digest. A kind not listed draws nothing (timers, menus).
template <class Use>
void with_drawn(const Control& c, Use&& use) {
  // The first cast that succeeds decides, so a class derived from another one listed here has to
  // be tested before it. Each value handed over needs a type that both its painter and an add of
  // Digest accept.
  if (auto* l = dynamic_cast<const Label*>(&c)) {
    use(paint_label, l->Caption.get(), l->Alignment, l->BackStyle, l->BorderStyle);
  } else if (auto* i = dynamic_cast<const Image*>(&c)) {
    use(paint_image, i->Picture, i->Stretch);
  } else if (auto* pb = dynamic_cast<const PictureBox*>(&c)) {
    use(paint_picture_box, pb->Picture, pb->BorderStyle);
  } else if (auto* b = dynamic_cast<const CommandButton*>(&c)) {
    use(paint_button, b->Caption, b->Style, b->Picture);
  } else if (auto* check = dynamic_cast<const CheckBox*>(&c)) {
    use(paint_check_box, check->Caption, check->Value.get());
  } else if (auto* option = dynamic_cast<const OptionButton*>(&c)) {
    use(paint_option, option->Caption, option->Value.get());
  } else if (auto* t = dynamic_cast<const TextBox*>(&c)) {
    use(paint_text_box, t->Text.get(), t->BorderStyle, t->MultiLine, t->Locked);
  } else if (auto* rt = dynamic_cast<const RichTextBox*>(&c)) {
    use(paint_rich_text, rt->Text(), formats_of(*rt));
  } else if (auto* lb = dynamic_cast<const ListBox*>(&c)) {
    use(paint_list, items_of(*lb), selected_of(*lb), lb->TopIndex, lb->ScrollLeft, lb->HorizontalExtent);
  } else if (auto* cb = dynamic_cast<const ComboBox*>(&c)) {
    use(paint_combo, cb->Text.get());
  } else if (auto* f = dynamic_cast<const Frame*>(&c)) {
    use(paint_frame, f->Caption, f->BorderStyle);
  } else if (auto* line = dynamic_cast<const Line*>(&c)) {
    use(paint_line, line->X1, line->Y1, line->X2, line->Y2, line->BorderColor, line->BorderWidth);
  } else if (auto* s = dynamic_cast<const Shape*>(&c)) {
    use(paint_shape, s->Shape_, s->FillColor, s->FillStyle, s->BorderColor, s->BorderStyle, s->BorderWidth,
        s->BackStyle);
  } else if (auto* v = dynamic_cast<const VScrollBar*>(&c)) {
    use(paint_scroll, v->Min, v->Max, v->SmallChange, v->LargeChange, v->Value.get());
  } else if (auto* wb = dynamic_cast<const WebBrowser*>(&c)) {
    use(paint_browser, wb->LocationURL());
  }
}

void paint_control(QWidget& w, QPainter& p, const Control& c, plat::Hwnd pressed, plat::Hwnd focused) {
  // Focus and press are found by comparing window handles, so the caller passes handles and not
  // controls.
  Canvas k{w, p, c, control_rect(c), c.hWnd() == focused, c.hWnd() == pressed};
  // The painter and the number and types of its values differ by kind; the generic lambda puts the
  // Canvas in front of whatever with_drawn supplies.
  with_drawn(c, [&](auto paint, const auto&... values) { paint(k, values...); });
}

// The form's own surface: its colour and its picture at the top left, below the controls.
void paint_surface(QWidget& w, QPainter& p, Color back_color, const Picture& picture) {
  p.fillRect(w.rect(), to_qcolor(back_color));
  const QImage back = to_qimage(picture);
  if (!back.isNull()) p.drawImage(0, 0, back);
}

// What the form's surface draws, for its painter and the digest as with_drawn for a control.
template <class Use>
void with_surface(const Form& f, Use&& use) {
  use(paint_surface, f.BackColor, f.Picture);
}

}  // namespace

// Shares hbar_of with paint_list, so for the same rectangle a caller gets the bar exactly where it
// is drawn.
QRect list_hbar(const ListBox& l, const QRect& r) { return hbar_of(l.HorizontalExtent, r); }

int list_hscroll_max(const ListBox& l, const QRect& r) { return hscroll_max_of(l.HorizontalExtent, r); }

namespace {

// Draws the controls that sit directly in a container (nullptr: the form): the lightweight
// ones first, then those with windows, each container followed by what it holds.
void paint_level(QWidget& w, QPainter& p, const Form& form, Control* level, plat::Hwnd pressed, plat::Hwnd focused) {
  // Pass 0 takes the lightweight controls of this level and pass 1 the rest, so a label never
  // covers a sibling button whatever their order in the form. Within a pass, later controls lie on
  // top.
  for (int pass = 0; pass < 2; ++pass) {
    for (Control* c : form.AllControls()) {
      // An invisible container is skipped before the recursion, so what it holds disappears with
      // it.
      if (c->Container != level || lightweight(*c) != (pass == 0) || !c->Visible) continue;
      if (dynamic_cast<Timer*>(c) || dynamic_cast<Menu*>(c)) continue;
      paint_control(w, p, *c, pressed, focused);
      if (container(*c)) {
        p.save();
        // Intersects with the clip already set, so a container within another stays limited by
        // both. The restore lifts it again before the next sibling is drawn.
        p.setClipRect(control_rect(*c), Qt::IntersectClip);
        paint_level(w, p, form, c, pressed, focused);
        p.restore();
      }
    }
  }
}

// FNV-1a over the values paint_form draws.
class Digest {
 public:
  void add(const void* data, size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
  }
  template <std::integral T>
  void add(T v) {
    // Widened to eight bytes, so a value hashes alike whatever integer type it is stored in.
    const auto wide = static_cast<int64_t>(v);
    add(&wide, sizeof wide);
  }
  void add(double v) { add(&v, sizeof v); }
  void add(std::string_view s) {
    // The length goes in first to keep neighbours apart: otherwise "ab" then "c" would hash like
    // "a" then "bc".
    add(s.size());
    add(s.data(), s.size());
  }
  void add(const std::string& s) { add(std::string_view(s)); }
  void add(const Font& f) {
    add(f.Name);
    add(f.Size);
    // Packs the three flags into one number: bold and underlined without italic gives 1 + 4 = 5.
    add(f.Bold | f.Italic << 1 | f.Underline << 2);
    add(f.Charset);
  }
  // Only the handle counts, not the pixels, and to_qimage keeps its images by handle too: a
  // picture with new content shows only under a new handle.
  void add(const Picture& p) { add(p.Handle()); }
  void add(const RichTextBox::Format& f) {
    add(f.color);
    add(f.bold);
    add(f.size);
    add(f.indent);
  }
  template <class T>
  void add(const std::vector<T>& list) {
    // The count separates adjoining lists, as the length does for strings.
    add(list.size());
    for (const T& v : list) add(v);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// What every control draws from (Canvas), and where it lies among the form's controls.
void add_common(Digest& d, const Control& c) {
  d.add(c.hWnd());
  // The address stands for the container's identity, so moving a control into another one changes
  // the key. It also means that keys can be compared only within one run of the program.
  d.add(reinterpret_cast<intptr_t>(c.Container));
  for (int v : {c.Left, c.Top, c.Width, c.Height}) d.add(v);
  d.add(c.Visible.get());
  d.add(c.Enabled.get());
  d.add(c.ForeColor);
  d.add(c.BackColor);
  d.add(c.Font);
}

}  // namespace

// Controls are hashed in the form's order, so a mere change of order gives a new key, as it can
// change what lies on top. The pressed handle that paint_form takes is not included: a press alone
// leaves the key as it was.
uint64_t paint_key(const Form& form) {
  Digest d;
  // Ignores the painter and adds the values from left to right, an order the comma operator
  // guarantees.
  auto hash = [&](auto, const auto&... values) { (d.add(values), ...); };
  with_surface(form, hash);
  d.add(form.Enabled);
  const Control* focus = form.ActiveControl();
  d.add(focus ? focus->hWnd() : 0);
  for (const Control* c : form.AllControls()) {
    add_common(d, *c);
    with_drawn(*c, hash);
  }
  return d.value();
}

// Left and Top count from the container, so those of each container up to the form are added: a
// control at 300 in a frame at 600 lies at 900 before px converts it.
QRect control_rect(const Control& c) {
  int x = c.Left, y = c.Top;
  for (Control* k = c.Container; k; k = k->Container) {
    x += k->Left;
    y += k->Top;
  }
  return QRect(px(x), px(y), px(c.Width), px(c.Height));
}

// Visible tells only of the control itself; it is really shown when each container around it is
// visible as well. The form's own visibility is not looked at.
bool control_shown(const Control& c) {
  for (const Control* k = &c; k; k = k->Container) {
    if (!k->Visible) return false;
  }
  return true;
}

// Decides the layer for both paint_level and control_at: kinds named here lie below all others of
// the same container.
bool lightweight(const Control& c) {
  return dynamic_cast<const Label*>(&c) || dynamic_cast<const Image*>(&c) || dynamic_cast<const Line*>(&c) ||
         dynamic_cast<const Shape*>(&c);
}

// Only these kinds are descended into. A control whose Container is of another kind would be
// neither drawn nor found by control_at.
bool container(const Control& c) { return dynamic_cast<const Frame*>(&c) || dynamic_cast<const PictureBox*>(&c); }

// The surface comes first since it fills the whole widget and would cover the controls.
void paint_form(QWidget& widget, const Form& form, QPainter& p, plat::Hwnd pressed, plat::Hwnd focused) {
  with_surface(form, [&](auto paint, const auto&... values) { paint(widget, p, values...); });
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
        // A line is drawn but never hit, so a point on it finds whatever lies beneath.
        if (dynamic_cast<Timer*>(c) || dynamic_cast<Menu*>(c) || dynamic_cast<Line*>(c)) continue;
        // Tests the full rectangle, so the corners around a round shape count as the shape. A
        // container that fails it is not searched, which leaves out the parts of its children
        // lying outside it.
        if (!control_rect(*c).contains(at)) continue;
        if (container(*c)) {
          // The innermost control wins; a container is returned only where none of its children is
          // hit.
          if (Control* inner = level(c)) return inner;
        }
        return c;
      }
    }
    return nullptr;
  };
  // Null means the point is on the bare form. Disabled controls are returned like others, so the
  // caller has to check Enabled.
  return level(nullptr);
}

}  // namespace forms::qt
