/*
 * Checks the shell's special folders, the writing and reading of .lnk files, and the copying of
 * one folder over another. The folder tests change user facts of the machine and ask again for the
 * path. The link tests send a ShellLink through save and load and compare the whole value, then
 * feed the parser foreign and shortened data. The copy test runs on one pair of folders in stages,
 * so its later checks build on what the first copy left.
 */
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/folder_copy.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(ShellFolders, UserFoldersInTheProfileLayout) {
  TempMachine m;
  struct Case {
    const char* name;
    // Empty where the name is not known and no folder is expected.
    const char* folder;
  };
  const Case cases[] = {
      {"Desktop", "C:\\Documents and Settings\\Tester\\Desktop"},
      {"desktop", "C:\\Documents and Settings\\Tester\\Desktop"},
      {"Programs", "C:\\Documents and Settings\\Tester\\Start Menu\\Programs"},
      {"StartMenu", "C:\\Documents and Settings\\Tester\\Start Menu"},
      {"Fonts", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::shell_special_folder(c.name), c.folder);
    // An empty expectation names no folder that could exist.
    if (*c.folder) {
      EXPECT_TRUE(plat::dir_exists(c.folder));
    }
  }
  // The programs menu lies beside the desktop in the same profile.
  EXPECT_EQ(plat::user_profile_dir(), "C:\\Documents and Settings\\Tester");
}

TEST(ShellFolders, NoUserNoFolder) {
  TempMachine m;
  m.set_fact("user", "name", "");
  EXPECT_EQ(plat::shell_special_folder("Desktop"), "");
  // The name is still empty here: a profile path alone is enough to find the desktop.
  m.set_fact("user", "profile", "C:\\Users\\Other");
  EXPECT_EQ(plat::shell_special_folder("Desktop"), "C:\\Users\\Other\\Desktop");
}

TEST(ShellLinks, WrittenAndReadBack) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dirs("C:\\links"));
  plat::ShellLink full;
  full.target = "C:\\Program Files\\Norvik\\update\\tslautoup.exe";
  full.arguments = "tessaly";
  full.description = "tslautoup.exe";
  full.working_dir = "C:\\Program Files\\Norvik\\update";
  full.show_command = static_cast<uint32_t>(plat::LinkShow::Normal);
  full.icon_location = "C:\\Program Files\\Norvik\\update\\new1.ico";
  // Sets just the target and the show command, so the fields left at their defaults must come back
  // unchanged as well.
  plat::ShellLink bare;
  bare.target = "C:\\a.exe";
  bare.show_command = static_cast<uint32_t>(plat::LinkShow::Minimized);
  // A copy of the full link with text beyond ASCII and an icon index other than zero.
  plat::ShellLink korean = full;
  korean.description = "업데이트 센터";
  korean.icon_index = 3;
  // All three go to the same path, so each save must fully replace the file before it; bytes left
  // from the full link would spoil the shorter bare one.
  for (const auto* link : {&full, &bare, &korean}) {
    SCOPED_TRACE(link->description);
    ASSERT_TRUE(plat::save_shell_link("C:\\links\\x.lnk", *link));
    const auto back = plat::load_shell_link("C:\\links\\x.lnk");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *link);
  }
  const auto bytes = plat::read_file("C:\\links\\x.lnk");
  // Guards the substr below; a link with a target must be longer than its 76-byte (0x4C) header.
  ASSERT_TRUE(bytes && bytes->size() > 0x4C);
  // The file begins with its header size as a little-endian 32-bit number. The length 4 is given
  // because the literal holds NULs and would otherwise end after one byte.
  EXPECT_EQ(bytes->substr(0, 4), std::string("\x4C\0\0\0", 4));
}

TEST(ShellLinks, FailuresAndForeignFiles) {
  TempMachine m;
  plat::ShellLink link;
  link.target = "C:\\a.exe";
  EXPECT_FALSE(plat::save_shell_link("C:\\missing\\x.lnk", link));
  link.target.clear();
  ASSERT_TRUE(plat::make_dirs("C:\\links"));
  // The folder exists now, so the empty target is the only reason left for the failure.
  EXPECT_FALSE(plat::save_shell_link("C:\\links\\x.lnk", link));
  EXPECT_FALSE(plat::load_shell_link("C:\\links\\none.lnk"));
  m.write("C:\\links\\text.lnk", "[InternetShortcut]\r\nURL=x\r\n");
  EXPECT_FALSE(plat::load_shell_link("C:\\links\\text.lnk"));
  // A cut file is no link, whatever its length.
  link.target = "C:\\a.exe";
  link.arguments = "tessaly";
  const std::string whole = plat::shell_link_bytes(link);
  // Tries the lengths 0, 7, 14 and so on. Cuts that lose four bytes or fewer are not tried, and n
  // + 4 on the left avoids the unsigned wrap that size() - 4 would have on a short text.
  for (size_t n = 0; n + 4 < whole.size(); n += 7) EXPECT_FALSE(plat::parse_shell_link(whole.substr(0, n))) << n;
}

}  // namespace

namespace {

TEST(FolderCopy, CopiesOverWithSubfolders) {
  ncutest::TempMachine m;
  m.write("C:\\src\\a.txt", "new a");
  m.write("C:\\src\\sub\\deep\\b.txt", "new b");
  m.write("C:\\dst\\a.txt", "old a");
  m.write("C:\\dst\\keep.txt", "kept");
  EXPECT_TRUE(plat::copy_folder_over("C:\\src", "C:\\dst"));
  EXPECT_EQ(plat::read_file("C:\\dst\\a.txt"), "new a");
  EXPECT_EQ(plat::read_file("C:\\dst\\sub\\deep\\b.txt"), "new b");
  // The copy merges: files that only the target has are kept.
  EXPECT_EQ(plat::read_file("C:\\dst\\keep.txt"), "kept");

  // A read-only target stays and fails the copy; the other files still arrive.
  m.write("C:\\src\\c.txt", "new c");
  ASSERT_TRUE(plat::set_attributes("C:\\dst\\a.txt", plat::kAttrReadOnly));
  // New content in the source, so that a skipped a.txt ("new a") can be told from a copied one
  // ("newer a").
  m.write("C:\\src\\a.txt", "newer a");
  EXPECT_FALSE(plat::copy_folder_over("C:\\src", "C:\\dst"));
  EXPECT_EQ(plat::read_file("C:\\dst\\a.txt"), "new a");
  EXPECT_EQ(plat::read_file("C:\\dst\\c.txt"), "new c");
  EXPECT_FALSE(plat::copy_folder_over("C:\\nothing", "C:\\dst2"));
  // A missing source must fail before the target folder is made.
  EXPECT_FALSE(plat::dir_exists("C:\\dst2"));
}

}  // namespace
