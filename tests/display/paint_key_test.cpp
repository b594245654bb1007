// The repaint digest of the Qt backend: a window is painted again only when its form's digest
// changes, so every property a control draws must change it (else the window keeps showing
// the old value), and what nothing draws must not (else an idle window repaints). No display
// is needed: the digest reads the forms alone.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "forms/qt/internal.h"
#include "forms/testing.h"

namespace {

using namespace forms;

// One control of every kind that draws, each with something to show.
class Every_Kind : public Form {
 public:
  // The starting values matter to the case lists below: a case in kDrawn proves something only if
  // it moves a property away from what is set here. "label" and "check" both differ from the
  // "other" the cases assign, for instance. Giving a control here the value its case assigns would
  // leave the digest equal and fail that case.
  Every_Kind() : Form("frmEveryKind") {
    Label1.Caption = "label";
    Check1.Caption = "check";
    Option1.Caption = "option";
    Command1.Caption = "button";
    Text1.Text = "text";
    Rich1.set_Text("rich text");
    // The selection covers the four characters of "rich", so the Sel cases have text to act on:
    // set_SelText("that") replaces them, giving "that text", and SelColor, SelBold, SelFontSize
    // and SelIndent apply to that same stretch. It also starts at 0 so that the later
    // set_SelStart(2) is a real move.
    Rich1.set_SelStart(0);
    Rich1.set_SelLength(4);
    // Three rows are needed by the cases that index them: RemoveItem(2) takes the last one,
    // set_List, ListIndex and TopIndex use row 1, and set_ItemData uses row 0.
    List1.AddItem("one");
    List1.AddItem("two");
    List1.AddItem("three");
    Combo1.Text = "combo";
    Frame1.Caption = "frame";
    // With X2 and Y2 at 300, the cases that set either of them to 15 make a real change.
    Line1.X2 = 300;
    Line1.Y2 = 300;
    // Keeps the page headless, so the Navigate case can change the address without starting a
    // browser engine.
    Browser1.set_hidden_page(true);
  }
  Label Label1{this, "Label1"};
  Image Image1{this, "Image1"};
  PictureBox Picture1{this, "Picture1"};
  CommandButton Command1{this, "Command1"};
  CheckBox Check1{this, "Check1"};
  OptionButton Option1{this, "Option1"};
  TextBox Text1{this, "Text1"};
  RichTextBox Rich1{this, "Rich1"};
  ListBox List1{this, "List1"};
  ComboBox Combo1{this, "Combo1"};
  Frame Frame1{this, "Frame1"};
  // Lies inside Frame1 rather than directly on the form, which is what the "Line's frame moved"
  // case relies on. Members are constructed in the order they are declared, so Frame1 has to stay
  // above this line.
  Line Line1{this, "Line1", &Frame1};
  Shape Shape1{this, "Shape1"};
  VScrollBar Scroll1{this, "Scroll1"};
  WebBrowser Browser1{this, "Browser1"};
};

// A 2 by 2 picture of one colour; the vector must hold width times height entries, here 4. The
// form above sets no picture, so assigning this one is a change.
Picture some_picture() { return Picture::from_pixels(2, 2, std::vector<Color>(4, RGB(0, 128, 0))); }

// One case: the name shown when the check fails, and the single edit applied to a freshly built
// form. Both tests use it, with opposite expectations.
struct Change {
  const char* what;
  std::function<void(Every_Kind&)> make;
};

// Each property that a kind of control draws, changed.
const std::vector<Change> kDrawn = {
    {"Label.Caption", [](Every_Kind& f) { f.Label1.Caption = "other"; }},
    {"Label.Alignment", [](Every_Kind& f) { f.Label1.Alignment = 2; }},
    {"Label.BackStyle", [](Every_Kind& f) { f.Label1.BackStyle = 0; }},
    {"Label.BorderStyle", [](Every_Kind& f) { f.Label1.BorderStyle = 1; }},
    {"Image.Picture", [](Every_Kind& f) { f.Image1.Picture = some_picture(); }},
    {"Image.Stretch", [](Every_Kind& f) { f.Image1.Stretch = true; }},
    {"PictureBox.Picture", [](Every_Kind& f) { f.Picture1.Picture = some_picture(); }},
    {"PictureBox.BorderStyle", [](Every_Kind& f) { f.Picture1.BorderStyle = 0; }},
    {"CommandButton.Caption", [](Every_Kind& f) { f.Command1.Caption = "other"; }},
    {"CommandButton.Style", [](Every_Kind& f) { f.Command1.Style = 1; }},
    {"CommandButton.Picture", [](Every_Kind& f) { f.Command1.Picture = some_picture(); }},
    {"CheckBox.Caption", [](Every_Kind& f) { f.Check1.Caption = "other"; }},
    {"CheckBox.Value", [](Every_Kind& f) { f.Check1.Value = 1; }},
    {"CheckBox.Value grey", [](Every_Kind& f) { f.Check1.Value = 2; }},
    {"OptionButton.Caption", [](Every_Kind& f) { f.Option1.Caption = "other"; }},
    {"OptionButton.Value", [](Every_Kind& f) { f.Option1.Value = true; }},
    {"TextBox.Text", [](Every_Kind& f) { f.Text1.Text = "other"; }},
    {"TextBox.BorderStyle", [](Every_Kind& f) { f.Text1.BorderStyle = 0; }},
    {"TextBox.MultiLine", [](Every_Kind& f) { f.Text1.MultiLine = true; }},
    {"TextBox.Locked", [](Every_Kind& f) { f.Text1.Locked = true; }},
    {"RichTextBox.Text", [](Every_Kind& f) { f.Rich1.set_Text("other"); }},
    {"RichTextBox.SelText", [](Every_Kind& f) { f.Rich1.set_SelText("that"); }},
    {"RichTextBox.SelColor", [](Every_Kind& f) { f.Rich1.set_SelColor(RGB(255, 0, 0)); }},
    {"RichTextBox.SelBold", [](Every_Kind& f) { f.Rich1.set_SelBold(true); }},
    {"RichTextBox.SelFontSize", [](Every_Kind& f) { f.Rich1.set_SelFontSize(14); }},
    {"RichTextBox.SelIndent", [](Every_Kind& f) { f.Rich1.set_SelIndent(300); }},
    {"ListBox.AddItem", [](Every_Kind& f) { f.List1.AddItem("four"); }},
    {"ListBox.RemoveItem", [](Every_Kind& f) { f.List1.RemoveItem(2); }},
    {"ListBox.List", [](Every_Kind& f) { f.List1.set_List(1, "other"); }},
    {"ListBox.ListIndex", [](Every_Kind& f) { f.List1.ListIndex = 1; }},
    {"ListBox.TopIndex", [](Every_Kind& f) { f.List1.TopIndex = 1; }},
    {"ListBox.ScrollLeft", [](Every_Kind& f) { f.List1.ScrollLeft = 20; }},
    {"ListBox.HorizontalExtent", [](Every_Kind& f) { f.List1.HorizontalExtent = 4000; }},
    {"ComboBox.Text", [](Every_Kind& f) { f.Combo1.Text = "other"; }},
    {"Frame.Caption", [](Every_Kind& f) { f.Frame1.Caption = "other"; }},
    {"Frame.BorderStyle", [](Every_Kind& f) { f.Frame1.BorderStyle = 0; }},
    {"Line.X1", [](Every_Kind& f) { f.Line1.X1 = 15; }},
    {"Line.Y1", [](Every_Kind& f) { f.Line1.Y1 = 15; }},
    {"Line.X2", [](Every_Kind& f) { f.Line1.X2 = 15; }},
    {"Line.Y2", [](Every_Kind& f) { f.Line1.Y2 = 15; }},
    {"Line.BorderColor", [](Every_Kind& f) { f.Line1.BorderColor = RGB(255, 0, 0); }},
    {"Line.BorderWidth", [](Every_Kind& f) { f.Line1.BorderWidth = 3; }},
    {"Line's frame moved", [](Every_Kind& f) { f.Frame1.Left = 600; }},
    {"Shape.Shape", [](Every_Kind& f) { f.Shape1.Shape_ = 3; }},
    {"Shape.FillColor", [](Every_Kind& f) { f.Shape1.FillColor = RGB(255, 0, 0); }},
    {"Shape.FillStyle", [](Every_Kind& f) { f.Shape1.FillStyle = 0; }},
    {"Shape.BorderColor", [](Every_Kind& f) { f.Shape1.BorderColor = RGB(255, 0, 0); }},
    {"Shape.BorderStyle", [](Every_Kind& f) { f.Shape1.BorderStyle = 0; }},
    {"Shape.BorderWidth", [](Every_Kind& f) { f.Shape1.BorderWidth = 3; }},
    {"Shape.BackStyle", [](Every_Kind& f) { f.Shape1.BackStyle = 1; }},
    {"VScrollBar.Min", [](Every_Kind& f) { f.Scroll1.Min = 10; }},
    {"VScrollBar.Max", [](Every_Kind& f) { f.Scroll1.Max = 100; }},
    {"VScrollBar.SmallChange", [](Every_Kind& f) { f.Scroll1.SmallChange = 5; }},
    {"VScrollBar.LargeChange", [](Every_Kind& f) { f.Scroll1.LargeChange = 50; }},
    {"VScrollBar.Value", [](Every_Kind& f) { f.Scroll1.Value = 30; }},
    {"WebBrowser.LocationURL", [](Every_Kind& f) { f.Browser1.Navigate("C:\\nowhere.htm"); }},
    {"Form.BackColor", [](Every_Kind& f) { f.BackColor = RGB(1, 2, 3); }},
    {"Form.Picture", [](Every_Kind& f) { f.Picture = some_picture(); }},
    {"Form.Enabled", [](Every_Kind& f) { f.Enabled = false; }},
    {"the focus", [](Every_Kind& f) { f.Text1.SetFocus(); }},
};

// What every control draws from, changed on a control.
const std::vector<std::pair<const char*, std::function<void(Control&)>>> kDrawnByEvery = {
    {"Left", [](Control& c) { c.Left += 15; }},
    {"Top", [](Control& c) { c.Top += 15; }},
    {"Width", [](Control& c) { c.Width += 15; }},
    {"Height", [](Control& c) { c.Height += 15; }},
    {"Visible", [](Control& c) { c.Visible = false; }},
    {"Enabled", [](Control& c) { c.Enabled = false; }},
    {"ForeColor", [](Control& c) { c.ForeColor = RGB(1, 2, 3); }},
    {"BackColor", [](Control& c) { c.BackColor = RGB(1, 2, 3); }},
    {"Font.Name", [](Control& c) { c.Font.Name = "Other"; }},
    {"Font.Size", [](Control& c) { c.Font.Size = 20; }},
    {"Font.Bold", [](Control& c) { c.Font.Bold = true; }},
    {"Font.Italic", [](Control& c) { c.Font.Italic = true; }},
    {"Font.Underline", [](Control& c) { c.Font.Underline = true; }},
    {"Font.Charset", [](Control& c) { c.Font.Charset = 129; }},
};

TEST(PaintKey, EveryDrawnPropertyChangesTheDigest) {
  // Declared ahead of the forms, so it exists before the first is built and outlives the last.
  VirtualSession s;
  for (const Change& c : kDrawn) {
    // A new form for each case keeps changes from piling up. CheckBox.Value 1 and 2 are thus each
    // compared with the untouched box, not with one another.
    Every_Kind f;
    const uint64_t before = qt::paint_key(f);
    // Guards the check that follows: a digest that varied from one reading to the next would
    // satisfy EXPECT_NE without the change having had any part in it.
    EXPECT_EQ(qt::paint_key(f), before) << "the same form, read twice";
    c.make(f);
    EXPECT_NE(qt::paint_key(f), before) << c.what << " changed and the window would not repaint";
  }
  // Only the count is kept, because this temporary form is gone at the end of the statement.
  const size_t kinds = Every_Kind().AllControls().size();
  for (size_t i = 0; i < kinds; ++i) {
    // Pairs every listed control with every common change, whatever its kind, so even a new font
    // on Line1 must alter the digest. The geometry cases add 15 twips, one pixel at 96 DPI, so the
    // smallest visible move has to count.
    for (const auto& [what, make] : kDrawnByEvery) {
      Every_Kind f;
      // The index finds the same control in each new form because all are built alike. The
      // reference points into f, so it must not be kept beyond this pass.
      Control& c = *f.AllControls()[i];
      const uint64_t before = qt::paint_key(f);
      make(c);
      EXPECT_NE(qt::paint_key(f), before) << c.Name() << "." << what << " changed and the window would not repaint";
    }
  }
}

TEST(PaintKey, WhatNothingDrawsLeavesTheDigest) {
  VirtualSession s;
  // Anything here that starts to be drawn belongs in kDrawn instead, since the two lists expect
  // opposite results.
  const std::vector<Change> not_drawn = {
      {"Tag", [](Every_Kind& f) { f.Label1.Tag = "other"; }},
      {"ToolTipText", [](Every_Kind& f) { f.Command1.ToolTipText = "other"; }},
      {"TabIndex", [](Every_Kind& f) { f.Text1.TabIndex = 7; }},
      {"ItemData", [](Every_Kind& f) { f.List1.set_ItemData(0, 42); }},
      {"RichTextBox selection", [](Every_Kind& f) { f.Rich1.set_SelStart(2); }},
      {"Form.Caption", [](Every_Kind& f) { f.Caption = "other"; }},
  };
  for (const Change& c : not_drawn) {
    Every_Kind f;
    const uint64_t before = qt::paint_key(f);
    c.make(f);
    EXPECT_EQ(qt::paint_key(f), before) << c.what << " is drawn by nothing, yet the window would repaint";
  }
}

}  // namespace
