#include <gtest/gtest.h>

#include <string>

#include "common/mod_str_Ver.h"
#include "platform/machine.h"
#include "temp_machine.h"

namespace {

using common::Version_Compare;

struct Case {
  std::string a, b;
  int expect;  // Version_Compare(a, b); swapped arguments give -expect
};

void check_both_orders(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Version_Compare(c.a, c.b), c.expect) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(Version_Compare(c.b, c.a), -c.expect) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

TEST(VersionCompare, Table) {
  ncutest::TempMachine m;  // English user locale
  check_both_orders({
      // numeric parts compare as numbers
      {"1.2.10", "1.2.9", 1},
      {"2.0", "10", -1},
      {"1.02", "1.2", 0},
      {"5.1.2600.2180", "5.1.2600.2180", 0},
      {"5.1.2600.2180", "5.1.2600.2181", -1},
      {"1.-1", "1.0", -1},
      {"1. 7 ", "1.7", 0},
      {"1.1e2", "1.100", 0},
      {"1.1,000", "1.1000", 0},
      {"18446744073709551616", "18446744073709551615", 0},  // equal as doubles
      // missing parts padded, empty parts and empty versions count as "0"
      {"1.0", "1", 0},
      {"", "0.0", 0},
      {"", "0.0.1", -1},
      {"1..2", "1.0.2", 0},
      {"1.", "1", 0},
      {"1.2", "1.2.0.5", -1},
      {".", "", 0},
      // any pair that is not two numbers compares ordinally, case-sensitively
      {"1.2a", "1.2b", -1},
      {"10a", "9a", -1},
      {"A", "a", -1},
      {"10", "x", -1},
      {"1.5a", "1.10", 1},
      {"1.a", "1", 1},
      {"1.e5", "1.0", 1},  // no digits before the exponent: a text
      {"abc", "abc", 0},
      {"1.2", "1.2b", -1},
      // a number too large to convert ends the comparison as equal
      {"1.1e999", "1.5", 0},
      {std::string(400, '9') + ".1", "1.2", 0},
      {"2.1e999", "1.5", 1},  // decided before the failing pair
  });
}

TEST(VersionCompare, NumbersFollowTheUserLocale) {
  ncutest::TempMachine m;
  // English: "," separates digit groups, so "1,5" is fifteen.
  check_both_orders({{"2.1,5", "2.15", 0}, {"2.1,5", "2.1,50", -1}});
  // German: "," is the decimal sign and "." groups digits (never seen inside a part).
  m.set_fact("system", "user_lcid", "1031");
  check_both_orders({{"2.1,5", "2.1,50", 0}, {"2.1,5", "2.2", -1}, {"2.1,5", "2.15", -1}});
  // French groups digits with a no-break space.
  m.set_fact("system", "user_lcid", "1036");
  check_both_orders({{"3.1\xC2\xA0"
                      "000",
                      "3.1000", 0},
                     {"3.0,5", "3.0,25", 1}});
}

// The number format is read once while a machine hold lives (the filter compares thousands
// of versions under one); a change of the locale shows once the hold ends.
TEST(VersionCompare, TheNumberFormatIsReadAgainAfterAHold) {
  ncutest::TempMachine m;
  m.set_fact("system", "user_lcid", "1031");  // German: "," is the decimal sign
  {
    const plat::Machine_Hold hold;
    EXPECT_EQ(common::Version_Compare("2.1,5", "2.1,50"), 0);
    m.set_fact("system", "user_lcid", "1033");  // English now: "," groups digits
    EXPECT_EQ(common::Version_Compare("2.1,5", "2.1,50"), 0);
  }
  EXPECT_EQ(common::Version_Compare("2.1,5", "2.1,50"), -1);
  const plat::Machine_Hold again;
  EXPECT_EQ(common::Version_Compare("2.1,5", "2.1,50"), -1);
  m.set_fact("system", "user_lcid", "1031");
  EXPECT_EQ(common::Version_Compare("2.1,5", "2.1,50"), -1);
}

}  // namespace
