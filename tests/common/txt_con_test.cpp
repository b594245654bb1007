/*
 * Checks a keyed text scrambler by reading back its own output, by one line worked out by hand and
 * by damaged lines. A line is a V, 32 key places holding one hex digit per character with X as
 * filler, then two hex digits per character. Each value is the character code plus an addend, (key
 * digit + 23) mod 31, plus the position counted from 1. The key differs from call to call, so the
 * tests repeat their rounds to meet many keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/txt_con.h"
#include "temp_machine.h"

namespace {

using common::Hex_Digit_Value;
using common::Text_Scramble;
using common::Text_Unscramble;

// Capitals only, because the reader refuses lower-case digits; isxdigit would let them pass.
bool is_key_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(TextScrambler, LineFormatAndRoundTrip) {
  ncutest::TempMachine m;
  std::string printable;
  for (int c = 32; c <= 126; ++c) printable += static_cast<char>(c);
  const std::string texts[] = {"abc",
                               "http://upd.norvik.example/ctr/",
                               printable.substr(0, 32),
                               printable.substr(63, 32),
                               "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
                               "a"};
  for (const auto& t : texts) {
    for (int round = 0; round < 20; ++round) {
      const std::string line = Text_Scramble(t);
      // One V, 32 key places and two digits per character: "abc" gives 33 + 6 = 39.
      ASSERT_EQ(line.size(), 33 + 2 * t.size()) << t;
      EXPECT_EQ(line[0], 'V');
      for (size_t i = 1; i <= t.size(); ++i) EXPECT_TRUE(is_key_digit(line[i])) << line;
      EXPECT_EQ(line.substr(1 + t.size(), 32 - t.size()), std::string(32 - t.size(), 'X')) << line;
      for (size_t i = 33; i < line.size(); ++i) EXPECT_TRUE(is_key_digit(line[i])) << line;
      EXPECT_EQ(Text_Unscramble(line), t);
    }
  }
}

TEST(TextScrambler, KnownLineAndKeyedValues) {
  // Key digits 0, F, 7: addends 23, (15 + 23) mod 31 = 7 and 30.
  const std::string line = "V0F7" + std::string(29, 'X') +
                           "79"
                           "6B"
                           "84";
  EXPECT_EQ(Text_Unscramble(line), "abc");  // 0x79 = 'a' + 23 + 1, 0x6B = 'b' + 7 + 2, 0x84 = 'c' + 30 + 3
}

TEST(TextScrambler, TwoScramblesDifferButReadAlike) {
  // 32 characters is the longest text accepted, so all key places are drawn and two equal lines
  // are practically ruled out.
  const std::string t(32, 'q');
  const std::string a = Text_Scramble(t), b = Text_Scramble(t);
  EXPECT_NE(a, b);
  EXPECT_EQ(Text_Unscramble(a), t);
  EXPECT_EQ(Text_Unscramble(b), t);
}

TEST(TextScrambler, RefusedTextsAndDamagedLines) {
  ncutest::TempMachine m(ncutest::kKoreanNotebook);
  EXPECT_EQ(Text_Scramble(std::string(33, 'a')), "");
  EXPECT_EQ(Text_Scramble("한"), "") << "double-byte character";
  EXPECT_EQ(Text_Scramble(""), "V" + std::string(32, 'X'));
  EXPECT_EQ(Text_Unscramble("V" + std::string(32, 'X')), "");
  EXPECT_EQ(Text_Unscramble("V0F7"), "");
  // An odd trailing character is not read; a value that gives no code stops the reading.
  const std::string line = "V0F7" + std::string(29, 'X') +
                           "79"
                           "6B"
                           "84";
  EXPECT_EQ(Text_Unscramble(line + "7"), "abc");
  // The first 35 characters are the 33 of the head and the value "79", so one character is read
  // before the bad pair. The good "84" behind it is not reached.
  EXPECT_EQ(Text_Unscramble(line.substr(0, 35) + "zz" + "84"), "a");
  EXPECT_EQ(Text_Unscramble(line.substr(0, 35) + "0B" + "84"), "a") << "\"0B\" is no value";
}

TEST(TextScrambler, RefusesCharactersWhoseValueExceeds255) {
  ncutest::TempMachine m;  // CP1252: "ÿ" is the single byte 0xFF
  EXPECT_EQ(Text_Scramble("abÿ"), "");
}

// Whether a text is scrambled never depends on the key drawn: every scramble of an accepted
// text reads back, and a refused text is refused every time.
TEST(TextScrambler, AcceptsOrRefusesWhateverTheKey) {
  ncutest::TempMachine m;  // CP1252: one byte per letter below
  // The addend runs from 0 to 30, so a character must fit at both ends: code + position at least
  // 16, to need two digits, and code + 30 + position at most 255. A tab in first place gives 9 + 1
  // = 10 and is refused, 0x0F in second place gives 17 and passes. In "café" the last letter gives
  // 233 + 30 + 4 = 267, so it is refused even when a low key digit would fit.
  const std::pair<const char*, bool> cases[] = {
      {"abc", true},    {"ÀÉ", true},   {"été", false},  {"café", false},
      {"\x01x", false}, {"\tx", false}, {"x\x0f", true}, {"ÿ", false},
  };
  for (const auto& [text, accepted] : cases) {
    for (int round = 0; round < 40; ++round) {
      const std::string line = Text_Scramble(text);
      if (!accepted) {
        EXPECT_EQ(line, "") << text;
        continue;
      }
      ASSERT_FALSE(line.empty()) << text << " refused in round " << round;
      EXPECT_EQ(Text_Unscramble(line), text);
    }
  }
}

TEST(TextScrambler, HexDigitValueTakesOnlyTheWrittenForm) {
  // A leading zero, a lower-case letter, a blank or a third digit gives 0, the same result as the
  // text "0". The unscrambler can take 0 as the stop sign because written values start at 16.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},  {"9", 9}, {"A", 10}, {"F", 15}, {"10", 16}, {"7B", 123}, {"FF", 255},
      {"0A", 0}, {"a", 0}, {"ff", 0}, {"", 0},   {"100", 0}, {"G", 0},    {" A", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Hex_Digit_Value(text), value) << text;
}

}  // namespace
