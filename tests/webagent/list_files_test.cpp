// The files the list jobs read again: inside a hold a file is parsed once while it stays the
// same, and read again as soon as it changed (saved anew or written in place), was removed or
// came back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "agent_fixtures.h"
#include "platform/file.h"
#include "platform/path.h"
#include "webagent/list_files.h"

using namespace agenttest;
using webagent::Xml_Held;
using webagent::Xml_Read;

namespace {

std::string text_of(const webagent::Held_Xml& h) { return plat::xml_text(h.doc->root()); }

// A file last changed an hour ago: one changed just now is read again each time, since
// the file system keeps its times only to the kernel's clock tick.
void settle(const std::string& win) {
  const auto host = plat::host_path(win);
  std::filesystem::last_write_time(host, std::filesystem::last_write_time(host) - std::chrono::hours(1));
}

}  // namespace

TEST(ListFiles, ParsedOnceWhileTheFileStaysTheSame) {
  Rig rig;
  const std::string path = Rig::path("a.xml");
  rig.write("a.xml", "<A>1</A>");
  settle(path);
  {
    const webagent::List_Files_Hold hold;
    const auto first = Xml_Held(path, Xml_Read::File);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(text_of(first), "1");
    EXPECT_EQ(Xml_Held(path, Xml_Read::File).doc, first.doc);
    EXPECT_NE(Xml_Held(path, Xml_Read::Text).doc, first.doc);  // each way of reading on its own

    // A save (a new file renamed over the old one) and a write in place of the same length.
    plat::XmlDoc saved;
    ASSERT_TRUE(saved.load_xml("<A>2</A>"));
    ASSERT_TRUE(saved.save(path));
    EXPECT_EQ(text_of(Xml_Held(path, Xml_Read::File)), "2");
    const std::string saved_text = plat::read_file(path).value_or("");
    const size_t two = saved_text.rfind("<A>2</A>");
    ASSERT_NE(two, std::string::npos);
    ASSERT_TRUE(plat::write_at(path, two, "<A>3</A>"));
    EXPECT_EQ(text_of(Xml_Held(path, Xml_Read::Text)), "3");

    plat::delete_file(path);
    const auto gone = Xml_Held(path, Xml_Read::File);
    EXPECT_FALSE(gone.exists);
    EXPECT_FALSE(gone.doc->root());
    rig.write("a.xml", "<A>4</A>");
    const auto back = Xml_Held(path, Xml_Read::File);
    EXPECT_EQ(text_of(back), "4");
    // Just written: not kept.
    EXPECT_NE(Xml_Held(path, Xml_Read::File).doc, back.doc);
  }
  // Outside a hold every read parses the file.
  EXPECT_NE(Xml_Held(path, Xml_Read::File).doc, Xml_Held(path, Xml_Read::File).doc);
}
