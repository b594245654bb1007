// Controls whose properties have effects: values that fire Click or Change, option groups,
// sorted lists, control arrays, rich text, auto-sized labels, pictures.

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// Sets control properties from code, acts as a user through calls such as choose, toggle and pick,
// and checks the events and values that result. Handlers append to a string or vector that is
// compared as a whole, so a missing, doubled or misplaced event fails the test. A control joins
// the form, and where given the container, passed to its constructor. Timers run on virtual time,
// which moves with advance. The last test needs no form and checks how bitmap files become pixels.
class Options : public Form {
 public:
  Options() : Form("frmOption") {
    // o is captured by value because the loop variable is gone by the time a Click runs.
    for (auto* o : {&Option1, &Option2, &Option3}) o->Click = [this, o] { clicks += o->Name() + " "; };
    Check1.Click = [this] { clicks += "Check1=" + std::to_string(Check1.Value) + " "; };
    Other.Click = [this] { clicks += "Other "; };
  }
  Frame Frame1{this, "Frame1"};
  OptionButton Option1{this, "Option1", &Frame1};
  OptionButton Option2{this, "Option2", &Frame1};
  OptionButton Option3{this, "Option3", &Frame1};
  OptionButton Other{this, "Other"};  // on the form, another group
  CheckBox Check1{this, "Check1"};
  std::string clicks;
};

TEST(Controls, OptionButtonsAreExclusiveWithinTheirContainerAndValuesFireClick) {
  VirtualSession s;
  Options f;
  f.Other.Value = true;
  f.Option2.Value = true;
  // Choosing Option3 clears Option2 without a Click for the cleared button: the log gains "Option3
  // " only.
  f.Option3.choose();
  f.Option3.choose();      // a user's click on the chosen one clicks again
  f.Option3.Value = true;  // no change from code: no Click
  EXPECT_FALSE(f.Option1.Value);
  EXPECT_FALSE(f.Option2.Value);
  EXPECT_TRUE(f.Option3.Value);
  EXPECT_TRUE(f.Other.Value) << "another container keeps its choice";
  f.Check1.Value = 1;  // from code: Click runs too
  // Setting the same value again adds nothing. The toggle after it goes from 1 to 0 and logs
  // Check1=0; once the box is disabled, a toggle has no effect.
  f.Check1.Value = 1;
  f.Check1.toggle();
  f.Check1.Enabled = false;
  f.Check1.toggle();
  EXPECT_EQ(f.clicks, "Other Option2 Option3 Option3 Check1=1 Check1=0 ");
}

TEST(Controls, SortedListIgnoresCaseAndListIndexFiresClick) {
  VirtualSession s;
  Form f("frm");
  ListBox List4(&f, "List4");
  List4.Sorted = true;
  std::vector<std::string> picked;
  // Reads the chosen text inside the handler, so ListIndex must already hold the new choice when
  // Click fires.
  List4.Click = [&] { picked.push_back(List4.Text()); };
  for (const char* item : {"W_b_1", "d_a_2", "S_x_1", "D_a_1", "s_c_0"}) List4.AddItem(item);
  std::vector<std::string> items;
  for (int i = 0; i < List4.ListCount(); ++i) items.push_back(List4.List(i));
  EXPECT_EQ(items, (std::vector<std::string>{"D_a_1", "d_a_2", "s_c_0", "S_x_1", "W_b_1"}));
  // NewIndex is where the last item landed after sorting: s_c_0 goes behind D_a_1 and d_a_2 and
  // before S_x_1, at index 2.
  EXPECT_EQ(List4.NewIndex, 2);
  List4.ListIndex = 3;
  List4.ListIndex = 3;
  List4.ListIndex = 99;  // refused
  EXPECT_EQ(List4.ListIndex, 3);
  EXPECT_TRUE(List4.Selected(3));
  // The choice follows its item, from 3 to 2; removing the chosen item itself leaves -1. Neither
  // step fires Click, so picked still has one entry.
  List4.RemoveItem(0);
  EXPECT_EQ(List4.ListIndex, 2) << "the chosen item moved up";
  List4.RemoveItem(2);
  EXPECT_EQ(List4.ListIndex, -1);
  EXPECT_EQ(picked, (std::vector<std::string>{"S_x_1"}));

  ListBox List1(&f, "List1");
  List1.AddItem("b");
  List1.AddItem("a");
  // Without Sorted, items are appended unless an index is given: b, a, then c at 0 reads c, b, a.
  List1.AddItem("c", 0);
  EXPECT_EQ(List1.List(0) + List1.List(1) + List1.List(2), "cba");
  EXPECT_EQ(List1.List(7), "");
}

TEST(Controls, ComboTextFollowsListIndex) {
  VirtualSession s;
  Form f("frm");
  ComboBox Combo2(&f, "Combo2");
  int clicks = 0;
  Combo2.Click = [&] { ++clicks; };
  // Items run from 00:00 to 23:00, so the index is the hour.
  for (int h = 0; h < 24; ++h) Combo2.AddItem((h < 10 ? "0" : "") + std::to_string(h) + ":00");
  Combo2.ListIndex = 22;
  EXPECT_EQ(Combo2.Text, "22:00");
  Combo2.pick(5);
  EXPECT_EQ(Combo2.Text, "05:00");
  EXPECT_EQ(clicks, 2);
}

TEST(Controls, ScrollBarHoldsItsRangeAndFiresChange) {
  VirtualSession s;
  Form f("frm");
  VScrollBar VScroll1(&f, "VScroll1");
  VScroll1.Max = 5;
  std::vector<int> seen;
  VScroll1.Change = [&] { seen.push_back(VScroll1.Value); };
  VScroll1.Value = 3;
  // Held at Max, so Change reports 5. The -2 after it is held at 0, and setting 0 then changes
  // nothing, which leaves three events for four assignments.
  VScroll1.Value = 9;
  VScroll1.Value = -2;
  VScroll1.Value = 0;
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 0}));
}

class Rows : public Form {
 public:
  Rows() : Form("frmDown") {
    // One handler serves the whole array and gets the index of the element that fired.
    Check1.Click = [this](int i) { clicked.push_back(i); };
    Timer_Ani.Tick = [this](int i) { ticks.push_back(i); };
  }
  ControlArray<CheckBox> Check1{this, "Check1"};
  // The list gives the design indexes. Check1 names none and starts with element 0 alone.
  ControlArray<Timer> Timer_Ani{this, "Timer_Ani", {0, 1}};
  std::vector<int> clicked, ticks;
};

TEST(Controls, ControlArrayElementsCopyTheFirstAndReportTheirIndex) {
  VirtualSession s;
  Rows f;
  f.Check1[0].Caption = "first";
  f.Check1[0].Width = 6180;
  f.Check1[0].Font.Bold = true;
  // The new element copies element 0 as it is now, so the properties are set before Load. Visible
  // is not taken over: the element stays hidden. Loading an index that exists returns false.
  EXPECT_TRUE(f.Check1.Load(3));
  EXPECT_FALSE(f.Check1.Load(3));
  EXPECT_EQ(f.Check1(3).Caption, "first");
  EXPECT_EQ(f.Check1(3).Width, 6180);
  EXPECT_TRUE(f.Check1(3).Font.Bold);
  EXPECT_FALSE(f.Check1(3).Visible);
  // Indexes may have gaps: elements 0 and 3 give an upper bound of 3 but a count of 2, and asking
  // for element 2 throws.
  EXPECT_EQ(f.Check1.UBound(), 3);
  EXPECT_EQ(f.Check1.Count(), 2);
  EXPECT_EQ(f.Controls("check1", 3), &f.Check1(3));
  f.Check1(3).Value = 1;
  f.Check1(0).toggle();
  EXPECT_EQ(f.clicked, (std::vector<int>{3, 0}));
  EXPECT_THROW(f.Check1(2), std::out_of_range);
  EXPECT_FALSE(f.Check1.Unload(0)) << "design elements stay";
  EXPECT_TRUE(f.Check1.Unload(3));
  EXPECT_EQ(f.Controls("Check1", 3), nullptr);

  f.Load();
  f.Timer_Ani(1).Interval = 250;
  f.Timer_Ani(1).Enabled = true;
  // 500 ms at an interval of 250 gives two ticks from element 1; element 0 was not enabled.
  advance(500);
  EXPECT_EQ(f.ticks, (std::vector<int>{1, 1}));
}

TEST(Controls, RichTextKeepsFormatPerCharacter) {
  VirtualSession s;
  Form f("frmPri");
  RichTextBox rtb(&f, "RichTextBox1");
  rtb.set_Text("");
  // With nothing selected, the Sel properties set the format of the text inserted next.
  rtb.set_SelColor(RGB(78, 78, 78));
  rtb.set_SelFontSize(10);
  rtb.set_SelText("Title\r\n");
  rtb.set_SelStart(rtb.length());
  rtb.set_SelColor(RGB(75, 75, 75));
  rtb.set_SelIndent(240);
  rtb.set_SelText("한글 line\r\n");
  EXPECT_EQ(rtb.Text(), "Title\r\n한글 line\r\n");
  // "Title" and CR LF make 7; two Korean characters, a space, "line" and CR LF make 9.
  EXPECT_EQ(rtb.length(), 16) << "a Korean character counts one, CR LF two";
  EXPECT_EQ(rtb.format_at(0).color, RGB(78, 78, 78));
  EXPECT_EQ(rtb.format_at(0).size, 10);
  EXPECT_EQ(rtb.format_at(7).color, RGB(75, 75, 75));
  EXPECT_EQ(rtb.format_at(7).indent, 240);
  EXPECT_EQ(rtb.format_at(7).size, 10) << "typing keeps the format before the caret";
  // Marking a line: select it and make it bold.
  const int at = rtb.Find("LINE");
  // The second line starts at 7, and two Korean characters and a space put "line" at 10. The
  // search ignores case.
  EXPECT_EQ(at, 10);
  rtb.set_SelStart(at);
  rtb.set_SelLength(4);
  EXPECT_EQ(rtb.SelText(), "line");
  rtb.set_SelBold(true);
  EXPECT_TRUE(rtb.format_at(10).bold);
  EXPECT_TRUE(rtb.format_at(13).bold);
  EXPECT_FALSE(rtb.format_at(9).bold);
  EXPECT_FALSE(rtb.format_at(14).bold);
  // A start beyond the text is held at its length.
  rtb.set_SelStart(500);
  EXPECT_EQ(rtb.SelStart(), 16);
  EXPECT_EQ(rtb.Find("zzz"), -1);
}

TEST(Controls, AutoSizeLabelsTakeTheSizeOfTheirText) {
  // The width of 5 below rests on this Korean machine, where each Korean character takes two ANSI
  // bytes.
  ncutest::TempMachine m(ncutest::kKoreanNotebook);
  VirtualSession s;
  Form f("frm");
  Label wrap(&f, "lbl_label");
  wrap.AutoSize = true;
  wrap.WordWrap = true;
  wrap.Width = 900;  // 10 ANSI bytes a line
  // Eleven characters at ten a line fill two lines and the line break starts a third. With
  // WordWrap the width stays and the height grows; without it the width follows the text.
  wrap.Caption = "12345678901\r\nab";
  EXPECT_EQ(wrap.Height, 3 * Form::TextLineTwips);
  EXPECT_EQ(wrap.Width, 900);
  Label one(&f, "lbl_Per");
  one.AutoSize = true;
  one.Caption = "한글a";
  EXPECT_EQ(one.Width, 5 * Form::TextCharTwips) << "widths count ANSI bytes";
  EXPECT_EQ(one.Height, Form::TextLineTwips);
}

TEST(Pictures, BitmapsDecodeToTheirPixels) {
  ncutest::TempMachine m;
  // Rows from the top, left to right. The inner colours all differ, so flipped rows or swapped red
  // and blue would show.
  std::vector<Color> px = {RGB(255, 0, 255), RGB(1, 2, 3),    RGB(4, 5, 6),
                           RGB(7, 8, 9),     RGB(10, 11, 12), RGB(255, 0, 255)};
  m.write("C:\\skin\\back.bmp", encode_bmp(3, 2, px));
  m.write("C:\\skin\\b_yes.jpg", "not decoded");
  const Picture p = LoadPicture("C:\\skin\\back.bmp");
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(p.width_px(), 3);
  EXPECT_EQ(p.height_px(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.pixel(x, y), px[y * 3 + x]) << x << "," << y;
  // A file that exists but cannot be decoded is still a valid picture with a path and its own
  // handle; only its pixels are unavailable. A missing file or an empty path gives an invalid one.
  const Picture j = LoadPicture("C:\\skin\\b_yes.jpg");
  EXPECT_TRUE(j.valid());
  EXPECT_EQ(j.Path(), "C:\\skin\\b_yes.jpg");
  EXPECT_EQ(j.pixel(0, 0), CLR_INVALID);
  EXPECT_NE(j.Handle(), p.Handle());
  EXPECT_FALSE(LoadPicture("C:\\skin\\missing.bmp").valid());
  EXPECT_FALSE(LoadPicture("").valid());

  // An 8-bit bitmap with a palette, rows stored top-down.
  std::string b = encode_bmp(1, 1, {0});
  // 54 bytes of headers, two palette entries of 4 bytes, and two rows of 2 pixels, each padded to
  // 4 bytes.
  std::string pal(54 + 8 + 8, '\0');
  pal.replace(0, 54, b.substr(0, 54));
  pal[10] = 54 + 8;                   // pixel data offset
  pal[22] = static_cast<char>(0xFE);  // height -2: top-down
  // Completes the little-endian 32-bit height FE FF FF FF, which is -2.
  pal[23] = pal[24] = pal[25] = static_cast<char>(0xFF);
  pal[18] = 2;  // width 2
  pal[28] = 8;  // 8 bits
  pal[46] = 2;  // two colours
  // Palette entries are stored blue, green, red and a spare byte, so 30 20 10 reads as RGB(0x10,
  // 0x20, 0x30).
  pal[54] = 0x30;
  pal[55] = 0x20;
  pal[56] = 0x10;  // colour 0: RGB(0x10,0x20,0x30)
  pal[58] = 0x00;
  pal[59] = 0x00;
  pal[60] = static_cast<char>(0xFF);  // colour 1: red
  // Pixels start at 62, after the palette; the padding puts the second row at 66.
  pal[62] = 1;
  pal[63] = 0;  // row 0: red, colour 0
  pal[66] = 0;
  pal[67] = 1;  // row 1
  int w = 0, h = 0;
  std::vector<Color> out;
  ASSERT_TRUE(decode_bmp(pal, w, h, out));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(out, (std::vector<Color>{RGB(255, 0, 0), RGB(0x10, 0x20, 0x30), RGB(0x10, 0x20, 0x30), RGB(255, 0, 0)}));
  EXPECT_FALSE(decode_bmp("BM short", w, h, out));
}

}  // namespace
