// The cabinet expander stand-in, run as a process in a temporary machine: gcab cabinets of
// our own, and cabinets made by other tools (well-formed ones against cabextract, hostile
// ones under a time limit).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/events.h"
#include "platform/path.h"
#include "platform/process.h"
#include "programs.h"
#include "temp_machine.h"

// POSIX leaves the declaration of this variable to the program; run_in copies it to build the
// environment of the process it starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ncutest::TempMachine;

// Given to each poll in run_in, so it bounds the silence between two pieces of output and starts
// afresh whenever some arrive.
constexpr int kRunLimitMs = ncutest::kEventWaitMs;

// The defaults describe a run that never started: when the pipe or the spawn fails, run_in returns
// them with empty output, and a check of exited fails just as it does for a crash.
struct ProcessRun {
  bool exited = false;  // ended by itself with an exit code (no signal, no time-out)
  // Stays -1 when the process was ended by a signal, so it cannot be mistaken for a real exit
  // code, which lies between 0 and 255.
  int code = -1;
  // Standard output and standard error together, in the order written, because both go into one
  // pipe.
  std::string output;
};

// Starts a program with the machine's environment and a current folder, reads its output
// until it closes (the program ended) and reaps it; kills it by pid after the time limit.
ProcessRun run_in(const std::vector<std::string>& args, const std::string& win_cwd, const fs::path& host_cwd) {
  ProcessRun r;
  int out[2];
  // With O_CLOEXEC the two pipe descriptors close in the started program, while the copies that
  // dup2 makes at 1 and 2 stay open. A stray write end held elsewhere would keep the reading loop
  // from seeing the end of the output.
  if (::pipe2(out, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  // The folder changes before the program is executed, so a relative program path in args would be
  // looked up from host_cwd and not from the test's own folder.
  posix_spawn_file_actions_addchdir_np(&fa, host_cwd.c_str());
  std::vector<std::string> env_store;
  // An inherited NCU_CWD is dropped here, so the child finds at most the one added below. With two
  // entries of the same name, which one counts would depend on how the child looks it up.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("NCU_CWD=", 0) != 0) env_store.emplace_back(*e);
  if (!win_cwd.empty()) env_store.push_back("NCU_CWD=" + win_cwd);
  std::vector<char*> envp;
  // The pointers are taken once env_store is complete: a later push_back could move the strings
  // and leave the pointers dangling. The array must end with a null pointer, as must argv.
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  // posix_spawn wants writable char pointers and args is const, so the copies supply them and must
  // live until the call returns.
  std::vector<std::string> args_store = args;
  for (auto& a : args_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns an error number instead of setting errno, and takes argv[0] as a path without
  // searching PATH.
  const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return r;
  }
  pollfd p{out[0], POLLIN, 0};
  bool timed_out = false;
  // The loop ends when read returns 0, which happens once no write end is open. That is why the
  // parent closes its own write end before it gets here.
  for (;;) {
    const int n = ::poll(&p, 1, kRunLimitMs);
    if (n == 0) {
      timed_out = true;
      break;
    }
    char buf[4096];
    const ssize_t got = ::read(out[0], buf, sizeof buf);
    if (got <= 0) break;
    r.output.append(buf, static_cast<size_t>(got));
  }
  ::close(out[0]);
  // The kill comes before waitpid, which would otherwise block for as long as the hung program
  // lives. waitpid then removes the ended process in both cases, so no zombie stays behind.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A run that timed out counts as not ended by itself, even if the program ended just before the
  // kill and its status holds an exit code.
  r.exited = !timed_out && WIFEXITED(status);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Every file below a folder: relative path -> content.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // A missing folder gives an empty map, the same as a folder without files. The error_code
  // overloads keep the walk from throwing, and an error on the way ends it with what was collected
  // so far.
  if (!fs::is_directory(dir, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Folders leave no entry, so an empty folder goes unseen in comparisons made with this map;
    // all_paths is the one that shows it.
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    // Inserting an empty file sets the fail bit of ss, but str() still gives an empty string. The
    // stream is new for each file, so that state does not carry over.
    ss << in.rdbuf();
    out[fs::relative(it->path(), dir).string()] = ss.str();
  }
  return out;
}

// Every path below a folder, folders included.
std::vector<std::string> all_paths(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    out.push_back(fs::relative(it->path(), dir).string());
  // Directory order is unspecified; sorting lets two listings be compared element by element.
  std::sort(out.begin(), out.end());
  return out;
}

// The shell's own lookup gives exit status 0 when it finds the tool. Tests that depend on an
// outside tool use this to skip themselves instead of failing.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives each test a machine of its own with an empty work folder. Tests put a cabinet into that
// folder, call expand, and compare what written() or all_paths() finds there with what they
// expect.
class Extrac32Test : public ::testing::Test {
 protected:
  TempMachine machine_;
  const std::string work_ = "C:\\WINDOWS\\Temp\\work";
  fs::path work_host_;
  std::string exe_ = ncutest::bin_path("extrac32").string();

  void SetUp() override {
    work_host_ = machine_.host(work_);
    fs::create_directories(work_host_);
  }

  // The work folder is passed twice, as the Windows current folder and as the host's, so a bare
  // cabinet name is found there and members land there. The member may be a name or a pattern such
  // as *.*.
  ProcessRun expand(const std::string& cab, const std::string& member) {
    return run_in({exe_, cab, member}, work_, work_host_);
  }

  // A cabinet made by gcab from files (relative name -> content) at a host path.
  void make_cab(const fs::path& cab, const std::map<std::string, std::string>& files, bool compress) {
    // The sources lie outside the work folder, so written() does not count them.
    const fs::path src = machine_.root() / "gcab-src";
    fs::remove_all(src);
    // gcab runs inside the source folder and gets relative names, so a member is stored as
    // DATA/tool.ini without the host path. The cabinet path must therefore be absolute. Names are
    // put in single quotes, which allows spaces but not a single quote within a name.
    std::string cmd = "cd '" + src.string() + "' && gcab -c " + (compress ? "-z " : "") + "'" + cab.string() + "'";
    // The source folder comes into being only through these create_directories calls, so an empty
    // map would make the cd fail and with it the assertion below.
    for (const auto& [rel, bytes] : files) {
      fs::create_directories((src / rel).parent_path());
      std::ofstream(src / rel, std::ios::binary) << bytes;
      cmd += " '" + rel + "'";
    }
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    fs::remove_all(src);
  }

  // What the expander wrote: the work folder without the cabinets the test put there.
  std::map<std::string, std::string> written() {
    auto t = tree(work_host_);
    for (const char* input : {"in.cab", "page.cab", "NT-X10.cab", "data3.cab"}) t.erase(input);
    return t;
  }
};

TEST_F(Extrac32Test, MembersOfGcabCabinets) {
  if (!have("gcab")) GTEST_SKIP() << "gcab is not installed";
  const std::string catalogue = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>" + std::string(3000, 'u') +
                                "</root>";
  // The 70000 bytes of x.dll exceed two of a cabinet's 32768-byte data blocks, so expanding it has
  // to join several blocks.
  const std::map<std::string, std::string> files = {{"up_temp_tmp.xml", catalogue},
                                                    {"DATA/tool.ini", "[a]\r\nb=1\r\n"},
                                                    {"SYSTEM/x.dll", std::string(70000, 'x')}};
  struct Case {
    const char* name;
    const char* cab;  // as given on the command line
    const char* member;
    // An empty list also stands for exit code 1; a list with names stands for exit code 0.
    std::vector<std::string> expect;  // files written into the work folder
  };
  // The rows fix the matching rules: a member name is compared with regard to case, a backslash on
  // the command line finds a member stored under a folder, and a pattern without a folder finds
  // members inside folders.
  const Case cases[] = {
      {"one member", "NT-X10.cab", "up_temp_tmp.xml", {"up_temp_tmp.xml"}},
      {"full path of the cabinet", "C:\\WINDOWS\\Temp\\work\\NT-X10.cab", "up_temp_tmp.xml", {"up_temp_tmp.xml"}},
      {"member name differs in case", "NT-X10.cab", "UP_TEMP_TMP.XML", {}},
      {"member not in the cabinet", "NT-X10.cab", "up_temp_tmp_1.xml", {}},
      {"member in a folder", "NT-X10.cab", "DATA\\tool.ini", {"DATA/tool.ini"}},
      {"everything", "NT-X10.cab", "*.*", {"DATA/tool.ini", "SYSTEM/x.dll", "up_temp_tmp.xml"}},
      {"pattern", "NT-X10.cab", "*.ini", {"DATA/tool.ini"}},
      {"no such cabinet", "NONE.cab", "*.*", {}},
      {"not a cabinet", "page.cab", "up_temp_tmp.xml", {}},
  };
  for (const bool compress : {false, true}) {
    // Built outside the work folder because that folder is deleted before each case; a copy is put
    // back every time.
    const fs::path cab = machine_.root() / "NT-X10.cab";
    make_cab(cab, files, compress);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (compress ? " (compressed)" : " (stored)"));
      fs::remove_all(work_host_);
      fs::create_directories(work_host_);
      fs::copy_file(cab, work_host_ / "NT-X10.cab");
      std::ofstream(work_host_ / "page.cab") << "<html><body>404 Not Found</body></html>";
      const ProcessRun r = expand(c.cab, c.member);
      EXPECT_TRUE(r.exited) << r.output;
      EXPECT_EQ(r.code, c.expect.empty() ? 1 : 0) << r.output;
      std::map<std::string, std::string> expect;
      // at() throws for a name that is not in files, so a misspelt table entry fails the test. The
      // full maps are compared below, so a surplus file or wrong content fails too.
      for (const auto& rel : c.expect) expect[rel] = files.at(rel);
      EXPECT_EQ(written(), expect);
    }
  }
}

TEST_F(Extrac32Test, ReplacesFilesAndUsesExistingFoldersWhateverTheirCase) {
  if (!have("gcab")) GTEST_SKIP() << "gcab is not installed";
  make_cab(work_host_ / "data3.cab", {{"DATA/new.txt", "new"}, {"up_temp_tmp.xml", "<root/>"}}, true);
  fs::create_directories(work_host_ / "data");
  // The old text is longer than the new one: overwriting it without cutting the file first would
  // leave "new old old".
  std::ofstream(work_host_ / "data" / "new.txt") << "old old old";
  std::ofstream(work_host_ / "up_temp_tmp.xml") << "stale";
  const ProcessRun r = expand("data3.cab", "*.*");
  EXPECT_EQ(r.code, 0) << r.output;
  // The key is data/new.txt although the cabinet says DATA. A second folder made beside the
  // existing one would show up here as DATA/new.txt.
  EXPECT_EQ(written(), (std::map<std::string, std::string>{{"data/new.txt", "new"}, {"up_temp_tmp.xml", "<root/>"}}));
  // What it did is in the machine's event log.
  bool logged = false;
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "extrac32") {
      logged = true;
      EXPECT_EQ(plat::event_field(e, "cabinet"), "data3.cab");
      EXPECT_EQ(plat::event_field(e, "folder"), work_);
      // Files that replace an existing one count as written: both members did so here.
      EXPECT_EQ(plat::event_field(e, "written"), "2");
    }
  EXPECT_TRUE(logged);
}

// Device names are no files and are refused; a program it unpacked starts, as on Windows.
TEST_F(Extrac32Test, RefusesDeviceNamesAndWritesProgramsThatStart) {
  if (!have("gcab")) GTEST_SKIP() << "gcab is not installed";
  std::ifstream probe(ncutest::bin_path("winprobe"), std::ios::binary);
  std::stringstream program;
  program << probe.rdbuf();
  // Four members name devices, in different guises: bare, with an extension, inside a folder, and
  // in mixed case with a space before the dot. The other two must still be written, so a refusal
  // does not end the run.
  make_cab(work_host_ / "in.cab",
           {{"CON", "c"},
            {"nul.txt", "n"},
            {"DATA/LPT1.log", "l"},
            {"Com3 .txt", "3"},
            {"ok.txt", "ok"},
            {"setup.exe", program.str()}},
           true);
  const ProcessRun r = expand("in.cab", "*.*");
  EXPECT_TRUE(r.exited) << r.output;
  const auto got = written();
  // A size of 2 together with the two names below proves that no refused member was written under
  // some other name.
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(got.count("ok.txt"), 1u);
  EXPECT_EQ(got.count("setup.exe"), 1u);
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == "extrac32") {
      EXPECT_EQ(plat::event_field(e, "refused"), "4");
    }

  uint32_t error = 0;
  // An exit code of 4 can only come from the argument, so it shows that the unpacked program
  // really ran and was not merely created.
  plat::Process p = plat::start_process("\"" + work_ + "\\setup.exe\" -exit 4", plat::kShowHide, &error);
  ASSERT_TRUE(p.valid()) << "error " << error;
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(p.exit_code(), 4u);
}

TEST_F(Extrac32Test, WellFormedCabinetsExpandAsCabextractExpandsThem) {
  if (!have("cabextract")) GTEST_SKIP() << "cabextract is not installed";
  const fs::path data = fs::path(NCU_TESTDATA_DIR) / "cabs";
  for (const char* name : {"simple", "mixed", "mszip_lzx_qtm", "normal_255c_filename", "normal_2files_1folder",
                           "normal_2files_2folders", "dir", "case-ascii", "case-utf8", "encoding-latin1", "search"}) {
    SCOPED_TRACE(name);
    const fs::path cab = data / (std::string(name) + ".cab");
    ASSERT_TRUE(fs::exists(cab));
    fs::remove_all(work_host_);
    fs::create_directories(work_host_);
    // The reference lies outside the work folder and is emptied for each cabinet, as files left
    // from the one before would make the trees differ.
    const fs::path ref = machine_.root() / "reference";
    fs::remove_all(ref);
    fs::create_directories(ref);
    // Names not marked UTF-8 are in the machine's code page (1252 on this machine).
    const std::string cmd = "cabextract -q -e CP1252 -d '" + ref.string() + "' '" + cab.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    fs::copy_file(cab, work_host_ / "in.cab");
    const ProcessRun r = expand("in.cab", "*.*");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.output;
    const auto expected = tree(ref);
    // Without this check, two empty trees would be equal and the comparison would pass with
    // nothing expanded.
    EXPECT_FALSE(expected.empty());
    // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print the
    // contents of both trees.
    EXPECT_TRUE(written() == expected) << "files differ from cabextract's";
  }
}

TEST_F(Extrac32Test, HostileCabinetsNeitherCrashNorHangNorEscape) {
  const fs::path data = fs::path(NCU_TESTDATA_DIR) / "cabs";
  // The work folder sits two levels down, so names with ".." have somewhere to go.
  const std::vector<std::string> before = all_paths(machine_.root() / "drives");
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    const bool hostile = name.starts_with("bad_") || name.starts_with("cve-") || name.starts_with("partial") ||
                         name.starts_with("hidden-file") || name.starts_with("dirwalk");
    if (!hostile) continue;
    // The count checked after the loop guards against test data that was moved or renamed, with
    // which the loop would pass without running a single cabinet.
    ++seen;
    SCOPED_TRACE(name);
    fs::remove_all(work_host_);
    fs::create_directories(work_host_);
    fs::copy_file(entry.path(), work_host_ / "in.cab");
    // The exit code is left unchecked on purpose of the rule tested here: a damaged cabinet may be
    // refused or partly expanded, as long as the program ends by itself.
    const ProcessRun r = expand("in.cab", "*.*");
    EXPECT_TRUE(r.exited) << "crashed or hung: " << r.output;
    // Nothing beside the work folder changed, and inside it only plain, whole files.
    std::vector<std::string> now;
    for (const auto& p : all_paths(machine_.root() / "drives"))
      if (!p.starts_with("c/WINDOWS/Temp/work/")) now.push_back(p);
    EXPECT_EQ(now, before);
    for (const auto& p : all_paths(work_host_)) {
      EXPECT_EQ(p.find(".."), std::string::npos) << p;
      EXPECT_FALSE(p.starts_with(".extrac32-")) << "temporary file left: " << p;
    }
  }
  EXPECT_GE(seen, 10);
  // The member names of dirwalk-vulns.cab all try to leave the folder: none is written.
  fs::remove_all(work_host_);
  fs::create_directories(work_host_);
  fs::copy_file(data / "dirwalk-vulns.cab", work_host_ / "in.cab");
  expand("in.cab", "*.*");
  // all_paths lists folders as well, so even an empty folder made for a refused member would fail
  // this.
  EXPECT_EQ(all_paths(work_host_), std::vector<std::string>{"in.cab"});
}

}  // namespace
