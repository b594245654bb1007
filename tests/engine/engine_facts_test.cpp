/*
 * Loads the engine's facts on two temporary machines, a 64-bit one with an install path and a
 * driver list and a Korean one with neither, and checks the fields that result.
 */
#include <gtest/gtest.h>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "engine/engine.h"
#include "engine_fixtures.h"

using namespace engine;

namespace {

TEST(EngineFacts, LoadedAsTheTrayProgramLoadsThem) {
  {
    ncutest::TempMachine m;  // English XP Professional, 64-bit, SP1
    // XP for x64 is Windows version 5.2, so minor 2 with 64 bits must still give an XP code.
    m.set_fact("system", "minor", "2");
    m.set_fact("system", "bits", "64");
    m.set_fact("system", "service_pack", "1");
    m.set_fact("system", "tablet_pc", "1");
    ASSERT_TRUE(common::Center_Ini_Write("autoplay", "inst_path", "D:\\Norvik\\"));
    // The model, subsystem number and single device expected below match this list.
    m.write("D:\\Norvik\\driver.xml",
            enginetest::Driver_Xml({{"USB\\VID_0A5C&PID_2110", "1.0", ""}}, "NT-X10", "ABCD1234"));
    Engine e;
    Engine_Facts_Load(e);
    EXPECT_EQ(e.Windows_Dir, "C:\\WINDOWS");
    EXPECT_EQ(e.Os_Code, "XP-PRO64-SP1");
    // On 64-bit Windows the 32-bit system files are in SysWOW64 and the native ones in system32.
    EXPECT_EQ(e.System_Dir, "C:\\WINDOWS\\SysWOW64");
    EXPECT_EQ(e.System64_Dir, "C:\\WINDOWS\\system32");
    EXPECT_EQ(e.Inst_Path, "D:\\Norvik\\");
    EXPECT_EQ(e.Lang_Code, "0009");
    EXPECT_EQ(e.Ui_Lang, "0009");
    EXPECT_EQ(e.Machine_Kind, "T");
    EXPECT_EQ(e.Model_Name, "NT-X10");
    EXPECT_EQ(e.SubSys_No, "ABCD1234");
    ASSERT_EQ(e.Devices.size(), 1u);
  }
  {
    ncutest::TempMachine m(ncutest::kKoreanNotebook);  // a Korean user on an English Windows
    // 1033 is 0x0409, whose primary language is 9, hence Ui_Lang 0009 beside the user's 0012.
    m.set_fact("system", "ui_lang", "1033");
    common::App_Path_Set("C:\\Program Files\\Norvik");
    Engine e;
    Engine_Facts_Load(e);
    common::App_Path_Set("");
    EXPECT_EQ(e.Os_Code, "XP-HOME-SP2");
    EXPECT_EQ(e.System_Dir, "C:\\WINDOWS\\system32");
    EXPECT_EQ(e.System64_Dir, "");
    // The folder was set without a closing backslash; the loaded path has one.
    EXPECT_EQ(e.Inst_Path, "C:\\Program Files\\Norvik\\");  // no inst_path: the program folder
    EXPECT_EQ(e.Lang_Code, "0012");
    EXPECT_EQ(e.Ui_Lang, "0009");
    EXPECT_EQ(e.Machine_Kind, "D");  // no device-install library in the program folder
    EXPECT_TRUE(e.Devices.empty());
  }
}

}  // namespace
