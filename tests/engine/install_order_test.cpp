// Prerequisite order of a run and the selection lookups over the applicable and item lists.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/install_order.h"
#include "engine_fixtures.h"
#include "forms/testing.h"

namespace {

using Ids = std::vector<std::string>;

Ids Order(const Ids& selected, const Ids& prerequisites) {
  forms::VirtualSession session;
  engine::Order_Lists w;
  w.List2 = selected;
  w.List3 = prerequisites;
  engine::Install_Order_Make(w);
  return w.List1;
}

TEST(InstallOrder, PrerequisitesFirstEachIdOnce) {
  struct Case {
    const char* what;
    Ids selected, prerequisites, order;
  } cases[] = {
      {"plain before dependent", {"A", "B", "C"}, {"0", "C", "0"}, {"A", "C", "B"}},
      {"unselected prerequisite is not added", {"B", "C"}, {"C", "D"}, {"C", "B"}},
      {"list of two, both plain", {"B", "C", "D"}, {"C,D", "0", "0"}, {"C", "D", "B"}},
      {"chain", {"E", "F", "G"}, {"F", "G", "0"}, {"G", "F", "E"}},
      {"blanks around list parts", {"B", "C", "D"}, {"D , C", "0", "D"}, {"C", "D", "B"}},
      {"exact comparison", {"b", "B"}, {"b", "0"}, {"B", "b"}},
      {"nothing selected", {}, {}, {}},
      {"no prerequisites keeps row order", {"X", "A"}, {"0", "0"}, {"X", "A"}},
      // Cycles in a catalogue end cleanly, every selected id placed once.
      {"two-cycle", {"B", "C"}, {"C", "B"}, {"C", "B"}},
      {"own prerequisite", {"A"}, {"A"}, {"A"}},
      {"three-cycle", {"X", "Y", "Z"}, {"Y", "Z", "X"}, {"Z", "Y", "X"}},
      {"cycle beside plain", {"P", "X", "Y"}, {"0", "Y,P", "X"}, {"P", "Y", "X"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Order(c.selected, c.prerequisites), c.order) << c.what;
}

TEST(InstallOrder, SharedPrerequisitesStayCheap) {
  // Forty layers of two ids, each depending on both ids of the layer below: walking every
  // path would take 2^40 steps.
  Ids selected, prerequisites;
  for (int layer = 0; layer < 40; ++layer) {
    for (const char* side : {"a", "b"}) {
      selected.push_back(std::to_string(layer) + side);
      prerequisites.push_back(layer == 0 ? "0" : std::to_string(layer - 1) + "a," + std::to_string(layer - 1) + "b");
    }
  }
  std::reverse(selected.begin(), selected.end());
  std::reverse(prerequisites.begin(), prerequisites.end());
  const Ids order = Order(selected, prerequisites);
  ASSERT_EQ(order.size(), 80u);
  // The bottom layer comes in the first pass in row order; each layer above follows its
  // prerequisites, depth first through the "a" side.
  EXPECT_EQ(order[0], "0b");
  EXPECT_EQ(order[1], "0a");
  for (int layer = 1; layer < 39; ++layer) {
    EXPECT_EQ(order[2 * layer], std::to_string(layer) + "a");
    EXPECT_EQ(order[2 * layer + 1], std::to_string(layer) + "b");
  }
  // The top layer has no dependents: its rows come in row order.
  EXPECT_EQ(order[78], "39b");
  EXPECT_EQ(order[79], "39a");
}

TEST(InstallOrder, LongChainPacedOnTheClock) {
  forms::VirtualSession session;
  Ids selected, prerequisites;
  for (int i = 0; i < 1000; ++i) {
    selected.push_back("id" + std::to_string(i));
    prerequisites.push_back(i + 1 < 1000 ? "id" + std::to_string(i + 1) : "0");
  }
  engine::Order_Lists w{{}, selected, prerequisites};
  engine::Install_Order_Make(w);
  // 10 ms after each row of the first pass, on the virtual clock.
  EXPECT_EQ(session.now(), 10 * 1000);
  ASSERT_EQ(w.List1.size(), 1000u);
  EXPECT_EQ(w.List1.front(), "id999");
  EXPECT_EQ(w.List1.back(), "id0");
}

class SelectionLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.write("up_down.xml",
              "<?xml version='1.0' encoding='utf-8'?><root>"
              "<user_update up_listid='AB_D_1' up_condition='0'/>"
              "<user_update up_listid=' XAB_D_2 ' up_condition=' XAB_D_12 '/>"
              "<user_update up_listid='C_S_3' up_condition='AB_D_1,Q_W_1'/>"
              "<user_update up_listid='E_S_4' up_condition=''/>"
              "<user_update up_listid='ab_d_1' up_condition='Z'/>"
              "</root>");
    rig.write("up_list_1.xml",
              "<?xml version='1.0' encoding='utf-8'?><root>"
              "<item id='I1' downselect='1' setupselect='0' setup='0'/>"
              "<item id='I2' downselect='x' setupselect='1' setup='1'/>"
              "<item id='I3' downselect='1' setupselect='1' setup=''/>"
              "<item id='I4' downselect='' setupselect='1' setup='0'/>"
              "</root>");
  }
  enginetest::Rig rig;
  const engine::Engine& e = rig.e;
};

TEST_F(SelectionLookups, ConditionsAndDependents) {
  EXPECT_EQ(engine::Condition_Get(e, "C_S_3"), "AB_D_1,Q_W_1");
  EXPECT_EQ(engine::Condition_Get(e, "AB_D_1"), "0");
  EXPECT_EQ(engine::Condition_Get(e, "ab_d_1"), "Z");  // the lookup compares exactly
  EXPECT_EQ(engine::Condition_Get(e, "E_S_4"), "");
  EXPECT_EQ(engine::Condition_Get(e, "missing"), "");
  // Whole ids: the record that needs XAB_D_12 does not depend on AB_D_1.
  EXPECT_EQ(engine::Dependent_Ids_Get(e, "AB_D_1"), "C_S_3");
  EXPECT_EQ(engine::Dependent_Ids_Get(e, "XAB_D_12"), "XAB_D_2");
  EXPECT_EQ(engine::Dependent_Ids_Get(e, "AB_D"), "");
  EXPECT_EQ(engine::Dependent_Ids_Get(e, "Q_W_1"), "C_S_3");
  EXPECT_EQ(engine::Dependent_Ids_Get(e, "none"), "");
}

TEST_F(SelectionLookups, SelectionOfItemsNotInstalled) {
  struct Case {
    const char* id;
    const char* down;
    const char* setup;
  } cases[] = {{"I1", "1", "0"}, {"I2", "", ""}, {"I3", "", ""}, {"I4", "0", "1"}, {"i1", "", ""}, {"I9", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine::Down_Select_Get(e, c.id), c.down) << c.id;
    EXPECT_EQ(engine::Setup_Select_Get(e, c.id), c.setup) << c.id;
  }
}

}  // namespace
