// The machine folder under any spelling, and processes as Windows runs them: any file of the
// machine may be started, an exit code reads the same through every handle, and a child
// may be started in a folder of its own.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;

// Sets NCU_MACHINE to a spelling for the life of the object, run from a host folder.
struct Spelling {
  std::string old;
  fs::path old_cwd = fs::current_path();
  Spelling(const fs::path& cwd, const std::string& spelled) {
    old = std::getenv("NCU_MACHINE");
    fs::current_path(cwd);
    ::setenv("NCU_MACHINE", spelled.c_str(), 1);
  }
  ~Spelling() {
    ::setenv("NCU_MACHINE", old.c_str(), 1);
    fs::current_path(old_cwd);
  }
};

TEST(MachineRoot, EverySpellingIsOneRoot) {
  TempMachine m;
  const fs::path root = m.root();
  const fs::path parent = root.parent_path();
  const std::string name = root.filename().string();
  fs::create_symlink(root, parent / (name + "-link"));
  const std::string spellings[] = {root.string(),     root.string() + "/",  name,
                                   "./" + name + "/", name + "/../" + name, name + "-link"};
  for (const auto& s : spellings) {
    Spelling sp(parent, s);
    EXPECT_EQ(plat::machine_root(), fs::canonical(root)) << s;
  }
  fs::remove(parent / (name + "-link"));
}

// Two processes naming the machine differently still share its locks: no write is lost.
TEST(MachineRoot, TwoSpellingsShareTheLocks) {
  TempMachine m;
  const char* ini = "C:\\WINDOWS\\race.ini";
  constexpr int kWrites = 300;
  const fs::path parent = m.root().parent_path();
  const std::string spellings[] = {m.root().string(), "./" + m.root().filename().string() + "/"};
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      if (::chdir(parent.c_str()) != 0) ::_exit(2);
      ::setenv("NCU_MACHINE", spellings[k].c_str(), 1);
      for (int i = 0; i < kWrites; ++i)
        if (!plat::write_private_profile_string("race", "k" + std::to_string(k) + "_" + std::to_string(i), "v", ini))
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(plat::get_private_profile_keys("race", ini).size(), 2u * kWrites);
}

// Windows has no execute bit: a program the machine copied (as a download or an unpacked
// member arrives) starts like any other; a file that holds no program does not.
TEST(StartAnyFile, ProgramsTheMachineWroteStart) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\bin\\probe.exe");
  ASSERT_TRUE(plat::make_dirs("C:\\update\\X1"));
  ASSERT_TRUE(plat::copy_file("C:\\bin\\probe.exe", "C:\\update\\X1\\setup.exe"));
  ASSERT_TRUE(plat::write_file("C:\\update\\X1\\readme.exe", "not a program"));
  uint32_t error = 0;
  plat::Process p = plat::start_process("\"C:\\update\\X1\\setup.exe\" -exit 7", plat::kShowHide, &error);
  ASSERT_TRUE(p.valid()) << "error " << error;
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(p.exit_code(), 7u);
  plat::Process bad = plat::start_process("C:\\update\\X1\\readme.exe", plat::kShowHide, &error);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(error, plat::kErrorBadExeFormat);
}

// A process that did not start the program, waiting on it by its id, reads the same exit
// code as the parent that reaps it: from exit_process and from a return out of main.
TEST(ExitCodes, EveryHandleReadsTheSameCode) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\bin\\probe.exe");
  struct Case {
    const char* command;
    uint32_t code;
  } cases[] = {
      {"C:\\bin\\probe.exe -exit 5 -sleep 300", 5},
      {"C:\\bin\\probe.exe -exit 3010 -sleep 300", 3010},
      {"C:\\bin\\probe.exe -exit 0 -sleep 300", 0},
      {"C:\\bin\\probe.exe -exit 6 -sleep 300 -return", 6},
      {"C:\\bin\\probe.exe -exit 1641 -sleep 300 -return", 1641},
  };
  for (const auto& c : cases) {
    // A forked helper is the parent: it starts the program, reports its pid, reaps it and
    // reports the code it read. This process only opens the program by its id.
    int to_us[2];
    ASSERT_EQ(::pipe(to_us), 0);
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      ::close(to_us[0]);
      plat::Process p = plat::start_process(c.command, plat::kShowHide);
      const int pid = p.pid();
      if (::write(to_us[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
      p.wait(plat::kInfinite);
      const uint32_t code = p.exit_code();
      if (::write(to_us[1], &code, sizeof code) != sizeof code) ::_exit(1);
      ::_exit(0);
    }
    ::close(to_us[1]);
    int pid = 0;
    ASSERT_EQ(::read(to_us[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ASSERT_GT(pid, 0) << c.command;
    plat::Process mine = plat::open_process(pid);
    uint32_t parents = 0;
    ASSERT_EQ(::read(to_us[0], &parents, sizeof parents), static_cast<ssize_t>(sizeof parents));
    ::close(to_us[0]);
    ASSERT_EQ(::waitpid(helper, nullptr, 0), helper);
    EXPECT_EQ(parents, c.code) << c.command;
    ASSERT_TRUE(mine.valid()) << c.command;
    ASSERT_TRUE(mine.wait(ncutest::kEventWaitMs));
    EXPECT_EQ(mine.exit_code(), c.code) << c.command;
  }
}

// A child started in a folder of its own starts there; the parent's current drive and the
// folder of every drive stay as they were.
TEST(StartProcessIn, TheChildsFolderLeavesOursAlone) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "winprobe", "C:\\Program Files\\Tool\\probe.exe");
  fs::create_directories(m.root() / "drives/d/work");
  ASSERT_TRUE(plat::set_current_dir("C:\\WINDOWS"));
  ASSERT_TRUE(plat::set_current_drive('D'));
  ASSERT_TRUE(plat::set_current_dir("D:\\work"));
  plat::Process p = plat::start_process_in("\"C:\\Program Files\\Tool\\probe.exe\"", plat::kShowHide,
                                           "C:\\Program Files\\Tool");
  ASSERT_TRUE(p.valid());
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  const auto started = ncutest::events_of("winprobe", "action", "start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(plat::event_field(started[0], "cwd"), "C:\\Program Files\\Tool");
  EXPECT_EQ(plat::current_dir(), "D:\\work");
  ASSERT_TRUE(plat::set_current_drive('C'));
  EXPECT_EQ(plat::current_dir(), "C:\\WINDOWS");
  uint32_t error = 0;
  EXPECT_FALSE(
      plat::start_process_in("C:\\Program Files\\Tool\\probe.exe", plat::kShowHide, "C:\\nowhere", &error).valid());
  EXPECT_EQ(error, plat::kErrorDirectory);
}

}  // namespace
