/*
 * Checks the registry read, write, open, enumerate and delete routines, two helpers that cut text
 * at a NUL, and the reader of an ini title file. Each registry test builds its own TempMachine
 * first, then fills the registry by importing .reg text or through the write routines, and calls
 * the routines on it. Results are compared either with the read routines or with what stored finds
 * by going to the platform layer directly. Facts set on the machine, such as the user's admin
 * right or the system's bits, change how later calls behave over the same registry contents.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/mod_Delreg.h"
#include "common/modregistry.h"
#include "platform/ansi.h"
#include "platform/registry.h"
#include "temp_machine.h"

namespace {

using namespace common;
using namespace std::string_literals;
using ncutest::TempMachine;
using plat::HKEY_CURRENT_USER;
using plat::HKEY_LOCAL_MACHINE;

// Must stay the same path as the section header in kFixture, or each lookup of a fixture value
// would miss.
constexpr const char* kSp3 = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3";

// ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed import
// the calling test is marked failed but still runs on.
void import(std::string_view text) {
  std::string err;
  ASSERT_TRUE(plat::reg_import(text, &err)) << err;
}

// Type and bytes as stored, read past the routines under test.
std::pair<uint32_t, std::string> stored(HKey root, std::string_view sub, std::string_view name) {
  // The 64-bit view is asked for explicitly, so the answer does not depend on the view the
  // routines choose. Keys of the 32-bit view are reached here by spelling out Wow6432Node in the
  // path.
  HKey k = 0;
  if (plat::reg_open_key(root, sub, plat::KEY_READ | plat::KEY_WOW64_64KEY, k) != 0) return {0, "<no key>"};
  uint32_t type = 0, size = 0;
  std::string data;
  // The first query passes no buffer and only learns the size; the second fills a string of that
  // size. Terminating NULs are therefore kept in the result and the expected values must include
  // them.
  if (plat::reg_query_value(k, name, &type, nullptr, &size) == 0) {
    data.resize(size);
    plat::reg_query_value(k, name, &type, data.data(), &size);
  } else {
    data = "<no value>";
  }
  plat::reg_close_key(k);
  return {type, data};
}

// The hex lines build values that plain text cannot. WithNul is a string with a NUL in its middle,
// NoNul a string stored without its terminator. Binary bytes are little-endian: 78,56,34,12 is
// 0x12345678, or 305419896, and 01,02 is 0x0201, or 513.
const char* const kFixture = R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3]
"Version"="5.1.2600"
"Expand"=expand:"%SystemRoot%\\system32"
"HardwareID"=multi:"a","b"
"Bin8"=hex:01,00,00,00,00,00,00,00
"Bin4"=hex:78,56,34,12
"Bin2"=hex:01,02
"Count"=dword:00000003
"Minus"=dword:ffffffff
"WithNul"=hex(1):61,62,00,63,64,00
"NoNul"=hex(1):61,62,63
"Empty"=""
@="default"
)";

// Each read routine against each kind of value: a value of another type reads as missing.
TEST(RegRead, EachRoutineReadsOnlyItsOwnType) {
  TempMachine m;
  import(kFixture);
  using Read = std::function<std::string(std::string_view)>;
  // Wrapping the four routines in one signature, with numbers turned into text, lets a single
  // table cover them all.
  const Read sz = [](std::string_view n) { return Reg_Sz_Read(HKEY_LOCAL_MACHINE, kSp3, n); };
  const Read multi = [](std::string_view n) { return Reg_MultiSz_Read(HKEY_LOCAL_MACHINE, kSp3, n); };
  const Read lng = [](std::string_view n) { return std::to_string(Reg_Long_Read(HKEY_LOCAL_MACHINE, kSp3, n)); };
  const Read bin = [](std::string_view n) { return std::to_string(Reg_Binary_Read(HKEY_LOCAL_MACHINE, kSp3, n)); };
  struct Case {
    const char* routine;
    const Read* read;
    const char* name;
    std::string expected;
  };
  // An empty name reads the key's default value, and names match whatever their case. Bin4 has the
  // four bytes of a dword but still reads 0 as a long, because the type decides. Bin8 reads 0
  // although its first byte is 1: eight bytes do not fit the result and are not cut down to four.
  // In HardwareID each NUL becomes a space, so the last string's terminator and the list's own
  // leave two at the end.
  const std::vector<Case> cases = {
      {"sz", &sz, "Version", "5.1.2600"},
      {"sz", &sz, "version", "5.1.2600"},
      {"sz", &sz, "", "default"},
      {"sz", &sz, "Expand", ""},
      {"sz", &sz, "HardwareID", ""},
      {"sz", &sz, "Count", ""},
      {"sz", &sz, "WithNul", "ab"},
      {"sz", &sz, "NoNul", "abc"},
      {"sz", &sz, "Empty", ""},
      {"sz", &sz, "Missing", ""},
      {"multi", &multi, "HardwareID", "a b  "},
      {"multi", &multi, "Version", ""},
      {"long", &lng, "Version", "0"},
      {"long", &lng, "Count", "3"},
      {"long", &lng, "Minus", "-1"},
      {"long", &lng, "Bin4", "0"},
      {"long", &lng, "Missing", "0"},
      {"binary", &bin, "Bin8", "0"},
      {"binary", &bin, "Bin4", "305419896"},
      {"binary", &bin, "Bin2", "513"},
      {"binary", &bin, "Count", "0"},
      {"binary", &bin, "Missing", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ((*c.read)(c.name), c.expected) << c.routine << " " << c.name;
  // A missing key gives the same results as a missing value, so callers cannot tell the two apart.
  EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "Version"), "");
  EXPECT_EQ(Reg_Long_Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", "Count"), 0);
}

TEST(RegWrite, WritesCreateTheKeyAndStoreTypedBytes) {
  TempMachine m;
  const char* key = "SOFTWARE\\Norvik\\New\\Deep";
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, key, "Version", "5.1.2600");
  // The s suffix keeps the embedded NULs; as a plain C string the list would end after "a".
  Reg_MultiSz_Write(HKEY_LOCAL_MACHINE, key, "Multi", "a\0b\0\0"s);
  Reg_Long_Write(HKEY_LOCAL_MACHINE, key, "Long", -2);
  Reg_Binary_Write(HKEY_LOCAL_MACHINE, key, "Bin", 0x01020304);
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, key, "", "default");
  // These are the raw bytes: strings carry their terminator, and numbers are little-endian, so -2
  // is fe ff ff ff and 0x01020304 is 04 03 02 01.
  const std::vector<std::tuple<const char*, uint32_t, std::string>> cases = {
      {"Version", plat::REG_SZ, "5.1.2600\0"s},
      {"Multi", plat::REG_MULTI_SZ, "a\0b\0\0"s},
      {"Long", plat::REG_DWORD, "\xfe\xff\xff\xff"s},
      {"Bin", plat::REG_BINARY, "\x04\x03\x02\x01"s},
      {"", plat::REG_SZ, "default\0"s},
  };
  for (const auto& [name, type, data] : cases) {
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, key, name), std::make_pair(type, data)) << name;
  }
  EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, key, "Version"), "5.1.2600");
  EXPECT_EQ(Reg_MultiSz_Read(HKEY_LOCAL_MACHINE, key, "Multi"), "a b  ");
  EXPECT_EQ(Reg_Long_Read(HKEY_LOCAL_MACHINE, key, "Long"), -2);
  EXPECT_EQ(Reg_Binary_Read(HKEY_LOCAL_MACHINE, key, "Bin"), 0x01020304);

  // The lower-case name must remove the value written as "Version".
  Reg_Value_Del(HKEY_LOCAL_MACHINE, key, "version");
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, key, "Version").second, "<no value>");
  Reg_Key_Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\New\\Deep\\Leaf");
  Reg_Key_Del(HKEY_LOCAL_MACHINE, key);  // has a subkey: stays
  EXPECT_EQ(Reg_Long_Read(HKEY_LOCAL_MACHINE, key, "Long"), -2);
  // The leaf has to go first, since a key that still has a subkey is not deleted.
  Reg_Key_Del(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\New\\Deep\\Leaf");
  Reg_Key_Del(HKEY_LOCAL_MACHINE, key);
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, key, "Long").second, "<no key>");
}

// The whole text is stored, its length counted in bytes of the machine's code page.
TEST(RegWrite, KoreanTextIsStoredWhole) {
  TempMachine m(ncutest::kKoreanNotebook);
  // Machine keys can be opened for writing only by an admin, so the writes below depend on this
  // fact.
  m.set_fact("user", "admin", "1");
  const std::string title = "노르빅 업데이트 센터 드라이버 설치 프로그램";
  const std::string guid = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{guid}";
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, guid, "DisplayVersion", title);
  const auto [type, data] = stored(HKEY_LOCAL_MACHINE, guid, "DisplayVersion");
  EXPECT_EQ(type, plat::REG_SZ);
  EXPECT_EQ(data, plat::to_ansi(title) + '\0');
  // The title has 19 syllables and 5 spaces: 24 characters, but 43 bytes at two bytes a syllable
  // in the Korean code page. A length counted in characters would cut it short.
  EXPECT_EQ(data.size(), plat::ansi_length(title) + 1);
  EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, guid, "DisplayVersion"), title);
  Reg_MultiSz_Write(HKEY_LOCAL_MACHINE, guid, "Names", "가\0나다\0\0"s);
  EXPECT_EQ(Reg_MultiSz_Read(HKEY_LOCAL_MACHINE, guid, "Names"), "가 나다  ");
}

// A standard user may not open machine keys with the write rights every open asks for, so
// what exists there reads as missing and writes change nothing; the user's own keys work.
TEST(RegRights, StandardUserReadsMachineKeysAsMissing) {
  TempMachine m;
  import(kFixture);
  import("[HKEY_CURRENT_USER\\Software\\Norvik]\n\"v\"=\"mine\"\n");
  // From here the same registry is used by a standard user.
  m.set_fact("user", "admin", "0");
  EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, kSp3, "Version"), "");
  EXPECT_EQ(Reg_MultiSz_Read(HKEY_LOCAL_MACHINE, kSp3, "HardwareID"), "");
  EXPECT_EQ(Reg_Long_Read(HKEY_LOCAL_MACHINE, kSp3, "Count"), 0);
  EXPECT_EQ(Reg_Binary_Read(HKEY_LOCAL_MACHINE, kSp3, "Bin4"), 0);
  HKey k = 0;
  EXPECT_NE(Reg_Key_Open(HKEY_LOCAL_MACHINE, kSp3, k), 0);
  // A failed open leaves the handle at 0, so there is nothing to close.
  EXPECT_EQ(k, 0u);
  // These four calls report nothing here; that they had no effect is checked below, once the admin
  // right is back.
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, kSp3, "Version", "6.0");
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", "v", "x");
  Reg_Value_Del(HKEY_LOCAL_MACHINE, kSp3, "Count");
  Reg_Key_Del(HKEY_LOCAL_MACHINE, kSp3);
  EXPECT_EQ(Reg_Sz_Read(HKEY_CURRENT_USER, "Software\\Norvik", "v"), "mine");
  Reg_Sz_Write(HKEY_CURRENT_USER, "Software\\Norvik", "v", "changed");
  EXPECT_EQ(Reg_Sz_Read(HKEY_CURRENT_USER, "Software\\Norvik", "v"), "changed");

  // With the right restored the old contents must show: Version is not "6.0", Count outlived its
  // deletion, the key itself is still there, and no Norvik key was made.
  m.set_fact("user", "admin", "1");
  EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, kSp3, "Version"), "5.1.2600");
  EXPECT_EQ(Reg_Long_Read(HKEY_LOCAL_MACHINE, kSp3, "Count"), 3);
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", "v").second, "<no key>");
}

// On a 64-bit machine the first open looks in the 32-bit view; the retry reaches a key that
// only the 64-bit view has. On a 32-bit machine there is one view.
TEST(RegViews, RetryReachesTheOtherViewOnA64BitMachine) {
  TempMachine m;
  import(R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3\KB900001]
"Description"="native"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Updates\Windows XP\SP3\KB900002]
"Description"="redirected"
[HKEY_LOCAL_MACHINE\SOFTWARE\Both]
"v"="64-bit"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Both]
"v"="32-bit"
)");
  struct Case {
    const char* bits;
    const char* key;
    const char* value;
    const char* expected;
  };
  // With 64 bits, KB900001 is missing in the 32-bit view and found by the retry, while Both is
  // found at the first open, so its 64-bit value is not reached. With 32 bits, Wow6432Node is just
  // another key name: KB900002 is missing and Both gives the value under the plain path.
  const std::vector<Case> cases = {
      {"64", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001", "Description", "native"},
      {"64", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900002", "Description", "redirected"},
      {"64", "SOFTWARE\\Both", "v", "32-bit"},
      {"32", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001", "Description", "native"},
      {"32", "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900002", "Description", ""},
      {"32", "SOFTWARE\\Both", "v", "64-bit"},
  };
  for (const auto& c : cases) {
    m.set_fact("system", "bits", c.bits);
    EXPECT_EQ(Reg_Sz_Read(HKEY_LOCAL_MACHINE, c.key, c.value), c.expected) << c.bits << " " << c.key;
  }

  // A plain write goes to the program's own view; the retry of a value deletion reaches the
  // other one.
  m.set_fact("system", "bits", "64");
  Reg_Sz_Write(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", "v", "x");
  // The path names Wow6432Node because stored looks from the 64-bit view, where the 32-bit
  // program's keys appear under that node.
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Norvik", "v").second, "x\0"s);
  Reg_Value_Del(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001", "Description");
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001", "Description").second,
            "<no value>");
}

TEST(RegEnum, SubkeysByIndexUntilANonZeroResult) {
  TempMachine m;
  import(R"(
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_8086&DEV_27C5&SUBSYS_00000000]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\ven_10de&dev_0391]
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_1002&DEV_4E50\4&1]
)");
  HKey k = 0;
  ASSERT_EQ(Reg_Key_Open(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Enum\\PCI\\", k), 0);
  std::vector<long> results;
  std::vector<std::string> names;
  // The old text shows that the call past the last subkey empties the name and does not leave the
  // previous one in it.
  std::string name = "stale";
  for (long i = 0; i < 4; ++i) {
    results.push_back(Reg_Key_Enum(k, i, name));
    names.push_back(name);
  }
  EXPECT_EQ(results, (std::vector<long>{0, 0, 0, plat::ERROR_NO_MORE_ITEMS}));
  // The order is by name without regard to case, not the order of import: "ven_10de" comes between
  // the two upper-case names. Only direct children are listed, so "4&1" below VEN_1002 does not
  // appear.
  EXPECT_EQ(names, (std::vector<std::string>{"VEN_1002&DEV_4E50", "ven_10de&dev_0391",
                                             "VEN_8086&DEV_27C5&SUBSYS_00000000", ""}));
  EXPECT_NE(Reg_Key_Enum(k, -1, name), 0);
  plat::reg_close_key(k);
  EXPECT_NE(Reg_Key_Enum(k, 0, name), 0);  // closed
}

TEST(NullCut, CutsAtTheFirstNul) {
  // The two helpers differ only when the text has no NUL: Null_Cut then returns all of it,
  // Before_Null nothing.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // text, Null_Cut, Before_Null
      {"abc", "abc", ""}, {"ab\0cd\0"s, "ab", "ab"}, {"\0abc"s, "", ""}, {"", "", ""}, {"한글\0"s, "한글", "한글"},
  };
  for (const auto& [text, cut, before] : cases) {
    EXPECT_EQ(Null_Cut(text), cut);
    EXPECT_EQ(Before_Null(text), before);
  }
}

TEST(HwFindIni, ReadsTheFinderTitleFileOfTheInstallFolder) {
  TempMachine m(ncutest::kKoreanNotebook);
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  EXPECT_EQ(HwFind_Ini_Read(inst, "hwfind", "0412"), "");  // no file
  // The file is written in the machine's code page, so the Korean title comes back right only if
  // the reader converts it. The value of 200 characters tests the length limit.
  m.write(inst + "hwfind.ini", plat::to_ansi("[HWFIND]\r\n0412=하드웨어 찾기\r\n0409=Hardware Finder\r\nlong=" +
                                             std::string(200, 'x') + "\r\n"));
  // Names match without regard to case, a long value is cut to 127 characters, and an unknown
  // section or key gives an empty text.
  const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
      {"hwfind", "0412", "하드웨어 찾기"},
      {"HwFind", "0409", "Hardware Finder"},
      {"hwfind", "long", std::string(127, 'x')},
      {"hwfind", "0411", ""},
      {"other", "0412", ""},
  };
  for (const auto& [section, key, expected] : cases) EXPECT_EQ(HwFind_Ini_Read(inst, section, key), expected) << key;
}

}  // namespace
