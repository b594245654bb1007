// The checklist: which items become rows and in which order, the groups and their layout in
// twips, what a row shows, the tooltips, the empty view and the builds that end early.

#include <gtest/gtest.h>

#include "forms/tooltip.h"
#include "pagecontrols/setupctl/mod_Helpers.h"
#include "setupctl_fixture.h"

namespace {

using namespace setupctltest;

// Reads the rows from top to bottom; List1 counts from 0, so an index in the result is also the
// index of the row's other controls.
std::vector<std::string> Rows(tessalyausetup& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.List1.ListCount(); ++i) out.push_back(c.List1.List(i));
  return out;
}

// The type is the middle part of the id and sorts first, D before S before W. Within D the first
// parts decide, so 060101120000_D_b comes before CD_D_X.
TEST(ChecklistRows, ListedItemsAreOrderedByTypeThenByTheirOtherParts) {
  Control_Machine t;
  // After the id come the selection, the place of the setup file, the setup mark and the runsetup
  // mark. The last two items differ just in these marks, and both must be left out.
  t.list({{"060101120000_W_a"},
          {"CD_D_X", "1", "CD"},
          {"060101120000_D_b"},
          {"070101_S_run", "1", "NETWORK", "0", "1"},
          {"070101_S_done", "1", "NETWORK", "1", "0"},
          {"060101120000_S_c_2"}});
  // CD_D_X has no record here, yet it still gets a row.
  t.down({{"060101120000_W_a", "Hotfix A"}, {"060101120000_D_b", "Driver B"}, {"060101120000_S_c_2", "Tool C"}});
  auto c = t.control();
  // An item taken in hand by a run (runsetup) or installed (setup) is not listed.
  EXPECT_EQ(Rows(*c),
            (std::vector<std::string>{"060101120000_D_b", "CD_D_X", "060101120000_S_c_2", "060101120000_W_a"}));
  // The index of the last row, not the number of rows: 3 for four rows, and -1 for an empty list.
  EXPECT_EQ(t.m.Last_Row, 3);
  EXPECT_EQ(c->Shape_T(0).Caption.get(), " Drivers ");
  EXPECT_EQ(c->Shape_T(1).Caption.get(), " Software ");
  EXPECT_EQ(c->Shape_T(2).Caption.get(), " Windows updates ");
  EXPECT_EQ(c->lbl_Img_Mid(1).Caption.get(), "Software update");
  // Written when a build reaches its end; a build that stops early leaves it empty.
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "1");
  EXPECT_TRUE(c->Picture1.Visible);
}

TEST(ChecklistRows, GroupsAndRowsAreLaidOutInTwips) {
  Control_Machine t;
  t.list({{"1_D_a"}, {"1_D_b"}, {"1_W_c"}});
  t.down({{"1_D_a", "A"}, {"1_D_b", "B"}, {"1_W_c", "C"}});
  auto c = t.control();
  // Taken from the control because a caption's height depends on its font; the positions below are
  // derived from it.
  const int caption_h = c->Shape_T(0).Height;
  // Group 0: frame at 60, caption at 90, header 210 below the caption, rows below the header.
  EXPECT_EQ(c->Shape(0).Top, 60);
  EXPECT_EQ(c->Shape_T(0).Top, 90);
  EXPECT_EQ(c->img_Dot(0).Top, 120);
  // A caption 180 high, for example, would put the header at 480 and the first row 420 lower, at
  // 900.
  const int header0 = 90 + caption_h + 210;
  EXPECT_EQ(c->tit_Img_Mid(0).Top, header0);
  EXPECT_EQ(c->lbl_Img_Mid(0).Top, header0 + 120);
  EXPECT_EQ(c->Shape_CBack(0).Top, header0 + 420);
  EXPECT_EQ(c->Line2(0).Y1, header0 + 420 - 15);
  // Consecutive rows are 735 apart; each element sits at its offset from the row's top.
  const int t0 = c->Shape_CBack(0).Top;
  // Check1, the labels and the icon are tested on row 1, so a wrong row step would show up as well
  // as a wrong offset within the row.
  EXPECT_EQ(c->Shape_CBack(1).Top, t0 + 735);
  EXPECT_EQ(c->Check1(1).Top, t0 + 735 + 240);
  EXPECT_EQ(c->lbl_Title(1).Top, t0 + 735 + 120);
  EXPECT_EQ(c->lbl_label(1).Top, t0 + 735 + 450);
  EXPECT_EQ(c->img_File(1).Top, t0 + 735 + 120);
  EXPECT_EQ(c->Line1(1).Y1, t0 + 735 + 720);
  // The frame starts at 60, so this height puts its lower edge 15 below the last row's line.
  EXPECT_EQ(c->Shape(0).Height, c->Line1(1).Y1 - 45);
  // Group 1 starts 300 below the bottom line of the group before; its frame 360 below.
  EXPECT_EQ(c->Shape_T(1).Top, c->Line1(1).Y1 + 300);
  // The frame before ends 15 below its last line, so this one starts 375 below that line, which is
  // 75 below the top of its own caption.
  EXPECT_EQ(c->Shape(1).Top, 60 + c->Shape(0).Height + 360);
  // The second frame ends exactly on its last row's line, without the extra 15 of the first.
  EXPECT_EQ(c->Shape(1).Height, c->Line1(2).Y1 - c->Shape(1).Top);
  // The canvas and the control end 175 below the last frame.
  EXPECT_EQ(c->Picture1.Height, c->Shape(1).Top + c->Shape(1).Height + 175);
  // The control takes its height from the canvas, so the canvas has to be sized before the
  // control.
  EXPECT_EQ(c->form().Height, c->Picture1.Top + c->Picture1.Height);
  EXPECT_EQ(c->form().Width, tessalyausetup::kWidth);
}

TEST(ChecklistRows, RowShowsTitleDetailIconAndSelectionColours) {
  Control_Machine t;
  // The ids differ in their third part alone, so rows follow its alphabetical order and not this
  // one: local, norec, off, urgent. The indexes used below rest on that.
  t.list({{"1_D_urgent", "1", "NETWORK"}, {"1_D_off", "0", "NETWORK"}, {"1_D_local", "1", "HDD"}, {"1_D_norec"}});
  // The fourth value is the priority: 4 gives the prefix [Important] and 2 gives [Recommended].
  // The size in bytes and the version follow.
  t.down({{"1_D_urgent", "Chipset", "0", "4", "1024000", "2.1"},
          {"1_D_off", "Audio", "0", "4", "1000", "3.0"},
          {"1_D_local", "Video", "0", "2", "5000", "1.5"}});
  auto c = t.control();
  ASSERT_EQ(Rows(*c), (std::vector<std::string>{"1_D_local", "1_D_norec", "1_D_off", "1_D_urgent"}));
  // Selected and urgent: red, with the urgent prefix; a download shows its size.
  EXPECT_EQ(c->lbl_Title(3).Text.get(), "[Important] Chipset");
  EXPECT_EQ(c->lbl_Title(3).ForeColor, tessalyausetup::kRed);
  // 1024000 bytes divided by 1048576 is 0.977, shown as 0.98 MB.
  EXPECT_EQ(c->lbl_label(3).Caption.get(), "Size: 0.98 MB, Version : 2.1");
  EXPECT_EQ(c->Check1(3).Value, 1);
  // Unselected: light grey, urgent or not.
  EXPECT_EQ(c->lbl_Title(2).ForeColor, tessalyausetup::kGrey);
  EXPECT_EQ(c->lbl_label(2).ForeColor, tessalyausetup::kGrey);
  EXPECT_EQ(c->Check1(2).Value, 0);
  // A local setup shows the version alone and the hard-disk icon.
  EXPECT_EQ(c->lbl_Title(0).Text.get(), "[Recommended] Video");
  // A recommended update keeps the normal text colour although it is selected; red is kept for
  // priority 4.
  EXPECT_EQ(c->lbl_Title(0).ForeColor, tessalyausetup::kText);
  EXPECT_EQ(c->lbl_label(0).Caption.get(), "Version : 1.5");
  // An item without a record keeps an empty title and only its selection.
  EXPECT_EQ(c->lbl_Title(1).Text.get(), "");
  // The selection comes from the list and not from the download record, so a row without a record
  // can still be ticked.
  EXPECT_EQ(c->Check1(1).Value, 1);
  EXPECT_TRUE(c->Row_Selected(1));
}

// A row always names its update: a record without a title is named by its type description,
// or else by its file; the control's questions and its run window name it the same way.
TEST(ChecklistRows, RecordWithoutTitleIsNamedByItsDescriptionOrFile) {
  Control_Machine t;
  t.list({{"1_W_desc"}, {"1_W_file"}, {"1_W_title"}});
  Record by_desc{"1_W_desc", ""};
  by_desc.priority = "2";
  by_desc.typedesc = "English-only hotfix";
  // A title of one blank counts as no title. With no type description either, the file name is
  // what remains.
  Record by_file{"1_W_file", " "};
  by_file.priority = "2";
  Record titled{"1_W_title", "Security update"};
  // This record has a description as well, which must not take the place of its title.
  titled.typedesc = "Hotfix";
  t.down({by_desc, by_file, titled});
  auto c = t.control();
  ASSERT_EQ(Rows(*c), (std::vector<std::string>{"1_W_desc", "1_W_file", "1_W_title"}));
  EXPECT_EQ(c->lbl_Title(0).Text.get(), "[Recommended] English-only hotfix");
  EXPECT_EQ(c->lbl_Title(1).Text.get(), "[Recommended] setup.exe");
  EXPECT_EQ(c->lbl_Title(2).Text.get(), "Security update");
  // The same name as in the row but without the priority prefix, which belongs to the row's
  // display.
  EXPECT_EQ(pagecontrols::Reason_Title_Get(t.m, "1_W_desc"), "English-only hotfix");
  EXPECT_EQ(pagecontrols::Reason_Title_Get(t.m, "1_W_file"), "setup.exe");
}

TEST(ChecklistRows, CdRowComesFromTheLocalList) {
  Control_Machine t;
  t.machine.write(std::string(kInst) + "driver_g.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><DRIVER_LIST>"
                  "<ENTRY><NAME>lanfix</NAME><DESC>Network fix@@@second line</DESC><OS><VER>5.2</VER></OS>"
                  "<SETUP_SW>1</SETUP_SW></ENTRY></DRIVER_LIST></root>");
  // The id has LANFIX where the local list has lanfix, so the entry has to be found without regard
  // to case.
  t.list({{"CD_D_LANFIX", "1", "CD"}});
  auto c = t.control();
  EXPECT_EQ(c->lbl_Title(0).Text.get(), "LANFIX");
  EXPECT_EQ(c->lbl_label(0).Caption.get(), "Version : 5.2");
  ASSERT_EQ(c->Title_Tips().Count(), 1);
  // The three @ signs in the description stand for a line break. The collection counts its items
  // from 1.
  EXPECT_EQ(c->Title_Tips().Item(1)->Caption(), "Network fix\r\nsecond line");
  ASSERT_EQ(c->Icon_Tips().Count(), 1);
  EXPECT_EQ(c->Icon_Tips().Item(1)->Caption(), "The setup file is on the CD.\r\nThe CD is needed for the install.");
}

TEST(ChecklistRows, SizeTexts) {
  // The unit changes at 1000 of the smaller one, but the value is divided by 1024. So 999 stays in
  // bytes, 1000 gives 0.977 and is rounded to 1.0 KB, and 1024000 gives 0.98 MB. KB has one
  // decimal; MB and GB have up to two. A negative size gives an empty text.
  const std::vector<std::pair<int64_t, std::string>> cases = {{0, "0 Byte"},
                                                              {1, "1 Bytes"},
                                                              {999, "999 Bytes"},
                                                              {1000, "1.0 KB"},
                                                              {1023999, "1000.0 KB"},
                                                              {1024000, "0.98 MB"},
                                                              {1572864, "1.5 MB"},
                                                              {1024LL * 1000000, ""},
                                                              {-5, ""},
                                                              {2147483647, "2.0 GB"},
                                                              {1024LL * 1000000 + 1, "0.95 GB"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(pagecontrols::Size_Text(n), text) << n;
}

TEST(ChecklistRows, TitleIsCutAtFortyBytesOfTheKoreanCodePage) {
  // The limit counts bytes of the machine's code page, so the test needs a Korean machine.
  ncutest::TempMachine machine(ncutest::kKoreanNotebook);
  // One of these characters takes 2 bytes in the Korean code page but 3 in the UTF-8 of this
  // source. Twenty of them therefore make exactly the 40 bytes allowed.
  std::string twenty, twenty_one;
  for (int i = 0; i < 20; ++i) twenty += "가";
  twenty_one = twenty + "나";
  // In the third case the leading "a" shifts the characters by one byte, so the twentieth would
  // end at byte 41. It is dropped whole, leaving 19 characters, or 57 bytes in UTF-8. The three
  // dots come on top of the 40 bytes.
  const std::vector<std::pair<std::string, std::string>> cases =
      {{twenty, twenty},                                    // 40 bytes: whole
       {twenty_one, twenty + "..."},                        // 42 bytes: 20 characters and "..."
       {"a" + twenty, "a" + twenty.substr(0, 57) + "..."},  // the character split at byte 40 goes
       {std::string(40, 'x'), std::string(40, 'x')},
       {std::string(41, 'x'), std::string(40, 'x') + "..."}};
  for (const auto& [title, shown] : cases) EXPECT_EQ(pagecontrols::Title_Cut(title, 40), shown) << title;
}

TEST(ChecklistRows, TooltipsAreRebuiltWithEachListBuild) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "NETWORK"}, {"1_D_b", "1", "HDD"}});
  Record a{"1_D_a", "A"};
  a.desc = "First line@@@Second line";
  t.down({a, {"1_D_b", "B"}});
  auto c = t.control();
  ASSERT_EQ(c->Title_Tips().Count(), 2);
  ASSERT_EQ(c->Icon_Tips().Count(), 2);
  // Tips count from 1 and rows from 0, so item 1 belongs to row 0, and item 2 below to row 1.
  auto tip = c->Title_Tips().Item(1);
  EXPECT_EQ(tip->hWndCtrl(), c->lbl_Title(0).hWnd());
  EXPECT_EQ(tip->MaxTipWidth(), 400);
  EXPECT_EQ(tip->window()->Lines(), (std::vector<std::string>{"First line", "Second line"}));
  EXPECT_EQ(c->Icon_Tips().Item(2)->hWndCtrl(), c->img_File(1).hWnd());
  EXPECT_EQ(forms::ToolTip_Of(c->img_File(0).hWnd())->Lines().front(), "The setup file comes from the server.");
  // The next build makes both collections afresh: the old tips are gone.
  const plat::Hwnd old_tip = tip->window()->hWnd();
  // Gives up the test's own hold on the old tip, so that the rebuild can really release it.
  tip.reset();
  c->User_Starting();
  EXPECT_EQ(c->Title_Tips().Count(), 2);
  // A different window handle proves that the tip was made anew and not just given its text again.
  EXPECT_NE(forms::ToolTip_Of(c->lbl_Title(0).hWnd())->hWnd(), old_tip);
}

TEST(ChecklistRows, EmptyViewWhenNothingApplies) {
  // Both ways to an empty list must look the same: a list file whose one item is already
  // installed, and no list file at all.
  for (bool file_there : {true, false}) {
    Control_Machine t;
    if (file_there) t.list({{"1_D_done", "1", "HDD", "1"}});
    auto c = t.control();
    EXPECT_EQ(t.m.Last_Row, -1);
    EXPECT_TRUE(c->lbl_NOTitle.Visible);
    EXPECT_EQ(c->lbl_NOTitle.Caption.get(), "        There are no updates to install.");
    // The empty view reuses group 0 with captions of its own, so the frame and header stay while
    // the other groups are hidden.
    EXPECT_EQ(c->Shape_T(0).Caption.get(), " Update list ");
    EXPECT_EQ(c->lbl_Img_Mid(0).Caption.get(), "Update");
    EXPECT_FALSE(c->Shape_T(1).Visible);
    EXPECT_FALSE(c->Check1(0).Visible);
    for (forms::Control* b : std::initializer_list<forms::Control*>{&c->cmd_Setup_Total, &c->img_TotSelect,
                                                                    &c->img_TotUNSelect, &c->img_Detail})
      EXPECT_FALSE(b->Visible) << b->Name();
    // With no rows, the bottom line moves up to sit directly under the message.
    EXPECT_EQ(c->Line1(0).Y1, c->lbl_NOTitle.Top + c->lbl_NOTitle.Height);
    EXPECT_TRUE(c->Picture1.Visible);
    // An empty list counts as a finished build, unlike the broken lists in the next test.
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "1");
  }
}

TEST(ChecklistRows, BuildEndsWithTheCanvasHiddenOnBadLists) {
  // Each list breaks one rule that the build relies on: an item has a runsetup mark, an id has
  // three parts, and there are at most three types, one for each group.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"item without runsetup", "<root><item id='1_D_a' download='0' setup='0' webselect='1'/></root>"},
      {"id of two parts", "<root><item id='1_D' download='0' setup='0' webselect='1' runsetup='0'/></root>"},
      {"a fourth type",
       "<root><item id='1_D_a' download='0' setup='0' webselect='1' runsetup='0'/>"
       "<item id='1_S_a' download='0' setup='0' webselect='1' runsetup='0'/>"
       "<item id='1_W_a' download='0' setup='0' webselect='1' runsetup='0'/>"
       "<item id='1_X_a' download='0' setup='0' webselect='1' runsetup='0'/></root>"},
  };
  for (const auto& [what, xml] : cases) {
    Control_Machine t;
    t.machine.write(std::string(kInst) + "up_list.xml", xml);
    auto c = t.control();
    EXPECT_FALSE(c->Picture1.Visible) << what;
    // A broken list must not be shown as "no updates", so the message stays hidden together with
    // the canvas.
    EXPECT_FALSE(c->lbl_NOTitle.Visible) << what;
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "") << what;
  }
}

}  // namespace

namespace {

using namespace setupctltest;

TEST(ChecklistRows, HideReleasesTheTipsAndTheRowsButTheirBoxes) {
  Control_Machine t;
  t.list({{"1_D_a"}, {"1_D_b"}, {"1_D_c"}});
  t.down({{"1_D_a", "A"}, {"1_D_b", "B"}, {"1_D_c", "C"}});
  auto c = t.control();
  // Row 0 is the row whose handle is kept for the check after Hide; the rows tested for unloading
  // start at 1.
  const plat::Hwnd title0 = c->lbl_Title(0).hWnd();
  ASSERT_NE(forms::ToolTip_Of(title0), nullptr);
  c->Hide();
  EXPECT_EQ(c->Title_Tips().Count(), 0);
  EXPECT_EQ(forms::ToolTip_Of(title0), nullptr);
  // The title and icon of these rows are unloaded, but their check boxes stay, so the build in
  // Show has to cope with boxes that already exist.
  for (int i : {1, 2}) {
    EXPECT_FALSE(c->lbl_Title.Exists(i)) << i;
    EXPECT_FALSE(c->img_File.Exists(i)) << i;
    EXPECT_TRUE(c->Check1.Exists(i)) << i;
  }
  // Shown again, the list is built again (the boxes left loaded are taken as they are).
  c->Show();
  EXPECT_TRUE(c->lbl_Title.Exists(2));
  // The text comes from a fresh build, since the title of this row was unloaded by Hide.
  EXPECT_EQ(c->lbl_Title(2).Text.get(), "C");
}

}  // namespace
