// The machine hold (facts and hives read once while it lives), the kept folder listings of
// case-insensitive path lookups, and the replacing rename.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <fstream>

#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// Rewrites a hive file behind the registry's back, as another process would.
void rewrite_hive(const TempMachine& m, const std::string& text) {
  std::ofstream(m.root() / "registry" / "HKEY_LOCAL_MACHINE.txt", std::ios::trunc) << text;
}

bool key_opens(std::string_view sub) {
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, sub, plat::KEY_READ, k) != 0) return false;
  plat::reg_close_key(k);
  return true;
}

TEST(MachineHold, FactsAndHivesStayAsFirstReadUntilTheHoldEnds) {
  TempMachine m;
  m.set_fact("probe", "value", "32");
  ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Held]\n"));
  const std::string hive = plat::reg_export("HKEY_LOCAL_MACHINE\\SOFTWARE\\Held");
  {
    const plat::Machine_Hold hold;
    EXPECT_NE(plat::machine_hold_id(), 0u);
    EXPECT_EQ(plat::machine_fact("probe", "value"), "32");
    EXPECT_TRUE(key_opens("SOFTWARE\\Held"));

    // Another process changes both files: the hold still answers from what it read.
    m.set_fact("probe", "value", "64");
    rewrite_hive(m, "");
    EXPECT_EQ(plat::machine_fact("probe", "value"), "32");
    EXPECT_TRUE(key_opens("SOFTWARE\\Held"));

    // A change made through this process shows at once.
    ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Added]\n"));
    EXPECT_TRUE(key_opens("SOFTWARE\\Added"));

    {
      const plat::Machine_Hold inner;  // nested: the outer hold decides
      EXPECT_EQ(plat::machine_fact("probe", "value"), "32");
    }
    EXPECT_EQ(plat::machine_fact("probe", "value"), "32");
  }
  EXPECT_EQ(plat::machine_hold_id(), 0u);
  EXPECT_EQ(plat::machine_fact("probe", "value"), "64");
  rewrite_hive(m, "");
  EXPECT_FALSE(key_opens("SOFTWARE\\Added"));

  // A new hold looks at the files again.
  m.set_fact("probe", "value", "32");
  const plat::Machine_Hold again;
  EXPECT_EQ(plat::machine_fact("probe", "value"), "32");
}

// Waits until a folder's last change lies far enough back for its listing to be kept (the
// file system's own clock, which the virtual clock does not move).
void let_folder_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

TEST(Paths, FolderListingsFollowEveryChangeOfTheFolder) {
  TempMachine m;
  m.write("C:\\Lib\\Alpha.dll", "a");
  const auto lib = m.root() / "drives/c/Lib";
  let_folder_settle();
  // The first lookup of a name spelt otherwise reads the folder; the listing is kept.
  EXPECT_EQ(plat::host_path("C:\\LIB\\ALPHA.DLL"), lib / "Alpha.dll");
  EXPECT_EQ(plat::host_path("C:\\lib\\missing.dll"), lib / "missing.dll");

  // Entries added, renamed and removed afterwards are seen at once.
  m.write("C:\\Lib\\Beta.dll", "b");
  EXPECT_EQ(plat::host_path("C:\\LIB\\BETA.DLL"), lib / "Beta.dll");
  let_folder_settle();
  EXPECT_EQ(plat::host_path("C:\\lib\\beta.dll"), lib / "Beta.dll");
  ASSERT_TRUE(plat::rename_file("C:\\Lib\\Beta.dll", "C:\\Lib\\Gamma.dll"));
  EXPECT_EQ(plat::host_path("C:\\lib\\GAMMA.dll"), lib / "Gamma.dll");
  EXPECT_EQ(plat::host_path("C:\\lib\\BETA.dll"), lib / "BETA.dll");
  ASSERT_TRUE(plat::delete_file("C:\\Lib\\Gamma.dll"));
  EXPECT_FALSE(plat::file_exists("C:\\LIB\\GAMMA.DLL"));

  // A folder's times set back by a program do not bring an old listing back.
  let_folder_settle();
  EXPECT_EQ(plat::host_path("C:\\lib\\ALPHA.dll"), lib / "Alpha.dll");
  struct stat before {};
  ASSERT_EQ(::stat(lib.c_str(), &before), 0);
  m.write("C:\\Lib\\Delta.dll", "d");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, lib.c_str(), times, 0), 0);
  EXPECT_EQ(plat::host_path("C:\\lib\\DELTA.dll"), lib / "Delta.dll");

  // Changes in quick succession in a folder just made.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "C:\\Fresh\\File" + std::to_string(i) + ".txt";
    m.write(name, "x");
    EXPECT_TRUE(plat::file_exists(plat::ascii_upper(name))) << name;
  }
}

TEST(Files, ReplaceFileRenamesOverTheTargetInOneStep) {
  TempMachine m;
  m.write("C:\\d\\new.xml", "new");
  m.write("C:\\d\\list.xml", "old");
  ASSERT_TRUE(plat::set_attributes("C:\\d\\new.xml", plat::kAttrHidden));
  EXPECT_TRUE(plat::replace_file("C:\\D\\NEW.XML", "c:\\d\\LIST.xml"));
  EXPECT_EQ(plat::read_file("C:\\d\\list.xml"), "new");
  EXPECT_EQ(m.host("C:\\d\\list.xml"), m.root() / "drives/c/d/list.xml");  // the old name's case stays
  EXPECT_FALSE(plat::file_exists("C:\\d\\new.xml"));
  EXPECT_EQ(plat::get_attributes("C:\\d\\list.xml"), plat::kAttrHidden);  // its attributes went with it

  // No target yet: a plain rename.
  m.write("C:\\d\\a.xml", "a");
  EXPECT_TRUE(plat::replace_file("C:\\d\\a.xml", "C:\\d\\b.xml"));
  EXPECT_EQ(plat::read_file("C:\\d\\b.xml"), "a");

  // Refused: a missing source, a folder or a read-only file as target; nothing changes.
  EXPECT_FALSE(plat::replace_file("C:\\d\\none.xml", "C:\\d\\b.xml"));
  m.write("C:\\d\\c.xml", "c");
  ASSERT_TRUE(plat::make_dir("C:\\d\\sub"));
  EXPECT_FALSE(plat::replace_file("C:\\d\\c.xml", "C:\\d\\sub"));
  ASSERT_TRUE(plat::set_attributes("C:\\d\\b.xml", plat::kAttrReadOnly));
  EXPECT_FALSE(plat::replace_file("C:\\d\\c.xml", "C:\\d\\b.xml"));
  EXPECT_EQ(plat::read_file("C:\\d\\b.xml"), "a");
  EXPECT_EQ(plat::read_file("C:\\d\\c.xml"), "c");
}

}  // namespace
