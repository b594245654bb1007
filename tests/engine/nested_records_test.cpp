// Walks that remove records over every record of a list: a record nested in another one
// (a damaged or hostile catalogue, an item inside an item) leaves with its parent, once.

#include <gtest/gtest.h>

#include "engine/getversion_recheck.h"
#include "engine/item_list.h"
#include "engine/server_update.h"
#include "engine_fixtures.h"

namespace {

using enginetest::Record;
using enginetest::Rig;

// The ids (or up_listid values) of the elements of a file, in document order.
std::vector<std::string> Ids(const std::string& path, const char* element, const char* attr) {
  std::vector<std::string> out;
  plat::XmlDoc doc;
  EXPECT_TRUE(doc.load(path));
  for (const auto& x : doc.select_all(std::string("//") + element)) out.push_back(plat::xml_attr(x.node(), attr));
  return out;
}

TEST(NestedRecords, LeaveWithTheirParentOnce) {
  Rig rig;
  rig.write("up_down.xml", enginetest::Catalogue_Xml({Record({{"up_listid", "KEEP_D_1"}})}));

  // Windows updates without up_devlang belong to the display-language catalogue; the
  // driver stays.
  const std::string w =
      "<user_update up_listid='W1' up_type='W'><user_update up_listid='W2' up_type='W'>"
      "<user_update up_listid='W3' up_type='W'/></user_update></user_update>";
  rig.write("up_temp.xml", "<root>" + w + "<user_update up_listid='D1' up_type='D'/></root>");
  engine::DevLang_Items_Remove(rig.path("up_temp.xml"));
  EXPECT_EQ(Ids(rig.path("up_temp.xml"), "user_update", "up_listid"), (std::vector<std::string>{"D1"}));

  // Items of updates that left the catalogue, one inside the other.
  const std::string items =
      "<root><item id='GONE_D_1'><item id='GONE_D_2'><item id='GONE_D_3'/></item></item>"
      "<item id='KEEP_D_1'/></root>";
  rig.write("up_list_1.xml", items);
  engine::Item_List_Clean(rig.e, engine::kTrayItems);
  EXPECT_EQ(Ids(rig.path("up_list_1.xml"), "item", "id"), (std::vector<std::string>{"KEEP_D_1"}));

  // Driver items whose device is gone, one inside the other; an item without a detect
  // string is left alone.
  rig.write("up_list_1.xml",
            "<root><item id='A_D_1' detect='PCI\\VEN_1234'><item id='B_D_1' detect='PCI\\VEN_1234'/></item>"
            "<item id='KEEP_D_1' detect=''/></root>");
  engine::Item_List_Recheck(rig.e, engine::kTrayItems);
  EXPECT_EQ(Ids(rig.path("up_list_1.xml"), "item", "id"), (std::vector<std::string>{"KEEP_D_1"}));
}

}  // namespace
