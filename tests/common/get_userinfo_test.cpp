/*
 * Checks the settings file that the programs share: where it lies, how values survive a write and
 * a read, and how the update option is passed on. Most tests write through Center_Ini_Write and
 * read back through Center_Ini_Read, looking at the raw file where its exact form or its absence
 * matters. Update_Option_Get does more than read: it first runs pending messages and then may copy
 * opt to opt_tmp.
 */
#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "forms/loop.h"
#include "forms/testing.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "temp_machine.h"

namespace {

using common::Center_Ini_Read;
using common::Center_Ini_Write;
using ncutest::TempMachine;

constexpr const char* kIni = "C:\\WINDOWS\\norvikcenter.ini";

TEST(SettingsFile, LivesInTheWindowsFolderOfTheFacts) {
  TempMachine m;
  EXPECT_EQ(common::settings_file_path(), kIni);
  // The folder has a trailing backslash here, and the path must not end up with two.
  m.set_fact("system", "windows_dir", "D:\\WINNT\\");
  EXPECT_EQ(common::settings_file_path(), "D:\\WINNT\\norvikcenter.ini");
}

TEST(SettingsFile, ReadsBeforeTheFileExistsAreEmptyAndCreateNothing) {
  TempMachine m;
  EXPECT_EQ(Center_Ini_Read("userinfo", "current"), "");
  EXPECT_EQ(common::Current_State_Get(), "");
  // Checked before the first write, since that write creates the file.
  EXPECT_FALSE(plat::file_exists(kIni));
  ASSERT_TRUE(Center_Ini_Write("userinfo", "current", "start"));
  EXPECT_TRUE(plat::file_exists(kIni));
  EXPECT_EQ(common::Current_State_Get(), "start");
  // Another section of an existing file still reads empty.
  EXPECT_EQ(Center_Ini_Read("autoplay", "current"), "");
}

TEST(SettingsFile, EmptyWriteKeepsTheKeyAndCaseIsIgnored) {
  TempMachine m;
  ASSERT_TRUE(Center_Ini_Write("UserInfo", "batchsetup", "7"));
  EXPECT_EQ(Center_Ini_Read("userinfo", "BatchSetup"), "7");
  ASSERT_TRUE(Center_Ini_Write("userinfo", "batchsetup", ""));
  EXPECT_EQ(Center_Ini_Read("USERINFO", "batchsetup"), "");
  // The section keeps the spelling of the first write although the second used lower case, and the
  // key stays with an empty value instead of being removed.
  EXPECT_EQ(*plat::read_file(kIni), "[UserInfo]\r\nbatchsetup=\r\n");
}

TEST(SettingsFile, ValuesAreNeitherTrimmedNorChangedButCutAt127Bytes) {
  TempMachine m(ncutest::kKoreanNotebook);
  struct Case {
    std::string value, expect;
  };
  std::string korean40;
  for (int i = 0; i < 40; ++i) korean40 += "한";
  const std::string long200(200, 'v');
  const Case cases[] = {
      {"MixedCase Value", "MixedCase Value"},
      {long200, long200.substr(0, 127)},
      {korean40, korean40},  // 80 ANSI bytes, nothing after the last character
      {"C:\\Program Files\\Norvik\\update\\", "C:\\Program Files\\Norvik\\update\\"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Center_Ini_Write("userinfo", "v", c.value));
    EXPECT_EQ(Center_Ini_Read("userinfo", "v"), c.expect) << c.value;
  }
}

// opt_tmp is filled from opt when it is missing or empty; a value already waiting there, such as 3
// beside opt 2, is kept.
TEST(SettingsFile, UpdateOptionSeedsAnEmptyPendingOptionOnly) {
  struct Case {
    const char* opt;
    const char* opt_tmp;  // nullptr: key missing
    const char* opt_tmp_after;
  };
  const Case cases[] = {
      {"2", nullptr, "2"},
      {"2", "", "2"},
      {"2", "3", "3"},
      {"", nullptr, ""},
  };
  for (const auto& c : cases) {
    TempMachine m;
    Center_Ini_Write("userinfo", "opt", c.opt);
    if (c.opt_tmp) Center_Ini_Write("userinfo", "opt_tmp", c.opt_tmp);
    // Kept so that the whole file can be compared afterwards, not just the one key.
    const std::string before = plat::read_file(kIni).value_or("");
    EXPECT_EQ(common::Update_Option_Get(), c.opt);
    EXPECT_EQ(Center_Ini_Read("userinfo", "opt_tmp"), c.opt_tmp_after);
    if (c.opt_tmp && *c.opt_tmp) {
      EXPECT_EQ(plat::read_file(kIni).value_or(""), before) << "nothing written";
    }
  }
}

TEST(SettingsFile, UpdateOptionLetsPendingMessagesRunBeforeItReads) {
  TempMachine m;
  // The session provides the message queue that the posted write waits in.
  forms::VirtualSession session;
  Center_Ini_Write("userinfo", "opt", "1");
  // The option dialog's answer is still queued when the tray program asks for the option.
  forms::Post([] { Center_Ini_Write("userinfo", "opt", "3"); });
  // The file held 1 when the call was made. Reading before the queue ran would have returned 1 and
  // put that into opt_tmp.
  EXPECT_EQ(common::Update_Option_Get(), "3");
  EXPECT_EQ(Center_Ini_Read("userinfo", "opt_tmp"), "3");
}

}  // namespace
