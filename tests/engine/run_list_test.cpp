// The install run list batchsetup.xml as the tray program's install windows write it.

#include <gtest/gtest.h>

#include "engine/setup_list.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

constexpr const char* kList = "C:\\Program Files\\Norvik\\update\\batchsetup.xml";

struct Item {
  std::string id, setup, usersetup;
  bool has_usersetup;
  int attr_count;
};

std::vector<Item> Items() {
  plat::XmlDoc doc;
  EXPECT_TRUE(doc.load(kList));
  EXPECT_STREQ(doc.root().name(), "root");
  std::vector<Item> out;
  for (auto n : doc.root().children()) {
    EXPECT_STREQ(n.name(), "item");
    int count = 0;
    for ([[maybe_unused]] auto a : n.attributes()) ++count;
    out.push_back({plat::xml_attr(n, "id"), plat::xml_attr(n, "setup"), plat::xml_attr(n, "usersetup"),
                   static_cast<bool>(n.attribute("usersetup")), count});
  }
  return out;
}

TEST(RunList, CreateReplacesAnyOldListEvenReadOnlyHidden) {
  TempMachine m;
  m.write(kList, "<root><item id='old' setup='0'/></root>");
  ASSERT_TRUE(plat::set_attributes(kList, plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem));
  engine::Setup_List_Create(kList);
  EXPECT_TRUE(Items().empty());
  const auto text = plat::read_file(kList).value_or("");
  EXPECT_EQ(text.rfind("<?xml version=", 0), 0u) << text;
  EXPECT_NE(text.find("utf-8"), std::string::npos);
  // Created in a folder that does not exist: nothing, and no failure reaches the caller.
  engine::Setup_List_Create("C:\\no\\such\\batchsetup.xml");
  EXPECT_FALSE(plat::file_exists("C:\\no\\such\\batchsetup.xml"));
}

TEST(RunList, ShortItemsInOrderAndMarks) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dirs("C:\\Program Files\\Norvik\\update"));
  engine::Setup_List_Create(kList);
  for (const char* id : {"060101_D_LAN", "CD_S_Tool", "x'y&<z"}) engine::Setup_List_Item_Add(id, kList);
  auto items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "060101_D_LAN");
  EXPECT_EQ(items[1].id, "CD_S_Tool");
  // A quote or ampersand in an id is stored as written and adds no attribute.
  EXPECT_EQ(items[2].id, "x'y&<z");
  for (const auto& it : items) {
    EXPECT_EQ(it.setup, "0");
    EXPECT_FALSE(it.has_usersetup);
    EXPECT_EQ(it.attr_count, 2);
  }

  engine::Setup_List_Item_Done("CD_S_Tool", kList, "1");
  engine::Setup_List_Item_Done("CD_S_Tool", kList, "0");  // marked twice: one usersetup, the last value
  engine::Setup_List_Item_Done("x'y&<z", kList, "1");
  items = Items();
  EXPECT_EQ(items[0].setup, "0");
  EXPECT_EQ(items[1].setup, "1");
  EXPECT_EQ(items[1].usersetup, "0");
  EXPECT_EQ(items[1].attr_count, 3);
  EXPECT_EQ(items[2].setup, "1");
  EXPECT_EQ(items[2].usersetup, "1");
}

TEST(RunList, MarkingMatchesTheIdExactlyAndLeavesOthersAlone) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dirs("C:\\Program Files\\Norvik\\update"));
  engine::Setup_List_Create(kList);
  engine::Setup_List_Item_Add("CD_S_Tool", kList);
  const auto before = plat::read_file(kList);
  ASSERT_TRUE(before);
  for (const char* id : {"cd_s_tool", "CD_S_Too", "", "missing"}) engine::Setup_List_Item_Done(id, kList, "1");
  EXPECT_EQ(plat::read_file(kList), before);
  // Marking in a list that is missing creates nothing.
  engine::Setup_List_Item_Done("CD_S_Tool", "C:\\none.xml", "1");
  EXPECT_FALSE(plat::file_exists("C:\\none.xml"));
}

}  // namespace
