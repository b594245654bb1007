// The command lines of the tools and scripts: --help and -h give the usage on standard output
// and exit 0; an option a tool does not know gives the usage on standard error and a failure;
// and an option is never taken for the name of a file or folder to make.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

struct Command {
  std::string name;
  std::string path;
  bool refuses_unknown = true;  // false where the arguments go on to another program
};

std::vector<Command> commands() {
  std::vector<Command> out;
  for (const char* tool : {"ncumachine", "ncu-instmaker", "ncu-pagerun", "ncuscramble", "ncuskins", "ncu-updserver",
                           "ncu-gallery", "ncu-mainpages", "ncu-traywindows", "ncu-agentwindows", "ncu-checklist",
                           "ncu-mainwindows", "ncu-trayroad", "winprobe"}) {
    const fs::path p = ncutest::bin_path(tool);
    // The window tools are built only where the display backend is.
    if (fs::exists(p)) out.push_back({tool, p.string(), std::string(tool) != "winprobe"});
  }
  const fs::path scripts = fs::path(NCU_SOURCE_DIR) / "scripts";
  for (const char* script : {"check-format", "demo", "deps", "make-installers", "with-display"})
    out.push_back({std::string("scripts/") + script, (scripts / script).string()});
  // Its further arguments are ctest's, so only its own --help is checked.
  out.push_back({"scripts/test", (scripts / "test").string(), false});
  return out;
}

// Runs the command in `dir` with NCU_MACHINE unset; `keep` selects the stream kept ("1" for
// standard output, "2" for standard error).
std::string run_in(const fs::path& dir, const Command& c, const std::string& args, const char* keep, int& rc) {
  const std::string drop = std::string(keep) == "1" ? "2>/dev/null" : "2>&1 >/dev/null";
  return ncutest::run_command("(cd " + ncutest::shell_quote(dir.string()) + " && env -u NCU_MACHINE " +
                                  ncutest::shell_quote(c.path) + " " + args + " " + drop + ")",
                              rc);
}

TEST(CommandLines, HelpIsTheUsageAndAnUnknownOptionFails) {
  ncutest::TempMachine m;
  const fs::path dir = m.root() / "cwd";
  fs::create_directories(dir);
  for (const auto& c : commands()) {
    SCOPED_TRACE(c.name);
    for (const char* help : {"--help", "-h"}) {
      int rc = -1;
      const std::string out = run_in(dir, c, help, "1", rc);
      EXPECT_EQ(rc, 0) << help;
      EXPECT_EQ(out.rfind("usage:", 0), 0u) << help << ": " << out;
    }
    if (c.refuses_unknown) {
      int rc = -1;
      const std::string err = run_in(dir, c, "--no-such-option", "2", rc);
      EXPECT_NE(rc, 0);
      EXPECT_NE(err.find("usage:"), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "the command made " << fs::directory_iterator(dir)->path();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

// Where a tool takes a file or folder name, an option in its place is refused and nothing is
// made under that name.
TEST(CommandLines, AnOptionIsNeverTakenForAName) {
  ncutest::TempMachine m;
  const fs::path dir = m.root() / "cwd";
  fs::create_directories(dir);
  struct Case {
    const char* tool;
    const char* args;
  };
  const Case cases[] = {
      {"ncuskins", "-x"},
      {"ncuskins", "out -t"},
      {"ncu-instmaker", "-o --exit 1"},
      {"ncuscramble", "-in out"},
      {"ncumachine", "create -d x"},
      {"ncumachine", "-m -d facts"},
      {"ncu-updserver", "--root . --log -l"},
      {"ncu-pagerun", "-p"},
      {"ncu-gallery", "--screenshots -s"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.tool) + " " + k.args);
    const fs::path p = ncutest::bin_path(k.tool);
    if (!fs::exists(p)) continue;
    int rc = -1;
    const std::string err = run_in(dir, {k.tool, p.string()}, k.args, "2", rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(err.find("usage:"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(dir)) << "made " << fs::directory_iterator(dir)->path();
  }
}

}  // namespace
