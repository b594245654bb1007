#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/temp_folder.h"
#include "temp_machine.h"

namespace {

TEST(PrivateTempDir, EachFolderIsNewUnderTheWindowsTempAndGoesWithItsContent) {
  ncutest::TempMachine m;
  // The Temp folder is made when the machine has none yet.
  ASSERT_FALSE(plat::dir_exists("C:\\WINDOWS\\Temp"));
  std::set<std::string> seen;
  std::string kept;
  {
    plat::PrivateTempDir a("ncu");
    plat::PrivateTempDir b("ncu");
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    EXPECT_NE(a.path(), b.path());
    for (const auto* d : {&a, &b}) {
      EXPECT_TRUE(plat::iequals(plat::win_parent(d->path()), "C:\\WINDOWS\\Temp")) << d->path();
      EXPECT_EQ(plat::win_file_name(d->path()).rfind("ncu", 0), 0u) << d->path();
      EXPECT_TRUE(plat::dir_exists(d->path()));
    }
    m.write(a.path() + "\\sub\\setup.exe", "x");
    kept = a.path();
  }
  EXPECT_FALSE(plat::dir_exists(kept));
  EXPECT_TRUE(plat::dir_exists("C:\\WINDOWS\\Temp"));
  // Many in a row never share a name.
  for (int i = 0; i < 50; ++i) {
    const std::string d = plat::make_private_temp_dir("x");
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(seen.insert(d).second) << d;
  }
}

TEST(PrivateTempDir, NoFolderWhenTheTempFolderCannotBeMade) {
  ncutest::TempMachine m;
  // A file where the Temp folder belongs: nothing can be made below it.
  m.write("C:\\WINDOWS\\Temp", "not a folder");
  plat::PrivateTempDir d("ncu");
  EXPECT_FALSE(d.valid());
  EXPECT_EQ(d.path(), "");
}

}  // namespace
