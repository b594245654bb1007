/*
 * Checks the scrambled form of the kept list and the way back from it. List_Scramble puts a fixed
 * header before the changed bytes, and List_Unscramble acts only on a list that begins with the
 * header word, so a plain list passes through untouched. Both take just the folder and work on
 * filedate_old.ini inside it, with TEMPFILE.$$$ as a work file that must be gone afterwards.
 */
#include "setuptools/shared/modSecu.h"

#include <gtest/gtest.h>

#include "forms/testing.h"
#include "platform/file.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

constexpr const char* kFolder = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kList = "C:\\Program Files\\Norvik\\update\\filedate_old.ini";
constexpr const char* kWork = "C:\\Program Files\\Norvik\\update\\TEMPFILE.$$$";

// Includes zero, CR, LF and 0x1A, which text-mode or zero-terminated handling would alter or cut
// short.
std::string all_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST(KeptList, HeaderAndRoundTrip) {
  TempMachine m;
  forms::VirtualSession session;
  struct Case {
    const char* name;
    std::string plain;
  };
  const Case cases[] = {
      {"empty", ""},
      {"ini", "[dateinfo]\r\nupdcenter.exe=2007/05/10\r\n"},
      {"every byte", all_bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.write(kList, c.plain);
    setuptools::List_Scramble(kFolder);
    const auto scrambled = plat::read_file(kList);
    ASSERT_TRUE(scrambled);
    // The header takes 51 bytes: a ten-letter word, 40 spaces and one byte of value 1. The body
    // keeps its length, so the empty list gives 51 bytes and the 256-byte one gives 307.
    ASSERT_EQ(scrambled->size(), 51 + c.plain.size());
    EXPECT_EQ(scrambled->substr(0, 50), "norvikfwup" + std::string(40, ' '));
    EXPECT_EQ((*scrambled)[50], '\x01');
    if (!c.plain.empty()) {
      EXPECT_NE(scrambled->substr(51), c.plain);
    }
    setuptools::List_Unscramble(kFolder);
    EXPECT_EQ(plat::read_file(kList), c.plain);
    EXPECT_FALSE(plat::file_exists(kWork));
  }
}

TEST(KeptList, UnscrambleLeavesOtherFilesAlone) {
  TempMachine m;
  forms::VirtualSession session;
  struct Case {
    const char* name;
    std::string bytes;
    // An empty string is a real expectation here: the list must end up with no bytes, as when a
    // bare header is removed.
    std::optional<std::string> plain;  // nullopt: unchanged
  };
  const Case cases[] = {
      {"plain ini", "[dateinfo]\r\na=1\r\n", std::nullopt},
      {"word in other case", "NORVIKFWUP" + std::string(41, ' ') + "x", std::nullopt},
      {"header word alone", "norvikfwup", std::string()},
      {"header only", "norvikfwup" + std::string(40, ' ') + "\x01", std::string()},
      // Only the leading header word counts: the rest of the text and the byte
      // are not read.
      {"other padding", "norvikfwup" + std::string(40, 'X') + "\x09" + std::string(1, '\xA7'), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.write(kList, c.bytes);
    // The run unscrambles three times in a row: the same as once.
    for (int i = 0; i < 3; ++i) setuptools::List_Unscramble(kFolder);
    EXPECT_EQ(plat::read_file(kList), c.plain.value_or(c.bytes));
  }
}

TEST(KeptList, LeftoverWorkFileAndFailures) {
  TempMachine m;
  forms::VirtualSession session;
  // A longer work file from an interrupted run adds nothing to the result.
  m.write(kWork, std::string(500, 'z'));
  // These 12 bytes scramble to 63, far fewer than the 500 already in the work file, so a work file
  // that was not cut to size would show up as trailing z bytes.
  m.write(kList, "[dateinfo]\r\n");
  setuptools::List_Scramble(kFolder);
  setuptools::List_Unscramble(kFolder);
  EXPECT_EQ(plat::read_file(kList), "[dateinfo]\r\n");
  EXPECT_FALSE(plat::file_exists(kWork));

  // A read-only list stays as it is; a missing one stays missing.
  ASSERT_TRUE(plat::set_attributes(kList, plat::kAttrReadOnly));
  setuptools::List_Scramble(kFolder);
  EXPECT_EQ(plat::read_file(kList), "[dateinfo]\r\n");
  // Windows refuses to delete a read-only file, so the attribute has to go first.
  ASSERT_TRUE(plat::set_attributes(kList, plat::kAttrNormal));
  ASSERT_TRUE(plat::delete_file(kList));
  setuptools::List_Scramble(kFolder);
  setuptools::List_Unscramble(kFolder);
  EXPECT_FALSE(plat::file_exists(kList));
}

}  // namespace
