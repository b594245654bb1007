/*
 * Seeds a temporary machine with new files under DATA and older copies under C:\app, then checks
 * that placing is all or nothing. Folder_Place_Items turns the source folder into a list of items,
 * and Files_Place_All must either swap in every one or leave C:\app with its old contents. Each
 * case sets up its obstacle after seeding and before the placing, on a machine of its own, so no
 * case sees what another left.
 */
#include "setuptools/shared/modPlace.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// a.exe and z.dll have an old copy to replace, while html\b.htm has none. One run therefore covers
// both replacing a file and creating one in a subfolder that may not exist yet.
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
    // Three files were seeded, one of them in a subfolder, so the walk must go into folders and
    // must not list the html folder as an item of its own.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(setuptools::Files_Place_All(items), c.placed);
    EXPECT_EQ(plat::read_file("C:\\app\\a.exe"), c.placed ? "new a" : "old a");
    EXPECT_EQ(plat::read_file("C:\\app\\z.dll"), c.placed ? "new z" : "old z");
    // In the last case a folder stands at this name, so the check relies on file_exists not
    // counting a folder as a file.
    EXPECT_EQ(plat::file_exists("C:\\app\\html\\b.htm"), c.placed);
    for (const char* left : {"C:\\app\\a.exe.place-old", "C:\\app\\a.exe.place-new", "C:\\app\\z.dll.place-old"})
      EXPECT_FALSE(plat::file_exists(left)) << left;
  }
}

// An old file that cannot be moved aside (a leftover folder or a program still running under
// the aside name) stops the placing; whatever was swapped before goes back, and the files
// the installation keeps are never deleted on the way.
TEST(PlaceAll, AnOldFileThatCannotGoAsideIsKept) {
  struct Case {
    const char* name;
    const char* aside_folder;   // a folder left at the aside name
    const char* aside_running;  // a program running from the aside name
  };
  const Case cases[] = {
      {"first target's aside name is a folder", "C:\\app\\a.exe.place-old", nullptr},
      {"last target's aside name is a folder", "C:\\app\\z.dll.place-old", nullptr},
      {"last target's aside name is a running program", nullptr, "C:\\app\\z.dll.place-old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    // Declared after m, so it is destroyed first and its cleanup runs while the machine still
    // exists.
    ncutest::ProcessReaper reaper;
    seed(m);
    if (c.aside_folder) {
      ASSERT_TRUE(plat::make_dirs(c.aside_folder));
    }
    if (c.aside_running) {
      ncutest::install_program(m, "winprobe", c.aside_running);
      const plat::Process p = plat::start_process("\"" + std::string(c.aside_running) +
                                                      "\" -class Running -caption Running",
                                                  plat::kShowHide);
      ASSERT_TRUE(p.valid());
    }
    const auto items = setuptools::Folder_Place_Items("C:\\work\\DATA", "C:\\app");
    EXPECT_FALSE(setuptools::Files_Place_All(items));
    EXPECT_EQ(plat::read_file("C:\\app\\a.exe"), "old a");
    EXPECT_EQ(plat::read_file("C:\\app\\z.dll"), "old z");
    // This target had no old copy, so undoing the placing means that it is absent again, not that
    // something is restored.
    EXPECT_FALSE(plat::file_exists("C:\\app\\html\\b.htm"));
    // Only the place-new names are checked, because in these cases the obstacle itself still
    // stands at a place-old name.
    for (const char* left : {"C:\\app\\a.exe.place-new", "C:\\app\\z.dll.place-new", "C:\\app\\html\\b.htm.place-new"})
      EXPECT_FALSE(plat::file_exists(left)) << left;
  }
}

}  // namespace
