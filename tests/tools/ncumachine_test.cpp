
/*
 * Runs the built ncumachine program through the shell and checks its output, its exit code and the
 * machine folder it leaves. Tests that create a machine let the tool fill a fresh folder and then
 * point this process at it with plat::set_machine_root, so that the plat functions read the very
 * files the tool wrote. Checking from both sides shows that the tool's report and the real state
 * agree. The machine root is state of the whole process, so it has to be set before anything is
 * read through plat.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/App_Path.h"
#include "common/frmwait.h"
#include "common/txt_con.h"
#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "installers.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// The code starts at -1, so a result that was never filled in cannot pass for success.
struct ToolRun {
  int rc = -1;
  std::string out;  // standard output and error
};

// Wraps a string for the shell. Inside single quotes only the quote itself needs care: it closes
// the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the machine tool to its end; NCU_MACHINE is dropped unless the arguments bring -m.
ToolRun tool(const std::vector<std::string>& args, const std::string& env = "env -u NCU_MACHINE") {
  // env goes in front unquoted because it is itself a command with arguments, such as "env
  // NCU_MACHINE='/tmp/x'" for tests that name the machine by environment instead of -m.
  std::string cmd = env + " " + quote(ncutest::bin_path("ncumachine").string());
  for (const auto& a : args) cmd += " " + quote(a);
  ToolRun r;
  r.out = ncutest::run_command(cmd, r.rc);
  return r;
}

// An empty folder for a new machine; NCU_MACHINE points at it once the tool made it.
struct NewMachineDir {
  // Must stay declared before dir, whose initializer calls scratch.root().
  ncutest::TempMachine scratch;  // keeps NCU_MACHINE of the test process restored
  fs::path dir = scratch.root() / "made";
};

// Plain substring search, case-sensitive; an empty part is found in any string.
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// What the installer leaves in the settings file and the registry of the sample profiles: the
// model is the one its CD applied to.
std::string Seeded_Settings(const std::string& model) {
  // Compared byte for byte, so the order of sections and keys and the CRLF line ends are part of
  // what is expected.
  return "[autoplay]\r\ninst_path=C:\\Program Files\\Norvik\\update\\\r\n"
         "autodir=C:\\Program Files\\Norvik\\update\\\r\n"
         "[userinfo]\r\nfilever=1.0.0.0\r\nguid={6E1F4C2A-58B3-4D7E-9A10-3C5B7D9E2F41}\r\napplymodel=" +
         model + "\r\n";
}
constexpr const char* kUninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{6E1F4C2A-58B3-4D7E-9A10-3C5B7D9E2F41}";

// Creates two profiles that differ in code page, rights and model, then compares what plat reads
// from the folder with what the tool's facts and reg commands print.
TEST(MachineTool, CreatesEachProfileWithItsFactsFoldersAndSettings) {
  struct Case {
    const char* profile;
    const char* codepage;
    const char* admin;
    const char* model;
  };
  for (const Case& c :
       {Case{"korean-notebook", "949", "0", "NT-R560"}, Case{"english-desktop", "1252", "1", "DM-Z40"}}) {
    NewMachineDir m;
    const ToolRun made = tool({"create", m.dir.string(), c.profile});
    ASSERT_EQ(made.rc, 0) << made.out;
    // Until this call the process still looks at the scratch machine, whose facts are different.
    plat::set_machine_root(m.dir);
    EXPECT_EQ(plat::machine_fact("system", "codepage"), c.codepage);
    EXPECT_EQ(plat::machine_fact("user", "admin"), c.admin);
    for (const char* d : {"C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Program Files\\Norvik\\update"})
      EXPECT_TRUE(plat::dir_exists(d)) << c.profile << " " << d;
    // These folders belong to the host side and have no Windows path, so they are checked
    // directly.
    for (const char* d : {"registry", "devices", "run"}) EXPECT_TRUE(fs::is_directory(m.dir / d)) << d;
    EXPECT_EQ(plat::read_file("C:\\WINDOWS\\norvikcenter.ini").value_or(""), Seeded_Settings(c.model));
    EXPECT_TRUE(contains(plat::reg_export(kUninstallKey), "\"DisplayVersion\"=\"1.0.0.0\"")) << c.profile;

    const ToolRun facts = tool({"-m", m.dir.string(), "facts"});
    ASSERT_EQ(facts.rc, 0) << facts.out;
    // The padding belongs to the expected text: labels are filled with blanks to a fixed column.
    // The closing newline keeps a longer value from matching.
    EXPECT_TRUE(contains(facts.out, std::string("code page       ") + c.codepage + "\n")) << facts.out;
    EXPECT_TRUE(contains(facts.out, "install folder  C:\\Program Files\\Norvik\\update\\\n")) << facts.out;
    EXPECT_TRUE(contains(facts.out, std::string("[user] admin = ") + c.admin + "\n")) << facts.out;

    const ToolRun reg = tool({"-m", m.dir.string(), "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT"});
    EXPECT_EQ(reg.rc, 0) << reg.out;
    // The key asked for is the parent of the one holding the build number, so this also shows that
    // the export includes subkeys.
    EXPECT_TRUE(contains(reg.out, "\"CurrentBuildNumber\"=\"2600\"\n")) << reg.out;
  }
}

// The 64-bit profile: both system folders exist, our (32-bit) programs see SysWOW64 as their
// system32 and the Wow6432Node branch as HKLM\SOFTWARE, and the installed cabinet expander
// is where the engine looks for it (the WOW64 system folder).
TEST(MachineTool, SixtyFourBitProfileIsA64BitWindowsForOurPrograms) {
  // The checks come in two kinds: paths below m.dir show where a file really lies, while plat
  // paths show what a 32-bit program sees.
  NewMachineDir m;
  const ToolRun made = tool({"create", m.dir.string(), "english-lh64"});
  ASSERT_EQ(made.rc, 0) << made.out;
  // Here the machine is named by the environment instead of -m; the tool accepts both.
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  const ToolRun installed = tool({"install"}, env);
  ASSERT_EQ(installed.rc, 0) << installed.out;
  plat::set_machine_root(m.dir);
  EXPECT_EQ(plat::machine_fact_int("system", "bits"), 64);
  EXPECT_EQ(plat::machine_fact_int("system", "major"), 6);
  EXPECT_TRUE(plat::machine_fact_flag("user", "admin"));
  for (const char* d : {"Windows/system32", "Windows/SysWOW64", "Program Files (x86)/Norvik/update"})
    EXPECT_TRUE(fs::is_directory(m.dir / "drives/c" / d)) << d;
  // On disk the expander is only in SysWOW64. The same file then answers to system32 through plat,
  // because of the redirection, and to the WOW64 folder by its own name.
  EXPECT_TRUE(fs::exists(m.dir / "drives/c/Windows/SysWOW64/extrac32.exe"));
  EXPECT_FALSE(fs::exists(m.dir / "drives/c/Windows/system32/extrac32.exe"));
  EXPECT_TRUE(plat::file_exists("C:\\Windows\\system32\\extrac32.exe"));
  EXPECT_TRUE(plat::file_exists(plat::system_wow64_dir().value_or("") + "\\extrac32.exe"));
  // Sysnative leads a 32-bit program past the redirection to the real system32, which has no
  // expander.
  EXPECT_FALSE(plat::file_exists("C:\\Windows\\Sysnative\\extrac32.exe"));

  // Reads the build number through the registry view that sam selects. A key that does not open
  // gives "<missing>", which shows up in the failure message. The buffer is zeroed, so a failed
  // query yields "".
  auto read = [](uint32_t sam) {
    plat::HKey k = 0;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", sam, k) != 0)
      return std::string("<missing>");
    char buf[64] = {};
    uint32_t size = sizeof buf;
    plat::reg_query_value(k, "CurrentBuildNumber", nullptr, buf, &size);
    plat::reg_close_key(k);
    return std::string(buf);
  };
  // The 32-bit view and the 64-bit view must both hold the build number, since they are separate
  // branches.
  EXPECT_EQ(read(plat::KEY_READ), "6001");
  EXPECT_EQ(read(plat::KEY_READ | plat::KEY_WOW64_64KEY), "6001");
  plat::HKey k = 0;
  // Created through the default 32-bit view and then looked up through the 64-bit one: the key has
  // to turn up under Wow6432Node, which proves the redirection on writing.
  ASSERT_EQ(plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvik", k), 0);
  plat::reg_close_key(k);
  EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Norvik",
                               plat::KEY_READ | plat::KEY_WOW64_64KEY, k),
            0);
  plat::reg_close_key(k);
}

// Writes a Korean value with the tool and reads it back three ways: by key, as raw bytes, and as
// the whole file.
TEST(MachineTool, ReadsAndWritesTheSettingsFileInTheCodePage) {
  NewMachineDir m;
  ASSERT_EQ(tool({"create", m.dir.string(), "korean-notebook"}).rc, 0);
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  ASSERT_EQ(tool({"ini", "UserInfo", "current", "설치"}, env).rc, 0);
  // Written as UserInfo/current and read as userinfo/CURRENT, so section and key names are matched
  // without regard to case.
  EXPECT_EQ(tool({"ini", "userinfo", "CURRENT"}, env).out, "설치\n");
  // A missing key prints an empty line, the same as an empty value would.
  EXPECT_EQ(tool({"ini", "userinfo", "missing"}, env).out, "\n");
  plat::set_machine_root(m.dir);
  const std::string bytes = plat::read_file("C:\\WINDOWS\\norvikcenter.ini").value_or("");
  // The tool speaks UTF-8 on its command line and output, but the file itself must hold code page
  // bytes. The surrounding line ends make sure the whole line matches.
  EXPECT_TRUE(contains(bytes, "\r\ncurrent=" + plat::to_ansi("설치") + "\r\n")) << bytes;
  // Two Hangul syllables take two bytes each in code page 949, so 4; in UTF-8 they would take 6.
  // This guards the check above against a conversion that does nothing.
  EXPECT_EQ(plat::to_ansi("설치").size(), 4u);
  const ToolRun whole = tool({"ini"}, env);
  // The new key joins the existing [userinfo] section at its end instead of starting a second
  // section named UserInfo.
  EXPECT_EQ(whole.out, Seeded_Settings("NT-R560") + "current=설치\r\n");
}

// Creates a machine from a profile folder written by the test instead of a named sample, with its
// own Windows folder, settings, files on D: and registry text.
TEST(MachineTool, ProfileSeedsAndOwnWindowsFolder) {
  ncutest::TempMachine scratch;
  const fs::path prof = scratch.root() / "profile";
  fs::create_directories(prof / "drives/d/SETUP");
  std::ofstream(prof / "machine.ini") << "[system]\ncodepage=1252\nwindows_dir=C:\\WINNT\n";
  // Deliberately untidy: a comment, blanks around the equals sign, empty lines and bare LF ends.
  // The expected file further down has none of these, so the seed is rewritten and not copied.
  std::ofstream(prof / "settings.ini") << "; seed\n[autoplay]\ninst_path = D:\\Norvik\\\n\n[userinfo]\nopt=2\n";
  std::ofstream(prof / "drives/d/SETUP/setup.xml") << "<root/>";
  std::ofstream(prof / "registry.txt")
      << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\INTEL\\InfInst]\n\"version\"=\"6.3.0.1007\"\n";
  const fs::path dir = scratch.root() / "made";
  const ToolRun made = tool({"create", dir.string(), prof.string()});
  ASSERT_EQ(made.rc, 0) << made.out;
  plat::set_machine_root(dir);
  EXPECT_TRUE(plat::dir_exists("C:\\WINNT\\system32"));
  // The profile has no such folder, only D:\SETUP; it is created because inst_path names it.
  EXPECT_TRUE(plat::dir_exists("D:\\Norvik"));
  // The file was written as SETUP/setup.xml; finding it under other case shows that Windows paths
  // ignore case on the host's file system.
  EXPECT_TRUE(plat::file_exists("D:\\setup\\SETUP.XML"));
  EXPECT_EQ(plat::read_file("C:\\WINNT\\norvikcenter.ini").value_or(""),
            "[autoplay]\r\ninst_path=D:\\Norvik\\\r\n[userinfo]\r\nopt=2\r\n");
  EXPECT_TRUE(contains(plat::reg_export("HKEY_LOCAL_MACHINE\\SOFTWARE\\INTEL\\InfInst"), "\"version\"=\"6.3.0.1007\""));

  // A registry seed that does not import fails the creation and leaves no half machine.
  std::ofstream(prof / "registry.txt") << "[NOT_A_ROOT\\x]\n";
  const ToolRun bad = tool({"create", (scratch.root() / "bad").string(), prof.string()});
  EXPECT_NE(bad.rc, 0);
  // The message has to name the seed file, so that the user knows which one to correct.
  EXPECT_TRUE(contains(bad.out, "registry.txt")) << bad.out;
  EXPECT_FALSE(fs::exists(scratch.root() / "bad"));
}

// Imports a registry text file, shows the key again, and then checks that imports with an error or
// without a file fail.
TEST(MachineTool, ReadsAndWritesTheRegistry) {
  NewMachineDir m;
  ASSERT_EQ(tool({"create", m.dir.string(), "korean-notebook"}).rc, 0);
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  const fs::path file = m.scratch.root() / "keys.txt";
  std::ofstream(file) << "[HKEY_CURRENT_USER\\Software\\Norvik]\n\"Title\"=\"업데이트\"\n\"Count\"=dword:0000002a\n";
  ASSERT_EQ(tool({"reg", "import", file.string()}, env).rc, 0);
  // The key is asked for in different case, yet the output keeps the spelling of the import. The
  // text equals the imported file exactly, with the Korean title in UTF-8 and the number 42 as
  // 0000002a.
  const ToolRun shown = tool({"reg", "hkey_current_user\\SOFTWARE\\norvik"}, env);
  EXPECT_EQ(shown.rc, 0) << shown.out;
  EXPECT_EQ(shown.out, "[HKEY_CURRENT_USER\\Software\\Norvik]\n\"Title\"=\"업데이트\"\n\"Count\"=dword:0000002a\n");
  // A file with an error changes nothing.
  std::ofstream(file) << "[HKEY_CURRENT_USER\\Software\\Other]\n\"Bad\"=dword:zz\n";
  const ToolRun bad = tool({"reg", "import", file.string()}, env);
  EXPECT_NE(bad.rc, 0);
  // Showing a key that does not exist fails, so this proves that the refused import did not leave
  // the key behind, even though its header line was well formed.
  EXPECT_NE(tool({"reg", "HKEY_CURRENT_USER\\Software\\Other"}, env).rc, 0);
  EXPECT_NE(tool({"reg", "import", (m.scratch.root() / "missing.txt").string()}, env).rc, 0);
}

// Installs the build's programs into a new machine, then tries a folder without programs and a
// machine without an install folder.
TEST(MachineTool, InstallsTheBuiltProgramsUnderTheirWindowsNames) {
  NewMachineDir m;
  ASSERT_EQ(tool({"create", m.dir.string(), "english-desktop"}).rc, 0);
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  // Left is the name in the build folder, right the Windows path it is installed as. Programs
  // without an extension gain .exe; the libraries keep theirs.
  const std::pair<const char*, const char*> expected[] = {
      {"extrac32", "C:\\WINDOWS\\system32\\extrac32.exe"},
      {"hwinstall.dll", "C:\\Program Files\\Norvik\\update\\hwinstall.dll"},
      {"taskend", "C:\\Program Files\\Norvik\\update\\taskend.exe"},
      {"regsvr32", "C:\\WINDOWS\\system32\\regsvr32.exe"},
      {"tessaly", "C:\\Program Files\\Norvik\\update\\tessaly.exe"},
      {"updatectl.ocx", "C:\\Program Files\\Norvik\\update\\updatectl.ocx"},
      {"webagent.dll", "C:\\Program Files\\Norvik\\update\\webagent.dll"},
  };
  for (int round = 0; round < 2; ++round) {  // a second install replaces the files
    const ToolRun r = tool({"install"}, env);
    ASSERT_EQ(r.rc, 0) << r.out;
    plat::set_machine_root(m.dir);
    for (const auto& [built, win] : expected) {
      EXPECT_TRUE(contains(r.out, std::string(win) + "\n")) << r.out;
      const fs::path host = plat::host_path(win);
      ASSERT_TRUE(fs::exists(host)) << win;
      // Equal size stands in for equal content, and is enough to notice a truncated or stale copy
      // of another size.
      EXPECT_EQ(fs::file_size(host), fs::file_size(ncutest::bin_path(built))) << win;
      // The copies must stay executable on the host, since that is how they are started.
      EXPECT_NE(fs::status(host).permissions() & fs::perms::owner_exec, fs::perms::none) << win;
    }
    // The page libraries, registered as an administrator registers them.
    EXPECT_TRUE(contains(r.out, "registered C:\\Program Files\\Norvik\\update\\updatectl.ocx\n")) << r.out;
    // The page libraries are registered on the second round too, so registering again must not
    // fail.
    EXPECT_TRUE(contains(r.out, "registered C:\\Program Files\\Norvik\\update\\webagent.dll\n")) << r.out;
    // Our pages, as <inst_path>html\.
    EXPECT_TRUE(contains(r.out, "page file(s) installed in C:\\Program Files\\Norvik\\update\\html\\\n")) << r.out;
    // A sample from the top of the page folder and from its subfolders, showing that the tree is
    // copied with its structure.
    for (const char* page : {"ncu.js", "page.js", "style.css", "update\\update_find_tot.htm", "html\\start1.htm"})
      EXPECT_TRUE(fs::exists(plat::host_path(std::string("C:\\Program Files\\Norvik\\update\\html\\") + page))) << page;
  }
  // From a folder without the programs nothing is installed.
  const ToolRun none = tool({"install", m.scratch.root().string()}, env);
  // Programs that are not there are reported by name but are no error, so a partial build can
  // still be installed.
  EXPECT_EQ(none.rc, 0) << none.out;
  EXPECT_TRUE(contains(none.out, "not built: taskend\n")) << none.out;
  EXPECT_TRUE(contains(none.out, "0 program(s) installed")) << none.out;
  // Programs of the install folder need [autoplay] inst_path.
  ASSERT_EQ(tool({"ini", "autoplay", "inst_path", ""}, env).rc, 0);
  const ToolRun no_folder = tool({"install"}, env);
  // Unlike a missing program, a missing install folder is an error, as there is no place to put
  // the files.
  EXPECT_NE(no_folder.rc, 0);
  EXPECT_TRUE(contains(no_folder.out, "inst_path")) << no_folder.out;
}

// The message table that the driver install dialog reads (its restart question and its
// caption, the failure's caption) lies beside the programs, in the machine user's language.
TEST(MachineTool, InstallsTheMessageTableInTheUsersLanguage) {
  // The user's language decides which table is copied; the pairs tie each profile to its folder
  // under data/text.
  for (const auto& [profile, lang] : {std::pair{"korean-notebook", "kor"}, std::pair{"english-desktop", "eng"}}) {
    SCOPED_TRACE(profile);
    NewMachineDir m;
    ASSERT_EQ(tool({"create", m.dir.string(), profile}).rc, 0);
    const ToolRun r = tool({"install"}, "env NCU_MACHINE=" + quote(m.dir.string()));
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "C:\\Program Files\\Norvik\\update\\brow_string.xml\n")) << r.out;
    plat::set_machine_root(m.dir);
    // Compared whole with the source file, so the copy may not be converted on the way.
    EXPECT_EQ(plat::read_file("C:\\Program Files\\Norvik\\update\\brow_string.xml"),
              plat::host_read(fs::path(NCU_SOURCE_DIR) / "data/text" / lang / "brow_string.xml"));
    // frmwait looks for its table in the application path, which holds for the whole process. It
    // is set here to the install folder and cleared at the end of each round, so that later tests
    // do not inherit it.
    common::App_Path_Set("C:\\Program Files\\Norvik\\update");
    common::frmwait w;
    // The entries the dialog asks for, by term and number; an entry that cannot be found comes
    // back as an empty string and fails the check.
    for (const auto& [term, number] : {std::pair{"MSG", "8"}, std::pair{"MSG", "9"}, std::pair{"MSG", "0"},
                                       std::pair{"MSGTITLE", "0"}, std::pair{"TITLE", ""}})
      EXPECT_NE(w.get_xmlfile(term, number), "") << term << " " << number;
    common::App_Path_Set("");
  }
}

// Sets the server address with the tool and reads it back from the two places it is kept: the
// settings file and the scrambled files in the install folder.
TEST(MachineTool, PointsTheMachineAtAnUpdateServer) {
  NewMachineDir m;
  ASSERT_EQ(tool({"create", m.dir.string(), "english-desktop"}).rc, 0);
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  struct Case {
    std::vector<std::string> args;
    const char* base;
    const char* host;
  } cases[] = {
      {{"server", "http://127.0.0.1:41234"}, "http://127.0.0.1:41234", "127.0.0.1"},
      {{"server", "http://update.norvik.test/center", "10.0.0.7"}, "http://update.norvik.test/center", "10.0.0.7"},
  };
  plat::set_machine_root(m.dir);
  for (const auto& c : cases) {
    const ToolRun r = tool(c.args, env);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(tool({"ini", "userinfo", "sitename"}, env).out, std::string(c.base) + "\n");
    EXPECT_EQ(tool({"ini", "userinfo", "ipname"}, env).out, std::string(c.host) + "\n");
    // The self-updater's files: one scrambled line each, never the address in the clear.
    const std::string server = plat::read_file("C:\\Program Files\\Norvik\\update\\server.dat").value_or("");
    const std::string ip = plat::read_file("C:\\Program Files\\Norvik\\update\\serverip.dat").value_or("");
    // Has to hold before the lines below cut off the last two characters; on a shorter string the
    // size would wrap around.
    ASSERT_TRUE(server.ends_with("\r\n")) << server;
    EXPECT_FALSE(contains(server, c.base));
    // Unscrambling gives back the exact address, so the file is readable for the program that uses
    // it and not merely different from the clear text.
    EXPECT_EQ(common::Text_Unscramble(server.substr(0, server.size() - 2)), c.base);
    EXPECT_EQ(common::Text_Unscramble(ip.substr(0, ip.size() - 2)), c.host);
  }
  // The scrambled form holds 32 characters at most: a longer address is refused.
  const ToolRun too_long = tool({"server", "http://a-very-long-update-server-name.norvik.test"}, env);
  // This address has 49 characters. The message must mention the limit, so the user learns why it
  // was refused.
  EXPECT_NE(too_long.rc, 0);
  EXPECT_TRUE(contains(too_long.out, "32")) << too_long.out;
  EXPECT_NE(tool({"server"}, env).rc, 0);
}

// Logs events from the test process itself, with a damaged line between them, and has the tool
// print the log.
TEST(MachineTool, ShowsTheEventLog) {
  ncutest::TempMachine m;
  plat::log_event("message_box", {{"text", "Restart now?"}, {"answer", "yes"}});
  // A line cut by a crash inside an escape is passed over.
  std::ofstream(m.root() / "run" / "events.jsonl", std::ios::app) << "{\"kind\":\"cut\",\"text\":\"a\\u\n";
  plat::log_event("tray_icon", {{"action", "add"}});
  const ToolRun r = tool({"-m", m.root().string(), "events"});
  ASSERT_EQ(r.rc, 0) << r.out;
  // The events were written by this process and not by the tool, so its own id is the one
  // expected.
  const std::string pid = std::to_string(::getpid());
  // Each event is one line: kind, pid, then the fields in the order they were logged. The damaged
  // line leaves no trace, and the event after it is still shown.
  EXPECT_EQ(r.out, "message_box pid=" + pid + " text=Restart now? answer=yes\ntray_icon pid=" + pid + " action=add\n");
}

// Requests that must fail for different reasons. They run without NCU_MACHINE, so a request that
// gives no -m truly has no machine.
TEST(MachineTool, RefusesBadRequests) {
  ncutest::TempMachine m;
  const std::string root = m.root().string();
  const std::vector<std::string> bad[] = {
      {"create", root, "korean-notebook"},           // folder not empty
      {"create", root + "/new", "no-such-profile"},  // no profile
      {"facts"},                                     // no machine
      {"-m", root + "/nothing", "ini"},              // no machine there
      {"-m", root, "ini"},                           // no settings file yet
      {"-m", root, "ini", "a"},                      // usage
      {"-m", root, "frobnicate"},                    // usage
      {},
  };
  for (const auto& args : bad) {
    const ToolRun r = tool(args);
    EXPECT_NE(r.rc, 0) << r.out;
    // A failure must also say something; a bare exit code would leave the user guessing.
    EXPECT_FALSE(r.out.empty());
  }
  // An unknown profile is refused before the target folder is made, or the folder is removed
  // again.
  EXPECT_FALSE(fs::exists(m.root() / "new"));
}

}  // namespace

// Walks the agent's path from catalogue to installed program: a package already in the download
// folder is listed by downlist, then installed by its detection key with install-item.
TEST(MachineTool, DownloadListAndOneItemOfTheAgentsLists) {
  NewMachineDir m;
  ASSERT_EQ(tool({"create", m.dir.string(), "english-desktop"}).rc, 0);
  const std::string env = "env NCU_MACHINE=" + quote(m.dir.string());
  ASSERT_EQ(tool({"install"}, env).rc, 0);
  plat::set_machine_root(m.dir);
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  // Two installers, one inside the other: the inner one writes a registry value, and the outer
  // package only unpacks it as setup.exe. The registry key therefore appears only if the inner one
  // is really run.
  const std::string setup =
      ncutest::Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool", "Version", "2.0").bytes();
  const std::string package = ncutest::Installer().file("setup.exe", setup).bytes();
  ASSERT_TRUE(plat::make_dirs(inst + "update\\S1"));
  // Lies in a folder named after its list id, S1, where downlist looks for finished downloads.
  ASSERT_TRUE(plat::write_file(inst + "update\\S1\\tool_pkg.exe", package));
  ASSERT_TRUE(plat::write_file(
      inst + "up_temp.xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>"
      "<user_update up_listid=\"S1\" up_type=\"S\" up_typedesc=\"Tool\" up_filename=\"tool_pkg.exe\" up_filesize=\"" +
          std::to_string(package.size()) +
          "\"/><user_update up_listid=\"S2\" up_type=\"S\" up_filename=\"gone.exe\" up_filesize=\"4\"/></root>"));
  // Ties the key TOOLKEY to the package: the detection name, the file with the same id S1, and the
  // program to run after unpacking.
  ASSERT_TRUE(plat::write_file(inst + "software.xml",
                               "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOFTWARE_LIST><TOOL><NAME>Tool</NAME>"
                               "<DETECTS><DETECT>TOOLKEY</DETECT></DETECTS><OS ID=\"S1\" FILENAME=\"tool_pkg.exe\">"
                               "<SETUP_TYPE>1</SETUP_TYPE><SETUP>setup.exe</SETUP></OS></TOOL></SOFTWARE_LIST>"));

  const ToolRun list = tool({"downlist"}, env);
  ASSERT_EQ(list.rc, 0) << list.out;
  EXPECT_TRUE(contains(list.out, inst + "html\\down\\d_list.xml\n")) << list.out;
  // S1 is listed because its file is there and has the size the catalogue gives, which is why
  // up_filesize is computed from the package.
  EXPECT_TRUE(contains(list.out, "<list up_listid=\"S1\" up_typedesc=\"Tool\"")) << list.out;
  EXPECT_TRUE(contains(list.out, "used=\"1\"")) << list.out;
  // S2 names gone.exe, which was never downloaded, so it must not be offered.
  EXPECT_FALSE(contains(list.out, "up_listid=\"S2\" up_typedesc")) << list.out;
  EXPECT_TRUE(contains(list.out, "<user_update up_listid=\"S1\" notused=\"0\"")) << list.out;

  const ToolRun missing = tool({"install-item", "2", "OTHERKEY"}, env);
  // The command line is valid but no entry has this key, so the code is 1 and not the 2 of a usage
  // error.
  EXPECT_EQ(missing.rc, 1) << missing.out;
  // The list says TOOLKEY; the lower-case form must find it too.
  const ToolRun installed = tool({"install-item", "2", "toolkey"}, env);
  EXPECT_EQ(installed.rc, 0) << installed.out;
  EXPECT_TRUE(contains(installed.out, "installed: toolkey")) << installed.out;
  plat::HKey k = 0;
  // The proof of the installation is the key the inner setup writes, not the tool's own message.
  EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", plat::KEY_READ, k),
            plat::ERROR_SUCCESS);
  plat::reg_close_key(k);
  // The same key succeeded with 2, so it is the first argument, 4, that is refused as wrong usage.
  EXPECT_EQ(tool({"install-item", "4", "toolkey"}, env).rc, 2);
}
