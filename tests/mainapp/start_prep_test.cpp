// What the start prepares in process: the product CD's pool lists swapped in, the text
// tables, and the older finder's removal.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "forms/loop.h"
#include "forms/testing.h"
#include "main_fixture.h"
#include "mainapp/Main_Program.h"
#include "mainapp/mod_Msg.h"
#include "mainapp/mod_OldFinder.h"
#include "mainapp/mod_main.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "programs.h"

namespace {

using namespace maintest;

// Calls the preparation steps directly in the test process, on a machine whose files and registry
// each test fills first. Program() supplies the paths and the language folder, and a test adds the
// disc folders where the pool swap needs them. For the swap, Disc() writes a disc whose pool names
// its own folder, and Pool_Ver() and Tree() read back what ended up on disk. The text and finder
// tests work the same way with text tables and Uninstall entries, and boxes, closed windows and
// failed swaps are read from the event log.
mainapp::Main_Program Program() {
  mainapp::Main_Program p;
  p.Auto_Dir = kInst;
  p.Inst_Path = kInst;
  p.Inst_Html = kInst + "html\\";
  p.Lang_Folder = "eng";
  return p;
}

// An empty ver still writes the line "VER=", which is how the table makes a disc without a
// version.
std::string Cdver(std::string_view model, std::string_view ver) {
  return "[CD]\r\nMODEL=" + std::string(model) + "\r\nVER=" + std::string(ver) + "\r\n";
}

// A disc folder with its cdver.ini and a pool whose English list names the disc.
void Disc(const Main_Machine& r, const std::string& folder, std::string_view model, std::string_view ver) {
  r.m.write(folder + "setup\\cdver.ini", Cdver(model, ver));
  // The folder goes into the VER text, so "1.0 from C:\Full\" and "1.0 from C:\Cd\" stay apart
  // although both discs have version 1.0.
  r.m.write(folder + "setup\\pool\\eng\\driverpool.xml", Pool_Xml(model, std::string(ver) + " from " + folder));
}

std::string Pool_Ver() {
  plat::XmlDoc doc;
  // A list that does not load gives "", which no row of the table expects, so a damaged pool fails
  // the comparison.
  if (!doc.load(kInst + "html\\pool\\eng\\driverpool.xml")) return "";
  return plat::xml_attr(doc.select_single("//CD"), "VER");
}

// Each row starts from a pool of model NT-R560, version 1.0. The swap depends on a difference, not
// on the disc being newer: 0.9 replaces 1.0 just as 1.1 does, while "nt-r560" with 1.0.0 counts as
// the same disc and changes nothing.
TEST(ModelCdCheck, PoolSwappedWhenTheDiscIsOfAnotherModelOrVersion) {
  struct Case {
    const char* name;
    const char* full;  // fullsetupdir ("" allowed)
    const char* setup;
    std::function<void(const Main_Machine&)> discs;
    std::string pool_ver_after;  // the CD element's VER in html\pool afterwards
  };
  const Case cases[] = {
      {"no disc anywhere", "C:\\Full\\", "C:\\Cd\\", [](const Main_Machine&) {}, "1.0"},
      {"1.0 against 1.0.0 is the same version", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) { Disc(r, "C:\\Cd\\", "nt-r560", "1.0.0"); }, "1.0"},
      {"a newer disc of the model", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) { Disc(r, "C:\\Cd\\", "NT-R560", "1.1"); }, "1.1 from C:\\Cd\\"},
      {"an older disc of the model", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) { Disc(r, "C:\\Cd\\", "NT-R560", "0.9"); }, "0.9 from C:\\Cd\\"},
      {"a disc without a version", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) { Disc(r, "C:\\Cd\\", "NT-R560", ""); }, " from C:\\Cd\\"},
      {"a full-setup copy of another model", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) {
         Disc(r, "C:\\Full\\", "NT-X1", "1.0");
         Disc(r, "C:\\Cd\\", "NT-R560", "1.0");
       },
       "1.0 from C:\\Full\\"},
      {"a full-setup copy of another version hands over to the disc", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) {
         // Here the model is the same and only the version differs, 2.0 against 1.0. That sends
         // the check on to C:\Cd\, whose 1.0 matches the pool, so nothing is swapped.
         Disc(r, "C:\\Full\\", "NT-R560", "2.0");
         Disc(r, "C:\\Cd\\", "NT-R560", "1.0");
       },
       "1.0"},
      {"the full-setup folder is the disc", "C:\\Cd\\", "c:\\cd\\",
       [](const Main_Machine& r) { Disc(r, "C:\\Cd\\", "NT-R560", "2.0"); }, "2.0 from C:\\Cd\\"},
      {"an empty full-setup folder names the auto-start folder's setup\\cdver.ini", "", "C:\\Cd\\",
       [](const Main_Machine& r) { Disc(r, kInst, "NT-X1", "1.0"); }, "1.0 from " + kInst},
      {"a control character in a text of the pool", "C:\\Full\\", "C:\\Cd\\",
       [](const Main_Machine& r) {
         std::string pool = Pool_Xml("NT-R560", "1.0");
         // Puts an escape character, which XML 1.0 does not allow, in front of the list. The pool
         // must still be read as version 1.0 and must not be taken for a different one.
         pool.insert(pool.find("<LIST"), "<NOTE>\x1b[1m</NOTE>");
         r.m.write(kInst + "html\\pool\\eng\\driverpool.xml", pool);
       },
       "1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::VirtualSession session;
    Main_Machine r;
    r.m.write(kInst + "html\\pool\\eng\\driverpool.xml", Pool_Xml("NT-R560", "1.0"));
    c.discs(r);
    mainapp::Main_Program p = Program();
    p.Full_Setup_Dir = c.full;
    p.Setup_Dir = c.setup;
    // True is expected with and without a swap, so the result does not say whether the pool
    // changed.
    EXPECT_TRUE(mainapp::Model_CD_Check(p));
    EXPECT_EQ(Pool_Ver(), c.pool_ver_after);
    // Every pool written by Disc() has " from " in its VER, so anything other than the plain "1.0"
    // means that a disc's pool was copied in.
    const bool swapped = c.pool_ver_after != "1.0";
    // The backup must exist exactly when a swap took place; a start that leaves the pool alone
    // must not create one.
    EXPECT_EQ(plat::file_exists(kInst + "html\\backup\\pool\\eng\\driverpool.xml"), swapped);
    EXPECT_TRUE(Boxes().empty());
  }
}

// The files below a folder of the machine, by their paths below it, with their bytes.
std::map<std::string, std::string> Tree(const Main_Machine& r, const std::string& folder) {
  std::map<std::string, std::string> out;
  const auto root = r.m.host(folder);
  std::error_code ec;
  // A missing folder gives an empty map, so an expected empty tree also holds when the folder is
  // not there at all.
  if (!std::filesystem::is_directory(root, ec)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    // A link is noted by a mark and not read, because the links made by Unreadable() lead nowhere.
    // The mark still makes two trees differ when one of them lacks the link.
    if (e.is_symlink() || !e.is_regular_file()) {
      if (e.is_symlink()) out[std::filesystem::relative(e.path(), root).string()] = "<link>";
      continue;
    }
    out[std::filesystem::relative(e.path(), root).string()] = *plat::host_read(e.path());
  }
  return out;
}

// An entry that cannot be read: a link to nothing, where a file of the pool would be.
void Unreadable(const Main_Machine& r, const std::string& win) {
  const auto at = r.m.host(win);
  std::filesystem::create_directories(at.parent_path());
  // The target does not exist, so the entry shows up when the folder is listed but fails when it
  // is opened or copied.
  std::filesystem::create_symlink(r.m.root() / "nothing-here", at);
}

// The swap loses no pool: the pool on disk goes only once its backup is whole, and is back
// when the disc's pool could not be copied whole (nothing is swapped then, and the end of the
// program has nothing to put back). A backup left by a swap that was never put back holds
// the machine's own pool and is kept.
TEST(ModelCdCheck, ThePoolSwapLosesNoPool) {
  const std::string pool = kInst + "html\\pool";
  const std::string backup = kInst + "html\\backup\\pool";
  struct Case {
    const char* name;
    std::function<void(const Main_Machine&)> prepare;
    bool swapped;
    const char* reason;  // of the pool_swap event when not swapped
  };
  const Case cases[] = {
      {"the pool on disk cannot be saved whole",
       [&](const Main_Machine& r) { Unreadable(r, pool + "\\eng\\broken.xml"); }, false,
       "The pool could not be saved whole"},
      {"the disc's pool cannot be copied whole",
       [&](const Main_Machine& r) { Unreadable(r, "C:\\Cd\\setup\\pool\\eng\\zz_broken.xml"); }, false,
       "The disc's pool could not be copied whole"},
      {"the disc has no pool", [&](const Main_Machine&) { plat::remove_tree("C:\\Cd\\setup\\pool"); }, false,
       "The disc's pool could not be copied whole"},
      {"an old backup without the korean list is replaced",
       [&](const Main_Machine& r) { r.m.write(backup + "\\eng\\stale.xml", "stale"); }, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forms::VirtualSession session;
    Main_Machine r;
    // Version 1.1 against the machine's own pool makes a swap due in every row; whether it
    // succeeds then depends on what prepare() changes.
    Disc(r, "C:\\Cd\\", "NT-R560", "1.1");
    // No disc holds this file. After a swap it must be gone from the pool, which shows that the
    // pool was replaced and not merged, and it must be found in the backup.
    r.m.write(pool + "\\eng\\extra.txt", "own");
    c.prepare(r);
    // Taken after prepare(), so a broken link placed in the pool belongs to the state that must
    // survive.
    const auto before = Tree(r, pool);
    const auto disc = Tree(r, "C:\\Cd\\setup\\pool");
    mainapp::Main_Program p = Program();
    p.Full_Setup_Dir = "C:\\Full\\";
    p.Setup_Dir = "C:\\Cd\\";
    EXPECT_TRUE(mainapp::Model_CD_Check(p));
    const auto swaps = ncutest::events_of("pool_swap");
    if (c.swapped) {
      EXPECT_EQ(Tree(r, pool), disc);
      // The equality also proves that stale.xml is gone from the backup, since the pool on disk
      // did not hold it.
      EXPECT_EQ(Tree(r, backup), before);
      EXPECT_TRUE(swaps.empty());
    } else {
      EXPECT_EQ(Tree(r, pool), before);
      // A failed swap must not leave a partial backup behind, as that could later be taken for the
      // machine's own pool.
      EXPECT_TRUE(Tree(r, backup).empty());
      EXPECT_EQ(swaps.size(), 1u);
      if (!swaps.empty()) {
        EXPECT_EQ(plat::event_field(swaps[0], "reason"), c.reason);
      }
    }
    // Checked for both outcomes: no pool.old folder may remain beside the backup.
    EXPECT_FALSE(plat::dir_exists(kInst + "html\\backup\\pool.old"));
  }

  // A swap that was never put back: the pool on disk is an older disc's, the backup the
  // machine's own. The next swap keeps that backup, and the end puts the machine's pool back.
  forms::VirtualSession session;
  Main_Machine r;
  // The Korean list makes this backup count as a whole one; the row above whose backup lacks it
  // has its backup replaced.
  r.m.write(backup + "\\kor\\driverpool.xml", Pool_Xml("NT-R560", "own"));
  r.m.write(backup + "\\eng\\driverpool.xml", Pool_Xml("NT-R560", "own"));
  r.m.write(pool + "\\eng\\driverpool.xml", Pool_Xml("NT-R560", "0.9 from an older disc"));
  Disc(r, "C:\\Cd\\", "NT-R560", "1.1");
  const auto own = Tree(r, backup);
  mainapp::Main_Program p = Program();
  p.Full_Setup_Dir = "C:\\Full\\";
  p.Setup_Dir = "C:\\Cd\\";
  EXPECT_TRUE(mainapp::Model_CD_Check(p));
  EXPECT_EQ(Pool_Ver(), "1.1 from C:\\Cd\\");
  // Saving the pool on disk again would have put the 0.9 pool of the older disc here, and the
  // machine's own pool would be lost.
  EXPECT_EQ(Tree(r, backup), own);
}

// Numbers are matched by value, so the entry '017' answers to "17", and element names are matched
// without regard to case. ERROR and MSG are numbered separately: both have a 5, with different
// texts.
TEST(TextTables, NumberedMessagesAndTitle) {
  forms::VirtualSession session;
  Main_Machine r;
  r.m.write(kInst + "brow_string.xml",
            "<root><TITLE>T</TITLE><ERROR NO='017'>seventeen</ERROR><ERROR NO='5'>five</ERROR>"
            "<MSG NO='5'>msg five</MSG></root>");
  mainapp::Main_Program p = Program();
  mainapp::Msg_Doc_Load(p, kInst + "brow_string.xml");
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "title", ""), "T");
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "ERROR", "17"), "seventeen");
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "msg", "5"), "msg five");
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "ERROR", "3"), std::nullopt);
  // The quotes must be treated as part of the key; pasted into a query, this text would match
  // entries it does not name.
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "ERROR", "17' or '1'='1"), std::nullopt);
  p.Msg_Title = "T";
  mainapp::Show_Error_Msg(p, 3);  // not in the table: no box
  mainapp::Show_Error_Msg(p, 5);
  const auto boxes = ncutest::events_of("msgbox");
  // Stops the test here if the count is wrong, because the lines below index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(plat::event_field(boxes[0], "text"), "five");
  EXPECT_EQ(plat::event_field(boxes[0], "caption"), "T");
}

TEST(TextTables, ATableThatDoesNotParseLeavesNoTextsAndNoBox) {
  forms::VirtualSession session;
  Main_Machine r;
  // The second ERROR tag is missing its end, so the whole table is refused; even the complete
  // TITLE before it gives no text.
  r.m.write(kInst + "brow_string.xml", "<root><TITLE>T</TITLE><ERROR NO='5'>five</root>");
  mainapp::Main_Program p = Program();
  mainapp::Msg_Doc_Load(p, kInst + "brow_string.xml");
  EXPECT_EQ(mainapp::Msg_Text_Get(p, "title", ""), std::nullopt);
  EXPECT_TRUE(Boxes().empty());
}

TEST(TextTables, KeyedTextsFollowTheLanguageFolder) {
  forms::VirtualSession session;
  Main_Machine r;
  mainapp::Main_Program p = Program();
  // The folder name is matched without regard to case, and "etc" gives the same text as "eng".
  for (const auto& [folder, want] : {std::pair{"KOR", "K"}, {"kor", "K"}, {"eng", "Main"}, {"etc", "Main"}}) {
    SCOPED_TRACE(folder);
    p.Lang_Folder = folder;
    EXPECT_EQ(mainapp::Lang_Msg_Get(p, "title_msg1"), want);
  }
  // A missing key gives an empty string here, whereas Msg_Text_Get gives no value.
  EXPECT_EQ(mainapp::Lang_Msg_Get(p, "missing"), "");
}

TEST(TextTables, CopyOverAReadOnlyTargetAndFromAMissingSource) {
  forms::VirtualSession session;
  Main_Machine r;
  r.m.write("C:\\a\\new.xml", "new");
  r.m.write("C:\\b\\old.xml", "old");
  ASSERT_TRUE(plat::set_attributes("C:\\b\\old.xml", plat::kAttrReadOnly));
  // With no source the old target must survive, so it may not be removed before the source is
  // known to exist.
  mainapp::File_Copy_Over("C:\\a\\gone.xml", "C:\\b\\old.xml");
  EXPECT_EQ(plat::read_file("C:\\b\\old.xml"), "old");
  // The read-only attribute set above would refuse a plain overwrite, yet the new content must
  // arrive.
  mainapp::File_Copy_Over("C:\\a\\new.xml", "C:\\b\\old.xml");
  EXPECT_EQ(plat::read_file("C:\\b\\old.xml"), "new");
}

// The older finder's Uninstall entries, by key name and display name.
void Uninstall_Entries(std::initializer_list<std::pair<const char*, const char*>> entries) {
  std::string text;
  for (const auto& [key, shown] : entries)
    text += std::string("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + key +
            "]\n\"DisplayName\"=\"" + shown + "\"\n";
  // An ASSERT leaves just this helper, not the calling test, and it needs a function that returns
  // void.
  ASSERT_TRUE(plat::reg_import(text));
}

std::vector<std::string> Uninstall_Keys() {
  std::vector<std::string> out;
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                         plat::KEY_READ, k) != plat::ERROR_SUCCESS)
    return out;
  std::string name;
  // Counts the index up until the call reports something other than success, which is the end of
  // the list; the key is closed after that.
  for (uint32_t i = 0; plat::reg_enum_key(k, i, name) == plat::ERROR_SUCCESS; ++i) out.push_back(name);
  plat::reg_close_key(k);
  return out;
}

TEST(OldFinder, OnlyTheFirstEntryWhoseNameHoldsTheTextGoes) {
  forms::VirtualSession session;
  Main_Machine r;
  // C and D both hold the text, C in another case and in the middle of its name. C comes first and
  // goes, D stays, and the blank name of B must not match.
  Uninstall_Entries({{"A", "Other program"}, {"B", "   "}, {"C", "the OLD finder 2.0"}, {"D", "Old Finder"}});
  mainapp::Uninstall_Entry_Delete("Old Finder");
  EXPECT_EQ(Uninstall_Keys(), (std::vector<std::string>{"A", "B", "D"}));
}

TEST(OldFinder, ItsWindowIsClosedAndItsEntryRemoved) {
  forms::VirtualSession session;
  Main_Machine r;
  r.m.write(kInst + "hwfind.ini", "[hwfind]\r\n0009=Old Finder Window\r\n0012=Other\r\n");
  Uninstall_Entries({{"{OLD}", "Old Finder"}, {"{NEW}", "Norvik Corvane Update"}});
  ncutest::install_program(r.m, "winprobe", kInst + "oldfind.exe");
  plat::Process old = plat::start_process(Quoted(kInst + "oldfind.exe") + " -caption \"Old Finder Window\"",
                                          plat::kShowHide);
  // The process opens its window some time after it starts, so the removal must wait until the
  // window can be found.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Old Finder Window") != 0; }));
  mainapp::Main_Program p = Program();
  EXPECT_EQ(mainapp::HwFind_Title_Read(p), "Old Finder Window");
  mainapp::Old_Finder_Remove(p);
  // The probe logs the close itself, so its window was asked to close and the process was not
  // simply ended.
  EXPECT_EQ(ncutest::events_of("winprobe", "action", "close").size(), 1u);
  EXPECT_EQ(plat::find_window(std::nullopt, "Old Finder Window"), 0u);
  EXPECT_EQ(Uninstall_Keys(), std::vector<std::string>{"{NEW}"});
  EXPECT_TRUE(old.wait(ncutest::kEventWaitMs));
}

TEST(OldFinder, NothingToCloseWithoutTheTitleFile) {
  forms::VirtualSession session;
  Main_Machine r;
  mainapp::Main_Program p = Program();
  // Without hwfind.ini the title is empty, and the removal has to go through with nothing to look
  // for.
  EXPECT_EQ(mainapp::HwFind_Title_Read(p), "");
  mainapp::Old_Finder_Remove(p);
  EXPECT_TRUE(ncutest::events_of("winprobe").empty());
}

}  // namespace
