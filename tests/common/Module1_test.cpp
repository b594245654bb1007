/*
 * Exercises the small helpers for the Windows folder, file lookup and ANSI text against a
 * temporary machine. The machine's facts decide both the folder and the code page, so each test
 * builds its own machine before calling a helper. The text helpers count positions and lengths in
 * code page bytes while their strings are UTF-8, which is why the same calls are tried on a Korean
 * and an English machine.
 */
#include <gtest/gtest.h>

#include "common/Module1.h"
#include "platform/file.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(WindowsFolder, FromTheFactsWithoutTrailingBackslash) {
  TempMachine m;
  EXPECT_EQ(common::Windows_Dir_Get(), "C:\\WINDOWS");
  // The fact is changed on a live machine and the next call sees it, so the folder is not
  // remembered from the first call.
  m.set_fact("system", "windows_dir", "C:\\WINNT\\");
  EXPECT_EQ(common::Windows_Dir_Get(), "C:\\WINNT");
}

TEST(FileExistsTest, FilesOfAnyAttributeAndWildcardsButNoFolders) {
  TempMachine m;
  m.write("C:\\WINDOWS\\norvikcenter.ini", "[userinfo]\r\n");
  m.write("C:\\boot.ini", "x");
  m.write("C:\\WINDOWS\\hidden.dat", "x");
  // These attributes hide a file from a plain search; the lookup must still find it.
  ASSERT_TRUE(
      plat::set_attributes("C:\\WINDOWS\\hidden.dat", plat::kAttrHidden | plat::kAttrSystem | plat::kAttrReadOnly));
  const std::pair<const char*, bool> cases[] = {
      {"C:\\WINDOWS\\norvikcenter.ini", true},
      {"c:\\windows\\NORVIKCENTER.INI", true},
      {"C:\\WINDOWS\\hidden.dat", true},
      {"C:\\*.ini", true},
      {"C:\\WINDOWS\\norvik?enter.*", true},
      {"C:\\*.xml", false},
      {"C:\\WINDOWS", false},
      {"C:\\WINDOWS\\system32", false},
      {"C:\\WINDOWS\\missing.ini", false},
      {"C:\\nofolder\\x.ini", false},
      {"", false},
  };
  for (const auto& [path, expect] : cases) EXPECT_EQ(common::FileExists(path), expect) << path;
}

TEST(AnsiText, MeasuresAndCutsByAnsiBytes) {
  TempMachine m(ncutest::kKoreanNotebook);
  const std::string ak = "a한";  // 3 bytes in CP949
  EXPECT_EQ(common::Ansi_Len("ab"), 2);
  EXPECT_EQ(common::Ansi_Len("한글"), 4);
  EXPECT_EQ(common::Ansi_Len(""), 0);
  struct Case {
    std::string got, expect;
  };
  // Mid counts bytes from 1: in "ab한글cd" the Korean text starts at byte 3 and takes 4 bytes, so
  // "cd" starts at 7 and 9 is past the end. Start 0 and a negative length give empty text and
  // raise no error.
  const Case cases[] = {
      {common::Ansi_Left("한글ab", 4), "한글"},
      {common::Ansi_Left(ak, 2), "a?"},  // the lone lead byte converts to "?"
      {common::Ansi_Left(ak, 99), ak},
      {common::Ansi_Left(ak, 0), ""},
      {common::Ansi_Left(ak, -1), ""},
      {common::Ansi_Right("ab한글", 4), "한글"},
      {common::Ansi_Right("ab한글", 5), "b한글"},
      {common::Ansi_Right(ak, 99), ak},
      {common::Ansi_Right(ak, -3), ""},
      {common::Ansi_Mid("ab한글cd", 3, 4), "한글"},
      {common::Ansi_Mid("ab한글cd", 3), "한글cd"},
      {common::Ansi_Mid("ab한글cd", 7), "cd"},
      {common::Ansi_Mid("ab한글cd", 9), ""},
      {common::Ansi_Mid("ab한글cd", 3, 0), ""},
      {common::Ansi_Mid("ab한글cd", 0, 2), ""},
      {common::Ansi_Mid("ab한글cd", 2, -1), ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expect) << "case " << i;
}

TEST(AnsiText, EnglishMachineCountsOneBytePerCharacter) {
  TempMachine m;
  // "é" is two bytes in UTF-8 but one in this code page, so counting the UTF-8 bytes would give 5.
  EXPECT_EQ(common::Ansi_Len("café"), 4);
  EXPECT_EQ(common::Ansi_Left("café au lait", 4), "café");
  EXPECT_EQ(common::Ansi_Len("한"), 1) << "a character the code page lacks becomes one \"?\"";
}

}  // namespace
