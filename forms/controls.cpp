/*
 * Implements the behaviour of a form's controls, mostly through handlers that the constructors put
 * on properties. An assignment runs the handler, which checks the value, stores it with set_raw
 * and then raises Change or a click; set_raw runs no handler, so it is also the silent way to
 * write a value. Timers register in the shared state() under an id and work out their own due
 * times. Lists and rich text keep parallel arrays that are edited together. The copy_from methods
 * fill one control from another, writing properties such as Text and Value raw so that no event
 * fires for them.
 */
#include "forms/controls.h"

#include <algorithm>

#include "forms/backend.h"
#include "forms/clock.h"
#include "forms/detail.h"
#include "forms/scope_end.h"
#include "platform/ansi.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace forms {

using detail::state;

namespace {
// The back colour of labels, frames and buttons at design: the button face, as the form's.
constexpr Color kButtonFace = RGB(236, 233, 216);
}  // namespace

// ---- Timer ----

Timer::Timer(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  Visible.set_raw(false);
  auto& s = state();
  id_ = s.next_timer_id++;
  // The map holds a plain pointer, which the destructor takes out again, so finding an id there
  // means that its timer still exists.
  s.timers[id_] = this;
  Enabled.on_set([this](const bool& v) {
    // Setting Enabled to the value it already has leaves the running period alone. Interval below
    // has no such check: setting it starts the period anew, even with the same number.
    if (v == Enabled.get()) return;
    Enabled.set_raw(v);
    rearm();
  });
  Interval.on_set([this](const int& v) {
    Interval.set_raw(v);
    rearm();
  });
}

Timer::~Timer() { state().timers.erase(id_); }

// Starts a fresh period from now, or disarms when Enabled is off, Interval is not positive or the
// form is not loaded. At tick 1000 with an Interval of 250 the timer is due at 1250, whatever was
// left of an earlier period.
void Timer::rearm() {
  if (Enabled && Interval > 0 && Parent().Loaded()) {
    armed_ = true;
    due_ = clock().ticks_ms() + Interval;
    order_ = state().next_order++;
  } else {
    armed_ = false;
  }
}

void Timer::disarm() { armed_ = false; }

void Timer::fire(int64_t now) {
  // Counts from the last due time, not from now, so a late call does not shift the rhythm: due
  // 1000, Interval 100 and now 1050 give 1100. At now 1250 that time has passed too, so the missed
  // ticks are dropped and the next is due at 1350.
  int64_t next = due_ + Interval;
  if (next <= now) next = now + Interval;
  // Stored before Tick runs, so that a handler which changes Interval or Enabled has the last word
  // through rearm().
  due_ = next;
  order_ = state().next_order++;
  // Tick may destroy this timer. The reset therefore captures the id instead of this and clears
  // the flag only if the map still knows the timer.
  const uint64_t id = id_;
  in_event_ = true;
  const Scope_End reset([id] {
    auto& timers = state().timers;
    auto it = timers.find(id);
    if (it != timers.end()) it->second->in_event_ = false;
  });
  if (Tick) Tick();
}

// ---- Label ----

Label::Label(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  BackColor = kButtonFace;
  Caption.on_set([this](const std::string& c) {
    Caption.set_raw(c);
    fit();
  });
}

void Label::fit() {
  if (!AutoSize) return;
  const Form& f = Parent();
  std::string text = Caption.get();
  // On a display the label takes the size its text really has there.
  if (Backend* b = backend()) {
    // With WordWrap the present Width is the limit and only the height follows the text. Without
    // it, or while there is no width to wrap in, the label takes the measured width as well.
    if (const auto extent = b->text_extent(Font, text, WordWrap ? Width : 0)) {
      if (!WordWrap || Width <= 0) Width = extent->first;
      Height = extent->second;
      return;
    }
  }
  std::vector<std::string> lines;
  for (std::string l : plat::split(text, '\n')) {
    // In a text with CR LF line ends the split leaves the CR behind, which would count towards the
    // width.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (WordWrap && Width > 0) {
    int rows = 0;
    for (const std::string& l : lines) {
      const int w = f.TextWidth(l);
      // Rounds up to whole rows: a line of 2500 twips in a Width of 1000 takes (2500 + 999) / 1000
      // = 3. An empty line still takes one row. The estimate goes by total width, not by where
      // words break.
      rows += std::max(1, (w + Width - 1) / Width);
    }
    Height = rows * Form::TextLineTwips;
  } else {
    Width = f.TextWidth(text);
    Height = static_cast<int>(lines.size()) * Form::TextLineTwips;
  }
}

// ---- Image, PictureBox ----

Image::Image(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {}

PictureBox::PictureBox(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {}

int PictureBox::TextWidth(std::string_view text) const { return Parent().TextWidth(text); }
int PictureBox::TextHeight(std::string_view text) const { return Parent().TextHeight(text); }

Color PictureBox::GetPixel(int x, int y) const {
  // x and y are pixels while Width and Height are twips, hence the division. A point outside the
  // box gives CLR_INVALID; inside it, where the picture has no pixel, the back colour counts.
  if (x < 0 || y < 0 || x >= Width / TwipsPerPixel || y >= Height / TwipsPerPixel) return CLR_INVALID;
  const Color c = Picture.pixel(x, y);
  return c == CLR_INVALID ? BackColor : c;
}

// ---- TextBox ----

TextBox::TextBox(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  Text.on_set([this](const std::string& v) {
    // The early return also ends the recursion when a Change handler assigns Text again and
    // settles on one value. The text is stored before Change, so the handler reads the new one.
    if (v == Text.get()) return;
    Text.set_raw(v);
    if (Change) Change();
  });
}

void TextBox::type(std::string_view text) {
  // Acts as input by a person, hence the checks, which an assignment to Text does not go through.
  // The given text replaces the whole content.
  if (Enabled && !Locked) Text = std::string(text);
}

// ---- RichTextBox ----

namespace {

// Decodes UTF-8 to one element per code point, so that positions in the rich text count
// characters, not bytes. The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9. A lead byte at the very end of
// the text is taken as a code point by itself, so the loop moves on by at least one byte.
std::u32string to_u32(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0 && i + 3 < s.size()) {
      cp = (c & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = (c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = (c & 0x1F) << 6 | (s[i + 1] & 0x3F);
      n = 2;
    }
    out += cp;
    i += n;
  }
  return out;
}

std::string to_u8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) plat::utf8_append(out, cp);
  return out;
}

// Folds A to Z only; other letters, accented ones included, must match exactly.
char32_t fold(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

}  // namespace

RichTextBox::RichTextBox(Form* form, std::string name, Control* container)
    : Control(form, std::move(name), container) {}

std::string RichTextBox::Text() const { return to_u8(chars_); }

void RichTextBox::set_Text(std::string_view text) {
  chars_ = to_u32(text);
  // The new text starts in the control's own colour and font. formats_ must hold one entry for
  // each element of chars_, since the selection methods index both with the same positions. Change
  // fires here even when the text is the same as before.
  typing_ = Format{};
  typing_.color = ForeColor;
  typing_.size = Font.Size;
  typing_.bold = Font.Bold;
  formats_.assign(chars_.size(), typing_);
  sel_start_ = 0;
  sel_length_ = 0;
  if (Change) Change();
}

void RichTextBox::set_SelStart(int v) {
  sel_start_ = std::clamp(v, 0, length());
  sel_length_ = 0;
  // Typing goes on in the format of the character before the caret; at position 0 there is none
  // and typing_ stays as it was. Since the selection is dropped too, SelLength has to be set after
  // SelStart.
  if (sel_start_ > 0) typing_ = formats_[sel_start_ - 1];
}

// Keeps the end of the selection inside the text: with 10 characters and a start of 7, a length of
// 5 becomes 3. The other selection methods rely on this and check no bounds.
void RichTextBox::set_SelLength(int v) { sel_length_ = std::clamp(v, 0, length() - sel_start_); }

std::string RichTextBox::SelText() const { return to_u8(std::u32string_view(chars_).substr(sel_start_, sel_length_)); }

void RichTextBox::set_SelText(std::string_view text) {
  const std::u32string t = to_u32(text);
  chars_.replace(sel_start_, sel_length_, t);
  // Makes the same cut and insertion in formats_ as in chars_. In "abcdef" with start 2 and length
  // 3, inserting "XY" gives "abXYf" and leaves the caret at 4, behind the new text, which takes
  // the typing format.
  formats_.erase(formats_.begin() + sel_start_, formats_.begin() + sel_start_ + sel_length_);
  formats_.insert(formats_.begin() + sel_start_, t.size(), typing_);
  sel_start_ += static_cast<int>(t.size());
  sel_length_ = 0;
  if (Change) Change();
}

RichTextBox::Format RichTextBox::format_at(int pos) const {
  if (pos < 0 || pos >= length()) return typing_;
  return formats_[pos];
}

// Changes the typing format along with the selection, so a setting made with nothing selected
// still holds for the text inserted next, until the caret moves behind another character.
template <class F>
void RichTextBox::apply(F f) {
  f(typing_);
  for (int i = sel_start_; i < sel_start_ + sel_length_; ++i) f(formats_[i]);
}

// With a selection the getters report the format of its first character, even when the others
// differ; without one they report the typing format.
Color RichTextBox::SelColor() const { return sel_length_ ? formats_[sel_start_].color : typing_.color; }
bool RichTextBox::SelBold() const { return sel_length_ ? formats_[sel_start_].bold : typing_.bold; }
double RichTextBox::SelFontSize() const { return sel_length_ ? formats_[sel_start_].size : typing_.size; }
int RichTextBox::SelIndent() const { return sel_length_ ? formats_[sel_start_].indent : typing_.indent; }
void RichTextBox::set_SelColor(Color c) {
  apply([c](Format& f) { f.color = c; });
}
void RichTextBox::set_SelBold(bool b) {
  apply([b](Format& f) { f.bold = b; });
}
void RichTextBox::set_SelFontSize(double s) {
  apply([s](Format& f) { f.size = s; });
}
void RichTextBox::set_SelIndent(int twips) {
  apply([twips](Format& f) { f.indent = twips; });
}

int RichTextBox::Find(std::string_view text, int start) const {
  const std::u32string t = to_u32(text);
  if (t.empty() || start < 0) return -1;
  // Positions are code points, so a result can go straight to set_SelStart. Adding t.size() on the
  // left, instead of subtracting it on the right, keeps the unsigned sum from wrapping when the
  // searched text is longer than the content.
  for (size_t i = static_cast<size_t>(start); i + t.size() <= chars_.size(); ++i) {
    size_t k = 0;
    while (k < t.size() && fold(chars_[i + k]) == fold(t[k])) ++k;
    if (k == t.size()) return static_cast<int>(i);
  }
  return -1;
}

// ---- CheckBox, OptionButton ----

CheckBox::CheckBox(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  BackColor = kButtonFace;
  Value.on_set([this](const int& v) {
    // A change by the program raises the click just as toggle() does; setting the same value
    // raises none.
    if (v == Value.get()) return;
    Value.set_raw(v);
    fire_click();
  });
}

void CheckBox::toggle() {
  // A Value other than 1 goes to 1, so 2 becomes 1 and not 0.
  if (Enabled) Value = Value == 1 ? 0 : 1;
}

OptionButton::OptionButton(Form* form, std::string name, Control* container)
    : Control(form, std::move(name), container) {
  BackColor = kButtonFace;
  Value.on_set([this](const bool& v) {
    if (v == Value.get()) return;
    Value.set_raw(v);
    if (!v) return;
    // Buttons with the same Container form a group. The others are cleared raw, so they raise no
    // click, and this happens before fire_click, whose handler then finds one button chosen.
    // Setting Value to false returns earlier: it neither clicks nor chooses another.
    for (Control* c : Parent().AllControls()) {
      auto* o = dynamic_cast<OptionButton*>(c);
      if (o && o != this && o->Container == Container) o->Value.set_raw(false);
    }
    fire_click();
  });
}

void OptionButton::choose() {
  if (!Enabled) return;
  // The handler of Value ignores an equal value, so the click on a button that is already chosen
  // has to be raised here.
  if (Value) {
    fire_click();
  } else {
    Value = true;
  }
}

// ---- list and combo boxes ----

ListControl::ListControl(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  ListIndex.on_set([this](const int& v) {
    // An index outside the list is ignored, while -1 is valid and means no choice. Going to -1 by
    // assignment raises a click like any other change; Clear and RemoveItem write it raw and raise
    // none.
    if (v < -1 || v >= ListCount()) return;
    if (v == ListIndex.get()) return;
    ListIndex.set_raw(v);
    list_changed();
    fire_click();
  });
}

void ListControl::AddItem(std::string_view item, int index) {
  int at = static_cast<int>(items_.size());
  // A valid index wins over Sorted. A negative or too large one leaves the place to the sort
  // order, or to the end of an unsorted list.
  if (index >= 0 && index <= at) {
    at = index;
  } else if (Sorted) {
    // Compares without regard to ASCII case, and upper_bound puts an equal item behind those
    // already there: "BEE" added to "Ant", "bee" lands at 2. The search expects the items to be in
    // this order already.
    const std::string key = plat::ascii_lower(item);
    at = static_cast<int>(
        std::upper_bound(items_.begin(), items_.end(), key,
                         [](const std::string& k, const std::string& e) { return k < plat::ascii_lower(e); }) -
        items_.begin());
  }
  items_.insert(items_.begin() + at, std::string(item));
  data_.insert(data_.begin() + at, 0);
  NewIndex = at;
  // Keeps the choice on the same item when one is inserted at or before it: choice 1 with an
  // insertion at 0 becomes 2. Without a choice, -1 is below any place and stays.
  if (ListIndex >= at) ListIndex.set_raw(ListIndex + 1);
  list_changed();
}

void ListControl::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) return;
  items_.erase(items_.begin() + index);
  data_.erase(data_.begin() + index);
  // Removing the chosen item leaves no choice; removing one before it moves the index down, so
  // choice 3 becomes 2 when item 1 goes. No click is raised either way.
  if (ListIndex == index) {
    ListIndex.set_raw(-1);
  } else if (ListIndex > index) {
    ListIndex.set_raw(ListIndex - 1);
  }
  list_changed();
}

void ListControl::Clear() {
  items_.clear();
  data_.clear();
  ListIndex.set_raw(-1);
  NewIndex = -1;
  list_changed();
}

std::string ListControl::List(int index) const {
  return index >= 0 && index < ListCount() ? items_[index] : std::string();
}

void ListControl::set_List(int index, std::string_view item) {
  if (index >= 0 && index < ListCount()) items_[index] = std::string(item);
}

int64_t ListControl::ItemData(int index) const { return index >= 0 && index < ListCount() ? data_[index] : 0; }

void ListControl::set_ItemData(int index, int64_t v) {
  if (index >= 0 && index < ListCount()) data_[index] = v;
}

void ListControl::pick(int index) {
  // A pick on an enabled list takes the same path as an assignment, range check and click
  // included.
  if (Enabled) ListIndex = index;
}

ComboBox::ComboBox(Form* form, std::string name, Control* container) : ListControl(form, std::move(name), container) {
  Text.on_set([this](const std::string& v) {
    if (v == Text.get()) return;
    Text.set_raw(v);
    if (Change) Change();
  });
  ListIndex.on_set([this](const int& v) {
    if (v < -1 || v >= ListCount() || v == ListIndex.get()) return;
    ListIndex.set_raw(v);
    // Written raw so that picking an entry raises the click but not Change, and before the click
    // so that its handler reads the new text. For -1, List gives "" and the text is emptied.
    Text.set_raw(List(v));
    fire_click();
  });
}

ListBox::ListBox(Form* form, std::string name, Control* container) : ListControl(form, std::move(name), container) {}

void ListBox::list_changed() {
  // Brings the flags to the number of items again and marks the entry at ListIndex, so it has to
  // run after both are up to date.
  selected_.assign(items_.size(), false);
  if (ListIndex >= 0 && ListIndex < ListCount()) selected_[ListIndex] = true;
}

bool ListBox::Selected(int index) const {
  return index >= 0 && index < static_cast<int>(selected_.size()) && selected_[index];
}

void ListBox::set_Selected(int index, bool v) {
  if (index < 0 || index >= static_cast<int>(selected_.size())) return;
  // In a single selection list, selecting goes through ListIndex, which updates the flags and
  // raises the click; deselecting the chosen entry is silent. With MultiSelect only the flag
  // changes, and ListIndex stays where it is.
  if (MultiSelect == 0) {
    if (v) {
      ListIndex = index;
    } else if (ListIndex == index) {
      ListIndex.set_raw(-1);
      selected_[index] = false;
    }
    return;
  }
  selected_[index] = v;
}

int ListBox::SelCount() const { return static_cast<int>(std::count(selected_.begin(), selected_.end(), true)); }

// ---- the rest ----

Frame::Frame(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  BackColor = kButtonFace;
}

Line::Line(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {}

Shape::Shape(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {}

VScrollBar::VScrollBar(Form* form, std::string name, Control* container) : Control(form, std::move(name), container) {
  Value.on_set([this](const int& v) {
    // Min may be larger than Max, as in a bar that counts upwards, but std::clamp needs its bounds
    // in order. With Min 100 and Max 0, a value of 150 becomes 100.
    const int clamped = std::clamp(v, std::min(Min, Max), std::max(Min, Max));
    if (clamped == Value.get()) return;
    Value.set_raw(clamped);
    if (Change) Change();
  });
}

CommandButton::CommandButton(Form* form, std::string name, Control* container)
    : Control(form, std::move(name), container) {
  BackColor = kButtonFace;
}

Menu::Menu(Form* form, std::string name, Menu* parent) : Control(form, std::move(name), parent), parent_(parent) {
  if (parent_) parent_->items_.push_back(this);
}

Menu::~Menu() {
  // Parent and children hold plain pointers to each other, so both links are cut here and menus
  // can be destroyed in either order.
  if (parent_) {
    auto& v = parent_->items_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  for (Menu* m : items_) m->parent_ = nullptr;
}

// ---- copies for control arrays ----

void Timer::copy_from(const Control& other) {
  Control::copy_from(other);
  // A source of another type gives only what Control::copy_from takes over; the same holds for the
  // methods below.
  if (const auto* p = dynamic_cast<const Timer*>(&other)) {
    const Timer& o = *p;
    Interval.set_raw(o.Interval);
    Enabled.set_raw(o.Enabled);
    // The raw writes above skipped the handlers, so the copy is armed here once, with both values
    // in place and a period of its own.
    rearm();
  }
}

void Label::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const Label*>(&other)) {
    const Label& o = *p;
    // The raw write skips fit(), which would run before AutoSize and WordWrap have been copied.
    Caption.set_raw(o.Caption);
    AutoSize = o.AutoSize;
    WordWrap = o.WordWrap;
    Alignment = o.Alignment;
    BackStyle = o.BackStyle;
    BorderStyle = o.BorderStyle;
  }
}

void Image::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const Image*>(&other)) {
    const Image& o = *p;
    Picture = o.Picture;
    Stretch = o.Stretch;
  }
}

void PictureBox::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const PictureBox*>(&other)) {
    const PictureBox& o = *p;
    Picture = o.Picture;
    AutoRedraw = o.AutoRedraw;
    AutoSize = o.AutoSize;
    BorderStyle = o.BorderStyle;
    ScaleMode = o.ScaleMode;
  }
}

void TextBox::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const TextBox*>(&other)) {
    const TextBox& o = *p;
    Text.set_raw(o.Text);
    MultiLine = o.MultiLine;
    Locked = o.Locked;
    MaxLength = o.MaxLength;
    BorderStyle = o.BorderStyle;
  }
}

void CheckBox::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const CheckBox*>(&other)) {
    const CheckBox& o = *p;
    Caption = o.Caption;
    Value.set_raw(o.Value);
    Style = o.Style;
    Picture = o.Picture;
  }
}

void OptionButton::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const OptionButton*>(&other)) {
    const OptionButton& o = *p;
    // Value is not taken over, so copying a chosen button does not put a second chosen one into
    // its group.
    Caption = o.Caption;
  }
}

void Frame::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const Frame*>(&other)) {
    const Frame& o = *p;
    Caption = o.Caption;
    BorderStyle = o.BorderStyle;
  }
}

void Line::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const Line*>(&other)) {
    const Line& o = *p;
    X1 = o.X1;
    Y1 = o.Y1;
    X2 = o.X2;
    Y2 = o.Y2;
    BorderColor = o.BorderColor;
    BorderWidth = o.BorderWidth;
    BorderStyle = o.BorderStyle;
  }
}

void Shape::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const Shape*>(&other)) {
    const Shape& o = *p;
    Shape_ = o.Shape_;
    FillColor = o.FillColor;
    FillStyle = o.FillStyle;
    BorderColor = o.BorderColor;
    BorderStyle = o.BorderStyle;
    BorderWidth = o.BorderWidth;
    BackStyle = o.BackStyle;
  }
}

void CommandButton::copy_from(const Control& other) {
  Control::copy_from(other);
  if (const auto* p = dynamic_cast<const CommandButton*>(&other)) {
    const CommandButton& o = *p;
    Caption = o.Caption;
    Default = o.Default;
    Style = o.Style;
    Picture = o.Picture;
  }
}

}  // namespace forms
