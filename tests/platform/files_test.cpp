/*
 * Checks the file layer from path to byte: Windows paths are resolved to host files without regard
 * to case, then files are probed, protected, written, renamed and converted between UTF-8 and the
 * machine's ANSI code page. Every test builds its own TempMachine first, because the plat
 * functions take no machine argument and work on the current one. Results are mostly read back
 * through a different call than the one that wrote them, which shows what reached the file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/file_writer.h"
#include "platform/path.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(Paths, WindowsPathsMapIntoTheMachineIgnoringCase) {
  TempMachine m;
  m.write("C:\\Program Files\\Norvik\\Update\\Up_Down.xml", "x");
  // Existing parts keep their case whatever the spelling; new parts keep the spelling given.
  EXPECT_EQ(plat::host_path("c:\\PROGRAM FILES\\norvik\\update\\UP_DOWN.XML"),
            m.root() / "drives/c/Program Files/Norvik/Update/Up_Down.xml");
  EXPECT_EQ(plat::host_path("C:/program files/NewDir/a.txt"), m.root() / "drives/c/Program Files/NewDir/a.txt");
  EXPECT_EQ(plat::win_path_of(m.root() / "drives/c/Program Files/Norvik"), "C:\\Program Files\\Norvik");
  // A network path has no drive to map, and the empty result is how host_path says so.
  EXPECT_TRUE(plat::host_path("\\\\server\\share\\x").empty());
}

TEST(Paths, FullPathRules) {
  TempMachine m;
  m.write("C:\\WINDOWS\\Temp\\x", "");
  ASSERT_TRUE(plat::set_current_dir("c:\\windows\\temp"));
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS\\Temp");
  // Resolution works on the text alone; most of these files do not exist. Relative names start
  // from the current folder set above, and a leading backslash keeps just its drive. Going up
  // stops at the root, so C:\..\..\a is C:\a. Doubled backslashes become one, but a trailing one
  // stays.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a.cab", "C:\\WINDOWS\\Temp\\a.cab"},
      {"..\\b.ini", "C:\\WINDOWS\\b.ini"},
      {"\\x\\y", "C:\\x\\y"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"C:\\a\\\\b\\", "C:\\a\\b\\"},
      {"d:\\x", "D:\\x"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::win_full_path(c.in), c.out) << c.in;
  EXPECT_FALSE(plat::set_current_dir("C:\\no\\such"));
  EXPECT_FALSE(plat::set_current_drive('Q'));
}

TEST(Files, FileExistsSeesFilesOnlyWithAnyAttributeAndWildcards) {
  TempMachine m;
  m.write("C:\\boot.ini", "x");
  m.write("C:\\hid.dat", "x");
  ASSERT_TRUE(plat::set_attributes("C:\\hid.dat", plat::kAttrHidden | plat::kAttrSystem | plat::kAttrReadOnly));
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\boot.ini", true},     {"c:\\BOOT.INI", true},
      {"C:\\hid.dat", true},      {"C:\\*.ini", true},
      {"C:\\b??t.*", true},       {"C:\\*.xyz", false},
      {"C:\\WINDOWS", false},     {"C:\\WIN*", false},
      {"C:\\missing.ini", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::file_exists(c.path), c.exists) << c.path;
  EXPECT_TRUE(plat::dir_exists("C:\\windows"));
}

TEST(Files, ReadOnlyFilesRefuseWritesAndDeletesUntilCleared) {
  TempMachine m;
  m.write("C:\\data\\f.xml", "old");
  ASSERT_TRUE(plat::set_attributes("C:\\data\\f.xml", plat::kAttrReadOnly | plat::kAttrHidden));
  EXPECT_EQ(*plat::get_attributes("C:\\data\\F.XML"), plat::kAttrReadOnly | plat::kAttrHidden);
  EXPECT_FALSE(plat::write_file("C:\\data\\f.xml", "new"));
  EXPECT_FALSE(plat::delete_file("C:\\data\\f.xml"));
  EXPECT_FALSE(plat::write_at("C:\\data\\f.xml", 0, "n"));
  EXPECT_EQ(*plat::read_file("C:\\data\\f.xml"), "old");
  ASSERT_TRUE(plat::set_attributes("C:\\data\\f.xml", plat::kAttrNormal));
  EXPECT_TRUE(plat::write_file("C:\\data\\f.xml", "new"));
  EXPECT_EQ(*plat::read_file("C:\\data\\f.xml"), "new");
  EXPECT_TRUE(plat::delete_file("C:\\data\\f.xml"));
  EXPECT_FALSE(plat::file_exists("C:\\data\\f.xml"));
  EXPECT_EQ(*plat::get_attributes("C:\\data"), plat::kAttrDirectory);
}

TEST(Files, WriteAtResumesWithoutTruncatingAndLengthsFollow) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dir("C:\\dl"));
  EXPECT_FALSE(plat::make_dir("C:\\x\\y"));  // one level only
  ASSERT_TRUE(plat::write_at("C:\\dl\\f.bin", 0, "abcd"));
  // Offset 3 is the last byte already there, so d is overwritten and the file grows from 4 to 6
  // bytes.
  ASSERT_TRUE(plat::write_at("C:\\dl\\f.bin", 3, "DEF"));
  EXPECT_EQ(*plat::read_file("C:\\dl\\f.bin"), "abcDEF");
  EXPECT_EQ(*plat::file_length("C:\\dl\\F.BIN"), 6);
  EXPECT_FALSE(plat::file_length("C:\\dl\\none").has_value());
  EXPECT_TRUE(plat::rename_file("C:\\dl\\f.bin", "C:\\dl\\g.bin"));
  m.write("C:\\dl\\h.bin", "");
  EXPECT_FALSE(plat::rename_file("C:\\dl\\g.bin", "C:\\dl\\h.bin"));  // target exists
  const plat::LocalTime t{2006, 3, 4, 5, 6, 7};
  ASSERT_TRUE(plat::set_file_write_time("C:\\dl\\g.bin", t));
  EXPECT_EQ(*plat::file_write_time("C:\\dl\\g.bin"), t);
}

// Small writes that follow one another gathered into one, written when they fill the
// gathering, before a write elsewhere, at a flush and at the close; a failed gathered write
// fails every later write and the close.
TEST(Files, AWriterGathersWritesThatFollowOneAnother) {
  TempMachine m;
  ASSERT_TRUE(plat::make_dir("C:\\dl"));
  // Asks for the length by path, not through the writer, so it shows what has reached the file; -1
  // would mean that open created none.
  const auto length = [] { return plat::file_length("C:\\dl\\f.bin").value_or(-1); };
  {
    plat::FileWriter w;
    ASSERT_TRUE(w.open("C:\\dl\\f.bin"));
    w.gather(8);
    ASSERT_TRUE(w.write_at(0, "abc"));
    ASSERT_TRUE(w.write_at(3, "def"));
    EXPECT_EQ(length(), 0);  // held
    ASSERT_TRUE(w.write_at(6, "gh"));
    EXPECT_EQ(length(), 8);  // full: written
    ASSERT_TRUE(w.write_at(8, "ij"));
    // The held bytes "ij" end at offset 10, so a write at 2 does not follow them. They go out
    // first and C is held in their place, which is why the file still shows a small c until the
    // flush.
    ASSERT_TRUE(w.write_at(2, "C"));  // elsewhere: what was held goes first
    EXPECT_EQ(*plat::read_file("C:\\dl\\f.bin"), "abcdefghij");
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(*plat::read_file("C:\\dl\\f.bin"), "abCdefghij");
    ASSERT_TRUE(w.write_at(10, "kl"));
  }  // the end of the writer closes it, and the close writes what is held
  EXPECT_EQ(*plat::read_file("C:\\dl\\f.bin"), "abCdefghijkl");

  rlimit old{}, tight{};
  // Lowering the soft limit alone allows it to be raised again afterwards. It applies to the whole
  // process, so it is put back before the last check. The 40 bytes fit the gathering of 64 but not
  // the limit of 16, so the failure appears at the flush.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  tight = old;
  tight.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  plat::FileWriter w;
  ASSERT_TRUE(w.open("C:\\dl\\g.bin"));
  w.gather(64);
  EXPECT_TRUE(w.write_at(0, std::string(40, 'x')));  // held: nothing failed yet
  EXPECT_FALSE(w.flush());
  EXPECT_FALSE(w.write_at(40, "y"));
  EXPECT_FALSE(w.close());
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The error outlasts the close and still names the cause, the file-size limit, after the later
  // calls failed too.
  EXPECT_EQ(w.error(), EFBIG);
}

TEST(Ansi, CodePageBytesAndCuts) {
  TempMachine m(ncutest::kKoreanNotebook);
  EXPECT_EQ(plat::ansi_code_page(), 949);
  EXPECT_EQ(plat::ansi_length("ab"), 2u);
  EXPECT_EQ(plat::ansi_length("한글"), 4u);
  const std::string a = plat::to_ansi("a한글");
  EXPECT_EQ(plat::from_ansi(a), "a한글");
  // In code page 949 the text is 5 bytes: one for a and two for each Hangul letter. A cut at 4
  // would split the last letter, so the prefix ends at 3.
  EXPECT_EQ(plat::ansi_prefix(a, 4), a.substr(0, 3));  // never half of 글
  EXPECT_EQ(plat::from_ansi(a.substr(0, 2)), "a?");    // a lone lead byte
  // The new facts take effect at once on the same machine. Code page 1252 has é as the single byte
  // E9 but no Hangul, so that letter becomes a question mark.
  m.set_facts(ncutest::kEnglishDesktop);
  EXPECT_EQ(plat::ansi_code_page(), 1252);
  EXPECT_EQ(plat::to_ansi("café"), "caf\xe9");
  EXPECT_EQ(plat::to_ansi("한"), "?");
}

}  // namespace
