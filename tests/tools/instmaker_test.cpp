/*
 * Runs the built ncu-instmaker through the shell and reads the packages it writes with the
 * installer's own trailer functions. One test gives a full set of actions and checks their order,
 * fields and bytes, then reuses the package as a base. The other checks that bad requests give the
 * expected exit code and leave no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "outside/installer/trailer.h"
#include "platform/hostfile.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Each argument is quoted by itself, so blanks, backslashes and tabs reach the tool unchanged. The
// tool's exit code comes back through rc.
std::string maker(const std::vector<std::string>& args, int& rc) {
  std::string cmd = ncutest::shell_quote(ncutest::bin_path("ncu-instmaker").string());
  for (const auto& a : args) cmd += " " + ncutest::shell_quote(a);
  return ncutest::run_command(cmd, rc);
}

TEST(InstallerMaker, WritesTheStandInWithItsActionsAndPrintsTheSize) {
  ncutest::TempMachine m;
  const fs::path dir = m.root() / "made";
  fs::create_directories(dir);
  // The length is explicit because of the zero byte: 5 + 1 + 5 = 11. Without it the string would
  // end at "inner", and the test could not show that binary content survives.
  ASSERT_TRUE(plat::host_replace(dir / "inner.bin", std::string("inner\0bytes", 11)));
  int rc = -1;
  const std::string out = maker({(dir / "pkg.exe").string(),
                                 "--file",
                                 "setup.exe",
                                 (dir / "inner.bin").string(),
                                 "--reg",
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\X",
                                 "Version",
                                 "2.0",
                                 "--dword",
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\X",
                                 "Count",
                                 "4",
                                 "--text",
                                 "C:\\t.txt",
                                 "two words",
                                 "--linger",
                                 "250",
                                 "--child",
                                 "other.exe /q",
                                 "--window",
                                 "Attention",
                                 "--exit",
                                 "9"},
                                rc);
  ASSERT_EQ(rc, 0) << out;
  const auto bytes = plat::host_read(dir / "pkg.exe");
  ASSERT_TRUE(bytes);
  // The tool prints only the size of the finished package, so scripts can use it directly.
  EXPECT_EQ(out, std::to_string(bytes->size()) + "\n");
  const auto actions = installer::trailer_read(*bytes);
  // The options above become actions in the order given: file, reg, dword, text, linger, child,
  // window, exit. The indexes below depend on that order.
  ASSERT_EQ(actions.size(), 8u);
  EXPECT_EQ(actions[0].verb, "file");
  EXPECT_EQ(actions[0].bytes, std::string("inner\0bytes", 11));
  // --reg takes key, name and value; the maker puts the type "sz" before the value, as it puts
  // "dword" at the same place for --dword.
  EXPECT_EQ(actions[1].fields, (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Version", "sz", "2.0"}));
  EXPECT_EQ(actions[2].fields[2], "dword");
  EXPECT_EQ(actions[3].bytes, "two words");
  EXPECT_EQ(actions[5].fields[0], "other.exe /q");
  EXPECT_EQ(actions[7].verb, "exit");
  // The program part is the stand-in of the build.
  EXPECT_EQ(installer::trailer_strip(*bytes), *plat::host_read(ncutest::bin_path("installer")));

  // A made installer as the base loses its old actions.
  const std::string again = maker({(dir / "b.exe").string(), "--base", (dir / "pkg.exe").string(), "--exit", "1"}, rc);
  ASSERT_EQ(rc, 0) << again;
  // Only the new exit action remains of the nine-or-fewer possible leftovers: the eight of pkg.exe
  // are gone.
  EXPECT_EQ(installer::trailer_read(*plat::host_read(dir / "b.exe")).size(), 1u);
}

TEST(InstallerMaker, RefusesWhatItCannotWrite) {
  ncutest::TempMachine m;
  const fs::path out = m.root() / "x.exe";
  struct Case {
    std::vector<std::string> args;
    // Exit code 2 is for a malformed command line: an unknown option, or --reg without its value.
    // Code 1 is for well-formed requests that cannot be carried out: a tab in a text, or an input
    // file that does not exist.
    int rc;
  } cases[] = {
      {{out.string(), "--bogus", "1"}, 2},
      {{out.string(), "--reg", "K", "N"}, 2},
      {{out.string(), "--window", "a\tb"}, 1},
      {{out.string(), "--file", "x", (m.root() / "missing").string()}, 1},
      {{out.string(), "--base", (m.root() / "missing").string()}, 1},
  };
  for (const auto& c : cases) {
    int rc = -1;
    const std::string text = maker(c.args, rc);
    EXPECT_EQ(rc, c.rc) << c.args[1] << ": " << text;
    // A refused request must not leave a partial package behind.
    EXPECT_FALSE(fs::exists(out)) << c.args[1];
  }
}

}  // namespace
