/*
 * Tests discrun at three levels: the gate that decides whether a disc suits the installed system,
 * the expansion of a token path, and whole runs of the program. For the runs, Disc_Fixture sets up
 * an installation and a disc whose files hold different text, so the content found afterwards
 * tells where a file came from. The fixture leaves out the cabinet, so a test that needs one must
 * call make_cab or write its own before run. Results are then read from the files, the center ini,
 * the registry and the process_start events.
 */
#include <gtest/gtest.h>

#include "common/get_userinfo.h"
#include "common/modregistry.h"
#include "gcab.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "setuptools/discrun/modMain.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

TEST(DiscGate, Table) {
  TempMachine m;
  // MODEL, LOCCON, LOCVER and CDVER come from the disc; cmodel and filever describe the machine.
  struct Case {
    const char* name;
    const char* model;
    const char* cmodel;
    const char* filever;
    const char* loccon;
    const char* locver;
    const char* cdver;
    bool pass;
  };
  const Case cases[] = {
      {"fits", "NB1,NB2,DT7", "NB2", "1.0.0.0", "1", "1.0.0.0-1.5.0.0", "1.0.0.5", true},
      {"bounds inside, blanks", "NB2", "NB2", "1.5.0.0", "1", " 1.0.0.0 - 1.5.0.0 ", "1.6", true},
      {"lower bound", "NB2", "NB2", "1.0", "1", "1.0-1.5", "1.6", true},
      {"case differs", "nb2", "NB2", "1.0", "1", "1.0-1.5", "1.6", false},
      {"empty cmodel", "NB2", "", "1.0", "1", "1.0-1.5", "1.6", false},
      {"empty MODEL", "", "NB2", "1.0", "1", "1.0-1.5", "1.6", false},
      {"no version", "NB2", "NB2", "0.0.0.0", "1", "0.0-1.5", "0.6", false},
      {"LOCCON 0", "NB2", "NB2", "1.0", "0", "1.0-1.5", "1.6", false},
      {"three parts", "NB2", "NB2", "1.0", "1", "1.0-1.2-1.5", "1.6", false},
      {"no hyphen", "NB2", "NB2", "1.0", "1", "1.0", "1.6", false},
      {"above range", "NB2", "NB2", "1.10", "1", "1.0-1.9", "1.6", false},
      {"other major", "NB2", "NB2", "1.9.9", "1", "1.0-2.0", "2.0.0", false},
      {"ten is not one", "NB2", "NB2", "1.5", "1", "1.0-2.0", "10.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setuptools::Cd_Info cd;
    cd.Model = c.model;
    cd.LocCon = c.loccon;
    cd.LocVer = c.locver;
    cd.CdVer = c.cdver;
    EXPECT_EQ(setuptools::Cd_Gate_Passes(cd, c.cmodel, c.filever), c.pass);
  }
}

TEST(DiscHddPath, Tokens) {
  TempMachine m;
  setuptools::Disc_Folders f;
  f.Windows_Dir = "C:\\WINDOWS";
  f.System_Dir = "C:\\WINDOWS\\system32";
  f.Drive_Root = "C:\\";
  struct Case {
    const char* tokens;
    const char* path;
  };
  // The separator is a doubled backslash, written as four in these literals. The first token
  // selects a folder, ignoring case and outer blanks, and the rest are appended, each with a
  // closing backslash. An unknown first token such as X adds nothing, leaving "Setups\". With a
  // single backslash, ROOT\Setups is one unknown token, so the result is empty.
  const Case cases[] = {
      {"PROGRAMFILES\\\\Vendor\\\\Setups", "C:\\Program Files\\Vendor\\Setups\\"},
      {"ROOT\\\\Setups", "C:\\Setups\\"},
      {"ROOT", "C:\\"},
      {" systemroot \\\\x", "C:\\WINDOWS\\x\\"},
      {"X\\\\Setups", "Setups\\"},
      {"ROOT\\Setups", ""},
      {"system64root", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(setuptools::Hdd_Path_Expand(c.tokens, f), c.path) << c.tokens;
}

// No trailing backslash here, so each use adds its own separator.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\update";
constexpr const char* kDisc = "C:\\disc\\setup";
constexpr const char* kGuid = "{7A1B2C3D-0000-4000-8000-000000000001}";

// A machine with an installed system at 1.0.0.0 and a disc of 1.0.0.5.
struct Disc_Fixture {
  TempMachine m;
  // Members are destroyed in reverse order, so the reaper finishes while the machine still exists.
  ncutest::ProcessReaper reaper;

  explicit Disc_Fixture(const char* cmodel = "NB2") {
    const std::string ini = "C:\\WINDOWS\\norvikcenter.ini";
    // The D: paths differ from the disc's real place under C:\disc, so a successful run has to
    // change them.
    m.write(ini, std::string("[userinfo]\r\ncmodel=") + cmodel + "\r\nfilever=1.0.0.0\r\nguid=" + kGuid +
                     "\r\n[autoplay]\r\nautodir=" + kInst + "\\\r\nlinkmaker=linkmaker.exe\r\n" +
                     "src_path=D:\\setup\\\r\nfullsetupdir=D:\\\r\n");
    m.write(std::string(kInst) + "\\updcenter.exe", "old program");
    m.write(std::string(kInst) + "\\html\\pool\\eng\\softwarepool.xml", "old pool");
    ncutest::install_program(m, "discrun", std::string(kDisc) + "\\discrun.exe");
    ncutest::install_program(m, "taskend", std::string(kDisc) + "\\check.exe");  // ends nothing
    ncutest::install_program(m, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
    ncutest::install_program(m, "traystub", std::string(kInst) + "\\linkmaker.exe");
    // A planted program where an unquoted "C:\Program Files\..." would find it.
    ncutest::install_program(m, "traystub", "C:\\Program.exe");
    m.write(std::string(kDisc) + "\\cdver.ini",
            "[CD]\r\nMODEL=NB1,NB2\r\nAPPLYMODEL=NB2-X\r\nLOCCON=1\r\nLOCVER=1."
            "0.0.0-1.0.0.4\r\nCDVER=1.0.0.5\r\n"
            "[HDD]\r\npath=PROGRAMFILES\\\\Vendor\\\\Setups\r\n");
    m.write(std::string(kDisc) + "\\pool\\eng\\softwarepool.xml", "new pool");
  }

  // The top folder in the cabinet decides the target: DATA goes to the installation folder, SYSTEM
  // to system32, and another name such as Fonts2 to the root of the drive.
  bool make_cab() {
    return ncutest::make_cab(m.host(std::string(kDisc) + "\\data3.cab"),
                             {{"DATA/updcenter.exe", "new program"},
                              {"DATA/html/page.htm", "new page"},
                              {"SYSTEM/webagent.dll", "new agent"},
                              {"Fonts2/f.ttf", "font"}},
                             m.root() / "scratch");
  }

  // ASSERT macros need a void function, and a failure here leaves only run; the calling test goes
  // on.
  void run() {
    auto p = plat::start_process(std::string("\"") + kDisc + "\\discrun.exe\"", plat::kShowHide);
    ASSERT_TRUE(p.valid());
    ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  }

  std::vector<std::string> programs_started() const {
    std::vector<std::string> out;
    for (const auto& e : ncutest::events_of("process_start")) out.push_back(plat::event_field(e, "program"));
    return out;
  }

  std::string display_version() const {
    return common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE,
                               std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kGuid,
                               "DisplayVersion");
  }

  // The empty check comes first because back() on an empty vector is undefined.
  bool linkmaker_last() const {
    const auto all = programs_started();
    return !all.empty() && all.back() == std::string(kInst) + "\\linkmaker.exe";
  }
};

TEST(Discrun, RefreshesTheInstallationFromTheDisc) {
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab missing";
  Disc_Fixture d;
  ASSERT_TRUE(d.make_cab());
  // The tray program runs from the file the disc replaces: it must be stopped first.
  ncutest::install_program(d.m, "traystub", std::string(kInst) + "\\updcenter.exe");
  plat::Process tray = plat::start_process(std::string("\"") + kInst + "\\updcenter.exe\"", plat::kShowHide);
  // discrun can close the tray only once its window exists, so the test waits for it.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Tessaly Main Tray") != 0; }));
  d.run();
  EXPECT_TRUE(tray.wait(ncutest::kEventWaitMs));
  // One close event shows that the tray was asked to close through its window.
  EXPECT_EQ(ncutest::events_of("traystub", "action", "close").size(), 1u);
  EXPECT_EQ(plat::read_file(std::string(kInst) + "\\updcenter.exe"), "new program");
  EXPECT_EQ(plat::read_file(std::string(kInst) + "\\html\\page.htm"), "new page");
  EXPECT_EQ(plat::read_file("C:\\WINDOWS\\system32\\webagent.dll"), "new agent");
  EXPECT_EQ(plat::read_file("C:\\Fonts2\\f.ttf"), "font");
  // This file is not in the cabinet; it comes from the pool folder on the disc.
  EXPECT_EQ(plat::read_file(std::string(kInst) + "\\html\\pool\\eng\\softwarepool.xml"), "new pool");
  EXPECT_FALSE(plat::dir_exists(std::string(kInst) + "\\pellamdiscrun"));

  EXPECT_EQ(common::Center_Ini_Read("userinfo", "filever"), "1.0.0.5");
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "applymodel"), "NB2-X");
  // discrun.exe lies in C:\disc\setup, so src_path becomes that folder, while setupdir and
  // fullsetupdir become its parent.
  EXPECT_EQ(common::Center_Ini_Read("autoplay", "setupdir"), "C:\\disc\\");
  EXPECT_EQ(common::Center_Ini_Read("autoplay", "fullsetupdir"), "C:\\disc\\");
  EXPECT_EQ(common::Center_Ini_Read("autoplay", "src_path"), "C:\\disc\\setup\\");
  EXPECT_EQ(common::Center_Ini_Read("hdd", "path"), "C:\\Program Files\\Vendor\\Setups\\");
  EXPECT_EQ(d.display_version(), "1.0.0.5");
  EXPECT_TRUE(d.linkmaker_last());
  EXPECT_EQ(plat::event_field(ncutest::events_of("process_start").back(), "command"),
            std::string("\"") + kInst + "\\linkmaker.exe\"");
  for (const auto& p : d.programs_started()) EXPECT_NE(p, "C:\\Program.exe");
}

TEST(Discrun, FailuresRecordNoVersionAndStartOnlyLinkmaker) {
  struct Case {
    const char* name;
    const char* cmodel;
    const char* cab;       // nullptr: a real cabinet; "": none; else these bytes
    bool blocked = false;  // a folder stands where a file of the disc must go
  };
  const Case cases[] = {
      {"empty cmodel", "", nullptr},
      {"other model", "DT9", nullptr},
      {"missing cab", "NB2", ""},
      {"corrupt cab", "NB2", "MSCF this is no cabinet"},
      {"blocked target", "NB2", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the rows that need a real cabinet are passed over when gcab is missing; the others
    // still run.
    if (!c.cab && !ncutest::have_gcab()) continue;
    Disc_Fixture d(c.cmodel);
    if (!c.cab) {
      ASSERT_TRUE(d.make_cab());
    } else if (*c.cab) {
      d.m.write(std::string(kDisc) + "\\data3.cab", c.cab);
    }
    if (c.blocked) {
      // A folder named page.htm keeps the cabinet's file of that name from being written.
      ASSERT_TRUE(plat::make_dirs(std::string(kInst) + "\\html\\page.htm"));
    }
    d.run();
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "filever"), "1.0.0.0");
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "applymodel"), "");
    EXPECT_EQ(d.display_version(), "");
    // This holds for the blocked row too, where updcenter.exe itself was free to be replaced: one
    // file that cannot be written leaves the others untouched.
    EXPECT_EQ(plat::read_file(std::string(kInst) + "\\updcenter.exe"), "old program");
    EXPECT_TRUE(d.linkmaker_last());
    const auto started = d.programs_started();
    EXPECT_EQ(started.front(), std::string(kDisc) + "\\discrun.exe");
    for (const auto& p : started) EXPECT_NE(p, "C:\\Program.exe");
    // Matches "empty cmodel" and "other model", the two rows the gate refuses. The three starts
    // are discrun.exe itself, check.exe and linkmaker.exe.
    if (std::string_view(c.name).ends_with("model")) {
      // The gate stops before anything: only the check and linkmaker ran.
      EXPECT_EQ(started.size(), 3u);
    }
  }
}

}  // namespace
