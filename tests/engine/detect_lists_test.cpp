// The detection lists' file forms and the document operations of a detection job.

#include <gtest/gtest.h>

#include "engine/detect_lists.h"
#include "engine/path_guard.h"
#include "platform/file.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// Jobs 1 to 3 have both a file and a root, job 4 has a root but no file, and numbers outside 1 to
// 4 give empty strings.
TEST(DetectLists, FilesRootsAndCreationText) {
  struct Case {
    int job;
    const char* file;
    const char* root;
  } cases[] = {{1, "driver_g.xml", "DRIVER_LIST"},
               {2, "software.xml", "SOFTWARE_LIST"},
               {3, "w_update.xml", "XPSUPP_LIST"},
               {4, "", "SYSINFO_LIST"},
               {0, "", ""},
               {5, "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine::Detect_List_File(c.job), c.file) << c.job;
    EXPECT_EQ(engine::Detect_List_Root(c.job), c.root) << c.job;
  }
  // The text is compared byte for byte, CRLF line ends and the three spaces before the closing tag
  // included.
  EXPECT_EQ(engine::Detect_List_New_Text(3),
            "<?xml version='1.0' encoding='utf-8'?>\r\n<XPSUPP_LIST>\r\n   </XPSUPP_LIST>\r\n");
  EXPECT_EQ(engine::Detect_List_New_Text(7), "");
}

// Pairs are folded once from left to right and the result is not folded again: three backslashes
// become two (one pair and one left over), and four become two.
TEST(DetectLists, BackslashesReadBackSingle) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"driver\\\\audio\\\\setup.exe", "driver\\audio\\setup.exe"},
               {"a\\b", "a\\b"},
               {"a\\\\\\b", "a\\\\b"},
               {"\\\\\\\\", "\\\\"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(engine::Backslash_Undouble(c.in), c.out) << c.in;
}

TEST(DetectLists, NewListReplacesTheOldFileAndSaveKeepsItWhenEmpty) {
  TempMachine m;
  const char* path = "C:\\inst\\software.xml";
  m.write(path, "<SOFTWARE_LIST><OLD><SETUP_SW>1</SETUP_SW></OLD></SOFTWARE_LIST>");
  // The old list is made read-only and hidden, so replacing it has to work in spite of both
  // attributes.
  ASSERT_TRUE(plat::set_attributes(path, plat::kAttrReadOnly | plat::kAttrHidden));

  engine::List_Job job(2);
  job.List_Doc_New(path);
  for (const char* h : {"OS", "LANG", "IMGLANG", "INST_PATH"}) job.List_Doc_Add(h, "x");
  job.List_Doc_Save(path);

  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(path));
  EXPECT_STREQ(doc.root().name(), "SOFTWARE_LIST");
  std::vector<std::string> names;
  for (auto n : doc.root().children()) names.push_back(n.name());
  // Exactly the four added names in the order of the calls, which also shows that the OLD entry
  // did not survive.
  EXPECT_EQ(names, (std::vector<std::string>{"OS", "LANG", "IMGLANG", "INST_PATH"}));
  // The header elements have no SETUP_SW child, so none of them counts as an entry.
  EXPECT_TRUE(engine::Detect_List_Entries(doc, "SOFTWARE_LIST").empty());

  // A job of no list type leaves an empty document, and saving it keeps the file.
  engine::List_Job none(9);
  none.List_Doc_New("C:\\inst\\other.xml");
  EXPECT_FALSE(plat::file_exists("C:\\inst\\other.xml"));
  none.List_Doc_Save(path);
  EXPECT_TRUE(doc.load(path));
  EXPECT_STREQ(doc.root().first_child().name(), "OS");
}

TEST(DetectLists, LoadingMissingAndBrokenFiles) {
  TempMachine m;
  m.write("C:\\inst\\broken.xml", "<DRIVER_LIST><A>");
  m.write("C:\\inst\\swlist.xml", "<LIST><A/></LIST>");
  engine::List_Job job(1);
  // Gives the job a document first, so that the load of the missing file has something to leave
  // untouched.
  job.List_Doc_New("C:\\inst\\driver_g.xml");
  job.List_Doc_Load("C:\\inst\\missing.xml");  // a missing file leaves the document as it was
  EXPECT_STREQ(job.list_doc().root().name(), "DRIVER_LIST");
  job.List_Doc_Load("C:\\inst\\broken.xml");  // one that does not parse empties it
  EXPECT_FALSE(job.list_doc().root());
  // The catalogue is held in a document of its own, apart from the list that the failed load has
  // just emptied.
  job.SwList_Doc_Load("C:\\inst\\swlist.xml");
  EXPECT_STREQ(job.catalogue_doc().root().name(), "LIST");

  // A broken file and a missing one both give an empty text, so the result alone does not tell
  // them apart.
  EXPECT_EQ(engine::Xml_File_Text("C:\\inst\\broken.xml"), "");
  EXPECT_EQ(engine::Xml_File_Text("C:\\inst\\missing.xml"), "");
  EXPECT_NE(engine::Xml_File_Text("C:\\inst\\swlist.xml").find("<A"), std::string::npos);
}

// The lists sit below another root and there are two of them; entries are gathered from both in
// document order. OS and NOPE are passed over for want of a SETUP_SW child. SOUND counts although
// its value is 0, because presence decides and not the value.
TEST(DetectLists, EntriesAreTheParentsOfSetupSwUnderEveryRoot) {
  TempMachine m;
  m.write("C:\\d.xml",
          "<ROOT><DRIVER_LIST><OS>XP</OS><LAN><NAME>Lan</NAME><SETUP_SW>1</SETUP_SW></LAN>"
          "<NOPE><NAME>x</NAME></NOPE></DRIVER_LIST>"
          "<DRIVER_LIST><SOUND><NAME>Snd</NAME><OS><SETUP LOCATION='cd'>a\\\\b.exe</SETUP></OS>"
          "<SETUP_SW>0</SETUP_SW></SOUND></DRIVER_LIST></ROOT>");
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load("C:\\d.xml"));
  const auto entries = engine::Detect_List_Entries(doc, "DRIVER_LIST");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].name(), "LAN");
  EXPECT_STREQ(entries[1].name(), "SOUND");
  EXPECT_EQ(engine::Entry_Text(entries[1], "NAME"), "Snd");
  // The text comes back as stored, with its backslashes still doubled; a caller that needs a path
  // has to pass it through Backslash_Undouble.
  EXPECT_EQ(engine::Entry_Text(entries[1], "OS/SETUP"), "a\\\\b.exe");
  EXPECT_EQ(engine::Entry_Attr(entries[1], "OS/SETUP", "LOCATION"), "cd");
  // LAN has no OS/SETUP, and a path that leads nowhere reads as an empty string.
  EXPECT_EQ(engine::Entry_Attr(entries[0], "OS/SETUP", "LOCATION"), "");
}

// A plain name is one path part; a relative path may have several and may start with a single
// backslash. Both refuse an empty name, a drive, a wildcard and parts made of dots. The dots are
// refused wherever they stand: a/../b would stay below the folder once resolved, yet it is turned
// down.
TEST(PathGuard, OnlyPlainNamesAndPathsBelowTheFolder) {
  struct Case {
    const char* name;
    bool plain;
    bool relative;
  } cases[] = {
      {"060101120000_D_LAN", true, true},
      {"setup.exe", true, true},
      {"driver\\audio\\setup.exe", false, true},
      {"\\driver\\setup.exe", false, true},
      {"..", false, false},
      {"..\\..\\WINDOWS\\x.exe", false, false},
      {"a\\..\\..\\x", false, false},
      {"C:\\x.exe", false, false},
      {"a/../b", false, false},
      {"...", false, false},
      {"", false, false},
      {"a*b", false, false},
      {"\\", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::Plain_Name_Ok(c.name), c.plain) << c.name;
    EXPECT_EQ(engine::Relative_Path_Ok(c.name), c.relative) << c.name;
  }
}

}  // namespace
