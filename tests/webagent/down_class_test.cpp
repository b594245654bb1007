// The download page's class: the list rebuilt from the catalogue on request, the user's
// left-out marks kept across rebuilds, and the calls that change nothing.

#include <gtest/gtest.h>

#include "class_fixture.h"
#include "programs.h"

namespace {

using agenttest::Class_Rig;
using objhost::Value;

// Runs the webagent.Down object through its page calls and judges it by the two XML files it
// leaves. Down_Rig writes a catalogue of three records but two downloaded files; Make_DownList
// builds d_list.xml and down_used.xml from that, and Check_Select then changes one update's mark.
// Marks reads either file back as a map from id to notused, so one comparison covers both which
// updates are present and how they are marked. A list has to be made before a mark can land in it.
engine::Update_Values Rec(const std::string& id) {
  return enginetest::Record({{"up_listid", id},
                             {"up_type", "W"},
                             {"up_filename", "f.exe"},
                             {"up_filesize", "4"},
                             {"up_typedesc", "desc"},
                             {"up_typever", "1.0"},
                             {"up_exename", "0"},
                             {"up_reasontitle", "title " + id}});
}

// up_listid -> notused of the list's elements (or of down_used.xml's).
std::map<std::string, std::string> Marks(const char* file, const char* element) {
  // A map drops the order and folds repeated ids into one, so these tests say nothing about
  // element order or duplicates.
  std::map<std::string, std::string> out;
  const auto d = agenttest::Load(file);
  for (const auto& n : d.select_all(std::string("//") + element))
    out[plat::xml_attr(n.node(), "up_listid")] = plat::xml_attr(n.node(), "notused");
  return out;
}

struct Down_Rig : Class_Rig {
  std::unique_ptr<objhost::Object> down;
  Down_Rig() {
    write("up_temp.xml", enginetest::Catalogue_Xml({Rec("W1"), Rec("W2"), Rec("W3")}));
    // "abcd" is four bytes, which equals the records' up_filesize of "4", so W1 and W2 count as
    // whole downloads. W3 has a record but no file and stays off the list until a test writes one.
    for (const char* id : {"W1", "W2"}) write(std::string("update\\") + id + "\\f.exe", "abcd");
    down = for_page("webagent.Down", "down\\down.htm");
  }
  objhost::HRESULT make() { return call(*down, "Make_DownList", {}); }
  objhost::HRESULT select(const char* id, int sw) {
    return call(*down, "Check_Select", {Value::bstr(id), Value::i2(static_cast<int16_t>(sw))});
  }
};

TEST(DownClass, MarksSurviveRebuilds) {
  Down_Rig rig;
  ASSERT_NE(rig.down, nullptr);
  ASSERT_EQ(rig.make(), objhost::S_OK);
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(Marks("html\\down\\d_list.xml", "list"), (Map{{"W1", "0"}, {"W2", "0"}}));
  EXPECT_EQ(Marks("html\\down\\down_used.xml", "user_update"), (Map{{"W1", "0"}, {"W2", "0"}}));
  // Left out, then rebuilt twice: the mark stays in both files.
  EXPECT_EQ(rig.select("W2", 1), objhost::S_OK);
  EXPECT_EQ(Marks("html\\down\\d_list.xml", "list"), (Map{{"W1", "0"}, {"W2", "1"}}));
  // The third download arrives meanwhile: listed untouched beside the kept marks.
  rig.write("update\\W3\\f.exe", "abcd");
  // Two builds in a row show that the second reads back the marks the first one wrote.
  ASSERT_EQ(rig.make(), objhost::S_OK);
  ASSERT_EQ(rig.make(), objhost::S_OK);
  EXPECT_EQ(Marks("html\\down\\d_list.xml", "list"), (Map{{"W1", "0"}, {"W2", "1"}, {"W3", "0"}}));
  EXPECT_EQ(Marks("html\\down\\down_used.xml", "user_update"), (Map{{"W1", "0"}, {"W2", "1"}, {"W3", "0"}}));
  // Taken again.
  EXPECT_EQ(rig.select("W2", 0), objhost::S_OK);
  EXPECT_EQ(Marks("html\\down\\down_used.xml", "user_update"), (Map{{"W1", "0"}, {"W2", "0"}, {"W3", "0"}}));
}

TEST(DownClass, CallsThatChangeNothing) {
  Down_Rig rig;
  ASSERT_EQ(rig.make(), objhost::S_OK);
  // The files are kept as raw text, so even a change of layout or attribute order would show.
  const std::string list = Class_Rig::read("html\\down\\d_list.xml");
  const std::string used = Class_Rig::read("html\\down\\down_used.xml");
  struct Case {
    const char* member;
    objhost::Args args;
  };
  const Case cases[] = {
      {"Check_Select", {Value::bstr(""), Value::i2(1)}},
      {"Check_Select", {Value::bstr("   "), Value::i2(1)}},
      {"Check_Select", {Value::bstr("NOTLISTED"), Value::i2(1)}},
      {"DOWNLOAD_FILE", {Value::bstr("W1"), Value::bstr("f.exe"), Value::i4(4)}},
      {"DOWNLOAD_FILE", {Value::bstr(""), Value::bstr(""), Value::i4(-1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + c.args[0].debug_text());
    // Unknown or blank ids still report S_OK; the page gets no error for them. The table is const,
    // so each call gets its own copy of the arguments.
    EXPECT_EQ(Class_Rig::call(*rig.down, c.member, objhost::Args(c.args)), objhost::S_OK);
    EXPECT_EQ(Class_Rig::read("html\\down\\d_list.xml"), list);
    EXPECT_EQ(Class_Rig::read("html\\down\\down_used.xml"), used);
  }
}

}  // namespace
