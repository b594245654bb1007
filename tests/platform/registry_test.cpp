/*
 * Exercises the reg_* calls, which keep a registry root as a plain text hive file in the machine's
 * registry directory. Tests fill the hive of a TempMachine through import, reg_create_key or a
 * direct host_replace of the file, and then look at it through try_open, raw and subkeys, which
 * open a key by path and close it again. The facts system/bits and user/admin decide which branch
 * an open reaches and which rights it gets, and a test may switch them between two opens. Other
 * tests follow handles across deletes and file changes, or let two processes write one hive.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ansi.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "temp_machine.h"

namespace {

using namespace plat;
using namespace std::string_literals;
using ncutest::TempMachine;

constexpr uint32_t kWriteMask = 0x2003F;  // what the shared registry routines ask for

// Opens, and closes again; the result code of the open.
long try_open(HKey root, std::string_view sub, uint32_t sam) {
  HKey k = 0;
  const long rc = reg_open_key(root, sub, sam, k);
  if (rc == ERROR_SUCCESS) reg_close_key(k);
  return rc;
}

// The type and bytes of a value, or the error code as type when it cannot be read.
struct Raw {
  // Holds the code of the first call that failed. When the open or the size query fails, data
  // stays empty, so tests that care about the reason look at rc first.
  long rc = 0;
  uint32_t type = 0;
  std::string data;
};
// Asks for the size first and then for the bytes, as a caller of the real registry would. The
// closing NUL of a text is part of data, which is why the tests compare with literals such as
// "1\0"s.
Raw raw(HKey root, std::string_view sub, std::string_view name, uint32_t sam = KEY_READ) {
  Raw r;
  HKey k = 0;
  r.rc = reg_open_key(root, sub, sam, k);
  if (r.rc != ERROR_SUCCESS) return r;
  uint32_t size = 0;
  r.rc = reg_query_value(k, name, &r.type, nullptr, &size);
  if (r.rc == ERROR_SUCCESS) {
    // The filler is not NUL, so a terminator that the second query failed to write would show up
    // in the comparison.
    r.data.assign(size, 'x');
    // data() is not null even for an empty string, so a value of zero bytes still gets a request
    // for its data and not a second size query.
    r.rc = reg_query_value(k, name, nullptr, r.data.data(), &size);
  }
  reg_close_key(k);
  return r;
}

// An unopenable key gives the same empty list as a key without subkeys, and end_rc is then left
// untouched, so a caller must set it beforehand.
std::vector<std::string> subkeys(HKey root, std::string_view sub, long* end_rc = nullptr) {
  std::vector<std::string> names;
  HKey k = 0;
  if (reg_open_key(root, sub, KEY_READ, k) != ERROR_SUCCESS) return names;
  std::string n;
  long rc;
  // The index runs from 0 until a call does not succeed; the code of that last call tells a normal
  // end, ERROR_NO_MORE_ITEMS, from a real error.
  for (uint32_t i = 0; (rc = reg_enum_key(k, i, n)) == ERROR_SUCCESS; ++i) names.push_back(n);
  if (end_rc) *end_rc = rc;
  reg_close_key(k);
  return names;
}

// A failed ASSERT returns from this helper only. It marks the test as failed, but the calling test
// runs on with whatever the hive holds.
void import(std::string_view text) {
  std::string err;
  ASSERT_TRUE(reg_import(text, &err)) << err;
}

TEST(Registry, RootsByFullNameIgnoringCase) {
  const std::vector<std::pair<std::string, HKey>> cases = {
      {"HKEY_CLASSES_ROOT", 0x80000000}, {"hkey_current_user", 0x80000001},     {"HKEY_Local_Machine", 0x80000002},
      {"HKEY_USERS", 0x80000003},        {"HKEY_PERFORMANCE_DATA", 0x80000004}, {"HKEY_CURRENT_CONFIG", 0x80000005},
      {"HKEY_DYN_DATA", 0x80000006},
  };
  for (const auto& [name, handle] : cases) EXPECT_EQ(reg_root_by_name(name), handle) << name;
  // Short forms, a trailing backslash and a longer name that merely starts with a root name are
  // all refused. The import tests below rely on HKLM being unknown when they use it as a bad line.
  for (const char* bad : {"HKLM", "", "HKEY_LOCAL_MACHINE\\", "HKEY_LOCAL_MACHINEX"})
    EXPECT_FALSE(reg_root_by_name(bad)) << bad;
}

TEST(Registry, QueryGivesTypeAndSizeFirstThenTheBytes) {
  TempMachine m;
  import(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Updates\Windows XP\SP3]
@="updates"
"Version"="5.1.2600"
)");
  HKey k = 0;
  // The path differs from the imported one in letter case and ends in a backslash; both are
  // accepted. A leading or doubled backslash is not, as the table of opens at the end shows.
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "software\\MICROSOFT\\Updates\\windows xp\\sp3\\", KEY_READ, k),
            ERROR_SUCCESS);
  uint32_t type = 0, size = 0;
  // A null data pointer asks for type and size only. "5.1.2600" has 8 characters, so the size is
  // 9.
  ASSERT_EQ(reg_query_value(k, "VERSION", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 9u);  // with the NUL
  char small[4] = {'-', '-', '-', '-'};
  uint32_t small_size = sizeof small;
  // A buffer that is too small is left as it was, and the size is set to what is needed. The
  // separate small_size keeps size at 9 for the full read further down.
  EXPECT_EQ(reg_query_value(k, "Version", &type, small, &small_size), ERROR_MORE_DATA);
  EXPECT_EQ(small_size, 9u);
  EXPECT_EQ(std::string(small, 4), "----");
  std::string buf(size, ' ');
  ASSERT_EQ(reg_query_value(k, "Version", nullptr, buf.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(buf, "5.1.2600\0"s);
  // The empty name is the key's default value, written as @ in the text: "updates" is 7 characters
  // and a NUL.
  EXPECT_EQ(reg_query_value(k, "", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(reg_query_value(k, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A data pointer without a size pointer is an error, because the call could not know how much
  // room there is.
  EXPECT_EQ(reg_query_value(k, "Version", &type, buf.data(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg_close_key(k), ERROR_SUCCESS);
  EXPECT_EQ(reg_close_key(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(reg_query_value(k, "Version", &type, nullptr, &size), ERROR_INVALID_HANDLE);

  const std::vector<std::pair<std::string, long>> opens = {
      {"SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP4", ERROR_FILE_NOT_FOUND},
      {"\\SOFTWARE\\Microsoft", ERROR_BAD_PATHNAME},
      {"SOFTWARE\\\\Microsoft", ERROR_BAD_PATHNAME},
      {"SOFTWARE\\Microsoft\\", ERROR_SUCCESS},
      {"", ERROR_SUCCESS},
  };
  for (const auto& [sub, rc] : opens) EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, sub, KEY_READ), rc) << sub;
}

// Every value keeps its exact type and bytes through the hive file, including data that has
// no text form; the file itself is plain text.
TEST(Registry, ValuesKeepTheirBytesThroughTheHiveFile) {
  TempMachine m(ncutest::kKoreanNotebook);
  // Keys under HKEY_LOCAL_MACHINE can only be created and changed by an administrator, so the test
  // sets this instead of relying on the fixture.
  m.set_fact("user", "admin", "1");
  // Values pass through the calls as ANSI bytes, while the hive file is searched for the UTF-8
  // text of this source, so the Korean cases cover the conversion in both directions.
  const std::string korean = to_ansi("한글 드라이버");
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
    const char* line;  // how the hive file shows it ("" for no check)
  };
  // The readable forms are for data that can be rebuilt exactly from them: a text with one NUL at
  // its end, or a dword of 4 bytes, where 05 00 00 80 in little-endian order becomes 80000005.
  // Other data falls back to hex with the type number in hex digits, so the text without a NUL
  // becomes hex(1), the two-byte dword hex(4) and type 11 hex(b).
  const std::vector<Case> cases = {
      {"sz", REG_SZ, "5.1.2600\0"s, "\"sz\"=\"5.1.2600\""},
      {"korean", REG_SZ, korean + '\0', "\"korean\"=\"한글 드라이버\""},
      {"quotes", REG_SZ, "C:\\a \"b\"\0"s, R"("quotes"="C:\\a \"b\"")"},
      {"expand", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s, R"("expand"=expand:"%SystemRoot%\\x")"},
      {"multi", REG_MULTI_SZ, "a\0b\0\0"s, "\"multi\"=multi:\"a\",\"b\""},
      {"multi_empty", REG_MULTI_SZ, "\0"s, "\"multi_empty\"=multi:"},
      {"dword", REG_DWORD, "\x05\x00\x00\x80"s, "\"dword\"=dword:80000005"},
      {"binary", REG_BINARY, "\x01\x02\x03\x04\x05\x06\x07\x08"s, "\"binary\"=hex:01,02,03,04,05,06,07,08"},
      {"binary_empty", REG_BINARY, "", "\"binary_empty\"=hex:"},
      {"sz_no_nul", REG_SZ, "abc", "\"sz_no_nul\"=hex(1):61,62,63"},
      {"sz_inner_nul", REG_SZ, "ab\0cd\0"s, ""},
      {"sz_half_char", REG_SZ, korean.substr(0, 3) + '\0', ""},  // a lone lead byte
      {"sz_control", REG_SZ, "a\tb\r\n\0"s, ""},
      {"multi_gap", REG_MULTI_SZ, "a\0\0b\0\0"s, ""},
      {"dword_short", REG_DWORD, "\x01\x02"s, "\"dword_short\"=hex(4):01,02"},
      {"qword", 11, "\x01\0\0\0\0\0\0\0"s, "\"qword\"=hex(b):01,00,00,00,00,00,00,00"},
      {"", REG_SZ, "default\0"s, "@=\"default\""},
  };
  HKey k = 0;
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SYSTEM\\Test", k), ERROR_SUCCESS);
  for (const auto& c : cases) ASSERT_EQ(reg_set_value(k, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
  reg_close_key(k);

  const std::string file = *host_read(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt");
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SYSTEM\\Test]\n"), std::string::npos) << file;
  for (const auto& c : cases) {
    if (*c.line) {
      // The added line break ties the match to the end of the line, so a hex list with extra bytes
      // after the expected ones would not pass.
      EXPECT_NE(file.find(std::string(c.line) + "\n"), std::string::npos) << c.line << "\n" << file;
    }
  }

  // Another machine with a copy of the file parses it afresh.
  TempMachine copy(ncutest::kKoreanNotebook);
  // copy_file reports an error when the target exists, so this step also needs the new machine to
  // have its registry directory but no HKEY_LOCAL_MACHINE hive yet.
  std::filesystem::copy_file(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt",
                             copy.root() / "registry" / "HKEY_LOCAL_MACHINE.txt");
  for (const auto& c : cases) {
    const Raw r = raw(HKEY_LOCAL_MACHINE, "SYSTEM\\Test", c.name);
    ASSERT_EQ(r.rc, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.data, c.data) << c.name;
  }
}

TEST(Registry, NamesIgnoreCaseKeepTheirCaseAndEnumerateInUpperCaseOrder) {
  TempMachine m;
  // The names tell the possible orders apart. By raw bytes b would come after C and Wow6432Node;
  // folded to lower case, _x would come first, since _ lies between the upper-case and the
  // lower-case letters in ASCII. Only upper-case folding gives A, b, C, Wow6432Node, _x.
  for (const char* name : {"b", "_x", "C", "A", "Wow6432Node"}) {
    HKey k = 0;
    ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Norvik\\"s + name, k), ERROR_SUCCESS);
    reg_close_key(k);
  }
  HKey k = 0;
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "SOFTWARE\\NORVIK\\B", k), ERROR_SUCCESS);  // the same key
  ASSERT_EQ(reg_set_value(k, "Value", REG_SZ, "1\0"s), ERROR_SUCCESS);
  // Writing VALUE replaces the data of Value but not its spelling, as the export at the end shows.
  ASSERT_EQ(reg_set_value(k, "VALUE", REG_SZ, "2\0"s), ERROR_SUCCESS);
  reg_close_key(k);
  long end = 0;
  EXPECT_EQ(subkeys(HKEY_CURRENT_USER, "software\\norvik", &end),
            (std::vector<std::string>{"A", "b", "C", "Wow6432Node", "_x"}));
  EXPECT_EQ(end, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(subkeys(HKEY_CURRENT_USER, ""), (std::vector<std::string>{"Software"}));
  EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Norvik\\b", "value").data, "2\0"s);
  // The export spells keys and values as they were first created, not as the argument asks for
  // them.
  EXPECT_EQ(reg_export("HKEY_CURRENT_USER\\software\\norvik\\B"),
            "[HKEY_CURRENT_USER\\Software\\Norvik\\b]\n\"Value\"=\"2\"\n");
}

// A key with many subkeys, read from a hive file that lists them in no order: each is found
// in any case, and they enumerate by their upper-cased bytes ("_" after the letters, a name
// starting with a byte above 0x7f last), also with one created among them.
TEST(Registry, ManySubkeysFoundInAnyCaseAndEnumeratedInUpperCaseOrder) {
  TempMachine m;
  std::vector<std::string> names = {"_under", "Zeta", "zz", "a", "\xc3\xa9t\xc3\xa9", "B_", "bA"};
  // The numbers come out unsorted: KB900000, kb900919, KB900838 and so on. They are also distinct,
  // because 7919 shares no factor with 1000 and i stays below 1000, so no two sections of the file
  // name the same key.
  for (int i = 0; i < 30; ++i) names.push_back((i % 2 ? "kb" : "KB") + std::to_string(900000 + i * 7919 % 1000));
  std::string text = "; written by hand\n";
  for (size_t i = 0; i < names.size(); ++i) {
    char index[24];
    // A dword in the file takes eight hex digits, so index 36 is written as 00000024.
    std::snprintf(index, sizeof index, "%08zx", i);
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\" + names[i] + "]\n\"index\"=dword:" + index + "\n";
  }
  // Writing the file directly makes the hive parser meet the sections in this order, without
  // reg_import or reg_create_key having sorted them.
  ASSERT_TRUE(host_replace(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt", text));

  // std::string compares bytes as unsigned, so the name that starts with 0xc3 sorts after every
  // ASCII name, as the enumeration must have it.
  auto upper_order = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end(),
              [](const std::string& x, const std::string& y) { return ascii_upper(x) < ascii_upper(y); });
    return v;
  };
  EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\Many"), upper_order(names));
  for (size_t i = 0; i < names.size(); ++i) {
    std::string flipped = names[i];
    // Toggling bit 0x20 swaps the case of an ASCII letter. In the default C locale isalpha rejects
    // the bytes above 0x7f, so the accented name stays valid; the cast is needed because isalpha
    // is undefined for negative values.
    for (char& c : flipped)
      if (std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 0x20);
    const Raw r = raw(HKEY_LOCAL_MACHINE, "software\\MANY\\" + flipped, "INDEX");
    ASSERT_EQ(r.rc, ERROR_SUCCESS) << flipped;
    // There are 37 names, so the index fits in the lowest byte, which a little-endian dword stores
    // first.
    EXPECT_EQ(static_cast<unsigned char>(r.data[0]), i) << flipped;
  }
  // KB9 is the beginning of many names and zzz extends an existing one; neither may be taken for a
  // match.
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Many\\KB9", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Many\\zzz", KEY_READ), ERROR_FILE_NOT_FOUND);

  HKey k = 0;
  // No i below 30 gives 500 as its last three digits, so this creates a new key that has to be
  // placed among the existing ones.
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Many\\Kb900500", k), ERROR_SUCCESS);
  reg_close_key(k);
  names.push_back("Kb900500");
  EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\Many"), upper_order(names));
}

// Handles are numbered one after another and a closed one is refused, whatever was closed
// around it. A handle reaches its key by its path: it sees the key created again after a
// delete, and the hive that another process replaced.
TEST(Registry, HandlesKeepTheirNumbersAndReachTheirKeyByPath) {
  TempMachine m;
  import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik\\Re]\n\"v\"=\"1\"\n");
  // Returns the bytes with their NUL, or the word error and the code, so that one comparison
  // covers both outcomes.
  auto value = [](HKey k) {
    char buf[8] = {};
    uint32_t size = sizeof buf;
    const long rc = reg_query_value(k, "v", nullptr, buf, &size);
    return rc == ERROR_SUCCESS ? std::string(buf, size) : "error " + std::to_string(rc);
  };
  std::vector<HKey> keys(40);
  for (auto& k : keys) ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Re", KEY_READ, k), ERROR_SUCCESS);
  // Numbers rise in steps of 4, also across handles to the same key: each open gives a handle of
  // its own, and closing one leaves the others usable.
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i], keys[i - 1] + 4);
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(reg_close_key(keys[i]), ERROR_SUCCESS);  // oldest first
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(reg_close_key(keys[i]), ERROR_INVALID_HANDLE);
  EXPECT_EQ(value(keys[0]), "error " + std::to_string(ERROR_INVALID_HANDLE));
  for (size_t i = 30; i < 40; ++i) EXPECT_EQ(value(keys[i]), "1\0"s);
  HKey newest = 0;
  // An empty path relative to an open handle opens the same key once more, under the next number.
  ASSERT_EQ(reg_open_key(keys[39], "", KEY_READ, newest), ERROR_SUCCESS);
  EXPECT_EQ(newest, keys.back() + 4);
  EXPECT_EQ(reg_close_key(newest), ERROR_SUCCESS);  // newest first
  EXPECT_EQ(reg_close_key(keys[39]), ERROR_SUCCESS);
  EXPECT_EQ(reg_close_key(newest), ERROR_INVALID_HANDLE);
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Re", KEY_READ, newest), ERROR_SUCCESS);
  EXPECT_EQ(newest, keys.back() + 8);  // a number is not given again at once
  reg_close_key(newest);

  // keys[35] is one of the handles left open above. It stays open through the delete, the import
  // and both file replacements below.
  const HKey re = keys[35];
  ASSERT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Re"), ERROR_SUCCESS);
  // The handle itself is still valid, so the code is ERROR_KEY_DELETED and not
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(value(re), "error " + std::to_string(ERROR_KEY_DELETED));
  import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik\\RE]\n\"v\"=\"2\"\n");
  EXPECT_EQ(value(re), "2\0"s);
  const auto hive = m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt";
  // The file changes behind the calls, so a copy of the hive held in memory must be noticed as
  // stale on the next query.
  ASSERT_TRUE(host_replace(hive, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik\\Re]\n\"v\"=\"3\"\n"));
  EXPECT_EQ(value(re), "3\0"s);
  ASSERT_TRUE(host_replace(hive, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik]\n"));
  EXPECT_EQ(value(re), "error " + std::to_string(ERROR_KEY_DELETED));
  // A handle whose key is gone can still be closed, and has to be. The range stops before 39,
  // which was closed earlier.
  for (size_t i = 30; i < 39; ++i) EXPECT_EQ(reg_close_key(keys[i]), ERROR_SUCCESS);
}

TEST(Registry, CreateMakesEveryKeyAboveAndDeleteKeepsKeysWithSubkeys) {
  TempMachine m;
  HKey k = 0;
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Update\\Sub", k), ERROR_SUCCESS);
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_READ), ERROR_SUCCESS);

  // A key with subkeys cannot be deleted, whatever the rights of the user. Once Sub is gone, the
  // same call succeeds further down.
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Update"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Update", KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, ""), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "software\\norvik\\update\\SUB"), ERROR_SUCCESS);
  // The handle still open on the deleted key no longer reaches anything.
  EXPECT_EQ(reg_set_value(k, "v", REG_SZ, "x\0"s), ERROR_KEY_DELETED);
  HKey below = 0;
  // Creating below a deleted key does not bring the deleted key back.
  EXPECT_EQ(reg_create_key(k, "Child", below), ERROR_KEY_DELETED);
  reg_close_key(k);
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\Update"), ERROR_SUCCESS);
  EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik"), std::vector<std::string>{});

  // Relative to an open key, and values deleted one by one.
  HKey norvik = 0;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_ALL_ACCESS, norvik), ERROR_SUCCESS);
  // The path is relative to norvik and makes two levels at once; k was closed above and can take
  // the new handle.
  ASSERT_EQ(reg_create_key(norvik, "A\\B", k), ERROR_SUCCESS);
  ASSERT_EQ(reg_set_value(k, "v", REG_SZ, "x\0"s), ERROR_SUCCESS);
  EXPECT_EQ(reg_delete_value(k, "V"), ERROR_SUCCESS);
  EXPECT_EQ(reg_delete_value(k, "V"), ERROR_FILE_NOT_FOUND);
  reg_close_key(k);
  EXPECT_EQ(subkeys(norvik, "A"), std::vector<std::string>{"B"});
  reg_close_key(norvik);
}

TEST(Registry, ClassesRootIsTheMachinesClassesKey) {
  TempMachine m;
  import("[HKEY_CLASSES_ROOT\\Norvik.Agent\\CLSID]\n@=\"{1234}\"\n");
  // What was imported under HKEY_CLASSES_ROOT is read here through HKEY_LOCAL_MACHINE, which shows
  // that both names lead to one stored key and not to two copies.
  EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Norvik.Agent\\CLSID", "").data, "{1234}\0"s);
  EXPECT_EQ(raw(HKEY_CLASSES_ROOT, "norvik.agent\\clsid", "").data, "{1234}\0"s);
  EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, ""), std::vector<std::string>{"Norvik.Agent"});
}

// Our programs are 32-bit programs: on a 64-bit machine their HKLM\SOFTWARE is the
// Wow6432Node branch unless a view flag says otherwise; on a 32-bit machine the flags change
// nothing.
TEST(Registry, ViewsOfA64BitMachineAndOneViewOnA32BitMachine) {
  const char* fixture = R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Only64]
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Only32]
[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\Shared]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\PCI]
)";
  struct Case {
    const char* bits;
    const char* path;
    uint32_t sam;
    long rc;
  };
  // With both flags given on a path from the root, the 64-bit view wins. A path that names
  // Wow6432Node itself is not redirected a second time, Classes is the same key in both views, and
  // SYSTEM has no separate 32-bit branch. On the 32-bit machine Wow6432Node is an ordinary key, so
  // Only32 is never found directly under SOFTWARE.
  const std::vector<Case> cases = {
      {"64", "SOFTWARE\\Only32", KEY_READ, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Only64", KEY_READ, ERROR_FILE_NOT_FOUND},
      {"64", "SOFTWARE\\Only64", KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Only32", KEY_READ | KEY_WOW64_64KEY, ERROR_FILE_NOT_FOUND},
      {"64", "SOFTWARE\\Only32", KEY_READ | KEY_WOW64_32KEY, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Only64", KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Only32", KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY, ERROR_FILE_NOT_FOUND},
      {"64", "SOFTWARE\\Wow6432Node\\Only32", KEY_READ, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Wow6432Node\\Only32", KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Classes\\Shared", KEY_READ, ERROR_SUCCESS},
      {"64", "SOFTWARE\\Classes\\Shared", KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS},
      {"64", "SYSTEM\\CurrentControlSet\\Enum\\PCI", KEY_READ, ERROR_SUCCESS},
      {"32", "SOFTWARE\\Only64", KEY_READ, ERROR_SUCCESS},
      {"32", "SOFTWARE\\Only64", KEY_READ | KEY_WOW64_32KEY, ERROR_SUCCESS},
      {"32", "SOFTWARE\\Only64", KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY, ERROR_SUCCESS},
      {"32", "SOFTWARE\\Only32", KEY_READ, ERROR_FILE_NOT_FOUND},
      {"32", "SOFTWARE\\Only32", KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY, ERROR_FILE_NOT_FOUND},
  };
  TempMachine m;
  import(fixture);
  for (const auto& c : cases) {
    // The hive stays the same while the fact changes, so the next open must look at the current
    // bits.
    m.set_fact("system", "bits", c.bits);
    EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, c.path, c.sam), c.rc) << c.bits << " " << c.path << " " << std::hex << c.sam;
  }

  // Writes in the default view land in the 32-bit branch, and a key opened in a view keeps it.
  m.set_fact("system", "bits", "64");
  HKey k = 0;
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", k), ERROR_SUCCESS);
  reg_close_key(k);
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Norvik", KEY_READ | KEY_WOW64_64KEY), ERROR_SUCCESS);
  // The default view lists the 32-bit branch alone: the new key and Only32, but not Only64.
  EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, "SOFTWARE"), (std::vector<std::string>{"Norvik", "Only32"}));
  HKey sw64 = 0;
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ | KEY_WOW64_64KEY, sw64), ERROR_SUCCESS);
  // No view flag is given here, yet Only64 is found, because the child open starts from the 64-bit
  // key that sw64 stands for.
  EXPECT_EQ(try_open(sw64, "Only64", KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(try_open(sw64, "Only32", KEY_READ | KEY_WOW64_32KEY), ERROR_SUCCESS);
  // Relative to sw64, both flags together still reach the 32-bit branch, unlike the same pair on a
  // path from HKEY_LOCAL_MACHINE in the table above.
  EXPECT_EQ(try_open(sw64, "Only32", KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY), ERROR_SUCCESS);
  std::string first;
  EXPECT_EQ(reg_enum_key(sw64, 0, first), ERROR_SUCCESS);
  EXPECT_EQ(first, "Classes");
  reg_close_key(sw64);
}

// A standard user reads everything but changes nothing under HKEY_LOCAL_MACHINE.
TEST(Registry, StandardUserCannotOpenMachineKeysForWriting) {
  TempMachine m;
  import(R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Norvik]
"v"="1"
[HKEY_CURRENT_USER\Software\Norvik]
[HKEY_CLASSES_ROOT\Norvik.Agent]
[HKEY_CURRENT_CONFIG\Display]
)");
  struct Case {
    HKey root;
    const char* path;
    uint32_t sam;
    long admin_rc;
    long user_rc;
  };
  // A missing key is reported as missing before rights are considered, so both users get the same
  // code. MAXIMUM_ALLOWED succeeds for the standard user because it asks for whatever rights there
  // are. HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG are guarded like HKEY_LOCAL_MACHINE, while
  // HKEY_CURRENT_USER is open to its user.
  const std::vector<Case> cases = {
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_READ, ERROR_SUCCESS, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", kWriteMask, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", kWriteMask | KEY_WOW64_64KEY | KEY_WOW64_32KEY, ERROR_SUCCESS,
       ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_SET_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", MAXIMUM_ALLOWED, ERROR_SUCCESS, ERROR_SUCCESS},
      {HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", kWriteMask, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {HKEY_CLASSES_ROOT, "Norvik.Agent", kWriteMask, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {HKEY_CURRENT_CONFIG, "Display", kWriteMask, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {HKEY_CURRENT_USER, "Software\\Norvik", kWriteMask, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  // The order matters: the loop ends with admin set to 0, and the checks after it depend on that.
  for (const char* admin : {"1", "0"}) {
    m.set_fact("user", "admin", admin);
    const bool is_admin = *admin == '1';
    for (const auto& c : cases)
      EXPECT_EQ(try_open(c.root, c.path, c.sam), is_admin ? c.admin_rc : c.user_rc)
          << "admin=" << admin << " " << c.path << " " << std::hex << c.sam;
  }

  // admin=0: create, set and delete under HKLM are refused; a maximum-allowed handle reads.
  HKey k = 0;
  EXPECT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\New", k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(k, 0u);
  // Creating a key that exists just opens it with the rights the user has, so this succeeds where
  // the new key above was refused; the later set and delete are then refused on the handle.
  ASSERT_EQ(reg_create_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", k), ERROR_SUCCESS);
  EXPECT_EQ(reg_set_value(k, "v", REG_SZ, "2\0"s), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reg_delete_value(k, "v"), ERROR_ACCESS_DENIED);
  uint32_t size = 0;
  EXPECT_EQ(reg_query_value(k, "v", nullptr, nullptr, &size), ERROR_SUCCESS);
  reg_close_key(k);
  EXPECT_EQ(reg_delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", "v").data, "1\0"s);
  ASSERT_EQ(reg_create_key(HKEY_CURRENT_USER, "Software\\Norvik\\New", k), ERROR_SUCCESS);
  EXPECT_EQ(reg_set_value(k, "v", REG_SZ, "2\0"s), ERROR_SUCCESS);
  reg_close_key(k);

  // A handle opened for reading only cannot write, whoever the user is.
  m.set_fact("user", "admin", "1");
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_READ, k), ERROR_SUCCESS);
  EXPECT_EQ(reg_set_value(k, "v", REG_SZ, "2\0"s), ERROR_ACCESS_DENIED);
  HKey child = 0;
  EXPECT_EQ(reg_create_key(k, "Child", child), ERROR_ACCESS_DENIED);
  reg_close_key(k);
  // Rights are separate: a handle opened only for setting values can neither list subkeys nor
  // query a value, even for an administrator.
  ASSERT_EQ(reg_open_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", KEY_SET_VALUE, k), ERROR_SUCCESS);
  std::string name;
  EXPECT_EQ(reg_enum_key(k, 0, name), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reg_query_value(k, "v", nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  reg_close_key(k);
}

TEST(Registry, ImportWithAnErrorChangesNothing) {
  TempMachine m;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n[HKLM\\B]\n", "line 3"},
      {"\"v\"=\"1\"\n", "line 1"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:123456789\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:1,2\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"unterminated\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"bad \\q escape\"\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=multi:\"a\",\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\" trailing\n", "line 2"},
      {"[HKEY_LOCAL_MACHINE\\A\\\\B]\n", "line 1"},
      {"[HKEY_LOCAL_MACHINE\\A\n", "line 1"},
  };
  for (const auto& [text, where] : cases) {
    std::string err;
    EXPECT_FALSE(reg_import(text, &err)) << text;
    EXPECT_EQ(err.rfind(where, 0), 0u) << err;
  }
  // A stands in a good line of several texts above, so finding it would mean that part of a
  // refused import was kept.
  EXPECT_EQ(try_open(HKEY_LOCAL_MACHINE, "A", KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt"));
}

// A hive file edited by hand into a bad state keeps every good key and value.
TEST(Registry, DamagedHiveLosesOnlyItsBadLines) {
  TempMachine m;
  // The text bypasses reg_import, which would refuse it as a whole. When a hive is loaded, the bad
  // dword w and the section with the unknown root are skipped and reading goes on with B.
  host_replace(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt", R"(
[HKEY_LOCAL_MACHINE\A]
"v"="1"
"w"=dword:xyz
[HKLM\Bad]
"lost"="1"
[HKEY_LOCAL_MACHINE\B]
"v"="2"
)");
  EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "A", "v").data, "1\0"s);
  EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "A", "w").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "B", "v").data, "2\0"s);
  EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, ""), (std::vector<std::string>{"A", "B"}));
}

// Two processes change the same hive 300 times each, and each reads the other's changes.
TEST(Registry, TwoProcessesWritingOneHiveLoseNothing) {
  TempMachine m;
  import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik]\n\"start\"=\"1\"\n");
  // The children inherit this loaded hive through fork, so each must notice the other's writes
  // before changing the file; writing back its own old copy would drop them. The parent must
  // notice the changes as well when it reads at the end.
  ASSERT_EQ(raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", "start").rc, ERROR_SUCCESS);  // cached here
  constexpr int kWrites = 300;
  pid_t kids[2];
  for (int p = 0; p < 2; ++p) {
    kids[p] = ::fork();
    ASSERT_GE(kids[p], 0);
    if (kids[p] == 0) {
      int bad = 0;
      for (int i = 0; i < kWrites; ++i) {
        HKey k = 0;
        const std::string sub = "SOFTWARE\\Norvik\\P" + std::to_string(p);
        if (reg_create_key(HKEY_LOCAL_MACHINE, sub, k) != ERROR_SUCCESS) ++bad;
        const std::string v = std::to_string(i);
        if (reg_set_value(k, "v" + v, REG_SZ, v + '\0') != ERROR_SUCCESS) ++bad;
        reg_close_key(k);
      }
      ::_exit(bad == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kWrites; ++i) {
      const std::string v = std::to_string(i);
      ASSERT_EQ(raw(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik\\P" + std::to_string(p), "v" + v).data, v + '\0')
          << p << " " << i;
    }
}

}  // namespace
