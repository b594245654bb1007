// XML files in the encoding they declare or that their first bytes show.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/xml.h"
#include "platform/xml_check.h"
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

// Whatever text a program puts in a document, every markup the writer gives out reads back:
// a character XML cannot hold becomes U+FFFD, one for each, in an element's text, an
// attribute's value, a name, and in nodes appended on the way out; what XML can hold is
// written as it is. The document in memory keeps what was put in it.
TEST(XmlSave, TextsXmlCannotHoldAreReplacedAndTheFileReadsBack) {
  TempMachine m;
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::string text;
    std::string read;  // as read back
  } cases[] = {
      {"escape", "Title \x1b[1mbold", "Title " + R + "[1mbold"},
      {"other C0 controls", "\x01x\x08y\x0B\x0C\x1F", R + "x" + R + "y" + R + R + R},
      {"only controls", "\x1b\x1b", R + R},
      {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
      {"DEL and C1 stay",
       "a\x7f"
       "b\xC2\x80",
       "a\x7f"
       "b\xC2\x80"},
      {"Korean stays", "\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C\xEA\xB8\x80"},
      {"a character of four bytes stays", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       "a" + R + R + R + "b"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R + R + R + R + R},
      {"bytes of another encoding", "\xC7\xD1x", R + R + "x"},
      {"overlong form", "\xC0\xAF", R + R},
      {"cut short at the end", "ab\xE3\x81", "ab" + R + R},
      {"markup characters are escaped, not replaced", "<a href='x'>&amp;\"", "<a href='x'>&amp;\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml("<?xml version='1.0' encoding='utf-8'?><root><item/></root>"));
    pugi::xml_node item = doc.root().child("item");
    plat::xml_set_text(item, c.text);
    plat::xml_set_attr(item, "title", c.text);
    doc.root().append_child(pugi::node_comment).set_value(c.text.c_str());
    ASSERT_TRUE(doc.save("C:\\out.xml"));
    // The document keeps the program's text.
    EXPECT_EQ(plat::xml_text(item), c.text);
    plat::XmlDoc back;
    ASSERT_TRUE(back.load("C:\\out.xml")) << plat::read_file("C:\\out.xml").value_or("");
    const pugi::xml_node read = back.root().child("item");
    EXPECT_EQ(std::string(read.first_child().value()), c.read);
    EXPECT_EQ(plat::xml_attr(read, "title"), c.read);
    // The markup of the document and of a node read back the same.
    plat::XmlDoc from_markup, from_outer;
    ASSERT_TRUE(from_markup.load_xml(doc.xml()));
    EXPECT_EQ(plat::xml_attr(from_markup.root().child("item"), "title"), c.read);
    ASSERT_TRUE(from_outer.load_xml(plat::xml_outer(item)));
    EXPECT_EQ(plat::xml_attr(from_outer.root(), "title"), c.read);
    // Nodes appended on the way out follow the same rule, and so does the list they join.
    plat::XmlDoc list;
    ASSERT_TRUE(list.load_xml("<list/>"));
    plat::xml_set_attr(list.root(), "name", c.text);
    ASSERT_TRUE(list.save_appending("C:\\appended.xml", {item}));
    plat::XmlDoc appended;
    ASSERT_TRUE(appended.load("C:\\appended.xml"));
    EXPECT_EQ(plat::xml_attr(appended.root(), "name"), c.read);
    EXPECT_EQ(plat::xml_attr(appended.root().child("item"), "title"), c.read);
    EXPECT_FALSE(list.root().child("item"));
  }
  // A name holds fewer characters than a value: what it cannot hold at its place is replaced
  // the same way, in the names of elements and of attributes.
  const std::pair<std::string, std::string> names[] = {
      {"plain", "plain"},
      {"VGA_\xED\x95\x9C", "VGA_\xED\x95\x9C"},
      {"a-.9\xC2\xB7\xCC\x80", "a-.9\xC2\xB7\xCC\x80"},
      {"n\x1b", "n" + R},
      {"two words", "two" + R + "words"},
      {"1st", R + "st"},
      {"a x='1'", "a" + R + "x" + R + R + "1" + R},
      {"a\xC2\x80", "a" + R + R},
  };
  for (const auto& [name, read] : names) {
    SCOPED_TRACE(name);
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml("<root/>"));
    doc.root().append_child(name.c_str()).append_attribute(name.c_str()).set_value("v");
    ASSERT_TRUE(doc.save("C:\\out.xml"));
    plat::XmlDoc back;
    ASSERT_TRUE(back.load("C:\\out.xml")) << plat::read_file("C:\\out.xml").value_or("");
    EXPECT_EQ(std::string(back.root().first_child().name()), read);
    EXPECT_EQ(std::string(back.root().first_child().first_attribute().name()), read);
  }
}

}  // namespace

namespace {

// A document that is not well-formed is unreadable, from a file as from text; one that is
// reads with its references replaced, whatever lies around its root.
TEST(XmlLoad, OnlyWellFormedDocumentsRead) {
  TempMachine m;
  struct Case {
    const char* name;
    std::string text;
    const char* value;  // the root's text and its attribute a; nullptr: unreadable
  } cases[] = {
      {"text after the root", "<r a='1'>x</r>tail", nullptr},
      {"text before the root", "head<r a='1'>x</r>", nullptr},
      {"a reference after the root", "<r a='1'>x</r>&#65;", nullptr},
      {"two roots", "<r a='1'>x</r><r a='1'>x</r>", nullptr},
      {"CDATA after the root", "<r a='1'>x</r><![CDATA[y]]>", nullptr},
      {"no root", "<?xml version='1.0'?><!-- c -->", nullptr},
      {"an undefined entity", "<r a='1'>&nbsp;</r>", nullptr},
      {"an undefined entity in a value", "<r a='&foo;'>x</r>", nullptr},
      {"a bare ampersand", "<r a='1'>A & B</r>", nullptr},
      {"an unended reference", "<r a='1'>&amp</r>", nullptr},
      {"a reference to no character", "<r a='1'>&#0;</r>", nullptr},
      {"a reference to a surrogate", "<r a='1'>&#xD800;</r>", nullptr},
      {"not a number", "<r a='1'>&#x4G;</r>", nullptr},
      {"a duplicate attribute", "<r a='1' a='1'>x</r>", nullptr},
      {"a duplicate deep inside", "<r a='1'><s b='1' c='2' d='3' b='4'/>x</r>", nullptr},
      {"< in a value", "<r a='<'>x</r>", nullptr},
      {"< in a nested value", "<r a='1'><s b='a<b'/>x</r>", nullptr},
      {"an unclosed element", "<r a='1'>x", nullptr},
      {"one character after the root", "<r a='1'>x</r>y", nullptr},
      {"one character after an empty root", "<r a='1'/>x", nullptr},
      {"a reference past the last character", "<r a='1'>&#x110000;</r>", nullptr},
      {"a reference of many digits past it", "<r a='1'>&#00000000000000000000001114112;</r>", nullptr},
      {"a reference of zeros", "<r a='1'>&#x0000;</r>", nullptr},
      {"plain", "<r a='1'>x</r>", "x|1"},
      {"declaration, comment, instruction and blanks around",
       "<?xml version='1.0' encoding='UTF-8'?>\r\n<!-- c --><r a='1'>x</r>\r\n<!-- d --><?pi x?>\r\n", "x|1"},
      {"predefined entities", "<r a='&lt;&amp;&gt;&apos;&quot;'>&lt;&amp;&gt;&apos;&quot;</r>", "<&>'\"|<&>'\""},
      {"character references", "<r a='&#65;&#x42;&#xe9;'>&#65;&#x42;&#xE9;&#x1F600;</r>", "ABé😀|ABé"},
      {"references in CDATA stay", "<r a='1'><![CDATA[&nbsp;<]]></r>", "&nbsp;<|1"},
      {"a line feed by reference", "<r a='x&#10;y'>z</r>", "z|x\ny"},
      {"references with leading zeros", "<r a='&#0000000065;&#x000042;&#09;'>&#0000000065;&#x0000000000e9;</r>",
       "A\xC3\xA9|AB\t"},
      {"blanks after the root", "<r a='1'>x</r>\r\n", "x|1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::write_file("C:\\doc.xml", c.text));
    plat::XmlDoc file, text;
    const bool from_file = file.load("C:\\doc.xml");
    const bool from_text = text.load_xml(c.text);
    if (!c.value) {
      EXPECT_FALSE(from_file);
      EXPECT_TRUE(file.parse_error());
      EXPECT_FALSE(from_text);
      EXPECT_FALSE(file.root());
      continue;
    }
    ASSERT_TRUE(from_file);
    ASSERT_TRUE(from_text);
    for (const plat::XmlDoc* d : {&file, &text})
      EXPECT_EQ(plat::xml_text(d->root()) + "|" + plat::xml_attr(d->root(), "a"), c.value);
  }
  // What was read is saved escaped again, and reads back the same.
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load_xml("<r a='&lt;&#10;'>&amp;&#xE9;</r>"));
  ASSERT_TRUE(doc.save("C:\\again.xml"));
  plat::XmlDoc again;
  ASSERT_TRUE(again.load("C:\\again.xml"));
  EXPECT_EQ(plat::xml_text(again.root()), "&é");
  EXPECT_EQ(plat::xml_attr(again.root(), "a"), "<\n");
}

}  // namespace

namespace {

// A list of like records, as a data file holds them, where one record deep in the list
// differs: the checks hold for it as for the first, whatever its neighbours carry.
TEST(XmlLoad, EveryRecordOfALongListIsChecked) {
  TempMachine m;
  std::string many;
  // Two kinds of record, as the catalogue mixes them.
  for (int i = 0; i < 60; ++i)
    many += "<e id='" + std::to_string(i) + "' a='x' b='y' c='z'" + (i % 3 ? "" : " d='w'") + "/>";
  const std::string ten = "p='1' q='2' r='3' s='4' t='5' u='6' v='7' w='8' x='9'";
  // 70 names: more than a list is compared by its names' first bytes, and more room than an
  // element's names first get.
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += " n" + std::to_string(i) + "=''";
  const std::string long1 = "abcdefghijklmnopqrstuvwxyz_1", long2 = "abcdefghijklmnopqrstuvwxyz_2";
  // More kinds of record than the lists of names kept: the first kind's list is gone when it
  // comes again.
  const std::string five_kinds = "<e b='x' f=''/><e b='x' g=''/><e b='x' h=''/><e b='x' i=''/><e b='x' j=''/>";
  struct Case {
    const char* name;
    std::string last;   // the record after the others
    const char* value;  // its attribute b; nullptr: the document is unreadable
  } cases[] = {
      {"like the others", "<e id='z' a='x' b='y' c='z'/>", "y"},
      {"a name twice where the others differ", "<e id='z' a='x' id='y' c='z'/>", nullptr},
      {"a name twice after the others' names", "<e id='z' a='x' b='y' c='z' a='w'/>", nullptr},
      {"a name twice among many", "<e " + ten + " b='y' p='0'/>", nullptr},
      {"many names once each", "<e " + ten + " b='y'/>", "y"},
      {"< in a middle value", "<e id='z' a='x' b='y<' c='z'/>", nullptr},
      {"< in the last value", "<e id='z' a='x' b='y' c='z<'/>", nullptr},
      {"< after a line break in a value", "<e id='z' a='x\r\ny' b='y' c='<'/>", nullptr},
      {"a line break in a value", "<e id='z' a='x\r\n' b='&lt;y' c='z'/>", "<y"},
      {"an undefined entity in a middle value", "<e id='z' a='x' b='&foo;' c='z'/>", nullptr},
      {"references in a middle value", "<e id='z' a='x' b='&amp;&#65;' c='z'/>", "&A"},
      {"references in several values", "<e id='&lt;' a='x\r\n&amp;' b='&#xE9;&gt;&#x1F600;' c='&quot;'/>",
       "\xC3\xA9>\xF0\x9F\x98\x80"},
      {"a name twice as long as the other kind", "<e id='z' a='x' b='y' c='z' c='w'/>", nullptr},
      {"an empty value first", "<e id='' a='' b='y' c=''/>", "y"},
      // Names alike in their first 16 bytes, after a record that carries them.
      {"long names alike at first, once each",
       "<e attribute_name_long_1='1' b='x' attribute_name_long_2='2'/>"
       "<e attribute_name_long_2='1' b='y' attribute_name_long_1='2'/>",
       "y"},
      {"a long name twice after a record of long names",
       "<e attribute_name_long_1='1' b='x' attribute_name_long_2='2'/>"
       "<e attribute_name_long_1='1' b='y' attribute_name_long_1='2'/>",
       nullptr},
      {"a long name twice that differs late from the record before",
       "<e abcdefghijklmnop_one='1' b='x' c='z'/><e abcdefghijklmnop_two='1' b='y' abcdefghijklmnop_two='2'/>",
       nullptr},
      // Names longer than 24 bytes alike at first: compared whole with a record's before.
      {"names longer than 24 bytes, once each",
       "<e " + long1 + "='1' b='x' " + long2 + "='2'/><e " + long1 + "='1' b='y' " + long2 + "='2'/>", "y"},
      {"a name longer than 24 bytes twice, the other's twin before",
       "<e " + long1 + "='1' b='x' " + long2 + "='2'/><e " + long2 + "='1' b='y' " + long2 + "='2'/>", nullptr},
      {"many names, as the record before",
       "<e" + seventy + " b='x'/><e" + seventy + " b='y'/><e" + seventy + " b='y'/>", "y"},
      {"many names, the last the first again",
       "<e" + seventy + " b='x'/><e" + seventy + " n0=''/><e" + seventy + " b='y'/>", nullptr},
      {"many names, one twice in the middle",
       "<e" + seventy + " b='x'/><e" + seventy.substr(0, seventy.find(" n30=")) + " n1=''" +
           seventy.substr(seventy.find(" n31=")) + " b='y'/>",
       nullptr},
      {"more kinds than the lists kept, then the first", five_kinds + "<e b='y' f=''/>", "y"},
      {"more kinds than the lists kept, then the first with a name twice", five_kinds + "<e b='y' f='' f=''/>",
       nullptr},
      {"one attribute", "<e b='y'/>", "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "<r>" + many + c.last + "</r>";
    ASSERT_TRUE(plat::write_file("C:\\list.xml", text));
    plat::XmlDoc file, parsed;
    const bool from_file = file.load("C:\\list.xml");
    const bool from_text = parsed.load_xml(text);
    if (!c.value) {
      EXPECT_FALSE(from_file);
      EXPECT_FALSE(from_text);
      continue;
    }
    ASSERT_TRUE(from_file);
    ASSERT_TRUE(from_text);
    for (const plat::XmlDoc* d : {&file, &parsed}) {
      EXPECT_EQ(plat::xml_attr(d->root().last_child(), "b"), c.value);
      EXPECT_EQ(plat::xml_attr(d->root().first_child(), "id"), "0");
    }
  }
}

}  // namespace

namespace {

// "name=value ..." of an element's attributes, in order.
std::string attributes_of(const pugi::xml_node& element) {
  std::string out;
  for (const pugi::xml_attribute& a : element.attributes())
    out += (out.empty() ? "" : " ") + std::string(a.name()) + "=" + a.value();
  return out;
}

// A load's parse leaves the texts of a start tag in the order of its markup, and the check
// searches them as one run. Texts moved after the parse (here: the last attribute of the last
// element moved first) are checked one by one instead, with the same results.
TEST(XmlCheck, AttributesOutOfTheirMarkupOrderAreCheckedOneByOne) {
  const std::string long1 = "abcdefghijklmnop_1", long2 = "abcdefghijklmnop_2";  // alike in 16 bytes
  struct Case {
    const char* name;
    std::string text;
    const char* attributes;  // the moved element's after the check; nullptr: not well-formed
  } cases[] = {
      {"names once each", "<r><e a='1' b='2' c='3'/></r>", "c=3 a=1 b=2"},
      {"a name twice", "<r><e a='1' b='2' a='3'/></r>", nullptr},
      {"< in the moved value", "<r><e a='1' b='2' c='<'/></r>", nullptr},
      {"< in a value after it", "<r><e a='1' b='x<' c='3'/></r>", nullptr},
      {"references replaced", "<r><e a='&amp;&#65;' b='2' c='&lt;'/></r>", "c=< a=&A b=2"},
      {"an undefined entity", "<r><e a='1' b='&nbsp;' c='3'/></r>", nullptr},
      {"the names of a record before", "<r><e c='3' a='1' b='2'/><e a='1' b='2' c='3'/></r>", "c=3 a=1 b=2"},
      {"a name twice after a record of as many names", "<r><e c='3' a='1' x='2'/><e a='1' c='2' c='3'/></r>", nullptr},
      {"the long names of a record before",
       "<r><e b='3' " + long1 + "='1' " + long2 + "='2'/><e " + long1 + "='1' " + long2 + "='2' b='3'/></r>",
       "b=3 abcdefghijklmnop_1=1 abcdefghijklmnop_2=2"},
      {"a long name twice after a record of long names",
       "<r><e b='3' " + long1 + "='1' " + long2 + "='2'/><e " + long1 + "='1' " + long1 + "='2' b='3'/></r>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed as a load parses: duplicates, "<" in values and references left for the check.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.text.c_str(), pugi::parse_default & ~pugi::parse_escapes));
    pugi::xml_node element = doc.document_element().last_child();
    const pugi::xml_attribute last = element.last_attribute();
    const pugi::xml_attribute moved = element.prepend_copy(last);
    element.remove_attribute(last);
    ASSERT_LT(reinterpret_cast<uintptr_t>(moved.next_attribute().name()), reinterpret_cast<uintptr_t>(moved.name()))
        << "the moved name lies after the next one";
    const bool ok = plat::xml_check_parsed(doc, c.text.find('&') != std::string::npos);
    if (!c.attributes) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(attributes_of(element), c.attributes);
  }
}

// The declaration is read by the names of its parts: version first, then encoding and
// standalone when given, and nothing else; from a file as from text. What is read saves and
// reads back.
TEST(XmlLoad, TheDeclarationIsReadByName) {
  TempMachine m;
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;  // the root's text read from the file; nullptr: unreadable
  } cases[] = {
      {"a part whose name ends in encoding",
       "<?xml version=\"1.0\" vencoding=\"0\" encoding=\"utf-8\"?><r>\xC3\xA9</r>", nullptr},
      {"a part after encoding", "<?xml version=\"1.0\" encoding=\"euc-kr\" xencoding=\"utf-8\"?><r>a</r>", nullptr},
      {"a part that starts with encoding", "<?xml version=\"1.0\" encodings=\"euc-kr\"?><r>a</r>", nullptr},
      {"out of order", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"utf-8\"?><r>a</r>", nullptr},
      {"no version", "<?xml encoding=\"utf-8\"?><r>a</r>", nullptr},
      {"encoding twice", "<?xml version=\"1.0\" encoding=\"utf-8\" encoding=\"utf-8\"?><r>a</r>", nullptr},
      {"version 2", "<?xml version=\"2.0\"?><r>a</r>", nullptr},
      {"standalone neither yes nor no", "<?xml version=\"1.0\" standalone=\"maybe\"?><r>a</r>", nullptr},
      {"an empty encoding", "<?xml version=\"1.0\" encoding=\"\"?><r>a</r>", nullptr},
      {"upper-case XML", "<?XML version=\"1.0\"?><r>a</r>", nullptr},
      {"after a comment", "<!-- c --><?xml version=\"1.0\"?><r>a</r>", nullptr},
      {"after the root", "<r>a</r><?xml version=\"1.0\"?>", nullptr},
      {"all three, blanks around the equals signs",
       "<?xml version = '1.0'  encoding = \"euc-kr\"\r\n standalone='no' ?><r>\xC7\xD1</r>", "\xED\x95\x9C"},
      {"standalone", "<?xml version=\"1.1\" standalone=\"yes\"?><r>\xC3\xA9</r>", "\xC3\xA9"},
      {"an instruction whose value says encoding", "<?xml-stylesheet href=\"encoding='euc-kr'\"?><r>\xC3\xA9</r>",
       "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::write_file("C:\\doc.xml", c.bytes));
    plat::XmlDoc file, text;
    const bool from_file = file.load("C:\\doc.xml");
    EXPECT_EQ(text.load_xml(c.bytes), from_file);
    if (!c.text) {
      EXPECT_FALSE(from_file);
      EXPECT_TRUE(file.parse_error());
      continue;
    }
    ASSERT_TRUE(from_file);
    EXPECT_EQ(plat::xml_text(file.root()), c.text);
    ASSERT_TRUE(file.save("C:\\saved.xml"));
    plat::XmlDoc again;
    ASSERT_TRUE(again.load("C:\\saved.xml")) << plat::read_file("C:\\saved.xml").value_or("");
    EXPECT_EQ(plat::xml_text(again.root()), c.text);
  }
}

// The declaration the writer gives out is made of the document's version, encoding and
// standalone, taken by name, whatever the program put in the declaration node; only one is
// written, at the head. A file says UTF-8; markup keeps an encoding that is a name.
TEST(XmlSave, TheDeclarationIsWrittenFromItsPartsByName) {
  TempMachine m;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> parts;  // as the program sets them
    const char* file;                                        // the saved file's first line
    const char* markup;                                      // the head of the document's markup
  } cases[] = {
      {"a part whose name ends in encoding",
       {{"version", "1.0"}, {"vencoding", "0"}, {"encoding", "utf-8"}},
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {"another encoding",
       {{"version", "1.0"}, {"encoding", "euc-kr"}},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
       "<?xml version=\"1.0\" encoding=\"euc-kr\"?>"},
      {"UTF-16",
       {{"version", "1.0"}, {"encoding", "UTF-16"}},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
      {"no version, out of order",
       {{"standalone", "yes"}, {"encoding", "utf-8"}},
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"},
      {"values that are none",
       {{"version", "1.0\"?><x"}, {"encoding", "a b"}, {"standalone", "1"}},
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"version 1.1", {{"version", "1.1"}}, "<?xml version=\"1.1\"?>", "<?xml version=\"1.1\"?>"},
      {"nothing", {}, "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml("<r>a</r>"));
    pugi::xml_node decl = doc.doc().prepend_child(pugi::node_declaration);
    for (const auto& [name, value] : c.parts) decl.append_attribute(name).set_value(value);
    // A second declaration can stand nowhere: it is not written.
    doc.doc().append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
    ASSERT_TRUE(doc.save("C:\\out.xml"));
    const std::string saved = plat::read_file("C:\\out.xml").value_or("");
    EXPECT_EQ(saved, std::string(c.file) + "\r\n<r>a</r>");
    plat::XmlDoc file, markup;
    EXPECT_TRUE(file.load("C:\\out.xml")) << saved;
    EXPECT_EQ(doc.xml(), std::string(c.markup) + "<r>a</r>");
    EXPECT_TRUE(markup.load_xml(doc.xml())) << doc.xml();
    EXPECT_TRUE(markup.load_xml(plat::xml_outer(doc.doc()))) << plat::xml_outer(doc.doc());
    // The document keeps what the program put in.
    size_t kept = 0;
    for (pugi::xml_attribute a = decl.first_attribute(); a; a = a.next_attribute(), ++kept)
      EXPECT_STREQ(a.value(), c.parts[kept].second);
    EXPECT_EQ(kept, c.parts.size());
  }
}

// Two attributes of an element whose names would be written alike (each character a name
// cannot hold becomes U+FFFD) are written under names kept apart: an attribute whose name
// stands as it is keeps it; the others get "-2", "-3", ... after their written name, the
// lowest number not taken, in the order of the attributes. The file reads back with every
// value under its own name.
TEST(XmlSave, AttributeNamesAreWrittenApart) {
  TempMachine m;
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::vector<std::string> names;    // as the program sets them, in order
    std::vector<std::string> written;  // as read back
  } cases[] = {
      {"two controls", {"\x01", "\x02"}, {R, R + "-2"}},
      {"three alike", {"a b", "a\tb", "a<b"}, {"a" + R + "b", "a" + R + "b-2", "a" + R + "b-3"}},
      {"a name that stands keeps it", {"a\x01", "a" + R}, {"a" + R + "-2", "a" + R}},
      {"a number taken by a name that stands", {"\x01", "\x02", R + "-2"}, {R, R + "-3", R + "-2"}},
      {"a held name that ends like a numbered one", {"\x01", "\x02", "\x03-2"}, {R, R + "-2", R + "-2-2"}},
      {"empty names", {"", "", "x"}, {R, R + "-2", "x"}},
      {"a name twice beside a held one", {"id", "\x01", "id"}, {"id", R, "id-2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml("<r><e/></r>"));
    pugi::xml_node e = doc.root().child("e");
    for (size_t i = 0; i < c.names.size(); ++i)
      e.append_attribute(c.names[i].c_str()).set_value(std::to_string(i).c_str());
    ASSERT_TRUE(doc.save("C:\\out.xml"));
    ASSERT_TRUE(doc.save_appending("C:\\appended.xml", {e}));
    plat::XmlDoc file, appended, markup, outer;
    ASSERT_TRUE(file.load("C:\\out.xml")) << plat::read_file("C:\\out.xml").value_or("");
    ASSERT_TRUE(appended.load("C:\\appended.xml")) << plat::read_file("C:\\appended.xml").value_or("");
    ASSERT_TRUE(markup.load_xml(doc.xml())) << doc.xml();
    ASSERT_TRUE(outer.load_xml(plat::xml_outer(e))) << plat::xml_outer(e);
    for (const pugi::xml_node& read :
         {file.root().first_child(), appended.root().last_child(), markup.root().first_child(), outer.root()}) {
      std::vector<std::string> names;
      size_t i = 0;
      for (pugi::xml_attribute a = read.first_attribute(); a; a = a.next_attribute(), ++i) {
        names.emplace_back(a.name());
        EXPECT_EQ(a.value(), std::to_string(i));
      }
      EXPECT_EQ(names, c.written);
    }
    // The document keeps the program's names.
    EXPECT_EQ(std::string(e.first_attribute().name()), c.names[0]);
  }
}

// What the program puts in reads back the same: a CR in a text, in an attribute value and in
// a CDATA section, alone or before a line feed, in a saved file, in appended nodes and in the
// markup of the document and of a node.
TEST(XmlSave, ACarriageReturnReadsBack) {
  TempMachine m;
  const std::string texts[] = {"a\rb", "a\r\nb", "\r", "\r\r\n\n", "x\r]]>y"};
  for (const std::string& t : texts) {
    SCOPED_TRACE(testing::PrintToString(t));
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml("<r><e/><c/></r>"));
    pugi::xml_node e = doc.root().child("e");
    plat::xml_set_text(e, t);
    plat::xml_set_attr(e, "a", t);
    doc.root().child("c").append_child(pugi::node_cdata).set_value(t.c_str());
    ASSERT_TRUE(doc.save("C:\\out.xml"));
    plat::XmlDoc list;
    ASSERT_TRUE(list.load_xml("<list/>"));
    ASSERT_TRUE(list.save_appending("C:\\appended.xml", {e, doc.root().child("c")}));
    plat::XmlDoc file, appended, markup, outer;
    ASSERT_TRUE(file.load("C:\\out.xml"));
    ASSERT_TRUE(appended.load("C:\\appended.xml"));
    ASSERT_TRUE(markup.load_xml(doc.xml()));
    ASSERT_TRUE(outer.load_xml(plat::xml_outer(doc.root())));
    for (const plat::XmlDoc* d : {&file, &appended, &markup, &outer}) {
      EXPECT_EQ(plat::xml_text(d->root().child("e")), t);
      EXPECT_EQ(plat::xml_attr(d->root().child("e"), "a"), t);
      EXPECT_EQ(plat::xml_text(d->root().child("c")), t);
    }
  }
}

// A data file keeps its comments and processing instructions, before, inside and after its
// root, across a load and a save.
TEST(XmlSave, CommentsAndInstructionsSurviveALoadAndASave) {
  TempMachine m;
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- list of the center -->\r\n<?app-note keep?>\r\n"
      "<list><!-- first --><item id=\"1\"/><?pi inside?><item id=\"2\"><!--inner--></item></list>\r\n"
      "<!-- after -->";
  const std::string saved =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- list of the center --><?app-note keep?>"
      "<list><!-- first --><item id=\"1\"/><?pi inside?><item id=\"2\"><!--inner--></item><item id=\"3\"/></list>"
      "<!-- after -->";
  ASSERT_TRUE(plat::write_file("C:\\list.xml", text));
  for (const bool from_file : {true, false}) {
    SCOPED_TRACE(from_file ? "file" : "text");
    plat::XmlDoc doc;
    ASSERT_TRUE(from_file ? doc.load("C:\\list.xml") : doc.load_xml(text));
    EXPECT_EQ(doc.select_all("//item").size(), 2u);
    doc.root().append_child("item").append_attribute("id").set_value("3");
    ASSERT_TRUE(doc.save("C:\\saved.xml"));
    EXPECT_EQ(plat::read_file("C:\\saved.xml").value_or(""), saved);
    plat::XmlDoc again;
    ASSERT_TRUE(again.load("C:\\saved.xml"));
    ASSERT_TRUE(again.save("C:\\again.xml"));
    EXPECT_EQ(plat::read_file("C:\\again.xml").value_or(""), saved);
  }
}

}  // namespace
