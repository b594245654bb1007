// Parameter texts and command lines of silent setups.

#include <gtest/gtest.h>

#include "engine/modSilet_Par.h"
#include "engine/mod_Silent_Str.h"
#include "platform/file.h"
#include "engine_fixtures.h"

namespace {

using enginetest::Rig;

// Outer blanks are trimmed, each occurrence of a placeholder is replaced, and one without its
// closing percent sign stays as text.
TEST(SilentParams, PlaceholdersExpandWithoutRegardToCase) {
  Rig rig;
  // The folder must be absent at first, or its presence at the end would prove nothing.
  ASSERT_FALSE(plat::dir_exists("C:\\WINDOWS\\Temp"));
  // %windir% stands for the Temp folder under Windows, not for the Windows folder itself.
  // %InstPath% expands without a closing backslash, so "%InstPath%\a.log" gets exactly one.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  /s /f1%windir%\\setup.iss  ", "/s /f1C:\\WINDOWS\\Temp\\setup.iss"},
      {"%WinDir%;%WINDIR%", "C:\\WINDOWS\\Temp;C:\\WINDOWS\\Temp"},
      {"/log=%InstPath%\\a.log /d=%instpath%",
       "/log=C:\\Program Files\\Norvik\\update\\a.log /d=C:\\Program Files\\Norvik\\update"},
      {"%WINDIR", "%WINDIR"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Silent_Param_Expand(rig.e, c.in), c.out) << c.in;
  // The Temp folder exists afterwards, whether or not the text named it.
  EXPECT_TRUE(plat::dir_exists("C:\\WINDOWS\\Temp"));
}

TEST(SilentParams, TempFolderIsMadeEvenWithoutPlaceholders) {
  Rig rig;
  EXPECT_EQ(engine::Silent_Param_Expand(rig.e, "/quiet"), "/quiet");
  EXPECT_TRUE(plat::dir_exists("C:\\WINDOWS\\Temp"));
}

// The upgrade text is chosen only if the item has fileupchk 1 and the text is not empty; otherwise
// the normal parameters apply.
TEST(SilentParams, UpgradeParametersOnlyForMarkedItems) {
  Rig rig;
  // For an id listed twice the first item counts: TWICE has 0 and then 1, and gets /fresh.
  rig.write("up_list_1.xml",
            "<root><item id='UP' fileupchk='1'/><item id='NO' fileupchk='0'/><item id='NONE'/>"
            "<item id='TWICE' fileupchk='0'/><item id='TWICE' fileupchk='1'/></root>");
  // Ids match by exact case, so "up" does not find UP.
  struct Case {
    const char* id;
    const char* uppar;
    const char* chosen;
  } cases[] = {
      {"UP", "/upgrade", "/upgrade"},  {"UP", "", "/fresh"},         {"NO", "/upgrade", "/fresh"},
      {"NONE", "/upgrade", "/fresh"},  {"up", "/upgrade", "/fresh"}, {"MISSING", "/upgrade", "/fresh"},
      {"TWICE", "/upgrade", "/fresh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::Silent_Param_Choose(engine::Upgrade_Param_Check(rig.e, engine::kTrayItems, c.id), "/fresh",
                                          c.uppar),
              c.chosen)
        << c.id << " " << c.uppar;
  }
}

TEST(SilentParams, CommandLineQuotesTheSetupPath) {
  Rig rig;
  // Without the quotes, the blank in "Program Files" would end the program path too early.
  EXPECT_EQ(engine::Silent_Command_Line("C:\\Program Files\\Norvik\\update\\update\\X\\setup.exe", "/s"),
            "\"C:\\Program Files\\Norvik\\update\\update\\X\\setup.exe\" /s");
  // Parameters of blanks only: the path and one blank.
  EXPECT_EQ(engine::Silent_Command_Line("D:\\setup.exe", engine::Silent_Param_Expand(rig.e, "  ")),
            "\"D:\\setup.exe\" ");
  // The form without parameters ends at the closing quote, with no blank after it.
  EXPECT_EQ(engine::Setup_Command_Line("D:\\a b\\setup.exe"), "\"D:\\a b\\setup.exe\"");
}

}  // namespace
