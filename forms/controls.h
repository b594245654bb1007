#pragma once
// The controls of the forms toolkit. Positions and sizes are in twips; colours are RGB
// values; every property is plain state headless, and the ones with an effect (a timer's
// Enabled, a check box's Value, a list's ListIndex, ...) run it on assignment.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"

namespace forms {

// Runs its Tick event every Interval milliseconds while Enabled and its form is loaded.
// (The forms language calls the event "Timer".)
class Timer : public Control {
 public:
  Timer(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  ~Timer() override;

  Prop<int> Interval{0};
  std::function<void()> Tick;

  // Milliseconds on the clock when it fires next; -1 when it is not running.
  int64_t due() const { return armed_ ? due_ : -1; }
  bool running() const { return armed_; }

  // Toolkit side (the message loop).
  bool in_event() const { return in_event_; }
  uint64_t order() const { return order_; }
  void fire(int64_t now);

 private:
  friend struct TimerAccess;
  void rearm();
  void disarm();
  bool armed_ = false;
  bool in_event_ = false;
  int64_t due_ = 0;
  uint64_t order_ = 0;
  uint64_t id_ = 0;
};

class Label : public Control {
 public:
  Label(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  // With AutoSize the label takes the size of its text (with WordWrap: its width stays and
  // its height grows to the wrapped lines).
  Prop<std::string> Caption;
  bool AutoSize = false;
  bool WordWrap = false;
  int Alignment = 0;  // 0 left, 1 right, 2 centre
  int BackStyle = 1;  // 0 transparent
  int BorderStyle = 0;
  void fit();  // applies AutoSize now (after Width or Font changed)
};

class Image : public Control {
 public:
  Image(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  forms::Picture Picture;
  bool Stretch = false;
};

class PictureBox : public Control {
 public:
  PictureBox(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  forms::Picture Picture;
  bool AutoRedraw = false;
  bool AutoSize = false;
  int BorderStyle = 1;
  int ScaleMode = 1;  // twips
  int ScaleWidth() const { return Width; }
  int ScaleHeight() const { return Height; }
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  void Cls() {}
  Color GetPixel(int x, int y) const;
};

class TextBox : public Control {
 public:
  TextBox(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  Prop<std::string> Text;
  bool MultiLine = false;
  bool Locked = false;
  int MaxLength = 0;
  int BorderStyle = 1;  // 0 none, 1 a sunken edge
  int SelStart = 0, SelLength = 0;
  std::function<void()> Change;
  // What a user does: types the text (Change runs).
  void type(std::string_view text);
};

// Rich text: characters with colour, bold, size and indent. Positions count characters of
// Text (a line break CR LF counts 2).
class RichTextBox : public Control {
 public:
  RichTextBox(Form* form, std::string name, Control* container = nullptr);

  struct Format {
    Color color = 0;
    bool bold = false;
    double size = 9;
    int indent = 0;  // twips
    bool operator==(const Format&) const = default;
  };

  // The whole text; assigning it drops all formatting.
  std::string Text() const;
  void set_Text(std::string_view text);
  // The selection; assignments clamp to the text.
  int SelStart() const { return sel_start_; }
  int SelLength() const { return sel_length_; }
  void set_SelStart(int v);
  void set_SelLength(int v);
  std::string SelText() const;
  // Replaces the selection with the text in the current format; the caret goes after it.
  void set_SelText(std::string_view text);
  // Format of the selection (of the caret's position when nothing is selected): setting one
  // formats the selected characters and what is typed next.
  Color SelColor() const;
  bool SelBold() const;
  double SelFontSize() const;
  int SelIndent() const;
  void set_SelColor(Color c);
  void set_SelBold(bool b);
  void set_SelFontSize(double s);
  void set_SelIndent(int twips);
  // Finds a text without regard to case from start; its position, or -1.
  int Find(std::string_view text, int start = 0) const;
  // Format of the character at a position (tests).
  Format format_at(int pos) const;
  int length() const { return static_cast<int>(chars_.size()); }

  bool Locked = false;
  int ScrollBars = 0;
  std::function<void()> Change;

 private:
  template <class F>
  void apply(F f);
  std::u32string chars_;
  std::vector<Format> formats_;
  Format typing_;
  int sel_start_ = 0, sel_length_ = 0;
};

class CheckBox : public Control {
 public:
  CheckBox(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  std::string Caption;
  // 0 unticked, 1 ticked, 2 grey; a change runs Click, also from code.
  Prop<int> Value{0};
  int Style = 0;
  forms::Picture Picture;
  // What a user does: ticks or unticks it.
  void toggle();
};

class OptionButton : public Control {
 public:
  OptionButton(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  std::string Caption;
  // Choosing one clears the others of its container and runs Click.
  Prop<bool> Value{false};
  // What a user does: chooses it (Click runs even when it was chosen).
  void choose();
};

// What combo and list boxes share: items with their ItemData and the chosen index.
class ListControl : public Control {
 public:
  ListControl(Form* form, std::string name, Control* container);
  // Adds an item (at index, or at its sorted place, or at the end); NewIndex is where it went.
  void AddItem(std::string_view item, int index = -1);
  // Out-of-range indexes are ignored.
  void RemoveItem(int index);
  void Clear();
  std::string List(int index) const;  // "" out of range
  void set_List(int index, std::string_view item);
  int ListCount() const { return static_cast<int>(items_.size()); }
  int64_t ItemData(int index) const;
  void set_ItemData(int index, int64_t v);
  int NewIndex = -1;
  // Sorted without regard to case; set before the first AddItem.
  bool Sorted = false;
  // -1 for none; a change runs Click, also from code. Out-of-range values are refused.
  Prop<int> ListIndex{-1};
  // What a user does: picks an item (Click runs).
  void pick(int index);

 protected:
  virtual void list_changed() {}
  std::vector<std::string> items_;
  std::vector<int64_t> data_;
};

class ComboBox : public ListControl {
 public:
  ComboBox(Form* form, std::string name, Control* container = nullptr);
  Prop<std::string> Text;
  int Style = 0;  // 0 drop-down combo, 2 drop-down list
  std::function<void()> Change;
};

class ListBox : public ListControl {
 public:
  ListBox(Form* form, std::string name, Control* container = nullptr);
  int MultiSelect = 0;
  int TopIndex = 0;
  // LB_SETHORIZONTALEXTENT, in pixels: wider than the list, the list shows a horizontal bar.
  int HorizontalExtent = 0;
  // Pixels the items are scrolled to the left by that bar.
  int ScrollLeft = 0;
  bool Selected(int index) const;
  void set_Selected(int index, bool v);
  int SelCount() const;
  std::string Text() const { return List(ListIndex); }

 protected:
  void list_changed() override;

 private:
  std::vector<bool> selected_;
};

class Frame : public Control {
 public:
  Frame(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  std::string Caption;
  int BorderStyle = 1;
};

class Line : public Control {
 public:
  Line(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  Color BorderColor = RGB(0, 0, 0);
  int BorderWidth = 1;
  int BorderStyle = 1;
};

class Shape : public Control {
 public:
  Shape(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  int Shape_ = 0;  // 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square
  Color FillColor = RGB(0, 0, 0);
  int FillStyle = 1;  // 1 transparent, 0 solid
  Color BorderColor = RGB(0, 0, 0);
  int BorderStyle = 1;
  int BorderWidth = 1;
  int BackStyle = 0;
};

class VScrollBar : public Control {
 public:
  VScrollBar(Form* form, std::string name, Control* container = nullptr);
  int Min = 0, Max = 32767;
  int SmallChange = 1, LargeChange = 1;
  // A change runs Change, also from code; values are held between Min and Max.
  Prop<int> Value{0};
  std::function<void()> Change;
  std::function<void()> Scroll;
};

class CommandButton : public Control {
 public:
  CommandButton(Form* form, std::string name, Control* container = nullptr);
  void copy_from(const Control& other) override;
  std::string Caption;
  bool Default = false;
  bool Cancel = false;
  int Style = 0;
  forms::Picture Picture;
};

// A menu or menu item; items of a menu name it as their parent.
class Menu : public Control {
 public:
  Menu(Form* form, std::string name, Menu* parent = nullptr);
  ~Menu() override;
  std::string Caption;
  bool Checked = false;
  Menu* ParentMenu() const { return parent_; }
  const std::vector<Menu*>& Items() const { return items_; }

 private:
  Menu* parent_;
  std::vector<Menu*> items_;
};

// A control array: controls of one name told apart by Index, with one event of each kind
// that gets the index. Elements given at design exist from the start; Load adds one that
// copies the first element's properties except Visible (false) and Index.
template <class T>
class ControlArray {
 public:
  ControlArray(Form* form, std::string name, std::vector<int> design = {0}, Control* container = nullptr)
      : form_(form), name_(std::move(name)), container_(container) {
    for (int i : design) make(i);
    constructed_ = true;
  }

  T& operator[](int index) {
    auto it = items_.find(index);
    if (it == items_.end())
      throw std::out_of_range("control array element " + name_ + "(" + std::to_string(index) + ") does not exist");
    return *it->second;
  }
  T& operator()(int index) { return (*this)[index]; }
  bool Exists(int index) const { return items_.count(index) != 0; }
  int Count() const { return static_cast<int>(items_.size()); }
  int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
  int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
  std::vector<int> Indexes() const {
    std::vector<int> out;
    for (const auto& [i, c] : items_) out.push_back(i);
    return out;
  }

  // Load Name(index): false when it already exists.
  bool Load(int index) {
    if (Exists(index)) return false;
    T& c = make(index);
    if (!items_.empty() && items_.begin()->first != index) {
      c.copy_from(*items_.begin()->second);
      c.Visible.set_raw(false);
    }
    return true;
  }
  // Unload Name(index); elements given at design stay (as in the forms language).
  bool Unload(int index) {
    if (!Exists(index) || design_.count(index)) return false;
    items_.erase(index);
    return true;
  }
  // Unloads every element loaded at run time.
  void Unload_All() {
    for (auto it = items_.begin(); it != items_.end();)
      it = design_.count(it->first) ? std::next(it) : items_.erase(it);
  }

  std::function<void(int Index)> Click, DblClick, Change, Tick;
  std::function<void(int Index, int Button, int Shift, float X, float Y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int Index, int&KeyCode, int Shift)> KeyDown, KeyUp;

 private:
  T& make(int index) {
    auto c = std::make_unique<T>(form_, name_, container_);
    c->Index = index;
    T* p = c.get();
    p->Click = [this, index] {
      if (Click) Click(index);
    };
    p->DblClick = [this, index] {
      if (DblClick) DblClick(index);
    };
    p->MouseDown = [this, index](int b, int s, float x, float y) {
      if (MouseDown) MouseDown(index, b, s, x, y);
    };
    p->MouseMove = [this, index](int b, int s, float x, float y) {
      if (MouseMove) MouseMove(index, b, s, x, y);
    };
    p->MouseUp = [this, index](int b, int s, float x, float y) {
      if (MouseUp) MouseUp(index, b, s, x, y);
    };
    p->KeyDown = [this, index](int& k, int s) {
      if (KeyDown) KeyDown(index, k, s);
    };
    p->KeyUp = [this, index](int& k, int s) {
      if (KeyUp) KeyUp(index, k, s);
    };
    if constexpr (requires { p->Change; })
      p->Change = [this, index] {
        if (Change) Change(index);
      };
    if constexpr (requires { p->Tick; })
      p->Tick = [this, index] {
        if (Tick) Tick(index);
      };
    items_[index] = std::move(c);
    if (!constructed_) design_.insert(index);
    return *p;
  }

  Form* form_;
  std::string name_;
  Control* container_;
  std::map<int, std::unique_ptr<T>> items_;
  std::set<int> design_;
  bool constructed_ = false;
};

}  // namespace forms
