/*
 * Runs the record, item and data file functions and compares what they leave behind in XML. The
 * record and item tests append values to a document in memory, write it out, parse it again and
 * expect the same values back. The file tests work in the folder of a Rig and pass its engine
 * state to the functions that create, reset or search the files there. The last table fixes how a
 * record's type and language attribute decide whether it is displayed.
 */
#include "engine/update_data.h"

#include <gtest/gtest.h>

#include "engine_fixtures.h"
#include "platform/file.h"
#include "platform/xml.h"

using namespace engine;
using enginetest::Rig;

namespace {

std::vector<std::string> attr_names(const pugi::xml_node& n) {
  std::vector<std::string> names;
  for (auto a : n.attributes()) names.push_back(a.name());
  return names;
}

// A missing file or one that does not parse gives false, so a true result also shows that the file
// exists.
bool is_empty_data_file(std::string_view path) {
  plat::XmlDoc doc;
  return doc.load(path) && std::string(doc.root().name()) == "root" && !doc.root().first_child();
}

TEST(UpdateRecord, WritesTheFortyOneAttributesInOrderAndReadsThemBack) {
  Update_Values v;
  // Each slot gets its own value, v0, v1 and so on, so two swapped attributes cannot pass as
  // equal.
  for (size_t i = 0; i < v.size(); ++i) v[i] = "v" + std::to_string(i);
  // The ampersand, quotes and angle brackets below have a meaning in XML, so the reading back
  // fails if they are written unescaped.
  v[up_typevds] = "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043";
  v[up_reasontitle] = "it's <new> \"driver\"";
  v[up_reasondesc] = "line one@@@line two";

  plat::XmlDoc built;
  ASSERT_TRUE(built.load_xml(kEmptyDataXml));
  Update_Record_Append(built.root(), v);
  const std::vector<std::string> want(kUpdateAttrs.begin(), kUpdateAttrs.end());
  EXPECT_EQ(attr_names(built.root().first_child()), want);
  EXPECT_EQ(Update_Record_Read(built.root().first_child()), v);
  // Written out and read again, every value comes back as it was put in.
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load_xml(built.xml()));
  const auto rec = doc.root().first_child();
  EXPECT_EQ(attr_names(rec), want);
  EXPECT_EQ(Update_Record_Read(rec), v);

  EXPECT_EQ(kUpdateAttrs.front(), "up_sn");
  EXPECT_EQ(kUpdateAttrs[up_typevds], "up_typevds");
  EXPECT_EQ(kUpdateAttrs.back(), "up_devlang");
  // Positions count from zero, and an unknown name gives -1, which must not be used as an index.
  EXPECT_EQ(Update_Attr_Index("up_patch"), 39);
  EXPECT_EQ(Update_Attr_Index("nope"), -1);
}

TEST(UpdateRecord, LocalRecordsCarryTheNeutralValues) {
  const auto v = Update_Record_Local();
  EXPECT_EQ(v[up_sn], "0000");
  EXPECT_EQ(v[up_model_sysid], "0");
  EXPECT_EQ(v[up_modelver], "0.0");
  EXPECT_EQ(v[up_priority], "2");
  EXPECT_EQ(v[up_before_con], "0");
  EXPECT_EQ(v[up_reasondesc_up], "");
  EXPECT_EQ(v[up_devlang], "0");
  EXPECT_EQ(v[up_listid], "");
}

// An item's id and detect string are values, whatever they hold: quotes, markup or text that
// reads like further attributes give the item with its twelve attributes and nothing else,
// and it reads back after a save.
TEST(ItemRecord, IdAndDetectAreValuesWhateverTheyHold) {
  const std::string detect = "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043";
  // Pasted between single quotes, the third id would end after CD_S_x and add a filesrc attribute
  // of its own. The fourth does the same with double quotes, and its detect string tries to bring
  // in a setup attribute.
  struct Case {
    std::string id, detect;
  } cases[] = {
      {"NT_D_LAN", detect},
      {"NT_S_O'Brien", detect},
      {"CD_S_x' filesrc='HDD", detect},
      {"CD_S_y\" filesrc=\"HDD", "a' setup='1"},
      {"CD_S_<b>", "<detect>&amp;</detect>"},
  };
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load_xml(kEmptyDataXml));
  const std::vector<std::string> want(kItemAttrs.begin(), kItemAttrs.begin() + 12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto item = Item_Record_Append(doc.root(), c.id, c.detect, "070101120000", "1");
    ASSERT_TRUE(item);
    EXPECT_EQ(attr_names(item), want);
    EXPECT_EQ(plat::xml_attr(item, "id"), c.id);
    EXPECT_EQ(plat::xml_attr(item, "detect"), c.detect);
  }
  plat::XmlDoc back;
  ASSERT_TRUE(back.load_xml(doc.xml()));
  const auto items = back.select_all("//item");
  ASSERT_EQ(items.size(), std::size(cases));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(attr_names(items[i].node()), want);
    EXPECT_EQ(plat::xml_attr(items[i].node(), "id"), cases[i].id);
    // The fourth detect string contains setup='1, so a 0 here shows that the text stayed inside
    // its value.
    EXPECT_EQ(plat::xml_attr(items[i].node(), "setup"), "0");
  }
}

TEST(DataFiles, ResetCreatesMissingFilesAndReplacesOnlyThoseThatDoNotParse) {
  Rig rig;
  const std::string catalogue = enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "A_D_1"}})});
  rig.write("up_temp.xml", catalogue);
  rig.write("up_his.xml", "<?xml version='1.0'?><root><user_update up_listid='A_D_1'");  // cut off
  // This one must survive the reset: whether a file parses decides its replacement, not the name
  // of its top element.
  rig.write("up_list_1.xml", "<list><item id='x'/></list>");                             // parses, no root element
  Data_Files_Reset(rig.e, engine::kTrayItems);

  EXPECT_TRUE(is_empty_data_file(rig.path("up_down.xml")));
  EXPECT_TRUE(is_empty_data_file(rig.path("up_his.xml")));
  EXPECT_EQ(plat::read_file(rig.path("up_temp.xml")), catalogue);
  EXPECT_EQ(plat::read_file(rig.path("up_list_1.xml")), "<list><item id='x'/></list>");
  // No html\down folder: the page lists stay uncreated, without complaint.
  EXPECT_FALSE(plat::file_exists(rig.path("html\\down\\down_down.xml")));

  plat::make_dirs(rig.path("html\\down"));
  Data_Files_Reset(rig.e, engine::kTrayItems);
  EXPECT_TRUE(is_empty_data_file(rig.path("html\\down\\down_down.xml")));
  EXPECT_TRUE(is_empty_data_file(rig.path("html\\down\\down_list.xml")));
}

TEST(DataFiles, EmptyWriteReplacesAReadOnlyHiddenFileAndHistoryCreateKeepsOne) {
  Rig rig;
  const auto tmp = rig.path("up_down_tmp.xml");
  rig.write("up_down_tmp.xml", "left over");
  // Windows refuses to open a read-only file for writing, so the write has to deal with the
  // attributes first. The check below expects all three gone afterwards.
  ASSERT_TRUE(plat::set_attributes(tmp, plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem));
  EXPECT_TRUE(Empty_Xml_Write(tmp));
  EXPECT_TRUE(is_empty_data_file(tmp));
  EXPECT_EQ(*plat::get_attributes(tmp) & (plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem), 0u);

  const auto his = rig.path("up_his.xml");
  History_File_Create(his);
  EXPECT_TRUE(is_empty_data_file(his));
  rig.write("up_his.xml", "<root><user_update up_listid='A'/></root>");
  History_File_Create(his);
  EXPECT_EQ(enginetest::List_Ids(his), std::vector<std::string>{"A"});
}

TEST(DataFiles, ItemPriorityReadsTheApplicableList) {
  Rig rig;
  EXPECT_EQ(Item_Priority_Read(rig.e, "A_D_1"), "0");  // no file
  rig.write("up_down.xml", enginetest::Catalogue_Xml({
                               enginetest::Record({{"up_listid", "A_D_1"}, {"up_priority", " 4 "}}),
                               enginetest::Record({{"up_listid", "B_S_O'Neil"}, {"up_priority", "2"}}),
                           }));
  // The stored " 4 " comes back trimmed. The id with an apostrophe must be found too, which a
  // lookup that pastes ids into a quoted XPath string would not manage. An unknown id reads as 0,
  // like a missing file.
  EXPECT_EQ(Item_Priority_Read(rig.e, "A_D_1"), "4");
  EXPECT_EQ(Item_Priority_Read(rig.e, "B_S_O'Neil"), "2");
  EXPECT_EQ(Item_Priority_Read(rig.e, "a_d_1"), "0");  // lookups compare exactly
  EXPECT_EQ(Item_Priority_Read(rig.e, "C_W_1"), "0");
}

}  // namespace

namespace {

TEST(UpdateRecord, LanguageRuleOfARecord) {
  struct Case {
    const char* markup;
    bool display;
  };
  // W without up_devlang is displayed, but the attribute counts as absent only when the text
  // up_devlang= is nowhere in the markup, in either letter case. That is why the description, the
  // upper-case name and the child element each give false. With the attribute present, W, D and S
  // need the value 1, with spaces around it ignored. D without it is false, and X is false even
  // with 1.
  const Case cases[] = {
      {"<user_update up_type='W'/>", true},
      {"<user_update up_type='w' up_devlang=' 1 '/>", true},
      {"<user_update up_type='W' up_devlang='0'/>", false},
      {"<user_update up_type='W' up_devlang=''/>", false},
      // The markup holds the text "up_devlang=" although the record has no such attribute.
      {"<user_update up_type='W' up_reasondesc='see UP_DEVLANG=1'/>", false},
      {"<user_update up_type='W' UP_DEVLANG='1'/>", false},
      {"<user_update up_type='W'><x>up_devlang=</x></user_update>", false},
      {"<user_update up_type='D' up_devlang='1'/>", true},
      {"<user_update up_type='S' up_devlang='1'/>", true},
      {"<user_update up_type='D'/>", false},
      {"<user_update up_type='S' up_devlang='2'/>", false},
      {"<user_update up_type='X' up_devlang='1'/>", false},
  };
  for (const auto& c : cases) {
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml(c.markup));
    EXPECT_EQ(Record_Display_Lang(doc.root()), c.display) << c.markup;
  }
}

}  // namespace
