#include "setuptools/shared/modPlace.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

void seed(const TempMachine& m) {
  m.write("C:\\work\\DATA\\a.exe", "new a");
  m.write("C:\\work\\DATA\\html\\b.htm", "new b");
  m.write("C:\\work\\DATA\\z.dll", "new z");
  m.write("C:\\app\\a.exe", "old a");
  m.write("C:\\app\\z.dll", "old z");
}

TEST(PlaceAll, AllOrNothing) {
  struct Case {
    const char* name;
    const char* block;  // a folder standing where one file must go
    bool read_only_target;
    bool placed;
  };
  const Case cases[] = {
      {"all placed", nullptr, false, true},
      {"read-only target replaced", nullptr, true, true},
      {"last target blocked", "C:\\app\\z.dll.place-new", false, false},
      {"target is a folder", "C:\\app\\html\\b.htm", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    seed(m);
    if (c.block) {
      ASSERT_TRUE(plat::make_dirs(c.block));
    }
    if (c.read_only_target) {
      ASSERT_TRUE(plat::set_attributes("C:\\app\\a.exe", plat::kAttrReadOnly));
    }
    const auto items = setuptools::Folder_Place_Items("C:\\work\\DATA", "C:\\app");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(setuptools::Files_Place_All(items), c.placed);
    EXPECT_EQ(plat::read_file("C:\\app\\a.exe"), c.placed ? "new a" : "old a");
    EXPECT_EQ(plat::read_file("C:\\app\\z.dll"), c.placed ? "new z" : "old z");
    EXPECT_EQ(plat::file_exists("C:\\app\\html\\b.htm"), c.placed);
    for (const char* left : {"C:\\app\\a.exe.place-old", "C:\\app\\a.exe.place-new", "C:\\app\\z.dll.place-old"})
      EXPECT_FALSE(plat::file_exists(left)) << left;
  }
}

}  // namespace
