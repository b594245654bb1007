/*
 * Checks an XML reader that opens a document from a file or from a text and answers XPath queries
 * on it. ReadNode is forgiving and gives an empty text for anything it cannot find, while
 * ReadNodeXML and XMLDocumentInfo throw. An open that fails drops the document held before, so a
 * reader does not go on answering from old data.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/vbXML.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

using common::vbXML;

// The repeated NO="1" shows that the first match wins, the nested B that text below child elements
// is included.
constexpr const char* kDriverXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<DRIVER_LIST>
  <MODEL>NT-R20</MODEL>
  <SUBMODEL>R20 <B>Plus</B> Edition</SUBMODEL>
  <MSG NO="1">first</MSG>
  <MSG NO="1">second</MSG>
  <MSG NO="it's">apostrophe</MSG>
  <MSG NO="say &quot;it's&quot;">both quotes</MSG>
</DRIVER_LIST>
)";

TEST(XmlReader, MissingOrBrokenFileOpensFalseAndReadsEmpty) {
  ncutest::TempMachine m;
  m.write("C:\\bad.xml", "<DRIVER_LIST><MODEL>x</DRIVER_LIST>");
  for (const char* path : {"C:\\missing.xml", "C:\\bad.xml"}) {
    vbXML x;
    EXPECT_FALSE(x.OpenXML(path, 0)) << path;
    EXPECT_EQ(x.ReadNode("//MODEL"), "") << path;
  }
  vbXML never_opened;
  EXPECT_EQ(never_opened.ReadNode("//MODEL"), "");
}

TEST(XmlReader, ReadsFirstMatchWithAllDescendantText) {
  ncutest::TempMachine m;
  m.write("C:\\Program Files\\Norvik\\update\\driver.xml", kDriverXml);
  vbXML x;
  // The path is written in another case than the file, and must still find it.
  ASSERT_TRUE(x.OpenXML("c:\\program files\\norvik\\UPDATE\\driver.xml", 0));
  struct Case {
    std::string query, expect;
  };
  // XPath 1.0 has no escape inside a string literal, so values containing quotes go through
  // xpath_literal. A count is a number and not a node, and reads empty.
  const Case cases[] = {
      {"//MODEL", "NT-R20"},
      {"//SUBMODEL", "R20 Plus Edition"},
      {"//MSG[@NO='1']", "first"},
      {"//MSG", "first"},
      {"//MSG[@NO=" + plat::xpath_literal("it's") + "]", "apostrophe"},
      {"//MSG[@NO=" + plat::xpath_literal("say \"it's\"") + "]", "both quotes"},
      {"//MSG[@NO='2']", ""},
      {"//MSG[@NO='", ""},  // an invalid query reads empty
      {"count(//MSG)", ""},
      {"//MSG/@NO", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(x.ReadNode(c.query), c.expect) << c.query;
}

TEST(XmlReader, TextSourceAndOpenReplacesTheDocument) {
  ncutest::TempMachine m;
  vbXML x;
  // The second argument selects the source: 0 takes a path, 1 the XML text itself, and 2 is
  // refused.
  ASSERT_TRUE(x.OpenXML("<root><ko>한글</ko></root>", 1));
  EXPECT_EQ(x.ReadNode("//ko"), "한글");
  EXPECT_FALSE(x.OpenXML("<root><ko>", 1));
  EXPECT_EQ(x.ReadNode("//ko"), "") << "a failed open leaves no old document";
  // A good document is opened again so that the refused call after it has something to drop.
  ASSERT_TRUE(x.OpenXML("<root><a/></root>", 1));
  EXPECT_FALSE(x.OpenXML("<root><a/></root>", 2));
  EXPECT_EQ(x.ReadNode("//a"), "");
  EXPECT_THROW(x.ReadNodeXML("//a"), std::runtime_error);
}

TEST(XmlReader, UnguardedMembersRaise) {
  vbXML x;
  ASSERT_TRUE(x.OpenXML(R"(<?xml version="1.0" encoding="euc-kr"?><root><a n="1">t</a></root>)", 1));
  EXPECT_EQ(x.XMLDocumentInfo(0), "1.0");
  EXPECT_EQ(x.XMLDocumentInfo(1), "euc-kr");
  EXPECT_THROW(x.XMLDocumentInfo(2), std::runtime_error);  // no standalone attribute
  EXPECT_THROW(x.XMLDocumentInfo(3), std::runtime_error);
  EXPECT_EQ(x.ReadNodeXML("//a"), R"(<a n="1">t</a>)");
  EXPECT_THROW(x.ReadNodeXML("//b"), std::runtime_error);
  // Without an XML declaration there is no version to report, so even index 0 throws.
  ASSERT_TRUE(x.OpenXML("<root/>", 1));
  EXPECT_THROW(x.XMLDocumentInfo(0), std::runtime_error);
}

}  // namespace
