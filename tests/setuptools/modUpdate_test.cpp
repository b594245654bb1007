/*
 * Pins down the rules by which the self-updater reads its lists and decides on each file, without
 * a server or a real installation. Update_Dat_Parse yields pairs of name and place,
 * Update_Target_Resolve turns a pair into a target and a staging folder or rejects it, and
 * User_Update_File_Check tells from the dates whether a file is due. Update_File_Key and
 * Size_Text_Make cover file identity and the size labels.
 */
#include "setuptools/shared/modUpdate.h"

#include <gtest/gtest.h>

namespace {

using setuptools::Target_Result;

TEST(SelfUpdateRules, SizeTexts) {
  // The unit changes at 1000 but the division is by 1024, so 1024000 bytes are 1000 KB and show as
  // 0.98MB. KB has one decimal; MB and GB have up to two, with a trailing second zero dropped. A
  // negative size gives an empty text.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0bytes"},          {512, "512bytes"},     {999, "999bytes"},  {1000, "1.0KB"},     {2048, "2.0KB"},
      {1023999, "1000.0KB"},  {1024000, "0.98MB"},   {1048576, "1.0MB"}, {1530000, "1.46MB"}, {1572864, "1.5MB"},
      {1024000000, "0.95GB"}, {3221225472, "3.0GB"}, {-1, ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(setuptools::Size_Text_Make(bytes), text) << bytes;
}

TEST(SelfUpdateRules, ChangedFileRule) {
  struct Case {
    const char* old_date;
    const char* new_date;
    const char* fallback;
    bool changed;
  };
  // Dates are compared as text, and a file is due when the new date sorts after the old one. An
  // old date that is empty or "0" counts as missing and gives way to the fallback. The fallback
  // must be trimmed: with its leading space " 2007/05/10 " would sort before the new date and
  // report a change.
  const Case cases[] = {
      {"2007/05/03", "2007/05/10", "", true},
      {"2007-05-10", "2007/05/10", "", true},  // the hyphen sorts before the slash
      {"2007/05/10", "2007/05/10", "", false},
      {"2007/05/11", "2007/05/10", "", false},
      {"", "2007/05/10", "", true},
      {"", "", "", false},  // no new date: never changed
      {"0", "2007/05/10", " 2007/05/10 ", false},
      {"", "2007/05/10", "2007/05/01", true},
      {"2007/05/01", "2007/05/10", "2008/01/01", true},  // the fallback serves only a missing date
  };
  for (const auto& c : cases)
    EXPECT_EQ(setuptools::User_Update_File_Check(c.old_date, c.new_date, c.fallback), c.changed)
        << c.old_date << " -> " << c.new_date;
}

TEST(SelfUpdateRules, UpdateDatEntries) {
  const auto entries = setuptools::Update_Dat_Parse(
      "; comment=x\r\n"
      "updcenter.exe=APP_DIR\r\n"
      "\r\n"
      "a==b\r\n"
      "noequals\r\n"
      " webagent.dll = SYS_DIR ,pool.xml=APP_DIR\\html\\pool\\eng\r\n"
      "last=WIN_DIR");
  // Commas separate entries just as line ends do, so the webagent.dll line gives two. The comment,
  // the blank line, the doubled equals sign and the line without one give none, and the last entry
  // counts without a line end.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "updcenter.exe");
  EXPECT_EQ(entries[0].place, "APP_DIR");
  EXPECT_EQ(entries[1].name, "webagent.dll");
  EXPECT_EQ(entries[1].place, "SYS_DIR");
  EXPECT_EQ(entries[2].place, "APP_DIR\\html\\pool\\eng");
  EXPECT_EQ(entries[3].name, "last");
}

TEST(SelfUpdateRules, PlacesAndNames) {
  setuptools::Update_Roots roots;
  roots.Windows_Dir = "C:\\WINDOWS";
  roots.System_Dir = "C:\\WINDOWS\\system32";
  roots.App_Dir = "C:\\Program Files\\Norvik\\update";
  roots.Drive_Root = "C:\\";
  roots.Staging_Dir = "C:\\Program Files\\Norvik\\update\\stage";
  struct Case {
    const char* name;
    const char* place;
    Target_Result result;
    const char* target;
    const char* staging;
  };
  // A known root word matches in any case, and the staging path spells it in capitals. Another
  // relative place goes under the drive root, with a final \0 dropped: Fonts2\0 becomes C:\Fonts2.
  // SYS64_DIR is skipped, not refused. Refusals cover parent steps, drive letters, leading
  // backslashes, empty names and device names, even with an extension such as nul.txt.
  const Case cases[] = {
      {"updcenter.exe", "APP_DIR", Target_Result::Ok, "C:\\Program Files\\Norvik\\update",
       "C:\\Program Files\\Norvik\\update\\stage\\APP_DIR"},
      {"sub/x.ocx", "sys_dir", Target_Result::Ok, "C:\\WINDOWS\\system32",
       "C:\\Program Files\\Norvik\\update\\stage\\SYS_DIR"},
      {"p.xml", "APP_DIR\\html\\pool\\eng", Target_Result::Ok, "C:\\Program Files\\Norvik\\update\\html\\pool\\eng",
       "C:\\Program Files\\Norvik\\update\\stage\\APP_DIR\\html\\pool\\eng"},
      {"f.ttf", "Fonts2\\0", Target_Result::Ok, "C:\\Fonts2", "C:\\Program Files\\Norvik\\update\\stage\\Fonts2"},
      {"x.dll", "SYS64_DIR", Target_Result::Skipped, "", ""},
      {"x.dll", "APP_DIR\\..\\..\\WINDOWS", Target_Result::Refused, "", ""},
      {"..\\x.dll", "APP_DIR", Target_Result::Refused, "", ""},
      {"x/../../y", "APP_DIR", Target_Result::Refused, "", ""},
      {"x.dll", "C:\\x", Target_Result::Refused, "", ""},
      {"x.dll", "\\\\host\\share", Target_Result::Refused, "", ""},
      {"x.dll", "\\WINDOWS", Target_Result::Refused, "", ""},
      {"C:x.dll", "APP_DIR", Target_Result::Refused, "", ""},
      {"", "APP_DIR", Target_Result::Refused, "", ""},
      {"CON", "APP_DIR", Target_Result::Refused, "", ""},
      {"nul.txt", "APP_DIR", Target_Result::Refused, "", ""},
      {"x.dll", "APP_DIR\\COM1", Target_Result::Refused, "", ""},
      {"x.dll", "LPT1", Target_Result::Refused, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.place);
    // Fresh for each case, so folders from an earlier case cannot satisfy the checks below.
    setuptools::Update_Target t;
    ASSERT_EQ(setuptools::Update_Target_Resolve({c.name, c.place}, roots, t), c.result);
    if (c.result != Target_Result::Ok) continue;
    EXPECT_EQ(t.target_dir, c.target);
    EXPECT_EQ(t.staging_dir, c.staging);
  }
}

// Names the file system takes as one file share a key; others do not.
TEST(SelfUpdateRules, OneFileOneKey) {
  constexpr const char* kDir = "C:\\Program Files\\Norvik\\update\\stage\\SYS_DIR";
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Windows drops trailing dots and spaces from a name and ignores case, so such spellings reach
  // the same file.
  const Case cases[] = {
      {"norvikhw.dll", "norvikhw.dll.", true},     {"norvikhw.dll", "NORVIKHW.DLL", true},
      {"norvikhw.dll", "norvikhw.dll . ", true},   {"norvikhw.dll", "norvikhw.dl", false},
      {"norvikhw.dll", "norvikhw.dll.bak", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const std::string a = setuptools::Update_File_Key(kDir, c.a);
    // An empty key marks an unusable name. Two of them would compare equal, so this must be ruled
    // out before the comparison.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a == setuptools::Update_File_Key(kDir, c.b), c.same);
  }
  EXPECT_EQ(setuptools::Update_File_Key(kDir, "CON"), "");
}

}  // namespace
