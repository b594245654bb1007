/*
 * Checks how plat::shell_execute treats programs, documents, packages and web addresses, and what
 * it returns and records. A program starts with its parameters and folder, a document is only
 * recorded, an .msi path goes to the installer, and an address is recorded without starting
 * anything. Results are read from two sides: the shell_open event of the call itself, and the
 * start event that the winprobe program writes or the process_start event. Since a started program
 * reports in its own time, the first test waits for its event before reading fields.
 */
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;
using ncutest::wait_until;

constexpr const char* kTool = "C:\\Program Files\\Norvik\\update\\taskend.exe";

TEST(ShellExecute, OpenStartsAProgramWithItsParametersInItsFolder) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", kTool);
  m.write("C:\\work\\x.txt", "");
  // Differs from C:\work, so the cwd check can tell an inherited folder from a given one.
  ASSERT_TRUE(plat::set_current_dir("C:\\WINDOWS"));
  struct Case {
    const char* verb;
    const char* parameters;
    // Empty means that the program starts in the caller's current folder.
    const char* folder;
    int show;
    const char* cwd;  // where the program started
  } cases[] = {
      {"open", "autopatch.exe,autopatch.exe-updcenter", "", plat::kShowDefault, "C:\\WINDOWS"},
      {"", "-a \"b c\"", "C:\\work", plat::kShowHide, "C:\\work"},
      {"OPEN", "", "C:\\work\\", plat::kShowNormalFocus, "C:\\work"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    // Start events of earlier cases stay in the log, so a new one shows only as a count above
    // this.
    const size_t before = events_of("winprobe", "action", "start").size();
    // As with the Windows call, values up to 32 are errors and a greater one means success.
    EXPECT_GT(plat::shell_execute(0, c.verb, kTool, c.parameters, c.folder, c.show), 32);
    std::vector<plat::EventFields> started;
    // The assignment inside the condition keeps the very list that satisfied it, so back() below
    // is the start of this case.
    ASSERT_TRUE(wait_until([&] { return (started = events_of("winprobe", "action", "start")).size() > before; }));
    // The parameters arrive as one unchanged text, with the quotes of "b c" still in it.
    EXPECT_EQ(plat::event_field(started.back(), "args"), c.parameters);
    EXPECT_EQ(plat::event_field(started.back(), "cwd"), c.cwd);
    EXPECT_EQ(plat::event_field(started.back(), "show"), plat::show_state_name(c.show));
    EXPECT_EQ(plat::event_field(started.back(), "program"), kTool);
    const auto logged = events_of("shell_open");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(plat::event_field(logged.back(), "file"), kTool);
    EXPECT_EQ(plat::event_field(logged.back(), "parameters"), c.parameters);
    EXPECT_EQ(plat::event_field(logged.back(), "folder"), c.folder);
  }
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS") << "the caller's current folder stays";
}

TEST(ShellExecute, FailuresAndDocuments) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", kTool);
  m.write("C:\\docs\\readme.txt", "x");
  // Has the name of a program but not the content, which must give a bad format and not a missing
  // file.
  m.write("C:\\docs\\fake.exe", "no program");
  struct Case {
    const char* verb;
    const char* file;
    const char* folder;
    // The exact code, since each kind of failure has to be told from the others.
    intptr_t result;
  } cases[] = {
      {"open", "C:\\docs\\readme.txt", "", plat::kShellDone},  // recorded for its viewer
      {"open", "C:\\docs\\missing.txt", "", plat::kShellFileNotFound},
      {"open", "C:\\docs\\missing.exe", "", plat::kShellFileNotFound},
      {"open", "C:\\docs\\fake.exe", "", plat::kShellBadFormat},
      {"open", kTool, "C:\\no\\such\\folder", plat::kShellPathNotFound},
      {"print", kTool, "", plat::kShellNoAssociation},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::shell_execute(0, c.verb, c.file, "", c.folder, plat::kShowNormalFocus), c.result) << c.file;
    const auto logged = events_of("shell_open");
    ASSERT_FALSE(logged.empty());
    // Failed calls are recorded too, with the code as decimal text.
    EXPECT_EQ(plat::event_field(logged.back(), "result"), std::to_string(c.result)) << c.file;
  }
  // Two cases name the real program, one with a missing folder and one with the verb print;
  // neither may fall back to starting it.
  EXPECT_TRUE(events_of("winprobe", "action", "start").empty()) << "nothing was started";
}

// An address opens in the browser outside the machine whatever it ends with: an address that
// ends like a package or a program, or that folds to the path of one on the machine, never
// reaches the installer, a program or the file system.
TEST(ShellExecute, AddressesOpenOutsideWhateverTheyEndWith) {
  TempMachine m;
  ProcessReaper reaper;
  // An installer that can really start, so an address mistaken for a package would leave a
  // process_start event.
  install_program(m, "winprobe", "C:\\WINDOWS\\system32\\msiexec.exe");
  install_program(m, "winprobe", kTool);
  // Target for the folding addresses. In the first one four ".." steps follow three parts (http:,
  // updates.example and ?), so read as a path it climbs past its own start and ends at evil.msi.
  m.write("C:\\evil.msi", "package");
  m.write("C:\\setup.msi", "package");
  const char* addresses[] = {
      "http://updates.example/?/../../../../evil.msi",
      "http://host/setup.msi",
      "https://x/a.exe",
      "HTTP://updates.example/../../../../Program Files/Norvik/update/taskend.exe",
      "http:\\\\updates.example\\?\\..\\..\\..\\..\\evil.msi",
      "http:..\\..\\evil.msi",
      "mailto:a@b.example?x=/evil.msi",
  };
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(plat::shell_execute(0, "open", address, "", "", plat::kShowNormalFocus), plat::kShellDone);
    const auto logged = events_of("shell_open");
    ASSERT_FALSE(logged.empty());
    // The address is recorded letter for letter: no folded dots, turned slashes or lowered HTTP.
    EXPECT_EQ(plat::event_field(logged.back(), "file"), address);
    EXPECT_EQ(plat::event_field(logged.back(), "result"), std::to_string(plat::kShellDone));
  }
  EXPECT_TRUE(events_of("process_start").empty()) << "nothing was started";
  // A package by its path still opens in the installer.
  EXPECT_EQ(plat::shell_execute(0, "open", "C:\\setup.msi", "", "", plat::kShowNormalFocus), plat::kShellDone);
  const auto started = events_of("process_start");
  // Also the counter-check for the addresses: the same installer does start here, so the empty log
  // above was not due to the setup.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(plat::event_field(started[0], "command"), "\"C:\\WINDOWS\\system32\\msiexec.exe\" /i \"C:\\setup.msi\"");
}

}  // namespace
