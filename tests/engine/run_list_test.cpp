// The install run list batchsetup.xml as the tray program's install windows write it.

#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "engine/engine.h"
#include "engine/setup_list.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// The list lies in the update folder, which a test must create first, directly or by writing a
// file there.
constexpr const char* kList = "C:\\Program Files\\Norvik\\update\\batchsetup.xml";

// One item as read back from the file. has_usersetup tells an absent attribute from an empty one,
// and attr_count reveals any attribute that an id with special characters might have added.
struct Item {
  std::string id, setup, usersetup;
  bool has_usersetup;
  int attr_count;
};

// Reads the list from disk in document order and checks its shape on the way. The checks are
// EXPECT because the ASSERT macros need a function that returns void.
std::vector<Item> Items() {
  plat::XmlDoc doc;
  EXPECT_TRUE(doc.load(kList));
  EXPECT_STREQ(doc.root().name(), "root");
  std::vector<Item> out;
  for (auto n : doc.root().children()) {
    EXPECT_STREQ(n.name(), "item");
    int count = 0;
    // The loop variable is there only to count, hence maybe_unused.
    for ([[maybe_unused]] auto a : n.attributes()) ++count;
    out.push_back({plat::xml_attr(n, "id"), plat::xml_attr(n, "setup"), plat::xml_attr(n, "usersetup"),
                   static_cast<bool>(n.attribute("usersetup")), count});
  }
  return out;
}

// An earlier list must not leak into a new run: the item "old" has to be gone even though the
// file's attributes would normally block overwriting.
TEST(RunList, CreateReplacesAnyOldListEvenReadOnlyHidden) {
  TempMachine m;
  m.write(kList, "<root><item id='old' setup='0'/></root>");
  // ASSERT, because without these attributes the rest would only show that an ordinary file gets
  // replaced.
  ASSERT_TRUE(plat::set_attributes(kList, plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem));
  engine::Setup_List_Create(kList);
  EXPECT_TRUE(Items().empty());
  // An unreadable file becomes an empty text, which fails the next check instead of reading an
  // empty optional. Searching backwards from position 0 can only match at the very start.
  const auto text = plat::read_file(kList).value_or("");
  EXPECT_EQ(text.rfind("<?xml version=", 0), 0u) << text;
  EXPECT_NE(text.find("utf-8"), std::string::npos);
  // Created in a folder that does not exist: nothing, and no failure reaches the caller.
  engine::Setup_List_Create("C:\\no\\such\\batchsetup.xml");
  EXPECT_FALSE(plat::file_exists("C:\\no\\such\\batchsetup.xml"));
}

TEST(RunList, ShortItemsInOrderAndMarks) {
  TempMachine m;
  // The folder comes first, since creating a list in a folder that does not exist leaves no file.
  ASSERT_TRUE(plat::make_dirs("C:\\Program Files\\Norvik\\update"));
  engine::Setup_List_Create(kList);
  // The third id holds a quote, an ampersand and a less-than sign, the characters that would break
  // an item pasted together as text.
  for (const char* id : {"060101_D_LAN", "CD_S_Tool", "x'y&<z"}) engine::Setup_List_Item_Add(id, kList);
  auto items = Items();
  // The checks below index into the vector, so a wrong count has to stop the test here.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "060101_D_LAN");
  EXPECT_EQ(items[1].id, "CD_S_Tool");
  // A quote or ampersand in an id is stored as written and adds no attribute.
  EXPECT_EQ(items[2].id, "x'y&<z");
  // A short item has just id and setup; usersetup appears only once the item is marked.
  for (const auto& it : items) {
    EXPECT_EQ(it.setup, "0");
    EXPECT_FALSE(it.has_usersetup);
    EXPECT_EQ(it.attr_count, 2);
  }

  // The last argument goes to usersetup, while setup becomes 1 whatever its value. After "1" and
  // then "0", CD_S_Tool has setup 1, usersetup 0 and three attributes.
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

// An id that matches no item must leave the file's bytes as they were, so the whole text is
// compared and not just the items.
TEST(RunList, MarkingMatchesTheIdExactlyAndLeavesOthersAlone) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dirs("C:\\Program Files\\Norvik\\update"));
  engine::Setup_List_Create(kList);
  engine::Setup_List_Item_Add("CD_S_Tool", kList);
  const auto before = plat::read_file(kList);
  // Two failed reads would compare equal below, so the first one must have succeeded.
  ASSERT_TRUE(before);
  // The near misses are another case, one character short, an empty id and an unknown one.
  for (const char* id : {"cd_s_tool", "CD_S_Too", "", "missing"}) engine::Setup_List_Item_Done(id, kList, "1");
  EXPECT_EQ(plat::read_file(kList), before);
  // Marking in a list that is missing creates nothing.
  engine::Setup_List_Item_Done("CD_S_Tool", "C:\\none.xml", "1");
  EXPECT_FALSE(plat::file_exists("C:\\none.xml"));
}

}  // namespace

// The full items of the local lists, for a run without network use.
TEST(RunList, FullItemsFromTheLocalLists) {
  TempMachine m;
  // Ends in a backslash because file names are appended to it directly.
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  engine::Engine e;
  e.Inst_Path = inst;
  // The full-setup folder is preferred when it holds the file. LAN is found there; VGA is not and
  // falls back to C:\setup\, where its path is given although no file exists.
  common::Center_Ini_Write("autoplay", "fullsetupdir", "D:\\full\\");
  common::Center_Ini_Write("autoplay", "setupdir", "C:\\setup\\");
  m.write("D:\\full\\drv\\lan\\setup.exe", "x");  // only the LAN driver is in the full-setup folder
  // The entries vary what the builder must cope with: the name "lan" still answers to CD_D_LAN,
  // doubled backslashes in the path become single ones, and the blanks around the type 2 are
  // dropped.
  m.write(inst + "driver_g.xml",
          "<root><DRIVER_LIST>"
          "<E><NAME>lan</NAME><SETUP_SW/><OS><SETUP LOCATION='CD' FIND='lan.exe' SILENT='1' SILENT_PAR='/s'>"
          "drv\\\\lan\\\\setup.exe</SETUP><SETUP_TYPE> 2 </SETUP_TYPE><DEL_SW CONDITION='REG'>HKLM\\x</DEL_SW></OS></E>"
          "<E><NAME>VGA</NAME><SETUP_SW/><OS><SETUP LOCATION='CD'>drv\\vga\\setup.exe</SETUP>"
          "<SETUP_TYPE>1</SETUP_TYPE><DEL_SW>y</DEL_SW></OS></E>"
          "<E><NAME>SND</NAME><SETUP_SW/><OS ID='1_D_SND' FILENAME='snd.exe'><SETUP "
          "LOCATION='hdd'>snd\\setup.exe</SETUP>"
          "<SETUP_TYPE>1</SETUP_TYPE></OS></E>"
          "<E><NAME>ESC</NAME><SETUP_SW/><OS><SETUP LOCATION='CD'>..\\..\\evil.exe</SETUP></OS></E>"
          "</DRIVER_LIST></root>");
  engine::Setup_List_Create(kList);
  // The middle part of an id chooses the list and the last part the entry, so CD_D_LAN looks for
  // LAN among the drivers.
  for (const char* id : {"CD_D_LAN", "CD_D_VGA", "CD_D_SND", "CD_D_ESC", "CD_X_LAN", "CD_D_NONE"})
    engine::Setup_List_Build(e, id, kList);

  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(kList));
  // Returns a marker for an absent item, so an expected empty text also proves that the item was
  // written. Comparing ids in code avoids quoting them in a query.
  const auto attr = [&](const char* id, const char* name) {
    for (const auto& x : doc.select_all("//item"))
      if (plat::xml_attr(x.node(), "id") == id) return plat::xml_attr(x.node(), name);
    return std::string("<missing>");
  };
  struct Case {
    const char* id;
    const char* desc;
    const char* server;
    const char* zip;
    const char* path;
    const char* type;
    const char* uninstall_con;
  };
  // SND has the location hdd, so server is 1 and both paths are built from the update folder, the
  // OS element's ID and either FILENAME or the setup path: update\1_D_SND\snd.exe and
  // update\1_D_SND\snd\setup.exe. VGA's DEL_SW has no CONDITION, which leaves the uninstall
  // condition empty.
  const Case cases[] = {
      {"CD_D_LAN", "LAN", "0", "", "D:\\full\\drv\\lan\\setup.exe", "2", "REG"},
      {"CD_D_VGA", "VGA", "0", "", "C:\\setup\\drv\\vga\\setup.exe", "1", ""},
      {"CD_D_SND", "SND", "1", "C:\\Program Files\\Norvik\\update\\update\\1_D_SND\\snd.exe",
       "C:\\Program Files\\Norvik\\update\\update\\1_D_SND\\snd\\setup.exe", "1", ""},
      {"CD_D_ESC", "ESC", "0", "", "", "", ""},  // a path that would leave its folder is no path
      {"CD_X_LAN", "", "", "", "", "", ""},      // no list for that type
      {"CD_D_NONE", "", "", "", "", "", ""},     // no entry of that name
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(attr(k.id, "setup_desc"), k.desc);
    EXPECT_EQ(attr(k.id, "server"), k.server);
    EXPECT_EQ(attr(k.id, "zipfile"), k.zip);
    EXPECT_EQ(attr(k.id, "setup_path"), k.path);
    EXPECT_EQ(attr(k.id, "setup_type"), k.type);
    EXPECT_EQ(attr(k.id, "up_uninstall_con"), k.uninstall_con);
    // Both marks start at 0 even for ids that no list could fill in.
    EXPECT_EQ(attr(k.id, "setup"), "0");
    EXPECT_EQ(attr(k.id, "usersetup"), "0");
  }
  // These come from the SETUP element's FIND and SILENT_PAR attributes and from the text of
  // DEL_SW.
  EXPECT_EQ(attr("CD_D_LAN", "excep"), "lan.exe");
  EXPECT_EQ(attr("CD_D_LAN", "silent_par"), "/s");
  EXPECT_EQ(attr("CD_D_LAN", "up_uninstall_str"), "HKLM\\x");
}
