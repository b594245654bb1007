/*
 * Checks the calls that read and write an INI settings file, both through those calls and by
 * comparing the exact bytes of the file. A test first builds a TempMachine and then names the file
 * by its Windows path; the file starts out missing unless the test puts text there with m.write.
 * Values go in through write_private_profile_string and come back through the read helper, which
 * passes on a buffer size. The last test forks two writers and checks from the parent that no
 * entry was lost.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

constexpr const char* kIni = "C:\\WINDOWS\\norvikcenter.ini";

// The default passed here is empty, so a missing entry and an entry with an empty value look the
// same to the caller. A buffer of 128 leaves room for 127 bytes and the closing NUL.
std::string read(std::string_view section, std::string_view key, size_t buffer = 128) {
  std::string v;
  plat::get_private_profile_string(section, key, "", v, buffer, kIni);
  return v;
}

TEST(Profile, MissingFileReadsEmptyAndCreatesNothing) {
  TempMachine m;
  EXPECT_EQ(read("userinfo", "current"), "");
  std::string v;
  EXPECT_EQ(plat::get_private_profile_string("a", "b", "dflt", v, 128, kIni), 4u);
  EXPECT_EQ(v, "dflt");
  EXPECT_FALSE(plat::file_exists(kIni));
}

TEST(Profile, WritesCreateFileAndSectionAndKeepEmptyValues) {
  TempMachine m;
  ASSERT_TRUE(plat::write_private_profile_string("UserInfo", "batchsetup", "7", kIni));
  EXPECT_EQ(read("userinfo", "BATCHSETUP"), "7");
  ASSERT_TRUE(plat::write_private_profile_string("userinfo", "later", "", kIni));
  ASSERT_TRUE(plat::write_private_profile_string("autoplay", "inst_path", "C:\\x\\", kIni));
  // The same entry in other letter case is replaced where it stands: the key takes the new
  // spelling Batchsetup, while the section keeps [UserInfo] from the first write.
  ASSERT_TRUE(plat::write_private_profile_string("USERINFO", "Batchsetup", "", kIni));
  EXPECT_EQ(read("userinfo", "batchsetup"), "");
  EXPECT_EQ(*plat::read_file(kIni), "[UserInfo]\r\nBatchsetup=\r\nlater=\r\n[autoplay]\r\ninst_path=C:\\x\\\r\n");
  EXPECT_EQ(plat::get_private_profile_keys("userinfo", kIni), (std::vector<std::string>{"Batchsetup", "later"}));
}

// Section, key, default and value are C strings: each ends at its first NUL, so a value
// taken from a UTF-16 file leaves no NUL byte in the settings file.
TEST(Profile, TextsEndAtTheirFirstNul) {
  using namespace std::string_literals;
  TempMachine m;
  // The s suffix keeps the bytes after a NUL; a plain literal would end there before the call saw
  // them. An octal escape takes up to three digits, so "\0001" is a NUL followed by the digit 1
  // and must be stored as an empty value.
  struct Case {
    std::string section, key, value;
    const char* stored;  // the value as read back under [userinfo] filever
  } cases[] = {
      {"userinfo", "filever", "1.0.0.1\0garbage"s, "1.0.0.1"},
      {"userinfo", "filever", "1\0.\0000\0.\0000\0.\0001\0\r\0"s, "1"},  // UTF-16 text
      {"userinfo", "filever", "\0001"s, ""},
      {"userinfo\0other"s, "filever", "2", "2"},
      {"userinfo", "filever\0other"s, "3", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(plat::write_private_profile_string(c.section, c.key, c.value, kIni));
    EXPECT_EQ(read("userinfo", "filever"), c.stored);
    const std::string bytes = plat::read_file(kIni).value_or("");
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << bytes;
    // Comparing the whole file shows that all cases hit one entry: a section or key cut at its NUL
    // must replace the earlier line, not add a second one.
    EXPECT_EQ(bytes, "[userinfo]\r\nfilever="s + c.stored + "\r\n");
  }
  EXPECT_EQ(read("userinfo\0x"s, "filever\0y"s), "3");
  std::string v;
  EXPECT_EQ(plat::get_private_profile_string("userinfo", "none", "dflt\0x"s, v, 128, kIni), 4u);
  EXPECT_EQ(v, "dflt");
}

// An entry the reader would not read back as written is refused and the file keeps its
// bytes: a line break in any of the three texts (it writes lines of its own choosing, a key or
// a whole section), a key that reads as a section header (and hides every later section) or
// as a comment, a "=" in a key, a "]" in a section name.
TEST(Profile, EntriesThatWouldNotReadBackAreRefused) {
  TempMachine m;
  // The sections after [userinfo] show whether a bad entry hides or overrides them: a key written
  // as [OS] would start a section of its own in the middle of the file.
  m.write(kIni, "[userinfo]\r\nprobe=old\r\n[OS]\r\nlang=kor\r\n[hdd]\r\npath=C:\\hdd\\\r\n");
  const std::string before = *plat::read_file(kIni);
  struct Case {
    const char* name;
    std::string section, key, value;
  } cases[] = {
      {"value adds a section", "userinfo", "probe", "v\r\n[hdd]\r\npath=C:\\elsewhere\\"},
      {"value with LF only", "userinfo", "probe", "v\n[hdd]\npath=C:\\elsewhere\\"},
      {"value with CR only", "userinfo", "probe", "v\rpath=x"},
      {"value ending in a line break", "userinfo", "probe", "v\r\n"},
      {"key adds a key", "userinfo", "probe=1\r\npath", "x"},
      {"section adds a section", "userinfo]\r\n[hdd", "path", "x"},
      {"new section with a line break", "other\n", "k", "x"},
      {"key reads as a section", "userinfo", "[OS]", "x"},
      {"key reads as a section after blanks", "userinfo", " [hdd] ", "x"},
      {"key reads as a section after a tab", "userinfo", "\t[hdd]", "x"},
      {"key reads as a section of a new section", "new", "[hdd]", "x"},
      {"key starts a section without closing it", "userinfo", "[OS", "]"},
      {"key reads as a comment", "userinfo", ";probe", "x"},
      {"key reads as a comment after blanks", "userinfo", "  ;probe", "x"},
      {"key holds =", "userinfo", "probe=new", "x"},
      {"key holds = at its end", "userinfo", "probe=", "x"},
      {"section holds ]", "userinfo]x", "probe", "x"},
      {"new section holds ]", "OS]", "lang", "eng"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(plat::write_private_profile_string(c.section, c.key, c.value, kIni));
    EXPECT_EQ(*plat::read_file(kIni), before);
    EXPECT_EQ(read("userinfo", "probe"), "old");
    EXPECT_EQ(read("OS", "lang"), "kor");
    EXPECT_EQ(read("hdd", "path"), "C:\\hdd\\");
  }
  // Brackets, ";" and "=" where the reader reads them as part of the name or the value.
  struct Kept {
    const char* section;
    const char* key;
    const char* value;
  } kept[] = {
      {"userinfo", "a[1]", "x"},       {"userinfo", "a;b", "[OS]"}, {"userinfo", "b]", "=;"},
      {"[userinfo", "k", "x"},         {"userinfo", "", "empty"},   {"userinfo", "c", "[hdd]\tpath=1"},
      {"userinfo", " padded ", "pad"},
  };
  // These entries pile up in one file, so each step also checks that [OS] and [hdd] survive the
  // ones before. The key b] with the value =; gives the line b]==; where the first = ends the name
  // and the rest is the value.
  for (const auto& k : kept) {
    SCOPED_TRACE(k.key);
    EXPECT_TRUE(plat::write_private_profile_string(k.section, k.key, k.value, kIni));
    EXPECT_EQ(read(k.section, k.key), k.value);
    EXPECT_EQ(read("OS", "lang"), "kor");
    EXPECT_EQ(read("hdd", "path"), "C:\\hdd\\");
  }
}

TEST(Profile, ReadsCopyAtMost127BytesAndNeverHalfACharacter) {
  TempMachine m(ncutest::kKoreanNotebook);
  const std::string longv(200, 'x');
  ASSERT_TRUE(plat::write_private_profile_string("userinfo", "long", longv, kIni));
  EXPECT_EQ(read("userinfo", "long"), longv.substr(0, 127));
  std::string korean;
  for (int i = 0; i < 40; ++i) korean += "가";  // 80 bytes in CP949
  ASSERT_TRUE(plat::write_private_profile_string("userinfo", "k", korean, kIni));
  EXPECT_EQ(read("userinfo", "k"), korean);
  std::string mixed = "a";
  for (int i = 0; i < 70; ++i) mixed += "나";  // 141 bytes: 127 would split a character
  ASSERT_TRUE(plat::write_private_profile_string("userinfo", "m", mixed, kIni));
  std::string v;
  // The limit and the result count ANSI bytes, not the UTF-8 bytes of v: the a and 63 two-byte
  // characters make 1 + 63 * 2 = 127, while v receives 1 + 63 * 3 = 190 bytes.
  EXPECT_EQ(plat::get_private_profile_string("userinfo", "m", "", v, 128, kIni), 127u);
  EXPECT_EQ(v, mixed.substr(0, 1 + 63 * 3));
  // The file itself holds ANSI bytes.
  EXPECT_NE(plat::read_file(kIni)->find(plat::to_ansi(korean)), std::string::npos);
}

TEST(Profile, BlanksAndQuotesAroundValuesAreDropped) {
  TempMachine m;
  // Quotes are dropped only as a pair, so the lone one before x stays; the blank inside v 1 stays
  // as well.
  m.write(kIni, "; comment\r\n[ s ]\r\n  k1 =  v 1  \r\nk2=\"quoted\"\r\nk3='x\r\n");
  EXPECT_EQ(read("s", "k1"), "v 1");
  EXPECT_EQ(read("s", "k2"), "quoted");
  EXPECT_EQ(read("s", "k3"), "'x");
}

TEST(Profile, TwoProcessesWritingDifferentKeysLoseNothing) {
  TempMachine m;
  constexpr int kWrites = 1000;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    // The child leaves through _exit on both paths, so it neither runs on into the parent's checks
    // nor runs destructors and exit handlers it inherited.
    if (kids[k] == 0) {
      const std::string key = "key" + std::to_string(k);
      for (int i = 1; i <= kWrites; ++i)
        if (!plat::write_private_profile_string("race", key + "_" + std::to_string(i % 50), std::to_string(i), kIni))
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Each child wrote 1 to 1000 over 50 keys, so key j ends with the last i where i % 50 is j: 957
  // for j = 7, and 1000 for j = 0, which is why 0 counts as 50.
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 50; ++j)
      EXPECT_EQ(read("race", "key" + std::to_string(k) + "_" + std::to_string(j)),
                std::to_string(kWrites - 50 + (j == 0 ? 50 : j)));
}

}  // namespace
