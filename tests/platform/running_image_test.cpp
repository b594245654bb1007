/*
 * Checks that a file in use by a live process, be it the program file or a library it loaded,
 * refuses deletion and writing but accepts a rename, and that a failed file call leaves the
 * matching error code. The process tests put a built program on a TempMachine, start it hidden and
 * try file calls on its path. The lock belongs to the process, so deletion is tried again once it
 * has ended. plat::last_file_error is state shared by the file calls, and a later call may
 * overwrite it, so it is read directly after the call it describes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/file.h"
#include "platform/file_writer.h"
#include "platform/folder_copy.h"
#include "platform/process.h"
#include "platform/running_image.h"
#include "platform/winerror.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;
using ncutest::wait_until;

constexpr const char* kApp = "C:\\App\\app.exe";
constexpr const char* kNew = "C:\\App\\app.new";

// A stand-in program that runs until it is ended.
plat::Process start_running(const std::string& program, const std::string& args = "") {
  // The path is quoted so that a folder name with a space would stay one word of the command line;
  // args follow the fixed switches.
  plat::Process p = plat::start_process("\"" + program + "\" -class Running -caption Running " + args, plat::kShowHide);
  // ASSERT_TRUE returns without a value and cannot stand in a function that returns one, so a
  // failed start is only recorded and the caller goes on with an invalid process.
  EXPECT_TRUE(p.valid());
  return p;
}

TEST(RunningImage, ProgramFileOfALiveProcessCanOnlyBeRenamed) {
  TempMachine m;
  // Declared after the machine and so destroyed before it.
  ProcessReaper reaper;
  install_program(m, "winprobe", kApp);
  m.write(kNew, "new bytes");
  m.write("C:\\App\\readme.txt", "text");
  plat::Process p = start_running(kApp);
  // Precondition of the whole table: without a running process the first case would simply delete
  // the file.
  ASSERT_TRUE(plat::running_image(kApp));
  EXPECT_FALSE(plat::running_image(kNew));

  // Every way of changing the file's content or removing it fails as on Windows.
  struct Case {
    const char* what;
    // A callable, so nothing runs while the table is built; the folder copy needs C:\Other, which
    // is written only afterwards.
    std::function<bool()> op;
    long error;
  } cases[] = {
      {"delete", [] { return plat::delete_file(kApp); }, plat::ERROR_ACCESS_DENIED},
      {"write", [] { return plat::write_file(kApp, "x"); }, plat::ERROR_SHARING_VIOLATION},
      {"write_at", [] { return plat::write_at(kApp, 0, "x"); }, plat::ERROR_SHARING_VIOLATION},
      {"truncate", [] { return plat::truncate_file(kApp, 0); }, plat::ERROR_SHARING_VIOLATION},
      {"copy over", [] { return plat::copy_file(kNew, kApp, false); }, plat::ERROR_SHARING_VIOLATION},
      {"replace", [] { return plat::replace_file(kNew, kApp); }, plat::ERROR_ACCESS_DENIED},
      {"folder copy over", [] { return plat::copy_folder_over("C:\\Other", "C:\\App"); },
       plat::ERROR_SHARING_VIOLATION},
      {"folder rename", [] { return plat::rename_file("C:\\App", "C:\\App2"); }, plat::ERROR_ACCESS_DENIED},
  };
  // Carries the same name as the running program, so that copying C:\Other over C:\App meets the
  // locked file.
  m.write("C:\\Other\\app.exe", "other bytes");
  const auto before = plat::read_file(kApp);
  for (const auto& c : cases) {
    EXPECT_FALSE(c.op()) << c.what;
    // Must come before the read_file below, which is a file call too.
    EXPECT_EQ(plat::last_file_error(), c.error) << c.what;
    // Catches an operation that reports failure but has already cut or overwritten the content,
    // such as a truncate that checks the lock too late.
    EXPECT_EQ(plat::read_file(kApp), before) << c.what;
  }
  plat::FileWriter w;
  EXPECT_FALSE(w.open(kApp));
  EXPECT_TRUE(plat::file_exists(kNew)) << "a failed replace leaves its source";

  // A recursive delete removes everything else and keeps the running file.
  m.write("C:\\App\\sub\\data.ini", "x");
  // The result is false because one file had to stay, although the rest of the tree is gone.
  EXPECT_FALSE(plat::remove_tree("C:\\App"));
  EXPECT_TRUE(plat::file_exists(kApp));
  EXPECT_FALSE(plat::file_exists("C:\\App\\readme.txt"));
  EXPECT_FALSE(plat::dir_exists("C:\\App\\sub"));

  // Renaming works, and the rule goes with the file to its new name: the old name is free
  // for the new program, the renamed one stays locked while the process runs.
  m.write(kNew, "new bytes");
  // The recursive delete took app.new as well, which is why it is written again before the rename.
  ASSERT_TRUE(plat::rename_file(kApp, "C:\\App\\app.old"));
  EXPECT_TRUE(plat::running_image("C:\\App\\app.old"));
  // The same call failed in the table; it succeeds now because the rename left nothing at kApp.
  EXPECT_TRUE(plat::replace_file(kNew, kApp));
  // A success resets the code, so the error of an earlier failure does not linger.
  EXPECT_EQ(plat::last_file_error(), plat::ERROR_SUCCESS);
  // A file lies at the old path again, but it is not the one the process started from: the lock
  // does not stay with the name.
  EXPECT_FALSE(plat::running_image(kApp));
  EXPECT_FALSE(plat::delete_file("C:\\App\\app.old"));
  // Neither the rename nor the replacement ended the process or started a second one.
  EXPECT_EQ(plat::process_snapshot().size(), 1u);

  // Once the process has ended the file is an ordinary file.
  ASSERT_TRUE(p.terminate(0));
  // There is no wait after terminate, so the lock has to be gone by the time it returns.
  EXPECT_FALSE(plat::running_image("C:\\App\\app.old"));
  EXPECT_TRUE(plat::delete_file("C:\\App\\app.old"));
  EXPECT_TRUE(plat::remove_tree("C:\\App"));
}

TEST(RunningImage, OnlyTheFileThatRunsIsLocked) {
  TempMachine m;
  ProcessReaper reaper;
  // Two names of one built program are two files of the machine.
  install_program(m, "winprobe", "C:\\App\\tray.exe");
  install_program(m, "winprobe", "C:\\App\\main.exe");
  plat::Process p = start_running("C:\\App\\tray.exe");
  EXPECT_TRUE(plat::running_image("C:\\App\\tray.exe"));
  EXPECT_FALSE(plat::running_image("C:\\App\\main.exe"));
  EXPECT_TRUE(plat::delete_file("C:\\App\\main.exe"));

  // A program that ended leaves no lock behind, also while another copy of it runs.
  install_program(m, "winprobe", "C:\\App\\once.exe");
  plat::Process once = plat::start_process("C:\\App\\once.exe -exit 0", plat::kShowHide);
  // Without this wait the delete could come while once.exe still runs and be refused.
  ASSERT_TRUE(once.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(plat::delete_file("C:\\App\\once.exe"));
  EXPECT_TRUE(plat::running_image("C:\\App\\tray.exe"));
}

TEST(RunningImage, LoadedLibraryIsLockedUntilItsProcessEnds) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", kApp);
  const char* lib = "C:\\WINDOWS\\system32\\hwinstall.dll";
  // std::filesystem works on host paths, so m.host translates the machine path first.
  std::filesystem::copy_file(ncutest::bin_path("hwinstall.dll"), m.host(lib));
  plat::Process p = start_running(kApp, std::string("-load ") + lib);
  // A started process has not necessarily loaded the library yet; a delete tried before the event
  // could succeed and fail the test at random.
  ASSERT_TRUE(wait_until([] { return !events_of("winprobe", "action", "loaded").empty(); }));
  // Loaded, though it has no such export (127).
  EXPECT_EQ(plat::event_field(events_of("winprobe", "action", "loaded")[0], "error"), "127");
  EXPECT_TRUE(plat::running_image(lib));
  EXPECT_FALSE(plat::delete_file(lib));
  EXPECT_EQ(plat::last_file_error(), plat::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(plat::write_file(lib, "x"));
  // As with a program file, the lock allows the rename; the delete under the new name then has to
  // wait for the process to end.
  EXPECT_TRUE(plat::rename_file(lib, "C:\\WINDOWS\\system32\\hwinstall.old"));
  ASSERT_TRUE(p.terminate(0));
  EXPECT_TRUE(plat::delete_file("C:\\WINDOWS\\system32\\hwinstall.old"));
}

// The table separates a missing file in an existing folder (file not found) from a missing folder
// (path not found). The rename case names one path twice, so its target is sure to exist.
TEST(LastFileError, NamesTheCauseOfTheLastFailure) {
  TempMachine m;
  m.write("C:\\d\\ro.txt", "x");
  ASSERT_TRUE(plat::set_attributes("C:\\d\\ro.txt", plat::kAttrReadOnly));
  struct Case {
    const char* what;
    std::function<bool()> op;
    long error;
  } cases[] = {
      {"delete missing", [] { return plat::delete_file("C:\\d\\none.txt"); }, plat::ERROR_FILE_NOT_FOUND},
      {"write into a missing folder", [] { return plat::write_file("C:\\none\\x.txt", "x"); },
       plat::ERROR_PATH_NOT_FOUND},
      {"delete read-only", [] { return plat::delete_file("C:\\d\\ro.txt"); }, plat::ERROR_ACCESS_DENIED},
      {"write read-only", [] { return plat::write_file("C:\\d\\ro.txt", "y"); }, plat::ERROR_ACCESS_DENIED},
      {"rename onto a file", [] { return plat::rename_file("C:\\d\\ro.txt", "C:\\d\\ro.txt"); },
       plat::ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_EQ(plat::last_file_error(), c.error) << c.what;
  }
  EXPECT_TRUE(plat::write_file("C:\\d\\new.txt", "x"));
  EXPECT_EQ(plat::last_file_error(), plat::ERROR_SUCCESS);
}

}  // namespace
