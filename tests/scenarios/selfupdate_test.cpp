// The self-updater (tslautoup.exe) as real processes in a temporary machine against the
// local update server: its start gates, a self-update that places every changed file,
// the faults that must leave the installation as it was, and the updater replacing
// itself through linkmaker.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "common/get_userinfo.h"
#include "common/modregistry.h"
#include "common/txt_con.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "programs.h"
#include "setuptools/shared/modSecu.h"
#include "update_server.h"

namespace {

namespace fs = std::filesystem;

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
const std::string kSys = "C:\\WINDOWS\\system32\\";
constexpr const char* kModel = "DMZ40";
constexpr const char* kArea = "/auto_two/DMZ40/0009";
constexpr const char* kGuid = "NorvikCorvaneUpdate";
constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvikCorvaneUpdate";
constexpr int kRunMs = ncutest::kEventWaitMs;

std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
  return s;
}

std::string Ini(const char* section, const char* key) { return common::Center_Ini_Read(section, key); }

std::string Profile_Facts(const char* profile) {
  return plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/profiles/" + profile + "/machine.ini").value_or("");
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The files of the machine's drives and registry with their bytes, but the settings
// file (whose gate keys every start rewrites); what a failed run must leave alone.
std::map<std::string, std::string> Tree(const ncutest::TempMachine& m) {
  std::map<std::string, std::string> out;
  for (const char* top : {"drives", "registry"}) {
    for (const auto& e : fs::recursive_directory_iterator(m.root() / top)) {
      if (e.is_directory()) {
        out[e.path().string()] = "<dir>";
        continue;
      }
      if (e.path().filename() == "norvikcenter.ini") continue;
      out[e.path().string()] = plat::host_read(e.path()).value_or("<unreadable>");
    }
  }
  return out;
}

std::vector<std::string> Tree_Diff(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::vector<std::string> out;
  for (const auto& [k, v] : a)
    if (!b.count(k) || b.at(k) != v) out.push_back("changed or gone: " + k);
  for (const auto& [k, v] : b)
    if (!a.count(k)) out.push_back("new: " + k);
  return out;
}

std::string Dates_Ini(const std::vector<std::tuple<std::string, std::string, size_t>>& files) {
  std::string s = "[dateinfo]\r\n";
  for (const auto& [name, date, size] : files) s += name + "=" + date + "\r\n";
  s += "[sizeinfo]\r\n";
  for (const auto& [name, date, size] : files) s += name + "=" + std::to_string(size) + "\r\n";
  return s;
}

// A machine with the system installed at 1.0.0.0, and the server's area offering 1.0.0.1.
struct Self_Update_Bench {
  ncutest::TempMachine machine{Profile_Facts("english-desktop")};
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;

  // The files of the area: name, place, bytes, date.
  struct Served {
    std::string name, place, bytes, date;
  };
  std::vector<Served> served;
  std::string old_dates;  // the kept list before the run (plain)
  std::jthread helper;    // what a test does beside the run; joined first

  Self_Update_Bench() {
    for (auto [bin, name] : {std::pair{"tslautoup", "tslautoup.exe"}, std::pair{"langprobe", "langprobe.exe"},
                             std::pair{"traystub", "updcenter.exe"}, std::pair{"traystub", "tessaly.exe"},
                             std::pair{"linkmaker", "linkmaker.exe"}, std::pair{"taskend", "taskend.exe"}})
      ncutest::install_program(machine, bin, kInst + name);
    // Where an unquoted program path would look first.
    ncutest::install_program(machine, "traystub", "C:\\Program.exe");
    machine.write(kInst + "msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    machine.write(kInst + "driver.xml",
                  std::string("<?xml version=\"1.0\"?><root><MODEL>") + kModel + "</MODEL></root>");
    machine.write(kInst + "server.dat", common::Text_Scramble(server.url()) + "\r\n");
    machine.write(kInst + "serverip.dat", common::Text_Scramble("127.0.0.1") + "\r\n");
    machine.write(kInst + "webpage.dat", "old page");
    machine.write(kSys + "norvikhw.dll", "old library");
    machine.write(kInst + "html\\pool\\eng\\DRIVERpool.xml", "<root>old</root>");
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("userinfo", "filever", "1.0.0.0");
    common::Center_Ini_Write("userinfo", "guid", kGuid);
    common::Center_Ini_Write("userinfo", "opt", "2");
    common::Reg_Sz_Write(plat::HKEY_LOCAL_MACHINE, kUninstall, "DisplayVersion", "1.0.0.0");
    server.put("/drvdata/check.dat", "ok");
    served = {{"webpage.dat", "APP_DIR", Bytes(3000, 1), "2007/05/10"},
              {"norvikhw.dll", "SYS_DIR", Bytes(4100, 2), "2007/05/10"},
              {"DRIVERpool.xml", "APP_DIR\\html\\pool\\eng", "<root>new</root>", "2007/05/10"},
              {"same.txt", "APP_DIR", "unchanged", "2007/05/01"}};
    // The kept list of the last run: every file older, same.txt as it is.
    old_dates = Dates_Ini({{"webpage.dat", "2007/05/03", 8},
                           {"norvikhw.dll", "2007/05/03", 11},
                           {"DRIVERpool.xml", "2007/05/03", 16},
                           {"same.txt", "2007/05/01", 9}});
    machine.write(kInst + "filedate_old.ini", setuptools::list_scrambled(old_dates));
    machine.write(kInst + "same.txt", "unchanged");
    publish("1.0.0.1");
  }

  std::string update_dat() const {
    std::string s = "; files of the update\r\n";
    for (const auto& f : served) s += f.name + "=" + f.place + "\r\n";
    return s;
  }
  std::string filedate_ini() const {
    std::vector<std::tuple<std::string, std::string, size_t>> d;
    for (const auto& f : served) d.emplace_back(f.name, f.date, f.bytes.size());
    return Dates_Ini(d);
  }
  void publish(const std::string& version) {
    server.put(std::string(kArea) + "/filever.dat", version + "\r\n");
    server.put(std::string(kArea) + "/update.dat", update_dat());
    server.put(std::string(kArea) + "/filedate.ini", filedate_ini());
    for (const auto& f : served) {
      std::string url = f.name;
      for (char& c : url)
        if (c == '\\') c = '/';
      server.put(std::string(kArea) + "/data/" + url, f.bytes);
    }
  }

  // Starts the updater with a command line, waits for its end; its exit code.
  uint32_t run(const std::string& args, int timeout_ms = kRunMs) {
    plat::Process p = plat::start_process(Quoted(kInst + "tslautoup.exe") + " " + args, plat::kShowHide);
    EXPECT_TRUE(p.valid());
    if (!p.valid()) return 1;
    EXPECT_TRUE(p.wait(timeout_ms)) << "the updater did not end";
    return p.exit_code();
  }

  // The data files the server was asked for (each fetch asks twice: announce, then get).
  std::set<std::string> data_requests() const {
    std::set<std::string> out;
    for (const auto& r : server.requests())
      if (r.path.rfind(std::string(kArea) + "/data/", 0) == 0) out.insert(r.path.substr(std::strlen(kArea) + 6));
    return out;
  }

  // The commands the updater started (process_start events of the given program).
  static std::vector<std::string> starts_of(std::string_view program) {
    std::vector<std::string> out;
    for (const auto& e : ncutest::events_of("process_start"))
      if (plat::iequals(plat::win_file_name(plat::event_field(e, "program")), program))
        out.push_back(plat::event_field(e, "command"));
    return out;
  }

  static void expect_no_planted_program() {
    for (const auto& e : ncutest::events_of("process_start"))
      EXPECT_NE(plat::event_field(e, "program"), "C:\\Program.exe") << plat::event_field(e, "command");
  }

  std::string kept_plain() const {
    const auto bytes = plat::read_file(kInst + "filedate_old.ini");
    if (!bytes) return "<none>";
    return setuptools::list_unscrambled(*bytes).value_or("<plain>" + *bytes);
  }
};

// ---------------------------------------------------------------------------------------
// The happy path.

TEST(SelfUpdate, PlacesEveryChangedFileThenRecordsTheVersion) {
  Self_Update_Bench b;
  // The tray program runs: the update closes its window first.
  plat::Process tray = plat::start_process(Quoted(kInst + "updcenter.exe"), plat::kShowHide);
  ASSERT_TRUE(tray.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traystub", "action", "start").empty(); }));
  b.run("updcenter");

  EXPECT_EQ(ncutest::events_of("traystub", "action", "close").size(), 1u);
  EXPECT_TRUE(tray.wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(plat::read_file(kInst + "webpage.dat") == b.served[0].bytes);
  EXPECT_TRUE(plat::read_file(kSys + "norvikhw.dll") == b.served[1].bytes);
  EXPECT_TRUE(plat::read_file(kInst + "html\\pool\\eng\\DRIVERpool.xml") == b.served[2].bytes);
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.1");
  EXPECT_EQ(common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, kUninstall, "DisplayVersion"), "1.0.0.1");
  const auto kept = plat::read_file(kInst + "filedate_old.ini").value_or("");
  EXPECT_EQ(kept.substr(0, 10), "norvikfwup");
  EXPECT_EQ(b.kept_plain(), b.filedate_ini());
  // The updcenter caller never sees a window.
  EXPECT_TRUE(ncutest::events_of("form_shown").empty());
  EXPECT_EQ(b.data_requests(), (std::set<std::string>{"webpage.dat", "norvikhw.dll", "DRIVERpool.xml"}));
  // The tray program runs again, started by its quoted path; the staging folder is gone.
  EXPECT_EQ(Self_Update_Bench::starts_of("updcenter.exe").back(), Quoted(kInst + "updcenter.exe"));
  EXPECT_TRUE(ncutest::wait_until([] { return ncutest::events_of("traystub", "action", "start").size() == 2; }));
  EXPECT_FALSE(plat::dir_exists(kInst + "pellamauto"));
  Self_Update_Bench::expect_no_planted_program();

  // A second run finds equal versions: only filever.dat is asked for.
  b.server.clear_log();
  b.run("updcenter");
  std::set<std::string> asked;
  for (const auto& r : b.server.requests())
    if (r.path.rfind("/auto_two/", 0) == 0) asked.insert(r.path);
  EXPECT_EQ(asked, (std::set<std::string>{std::string(kArea) + "/filever.dat"}));
  // Started by the test, then by each run.
  EXPECT_EQ(Self_Update_Bench::starts_of("updcenter.exe").size(), 3u);
}

TEST(SelfUpdate, TheTessalyCallerSeesTheWindowAndGetsTheMainProgram) {
  Self_Update_Bench b;
  b.run("Tessaly");
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.1");
  std::set<std::string> shown;
  for (const auto& e : ncutest::events_of("form_shown")) shown.insert(plat::event_field(e, "form"));
  EXPECT_EQ(shown, (std::set<std::string>{"frmMain", "frmTrans"}));
  EXPECT_EQ(Self_Update_Bench::starts_of("tessaly.exe"),
            (std::vector<std::string>{Quoted(kInst + "tessaly.exe") + " start"}));
}

// ---------------------------------------------------------------------------------------
// Faults: the installation stays as it was, and the next run without the fault completes.

struct Fault_Case {
  const char* name;
  const char* reason;                              // why the run gave up
  std::function<void(Self_Update_Bench&)> arm;     // sets the fault up
  std::function<void(Self_Update_Bench&)> disarm;  // takes it away again
  bool nothing_fetched = false;                    // the run gave up before any data file
};

void Expect_Fault_Leaves_Installation(const Fault_Case& c) {
  SCOPED_TRACE(c.name);
  Self_Update_Bench b;
  // updcenter.exe comes new too; its transfer is where most faults strike.
  b.served.push_back({"updcenter.exe", "APP_DIR", Bytes(20000, 9), "2007/05/10"});
  b.publish("1.0.0.1");
  c.arm(b);
  const auto before = Tree(b.machine);
  const std::string kept_before = plat::read_file(kInst + "filedate_old.ini").value_or("");
  b.run("updcenter", 120000);

  EXPECT_EQ(Tree_Diff(before, Tree(b.machine)), std::vector<std::string>{});
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.0");
  EXPECT_EQ(common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, kUninstall, "DisplayVersion"), "1.0.0.0");
  EXPECT_TRUE(plat::read_file(kInst + "filedate_old.ini") == kept_before);
  EXPECT_FALSE(plat::dir_exists(kInst + "pellamauto"));
  const auto failed = ncutest::events_of("autoup", "action", "failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(plat::event_field(failed[0], "reason"), c.reason);
  if (c.nothing_fetched) {
    EXPECT_EQ(b.data_requests(), std::set<std::string>{});
  }
  // The old tray program is started and runs.
  EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traystub", "action", "start").empty(); }));
  Self_Update_Bench::expect_no_planted_program();

  c.disarm(b);
  b.run("updcenter", 120000);
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.1");
  EXPECT_TRUE(plat::read_file(kInst + "webpage.dat") == b.served[0].bytes);
  EXPECT_TRUE(plat::read_file(kInst + "updcenter.exe") == b.served.back().bytes);
  EXPECT_EQ(b.kept_plain(), b.filedate_ini());
}

const std::string kCenterUrl = std::string(kArea) + "/data/updcenter.exe";

// Every answer stops after 5000 bytes: each resume goes on from the last byte that arrived
// (the range starts on the last byte held), and the fourth one completes the file.
TEST(SelfUpdate, ResumesGoOnFromEveryByteThatArrived) {
  Self_Update_Bench b;
  b.served.push_back({"updcenter.exe", "APP_DIR", Bytes(20000, 9), "2007/05/10"});
  b.publish("1.0.0.1");
  b.server.set_fault(kCenterUrl, "cut=5000");
  b.run("updcenter", 120000);
  EXPECT_TRUE(plat::read_file(kInst + "updcenter.exe") == b.served.back().bytes);
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.1");
  std::vector<std::string> ranges;
  for (const auto& r : b.server.requests(kCenterUrl))
    if (!r.header("Range").empty()) ranges.push_back(r.header("Range"));
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=4999-", "bytes=9998-", "bytes=14997-", "bytes=19996-"}));
}

TEST(SelfUpdateFaults, CutThatOutlastsTheResumeBound) {
  // Every answer stops after 2000 bytes: six tries bring 12,000 of 20,000 bytes.
  Expect_Fault_Leaves_Installation({"cut", "fetch_failed",
                                    [](Self_Update_Bench& b) { b.server.set_fault(kCenterUrl, "cut=2000"); },
                                    [](Self_Update_Bench& b) { b.server.set_fault(kCenterUrl, ""); }});
}

TEST(SelfUpdateFaults, MissingEntryOnTheServer) {
  Expect_Fault_Leaves_Installation({"404", "fetch_failed",
                                    [](Self_Update_Bench& b) { b.server.set_fault(kCenterUrl, "404"); },
                                    [](Self_Update_Bench& b) { b.server.set_fault(kCenterUrl, ""); }});
}

TEST(SelfUpdateFaults, EntriesThatLeaveTheirRoots) {
  for (const char* place : {"APP_DIR\\..\\..\\WINDOWS", "C:\\x", "\\\\host\\share"}) {
    Expect_Fault_Leaves_Installation({place, "entry_refused",
                                      [place](Self_Update_Bench& b) {
                                        b.served.push_back({"evil.dll", place, "evil", "2007/05/10"});
                                        b.publish("1.0.0.1");
                                      },
                                      [](Self_Update_Bench& b) {
                                        b.served.pop_back();
                                        b.publish("1.0.0.1");
                                      }});
  }
  Expect_Fault_Leaves_Installation({"name x/../../y", "entry_refused",
                                    [](Self_Update_Bench& b) {
                                      b.served.push_back({"x/../../y", "APP_DIR", "evil", "2007/05/10"});
                                      b.publish("1.0.0.1");
                                    },
                                    [](Self_Update_Bench& b) {
                                      b.served.pop_back();
                                      b.publish("1.0.0.1");
                                    }});
}

// Names that the file system takes as another entry's file, or as a device, end the run
// before anything is fetched.
TEST(SelfUpdateFaults, NamesThatAreOneFileOrADevice) {
  struct Case {
    const char* name;
    const char* place;
    const char* reason;
  };
  const Case cases[] = {
      {"norvikhw.dll.", "SYS_DIR", "entry_twice"},
      {"CON", "APP_DIR", "entry_refused"},
      {"x.dll", "APP_DIR\\NUL", "entry_refused"},
  };
  for (const auto& c : cases) {
    Expect_Fault_Leaves_Installation({c.name, c.reason,
                                      [&c](Self_Update_Bench& b) {
                                        b.served.push_back({c.name, c.place, Bytes(500, 7), "2007/05/10"});
                                        b.publish("1.0.0.1");
                                      },
                                      [](Self_Update_Bench& b) {
                                        b.served.pop_back();
                                        b.publish("1.0.0.1");
                                      },
                                      true});
  }
}

// Sizes whose sum passes the largest byte count: the run ends before anything is fetched.
TEST(SelfUpdateFaults, SizesBeyondAnyRealFile) {
  Expect_Fault_Leaves_Installation({"sizes near 2^63", "size_overflow",
                                    [](Self_Update_Bench& b) {
                                      b.served.push_back({"huge1.dat", "APP_DIR", "1", "2007/05/10"});
                                      b.served.push_back({"huge2.dat", "APP_DIR", "2", "2007/05/10"});
                                      b.publish("1.0.0.1");
                                      std::string ini = b.filedate_ini();
                                      for (const char* name : {"huge1.dat=1", "huge2.dat=1"})
                                        ini.replace(ini.find(name), std::strlen(name),
                                                    std::string(name, std::strlen(name) - 1) + "9223372036854775000");
                                      b.server.put(std::string(kArea) + "/filedate.ini", ini);
                                    },
                                    [](Self_Update_Bench& b) {
                                      b.served.pop_back();
                                      b.served.pop_back();
                                      b.publish("1.0.0.1");
                                    },
                                    true});
}

TEST(SelfUpdateFaults, TargetThatCannotBeReplaced) {
  // The system folder's file is a folder: the files placed before it go back to the old ones.
  Expect_Fault_Leaves_Installation({"target blocked", "place_failed",
                                    [](Self_Update_Bench&) {
                                      ASSERT_TRUE(plat::delete_file(kSys + "norvikhw.dll"));
                                      ASSERT_TRUE(plat::make_dirs(kSys + "norvikhw.dll"));
                                    },
                                    [](Self_Update_Bench& b) {
                                      ASSERT_TRUE(plat::remove_dir(kSys + "norvikhw.dll"));
                                      b.machine.write(kSys + "norvikhw.dll", "old library");
                                    }});
}

TEST(SelfUpdateFaults, BatchInstallRunning) {
  // A batch install started by the pages runs: the update waits for another start rather
  // than end it halfway.
  static plat::Process batch;
  Expect_Fault_Leaves_Installation(
      {"batch setup runs", "batch_install_runs",
       [](Self_Update_Bench& b) {
         ncutest::install_program(b.machine, "traystub", kInst + "batchsetup.exe");
         batch = plat::start_process(Quoted(kInst + "batchsetup.exe") + " web", plat::kShowHide);
         ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traystub", "args", "web").empty(); }));
       },
       [](Self_Update_Bench&) {
         EXPECT_EQ(batch.exit_code(), plat::STILL_ACTIVE) << "left running";
         batch.terminate(0);
         batch.wait(5000);
       }});
}

TEST(SelfUpdateFaults, TrayProgramInstalling) {
  // The tray program installs (its batch window may not show as a process of its own yet):
  // the update leaves the installation alone and starts the caller.
  Self_Update_Bench b;
  common::Center_Ini_Write("userinfo", "current", "installing");
  const auto before = Tree(b.machine);
  b.run("updcenter");
  EXPECT_EQ(Tree_Diff(before, Tree(b.machine)), std::vector<std::string>{});
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.0");
  EXPECT_EQ(Ini("userinfo", "current"), "installing");
  const auto failed = ncutest::events_of("autoup", "action", "failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(plat::event_field(failed[0], "reason"), "batch_install_runs");
  EXPECT_TRUE(b.data_requests().empty());
  EXPECT_EQ(Self_Update_Bench::starts_of("updcenter.exe"), std::vector<std::string>{Quoted(kInst + "updcenter.exe")});
}

TEST(SelfUpdateFaults, ServerStopsMidFile) {
  Expect_Fault_Leaves_Installation(
      {"server stops", "server_silent",
       [](Self_Update_Bench& b) {
         std::ofstream(b.machine.root() / "answers.txt") << "* = ok\n";
         b.server.set_fault(kCenterUrl, "slow=400");
         // The server goes away while the file arrives.
         b.helper = std::jthread([&b] {
           ncutest::wait_until([&b] {
             for (const auto& r : b.server.requests())
               if (r.path == kCenterUrl) return true;
             return false;
           });
           b.server.stop();
         });
       },
       [](Self_Update_Bench& b) {
         const auto boxes = ncutest::events_of("msgbox");
         ASSERT_EQ(boxes.size(), 1u);
         EXPECT_NE(plat::event_field(boxes[0], "text").find("The update server does not answer."), std::string::npos);
         b.server.start();
         b.server.set_fault(kCenterUrl, "");
       }});
}

// ---------------------------------------------------------------------------------------
// The updater replaces itself: linkmaker waits for it to end, swaps the new copy in and
// starts it with the same caller.

// What the server sends as the new updater. The road under test is linkmaker's: the swap,
// the entry points and the start of whatever now stands as tslautoup.exe with the same
// caller. A small program (the tray stand-in, which logs its arguments) stands in for the
// new copy, so the paced transfer takes a second rather than a minute of a large updater;
// the real updater's run after a swap is that of any start with equal versions, which the
// blocked variant and the happy path's second run check.
std::string New_Updater_Bytes() { return plat::host_read(ncutest::bin_path("traystub")).value_or(""); }

plat::ShellLink Expected_Link() {
  plat::ShellLink l;
  const std::string folder = kInst.substr(0, kInst.size() - 1);
  l.target = kInst + "tslautoup.exe";
  l.arguments = "tessaly";
  l.description = "tslautoup.exe";
  l.working_dir = folder;
  l.show_command = 1;
  l.icon_location = kInst + "new1.ico";
  return l;
}

void Expect_Updater_Replacement(bool blocked) {
  SCOPED_TRACE(blocked ? "swap blocked" : "swap");
  // A blocked swap never runs the new copy: any bytes do, and they travel fast.
  const std::string fresh = blocked ? Bytes(2000, 4) : New_Updater_Bytes();
  ASSERT_FALSE(fresh.empty());
  Self_Update_Bench b;
  b.served.push_back({"tslautoup.new", "APP_DIR", fresh, "2007/05/10"});
  b.publish("1.0.0.1");
  ncutest::install_program(b.machine, "traystub", kInst + "autopatch.exe");
  // The old copy cannot be replaced: a read-only copy of its own (marking the installed
  // link would mark the build's program).
  if (blocked) {
    const std::filesystem::path host = b.machine.host(kInst + "tslautoup.exe");
    std::filesystem::remove(host);
    std::filesystem::copy_file(ncutest::bin_path("tslautoup"), host);
    ASSERT_TRUE(plat::set_attributes(kInst + "tslautoup.exe", plat::kAttrReadOnly));
  }
  // The transfer is paced at about 100 KB a second.
  b.run("updcenter", kRunMs + static_cast<int>(fresh.size() / 40));
  EXPECT_EQ(Ini("userinfo", "filever"), "1.0.0.1");
  EXPECT_EQ(Self_Update_Bench::starts_of("linkmaker.exe"),
            (std::vector<std::string>{Quoted(kInst + "linkmaker.exe") + " updcenter"}));
  EXPECT_TRUE(Self_Update_Bench::starts_of("updcenter.exe").empty()) << "linkmaker restarts, not the first run";
  // linkmaker starts tslautoup.exe, whichever copy it holds, with the caller.
  ASSERT_TRUE(ncutest::wait_until([] { return Self_Update_Bench::starts_of("tslautoup.exe").size() == 2; }));
  EXPECT_EQ(Self_Update_Bench::starts_of("tslautoup.exe"),
            (std::vector<std::string>{Quoted(kInst + "tslautoup.exe") + " updcenter",
                                      Quoted(kInst + "tslautoup.exe") + " updcenter"}));
  const auto starts = ncutest::events_of("process_start");
  std::string second_updater_pid;
  for (const auto& e : starts)
    if (plat::iequals(plat::event_field(e, "program"), kInst + "tslautoup.exe"))
      second_updater_pid = plat::event_field(e, "child");
  if (blocked) {
    // The old updater linkmaker starts finds equal versions and starts the tray program.
    ASSERT_TRUE(ncutest::wait_until([] { return !Self_Update_Bench::starts_of("updcenter.exe").empty(); }));
    const auto versions = ncutest::events_of("autoup", "action", "versions");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(plat::event_field(versions[1], "pid"), second_updater_pid);
    EXPECT_EQ(plat::event_field(versions[1], "recorded"), "1.0.0.1");
    EXPECT_EQ(plat::event_field(versions[1], "server"), "1.0.0.1");
  } else {
    // The program that runs is the copy the server sent, given the same caller.
    ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traystub", "action", "start").empty(); }));
    const auto ran = ncutest::events_of("traystub", "action", "start");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(plat::event_field(ran[0], "pid"), second_updater_pid);
    EXPECT_EQ(plat::event_field(ran[0], "args"), "updcenter");
    EXPECT_EQ(ncutest::events_of("autoup", "action", "versions").size(), 1u) << "the old updater ran once";
  }
  // linkmaker writes the Run value and the shortcuts after it started the updater.
  ASSERT_TRUE(ncutest::wait_until([] {
    for (const auto& e : plat::process_snapshot())
      if (plat::iequals(e.exe_name, "linkmaker.exe")) return false;
    return true;
  }));
  const bool swapped = plat::read_file(kInst + "tslautoup.exe") == fresh;
  EXPECT_EQ(swapped, !blocked);
  EXPECT_EQ(plat::file_exists(kInst + "tslautoup.new"), blocked);
  EXPECT_FALSE(plat::file_exists(kInst + "autopatch.exe"));
  EXPECT_EQ(common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                                "Norvik Corvane Update"),
            Quoted(kInst + "tslautoup.exe") + " updcenter");
  for (const std::string& link :
       {plat::shell_special_folder("Desktop") + "\\Norvik Corvane Update.lnk",
        plat::shell_special_folder("Programs") + "\\Norvik Corvane Update\\Norvik Corvane Update.lnk"}) {
    const auto back = plat::load_shell_link(link);
    ASSERT_TRUE(back.has_value()) << link;
    EXPECT_EQ(*back, Expected_Link());
  }
  Self_Update_Bench::expect_no_planted_program();
}

TEST(SelfUpdateItself, LinkmakerSwapsTheNewUpdaterIn) { Expect_Updater_Replacement(false); }

TEST(SelfUpdateItself, BlockedSwapStartsTheOldUpdater) { Expect_Updater_Replacement(true); }

// ---------------------------------------------------------------------------------------
// The start gates.

// The programs a process started, but the probe and the registrations of every start.
std::vector<std::string> Starts_By(int pid) {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("process_start", "pid", std::to_string(pid))) {
    const std::string program = plat::win_file_name(plat::event_field(e, "program"));
    if (!plat::iequals(program, "langprobe.exe") && !plat::iequals(program, "regsvr32.exe"))
      out.push_back(plat::event_field(e, "command"));
  }
  return out;
}

struct Gate_Run {
  int pid = 0;
  std::vector<std::string> starts;
};

Gate_Run Run_Gates(const std::string& args) {
  plat::Process p = plat::start_process(Quoted(kInst + "tslautoup.exe") + " " + args, plat::kShowHide);
  EXPECT_TRUE(p.valid());
  EXPECT_TRUE(p.wait(kRunMs));
  return {p.pid(), Starts_By(p.pid())};
}

struct Gate_Bench {
  ncutest::TempMachine machine{Profile_Facts("english-desktop")};
  ncutest::ProcessReaper reaper;
  Gate_Bench() {
    for (auto [bin, name] : {std::pair{"tslautoup", "tslautoup.exe"}, std::pair{"langprobe", "langprobe.exe"},
                             std::pair{"traystub", "updcenter.exe"}, std::pair{"traystub", "tessaly.exe"},
                             std::pair{"traystub", "batchsetup.exe"}, std::pair{"taskend", "taskend.exe"}})
      ncutest::install_program(machine, bin, kInst + name);
    ncutest::install_program(machine, "regsvr32", kSys + "regsvr32.exe");
    ncutest::install_program(machine, "traystub", "C:\\Program.exe");
    machine.write(kInst + "msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    machine.write(kSys + "webagent.dll", "component");
    // No server.dat: a start that passes every gate restarts the caller at once.
  }
};

const std::string kTray = Quoted(kInst + "updcenter.exe");
const std::string kMain = Quoted(kInst + "tessaly.exe") + " start";
const std::string kBatch = Quoted(kInst + "batchsetup.exe") + " -srun";

TEST(SelfUpdateGates, CallerArguments) {
  struct Case {
    const char* args;
    std::vector<std::string> starts;
    bool probed;  // the start went past the argument test
  };
  const Case cases[] = {
      {"Tessaly", {kMain}, true},
      {" UPDCENTER ", {kTray}, true},
      {"update", {kMain}, true},
      {"tessaly start", {}, false},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.args + "'");
    Gate_Bench g;
    const Gate_Run r = Run_Gates(c.args);
    EXPECT_EQ(r.starts, c.starts);
    EXPECT_EQ(ncutest::events_of("langprobe").size(), c.probed ? 1u : 0u);
    EXPECT_EQ(Ini("userinfo", "getsrv"), c.probed ? "0" : "");
    EXPECT_EQ(Ini("userinfo", "batchsetup_cancel"), c.probed ? "0" : "");
    // The components present in the system folder are registered by quoted paths.
    const auto regs = ncutest::events_of("process_start", "pid", std::to_string(r.pid));
    bool registered = false;
    for (const auto& e : regs)
      registered = registered || plat::event_field(e, "command") ==
                                     Quoted(kSys + "regsvr32.exe") + " " + Quoted(kSys + "webagent.dll") + " /s";
    EXPECT_EQ(registered, c.probed);
    Self_Update_Bench::expect_no_planted_program();
  }
}

TEST(SelfUpdateGates, SettingsAndRunningPrograms) {
  struct Case {
    const char* name;
    const char* args;
    std::function<void(Gate_Bench&)> setup;
    std::vector<std::string> starts;
  };
  auto ini = [](const char* key, const char* value) {
    return [key, value](Gate_Bench&) { common::Center_Ini_Write("userinfo", key, value); };
  };
  std::vector<Case> cases = {
      {"main program runs",
       "tessaly",
       [](Gate_Bench&) {
         plat::start_process(Quoted(kInst + "tessaly.exe"), plat::kShowHide);
         ncutest::wait_until([] { return !ncutest::events_of("traystub").empty(); });
       },
       {kMain}},
      {"option off", "updcenter", ini("opt", "4"), {}},
      {"option off, main program", "tessaly", ini("opt", "4"), {kMain}},
      {"mode 2 with the main program", "tessaly", ini("batchsetup", "2"), {kMain}},
      {"tray downloading",
       "update",
       [](Gate_Bench&) {
         common::Center_Ini_Write("userinfo", "current", "downloading");
         plat::start_process(Quoted(kInst + "updcenter.exe"), plat::kShowHide);
         ncutest::wait_until([] { return !ncutest::events_of("traystub").empty(); });
       },
       {kMain}},
      {"tray installing",
       "update",
       [](Gate_Bench&) {
         common::Center_Ini_Write("userinfo", "current", "installing");
         plat::start_process(Quoted(kInst + "updcenter.exe"), plat::kShowHide);
         ncutest::wait_until([] { return !ncutest::events_of("traystub").empty(); });
       },
       {kMain}},
      {"read-only settings with a pending mode",
       "updcenter",
       [](Gate_Bench&) {
         // The group the probe wrote before the file became read-only stays readable.
         common::Center_Ini_Write("userinfo", "batchsetup", "2");
         common::Center_Ini_Write("LOGON", "GROUP", "ADMIN");
         plat::set_attributes(common::settings_file_path(), plat::kAttrReadOnly);
       },
       {kTray}},
  };
  for (const char* mode : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    const bool pending = std::string_view(mode) != "6" && std::string_view(mode) != "8";
    cases.push_back({"mode", "updcenter", ini("batchsetup", mode), {pending ? kBatch : kTray}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gate_Bench g;
    c.setup(g);
    EXPECT_EQ(Run_Gates(c.args).starts, c.starts);
    if (std::string_view(c.name) == "tray downloading") {
      EXPECT_EQ(Ini("userinfo", "batchsetup_cancel"), "0");
    }
  }
}

TEST(SelfUpdateGates, StandardUser) {
  for (const char* caller : {"tessaly", "updcenter"}) {
    SCOPED_TRACE(caller);
    Gate_Bench g;
    g.machine.set_fact("user", "admin", "0");
    EXPECT_EQ(Run_Gates(caller).starts, std::vector<std::string>{});
    const auto boxes = ncutest::events_of("msgbox");
    if (std::string_view(caller) == "tessaly") {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(plat::event_field(boxes[0], "text"), "Only a user with administrator rights can run the update.");
      EXPECT_EQ(plat::event_field(boxes[0], "caption"), "Norvik Corvane Update");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(Ini("LOGON", "GROUP"), "0");
  }
}

TEST(SelfUpdateGates, SecondStart) {
  // The first start waits for the model scan (a scan that does not end): it has no window
  // yet, so the second start asks taskend to end it.
  {
    Self_Update_Bench b;
    ncutest::install_program(b.machine, "traywatch", kInst + "hwscan.exe");
    plat::delete_file(kInst + "driver.xml");
    plat::Process first = plat::start_process(Quoted(kInst + "tslautoup.exe") + " updcenter", plat::kShowHide);
    ASSERT_TRUE(ncutest::wait_until([] { return !Self_Update_Bench::starts_of("hwscan.exe").empty(); }));
    EXPECT_EQ(Self_Update_Bench::starts_of("hwscan.exe"),
              std::vector<std::string>{Quoted(kInst + "hwscan.exe") + " -model"});
    const Gate_Run second = Run_Gates("updcenter");
    EXPECT_EQ(second.starts,
              std::vector<std::string>{Quoted(kInst + "taskend.exe") + " tslautoup.exe,tslautoup.exe-updcenter"});
    EXPECT_TRUE(first.wait(ncutest::kEventWaitMs)) << "taskend ends the first updater";
  }
  // The first start fetches (slowly) and shows its title: the second one ends quietly.
  {
    Self_Update_Bench b;
    b.server.set_fault(std::string(kArea) + "/filever.dat", "slow=4000");
    plat::Process first = plat::start_process(Quoted(kInst + "tslautoup.exe") + " tessaly", plat::kShowHide);
    ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Norvik Corvane Update") != 0; }));
    const Gate_Run second = Run_Gates("tessaly");
    EXPECT_EQ(second.starts, std::vector<std::string>{});
    EXPECT_TRUE(ncutest::events_of("shell_open").empty());
    EXPECT_TRUE(first.wait(kRunMs));
  }
}

}  // namespace

namespace {

TEST(SelfUpdateGates, CdSetupOnA64BitXpOpensTheMainProgram) {
  struct Case {
    const char* name;
    bool xp64;
    std::vector<std::string> starts;
    const char* after;  // cdprgsetup afterwards
  };
  // With option 4 and a pending mode a logon start would end or hand over; as a start
  // for the main program it does neither.
  const Case cases[] = {{"XP 64-bit", true, {kMain}, "0"}, {"XP 32-bit", false, {}, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gate_Bench g;
    if (c.xp64) {
      g.machine.set_fact("system", "minor", "2");
      g.machine.set_fact("system", "bits", "64");
    }
    common::Center_Ini_Write("userinfo", "cdprgsetup", "1");
    common::Center_Ini_Write("userinfo", "opt", "4");
    EXPECT_EQ(Run_Gates("updcenter").starts, c.starts);
    EXPECT_EQ(Ini("userinfo", "cdprgsetup"), c.after);
  }
}

}  // namespace
