// Selection on the checklist: the view and webselect of up_list.xml kept in step, the offer
// to select prerequisites and to unselect dependants (chains and a cycle in the catalogue),
// select all and unselect all, and the counts.

#include <gtest/gtest.h>

#include "setupctl_fixture.h"

namespace {

using namespace setupctltest;

int Row(tessalyausetup& c, std::string_view id) {
  for (int i = 0; i < c.List1.ListCount(); ++i)
    if (c.List1.List(i) == id) return i;
  ADD_FAILURE() << "no row " << id;
  return 0;
}

// A ticks-box click, as the user makes it.
void Tick(tessalyausetup& c, std::string_view id) {
  forms::CheckBox& box = c.Check1(Row(c, id));
  box.toggle();
}

// The view and the file must agree on every row.
void Expect_In_Step(tessalyausetup& c, Control_Machine& t) {
  for (const auto& line : t.webselect()) {
    const std::string id = line.substr(0, line.find('='));
    const bool file_selected = line.back() == '1';
    EXPECT_EQ(c.Row_Selected(Row(c, id)), file_selected) << id;
    EXPECT_EQ(c.Check1(Row(c, id)).Value == 1, file_selected) << id;
  }
}

TEST(SetupctlSelection, SelectingOffersOnlyTheUnselectedPrerequisites) {
  for (bool yes : {true, false}) {
    Control_Machine t;
    // A needs B and C; B needs D; C is selected already.
    t.list({{"1_D_a", "0"}, {"1_D_b", "0"}, {"1_D_c", "1"}, {"1_D_d", "0"}});
    t.down({{"1_D_a", "Alpha", "1_D_b,1_D_c"}, {"1_D_b", "Beta", "1_D_d"}, {"1_D_c", "Gamma"}, {"1_D_d", "Delta"}});
    auto c = t.control();
    Confirm_Answers answers;
    answers.answer(yes);
    answers.answer(yes);
    Tick(*c, "1_D_a");
    ASSERT_GE(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].heading, "Updates needed first");
    EXPECT_EQ(answers.asked[0].explanation, "The update 'Alpha' needs the updates below. They are selected as well.");
    EXPECT_EQ(answers.asked[0].titles, "Beta");
    if (yes) {
      // Yes selects B, whose own prerequisite D is asked about next.
      ASSERT_EQ(answers.asked.size(), 2u);
      EXPECT_EQ(answers.asked[1].titles, "Delta");
      EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_D_b=1", "1_D_c=1", "1_D_d=1"}));
    } else {
      EXPECT_EQ(answers.asked.size(), 1u);
      EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_D_b=0", "1_D_c=1", "1_D_d=0"}));
    }
    Expect_In_Step(*c, t);
    EXPECT_EQ(c->lbl_Size.Caption.get(), "Selected updates: " + std::to_string(c->Get_File_Count()));
  }
}

TEST(SetupctlSelection, NothingIsAskedWithoutPrerequisitesThatNeedIt) {
  Control_Machine t;
  // No prerequisite; one installed; one not in the list; one already selected.
  t.list({{"1_D_a", "0"}, {"1_D_b", "0"}, {"1_D_inst", "0", "HDD", "1"}, {"1_D_sel", "1"}});
  t.down({{"1_D_a", "A", "0"}, {"1_D_b", "B", "1_D_inst,1_D_missing,1_D_sel"}, {"1_D_sel", "S"}});
  auto c = t.control();
  Confirm_Answers answers;
  Tick(*c, "1_D_a");
  Tick(*c, "1_D_b");
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_D_b=1", "1_D_inst=0", "1_D_sel=1"}));
}

TEST(SetupctlSelection, UnselectingOffersTheSelectedDependants) {
  Control_Machine t;
  // A and X need B; X is not selected. An id that only contains B's id is no dependant.
  t.list({{"1_D_a", "1"}, {"1_D_b", "1"}, {"1_D_x", "0"}, {"1_D_bb", "1"}});
  t.down({{"1_D_a", "Alpha", "1_D_b"}, {"1_D_b", "Beta"}, {"1_D_x", "Xi", "1_D_b"}, {"1_D_bb", "Long", "1_D_bbb"}});
  auto c = t.control();
  Confirm_Answers answers;
  answers.answer(true);
  Tick(*c, "1_D_b");
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_EQ(answers.asked[0].heading, "Updates cleared as well");
  EXPECT_EQ(answers.asked[0].titles, "Alpha");
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_D_b=0", "1_D_x=0", "1_D_bb=1"}));
  Expect_In_Step(*c, t);
}

TEST(SetupctlSelection, PrerequisiteCycleEndsWithBothSelected) {
  Control_Machine t;
  t.list({{"1_D_a", "0"}, {"1_D_b", "0"}, {"1_D_c", "0"}});
  t.down({{"1_D_a", "A", "1_D_b"}, {"1_D_b", "B", "1_D_c"}, {"1_D_c", "C", "1_D_a"}});
  auto c = t.control();
  Confirm_Answers answers;
  for (int i = 0; i < 5; ++i) answers.answer(true);
  Tick(*c, "1_D_a");
  // A asks for B, B for C; C's prerequisite A is selected already, so the chain ends.
  EXPECT_EQ(answers.asked.size(), 2u);
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_D_b=1", "1_D_c=1"}));
  // Unselecting walks the cycle the other way and ends the same.
  Tick(*c, "1_D_a");
  EXPECT_EQ(answers.asked.size(), 4u);
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_D_b=0", "1_D_c=0"}));
  Expect_In_Step(*c, t);
}

TEST(SetupctlSelection, TitleClickToggles) {
  Control_Machine t;
  t.list({{"1_D_a", "0"}});
  t.down({{"1_D_a", "A"}});
  auto c = t.control();
  c->lbl_Title(0).click();
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1"}));
  c->lbl_Title(0).click();
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0"}));
  Expect_In_Step(*c, t);
}

// The page takes the selection's size as a 32-bit number: sizes near its limit add up to the
// limit exactly, and a sum past it (either way) fails the call instead of wrapping round.
TEST(SetupctlSelection, SizeSumStaysWithin32Bits) {
  struct Case {
    const char* name;
    std::vector<std::string> sizes;
    std::optional<int32_t> sum;  // nothing: the call fails
  } cases[] = {
      {"up to the limit", {"2147483000", "600", "47"}, 2147483647},
      {"one past the limit", {"2147483647", "1"}, std::nullopt},
      {"two large sizes", {"2000000000", "2000000000"}, std::nullopt},
      {"below the negative limit", {"-2147483648", "-1"}, std::nullopt},
      {"a negative size brings it back", {"2147483647", "2147483647", "-2147483647"}, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Control_Machine t;
    std::vector<Item> items;
    std::vector<Record> records;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string id = "1_D_" + std::string(1, static_cast<char>('a' + i));
      items.push_back({id, "1", "HDD"});
      records.push_back({id, "T", "0", "1", c.sizes[i]});
    }
    t.list(items);
    t.down(records);
    auto control = t.control();
    if (c.sum)
      EXPECT_EQ(control->Get_File_Size(), *c.sum);
    else
      EXPECT_THROW(control->Get_File_Size(), std::overflow_error);
  }
}

TEST(SetupctlSelection, SelectAllAndUnselectAll) {
  Control_Machine t;
  t.list({{"1_D_a", "0"}, {"1_D_b", "1"}, {"1_S_c", "0"}});
  t.down({{"1_D_a", "A", "0", "4"}, {"1_D_b", "B"}, {"1_S_c", "C", "1_D_a"}});
  auto c = t.control();
  Confirm_Answers answers;
  c->img_TotSelect_Click();
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_D_b=1", "1_S_c=1"}));
  // No question, and no red title for the urgent one.
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_EQ(c->lbl_Title(0).ForeColor, tessalyausetup::kText);
  EXPECT_EQ(c->Get_File_Count(), 3);
  EXPECT_EQ(c->Get_File_Size(), 3000);
  c->img_TotUNSelect_Click();
  EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_D_b=0", "1_S_c=0"}));
  EXPECT_EQ(c->Get_File_Count(), 0);
  Expect_In_Step(*c, t);
}

TEST(SetupctlSelection, FileCountNeedsTheViewAndTheFile) {
  Control_Machine t;
  t.list({{"1_D_a", "1"}, {"1_D_b", "1"}});
  t.down({{"1_D_a", "A"}, {"1_D_b", "B"}});
  auto c = t.control();
  EXPECT_EQ(c->Get_File_Count(), 2);
  // Another program clears b in the file: the view still shows it ticked, but it no longer counts.
  t.list({{"1_D_a", "1"}, {"1_D_b", "0"}});
  EXPECT_TRUE(c->Row_Selected(1));
  EXPECT_EQ(c->Get_File_Count(), 1);
}

TEST(SetupctlSelection, ReadOnlyMembers) {
  Control_Machine t;
  t.list({{"1_D_a", "1", "HDD", "0", "0", "1"}, {"1_D_b", "0", "CD"}});
  t.down({{"1_D_a", "A", "0", "1", "12", "1", "", "0"}, {"1_D_b", "B", "0", "1", "big"}});
  auto c = t.control();
  EXPECT_EQ(c->Get_File_PathFind("1_D_a"), "HDD");
  EXPECT_EQ(c->Get_File_PathFind("1_D_zz"), "");
  EXPECT_EQ(c->Web_FileUp_Check("1_D_a"), "1");
  EXPECT_EQ(c->Web_FileUp_Check("1_D_zz"), "0");
  EXPECT_EQ(c->Get_Curfile_Size("1_D_a"), 12);
  EXPECT_EQ(c->Get_Curfile_Size("1_D_zz"), 0);
  EXPECT_THROW(c->Get_Curfile_Size("1_D_b"), std::exception);
  EXPECT_TRUE(c->Get_CurSelect_Case("1_D_a"));
  EXPECT_FALSE(c->Get_CurSelect_Case("1_d_a"));
  EXPECT_TRUE(c->Total_Install_Silent_Disable_Check());
}

}  // namespace
