// The download list: which records are listed, what each list element carries, and the marks
// that outlive every rebuild.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "programs.h"
#include "webagent/down_list.h"

using namespace agenttest;
using enginetest::Record;

namespace {

engine::Update_Values rec(const std::string& id, const std::string& type, const std::string& size,
                          enginetest::Rec over = {}) {
  enginetest::Rec r = {{"up_listid", id},       {"up_type", type},          {"up_filename", "f.exe"},
                       {"up_filesize", size},   {"up_typedesc", "desc"},    {"up_typever", "1.0"},
                       {"up_exename", "s.exe"}, {"up_reasondesc", "a@@@b"}, {"up_reasontitle", "title"}};
  r.insert(r.end(), over.begin(), over.end());
  return Record(r);
}

constexpr const char* kDriverG = R"XML(<?xml version="1.0" encoding="utf-8"?>
<DRIVER_LIST><LAN><STATUS>0</STATUS><NAME>LAN</NAME><GROUP><OS ID="D1"/></GROUP></LAN></DRIVER_LIST>)XML";
constexpr const char* kSoftware = R"XML(<?xml version="1.0" encoding="utf-8"?>
<SOFTWARE_LIST><APP><NAME>App</NAME><OS ID="S1"/></APP></SOFTWARE_LIST>)XML";

struct DownRig : Rig {
  DownRig() {
    write("driver_g.xml", kDriverG);
    write("software.xml", kSoftware);
  }
  void file(const std::string& id, const std::string& bytes) const { write("update\\" + id + "\\f.exe", bytes); }
  void make() { webagent::Make_DownList(a); }
  // id -> the list element
  pugi::xml_node item(const plat::XmlDoc& d, std::string_view id) const {
    for (const auto& n : d.select_all("//list"))
      if (plat::xml_attr(n.node(), "up_listid") == id) return n.node();
    return {};
  }
};

std::vector<std::string> ids_of(const plat::XmlDoc& d, const char* name) {
  std::vector<std::string> out;
  for (const auto& n : d.select_all(std::string("//") + name)) out.push_back(plat::xml_attr(n.node(), "up_listid"));
  return out;
}

}  // namespace

TEST(DownList, ListsOnlyWholeDownloadsInCatalogueOrder) {
  DownRig rig;
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({
                               rec("W1", "W", "4"),
                               rec("SHORT", "D", "5"),
                               rec("LONG", "D", "3"),
                               rec("NOSIZE", "D", "12a"),
                               rec("EMPTYSIZE", "D", ""),
                               rec("MISSING", "D", "4"),
                               rec("  ", "D", "4"),
                               rec("D1", "d", "4"),
                               rec("S1", " s ", "4"),
                               rec("..", "D", "4"),
                               rec("D1", "D", "4"),
                           }));
  for (const char* id : {"W1", "SHORT", "LONG", "NOSIZE", "EMPTYSIZE", "D1", "S1"}) rig.file(id, "abcd");
  rig.write("update\\  \\f.exe", "abcd");
  rig.write("update\\f.exe", "abcd");  // what ".." would reach
  rig.make();

  const auto list = Load("html\\down\\d_list.xml");
  // A size that is no number proves nothing about the file: not listed.
  EXPECT_EQ(ids_of(list, "list"), (std::vector<std::string>{"W1", "D1", "S1", "D1"}));
  const auto w = rig.item(list, "W1");
  std::vector<std::string> names;
  for (auto at : w.attributes()) names.push_back(at.name());
  EXPECT_EQ(names, (std::vector<std::string>{"up_listid", "up_typedesc", "up_typever", "up_exename", "up_setupinf",
                                             "up_setuptype", "up_reasontitle", "up_reasondesc", "up_type", "notused",
                                             "used"}));
  EXPECT_EQ(plat::xml_attr(w, "up_reasondesc"), "a@@@b");
  EXPECT_EQ(plat::xml_attr(w, "used"), "0");
  EXPECT_EQ(plat::xml_attr(w, "notused"), "0");
  EXPECT_EQ(plat::xml_attr(rig.item(list, "D1"), "used"), "1");
  EXPECT_EQ(plat::xml_attr(rig.item(list, "S1"), "used"), "1");
  // The records dropped for their data leave a trace; those merely not downloaded do not.
  std::vector<std::string> dropped;
  for (const auto& e : ncutest::events_of("webagent", "op", "Down_List_Make"))
    dropped.push_back(plat::event_field(e, "up_listid"));
  EXPECT_EQ(dropped, (std::vector<std::string>{"NOSIZE", "EMPTYSIZE", ".."}));
  // One mark entry per id, in the order first listed.
  EXPECT_EQ(ids_of(Load("html\\down\\down_used.xml"), "user_update"), (std::vector<std::string>{"W1", "D1", "S1"}));
}

TEST(DownList, MarksSurviveRebuildsAndUsedIsComputedAgain) {
  DownRig rig;
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({rec("D1", "D", "4"), rec("W1", "W", "4")}));
  rig.file("D1", "abcd");
  rig.file("W1", "abcd");
  rig.make();

  struct Case {
    int16_t sw;
    const char* notused;
    const char* used;
  };
  // sw 1 clears used; 0 does not restore it; other numbers are stored as their text.
  for (const Case c : {Case{1, "1", "0"}, Case{0, "0", "0"}, Case{-1, "-1", "0"}, Case{2, "2", "0"}}) {
    webagent::Down_Select_Mark(rig.a, "D1", c.sw);
    const auto list = Load("html\\down\\d_list.xml");
    EXPECT_EQ(plat::xml_attr(rig.item(list, "D1"), "notused"), c.notused) << c.sw;
    EXPECT_EQ(plat::xml_attr(rig.item(list, "D1"), "used"), c.used) << c.sw;
    EXPECT_EQ(webagent::Down_Used_Check(rig.a, "D1"), c.notused);
  }
  webagent::Down_Select_Mark(rig.a, "D1", 1);
  rig.make();
  rig.make();  // every call starts from an empty list
  const auto list = Load("html\\down\\d_list.xml");
  EXPECT_EQ(ids_of(list, "list"), (std::vector<std::string>{"D1", "W1"}));
  EXPECT_EQ(plat::xml_attr(rig.item(list, "D1"), "notused"), "1");
  EXPECT_EQ(plat::xml_attr(rig.item(list, "D1"), "used"), "1");

  // An update that left the catalogue keeps its mark entry and is no longer listed; one
  // that the list does not hold is not marked anywhere.
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({rec("W1", "W", "4")}));
  rig.make();
  const std::string used_before = Rig::read("html\\down\\down_used.xml");
  webagent::Down_Select_Mark(rig.a, "D1", 0);
  EXPECT_EQ(ids_of(Load("html\\down\\d_list.xml"), "list"), (std::vector<std::string>{"W1"}));
  EXPECT_EQ(Rig::read("html\\down\\down_used.xml"), used_before);
  EXPECT_EQ(webagent::Down_Used_Check(rig.a, "D1"), "1");
}

TEST(DownList, MissingOrBrokenFiles) {
  DownRig rig;
  // No catalogue: an empty list; an existing mark file is left as it was.
  rig.write("html\\down\\down_used.xml",
            "<?xml version=\"1.0\"?><root><user_update up_listid=\"OLD\" notused=\"1\"/></root>");
  const std::string used_before = Rig::read("html\\down\\down_used.xml");
  rig.make();
  EXPECT_TRUE(ids_of(Load("html\\down\\d_list.xml"), "list").empty());
  EXPECT_TRUE(Load("html\\down\\d_list.xml").root());
  EXPECT_EQ(Rig::read("html\\down\\down_used.xml"), used_before);

  // A list without its root: neither file is written.
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({rec("D1", "D", "4")}));
  rig.file("D1", "abcd");
  rig.write("html\\down\\d_list.xml", "<other/>");
  webagent::Down_List_Make(rig.a);
  EXPECT_EQ(Rig::read("html\\down\\d_list.xml"), "<other/>");
  EXPECT_EQ(Rig::read("html\\down\\down_used.xml"), used_before);

  // A mark file without a root: the list is built, every mark reads "0".
  rig.write("html\\down\\down_used.xml", "<marks/>");
  rig.make();
  EXPECT_EQ(ids_of(Load("html\\down\\d_list.xml"), "list"), (std::vector<std::string>{"D1"}));
  EXPECT_EQ(Rig::read("html\\down\\down_used.xml"), "<marks/>");
  // An id with both quote characters is only compared, never part of a query.
  webagent::Down_Select_Mark(rig.a, "x' or '1'='1", 1);
  EXPECT_EQ(plat::xml_attr(rig.item(Load("html\\down\\d_list.xml"), "D1"), "notused"), "0");
}

// A catalogue that carries control characters in its texts (the reader takes them as they
// stand) still gives a download list that reads back, with the characters replaced, and the
// marks of its updates work on it.
TEST(DownList, ControlCharactersInTheCatalogueLeaveTheListReadable) {
  DownRig rig;
  std::string catalogue = enginetest::Catalogue_Xml(
      {rec("D1", "D", "4", {{"up_reasontitle", "Driver @ESC@[31mred"}, {"up_reasondesc", "a@SOH@b"}})});
  for (const auto& [mark, c] : {std::pair<std::string, std::string>{"@ESC@", "\x1b"}, {"@SOH@", "\x01"}})
    catalogue.replace(catalogue.find(mark), mark.size(), c);
  rig.write("up_temp.xml", catalogue);
  rig.file("D1", "abcd");
  rig.make();
  plat::XmlDoc list;
  ASSERT_TRUE(list.load(Rig::path("html\\down\\d_list.xml")));
  const auto item = rig.item(list, "D1");
  EXPECT_EQ(plat::xml_attr(item, "up_reasontitle"), "Driver \xEF\xBF\xBD[31mred");
  EXPECT_EQ(plat::xml_attr(item, "up_reasondesc"),
            "a\xEF\xBF\xBD"
            "b");
  webagent::Down_Select_Mark(rig.a, "D1", 1);
  EXPECT_EQ(plat::xml_attr(rig.item(Load("html\\down\\d_list.xml"), "D1"), "notused"), "1");
}
