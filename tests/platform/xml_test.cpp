// XML files in the encoding they declare or that their first bytes show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// UTF-16LE of an ASCII-and-Latin-1 text, with a byte-order mark when asked.
std::string utf16le(std::string_view latin1, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (unsigned char c : latin1) {
    out += static_cast<char>(c);
    out += '\0';
  }
  return out;
}

TEST(XmlLoad, ReadsTheEncodingTheFileDeclares) {
  TempMachine m;
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;  // nullptr: a parse error
  } cases[] = {
      {"euc-kr", "<?xml version=\"1.0\" encoding=\"euc-kr\"?><root>\xC7\xD1\xB1\xDB</root>", "한글"},
      {"EUC-KR quoted once", "<?xml version='1.0' encoding='EUC-KR'?>\r\n<root>\xC7\xD1</root>", "한"},
      {"ks_c_5601-1987", "<?xml version=\"1.0\" encoding=\"ks_c_5601-1987\"?><root>\xB1\xDB</root>", "글"},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><root>\xE9\x80</root>", "é€"},
      {"iso-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root a=\"\xE9\">\xE9</root>", "é"},
      {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>\xC3\xA9</root>", "é"},
      {"no declaration", "<root>\xC3\xA9</root>", "é"},
      {"UTF-16 with a mark", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><root>\xE9</root>", true), "é"},
      {"UTF-16 without a mark", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><root>\xE9</root>", false), "é"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><root>a</root>", nullptr},
      {"not euc-kr", "<?xml version=\"1.0\" encoding=\"euc-kr\"?><root>\xC7</root>", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(plat::write_file("C:\\doc.xml", c.bytes));
    plat::XmlDoc doc;
    const bool ok = doc.load("C:\\doc.xml");
    if (!c.text) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_TRUE(doc.parse_error()) << c.name;
      continue;
    }
    ASSERT_TRUE(ok) << c.name;
    EXPECT_EQ(plat::xml_text(doc.root()), c.text) << c.name;
  }
}

// A document read from another encoding is saved in UTF-8 and says so; the text survives.
TEST(XmlLoad, SavesInUtf8WhatWasReadFromAnotherEncoding) {
  TempMachine m;
  ASSERT_TRUE(plat::write_file("C:\\msg.xml", "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\r\n<root>\xC7\xD1</root>"));
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load("C:\\msg.xml"));
  EXPECT_EQ(std::string(doc.doc().first_child().attribute("encoding").value()), "euc-kr");
  ASSERT_TRUE(doc.save("C:\\out.xml"));
  EXPECT_EQ(plat::read_file("C:\\out.xml").value_or(""),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\xED\x95\x9C</root>");
  plat::XmlDoc again;
  ASSERT_TRUE(again.load("C:\\out.xml"));
  EXPECT_EQ(plat::xml_text(again.root()), "한");
}

// Saving with nodes of another document appended writes what copying them in and saving
// would, and leaves the document as it was.
TEST(XmlSave, AppendingNodesWritesWhatCopyingThemWould) {
  TempMachine m;
  plat::XmlDoc from;
  ASSERT_TRUE(
      from.load_xml("<cat><rec id='a&amp;b' t='&quot;x&lt;y&gt;&apos;'/><rec id='\xED\x95\x9C'>text &amp; more"
                    "<sub/></rec><rec id='c'/></cat>"));
  std::vector<pugi::xml_node> more;
  for (const pugi::xml_node& n : from.root().children("rec")) more.push_back(n);

  const char* lists[] = {
      "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n   </root>\r\n",  // empty, as the data files start
      "<?xml version='1.0' encoding='euc-kr'?><root a='1'><old/></root><!-- after -->",  // children and a trailing node
      "<root/>",                                                                         // no declaration
  };
  for (const char* list : lists) {
    plat::XmlDoc copied, appended;
    ASSERT_TRUE(copied.load_xml(list));
    ASSERT_TRUE(appended.load_xml(list));
    for (const auto& n : more) copied.root().append_copy(n);
    ASSERT_TRUE(copied.save("C:\\copied.xml"));
    ASSERT_TRUE(appended.save_appending("C:\\appended.xml", more));
    EXPECT_EQ(plat::read_file("C:\\appended.xml").value_or("?"), plat::read_file("C:\\copied.xml").value_or("!"))
        << list;
    plat::XmlDoc untouched;
    ASSERT_TRUE(untouched.load_xml(list));
    EXPECT_EQ(appended.xml(), untouched.xml()) << list;
  }
}

}  // namespace
