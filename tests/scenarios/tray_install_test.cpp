// The install road of the tray program as real processes in a temporary machine against the
// local update server: the logon start downloads two updates, offers them, the user installs
// them from the start window, and the next logon start records them as installed.

#include <gtest/gtest.h>

#include <fstream>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "gcab.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "programs.h"
#include "tray_machine.h"
#include "update_server.h"

namespace {

using ncutest::Installer;

using scenariotest::kInst;
constexpr const char* kSoftId = "080301_S_TOOL";
constexpr const char* kHotfixId = "080302_W_KB900001";
constexpr const char* kHotfixKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001";

std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }

std::map<std::string, std::map<std::string, std::string>> Items() {
  std::map<std::string, std::map<std::string, std::string>> out;
  plat::XmlDoc doc;
  doc.load(std::string(kInst) + "up_list_1.xml");
  for (const auto& x : doc.select_all("//item"))
    for (auto a : x.node().attributes()) out[plat::xml_attr(x.node(), "id")][a.name()] = a.value();
  return out;
}

TEST(TrayInstall, LogonDownloadInstallAndTheNextLogonRecordsTheHistory) {
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  ::setenv("NCU_DISPLAY", "headless", 1);
  ncutest::TempMachine machine(ncutest::kKoreanNotebook);
  // The user may install software (the installers write the machine's keys).
  machine.set_fact("user", "admin", "1");
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;
  const std::string inst = kInst;
  scenariotest::Tray_Machine_Prepare(machine, server);

  // A planted C:\Program.exe would run if a setup path with blanks were started unquoted.
  machine.write("C:\\Program.exe", Installer().file("C:\\planted.txt", "ran").bytes());
  // The main program runs; the install ends it.
  machine.write("C:\\Program Files\\Tessaly\\tessaly.exe", ncutest::idle_program());
  plat::Process main_program = plat::start_process("\"C:\\Program Files\\Tessaly\\tessaly.exe\"", plat::kShowHide);
  ASSERT_TRUE(main_program.valid());
  // The hotfix's setup leaves a helper running for 5 s; the run waits for it (up_excep). The
  // run pauses 4.1 s after a setup before it looks for the helper, so a shorter helper would
  // be gone by then and the order below would not show the wait.
  machine.write("C:\\WINDOWS\\kbhelper.exe", Installer().linger(5000).bytes());

  // The software package unpacks its setup, which enters the software; the hotfix enters
  // itself where Windows lists hotfixes. The software needs the hotfix, which sorts after it.
  const std::string soft_setup = Installer().reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik Tool", "Version", "2.0").bytes();
  const std::string soft_pkg = Installer().file("setup.exe", soft_setup).bytes();
  const std::string hotfix = Installer()
                                 .reg(kHotfixKey, "Description", "Security Update for Windows XP (KB900001)")
                                 .child("\"C:\\WINDOWS\\kbhelper.exe\"")
                                 .bytes();
  const auto record = [](const char* id, const char* type, const std::string& file, const std::string& bytes,
                         enginetest::Rec more) {
    enginetest::Rec r = {{"up_listid", id},
                         {"up_type", type},
                         {"up_typevds", std::string(id).substr(9)},
                         {"up_devlang", enginetest::kAbsent},
                         {"up_priority", "1"},
                         {"up_reasontitle", std::string("Title ") + id},
                         {"up_filepath", "files"},
                         {"up_filename", file},
                         {"up_filesize", std::to_string(bytes.size())},
                         {"up_setuptype", "1"},
                         {"up_silent", "1"}};
    r.insert(r.end(), more.begin(), more.end());
    return enginetest::Record(r);
  };
  const std::vector<engine::Update_Values> recs = {
      record(kSoftId, "S", "tool_pkg.exe", soft_pkg,
             {{"up_exename", "setup.exe"},
              {"up_patch", "2"},
              {"up_silent_par", "/s"},
              {"up_condition", kHotfixId},
              {"up_install_con", "reg"},
              {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvik Tool"}}),
      record(kHotfixId, "W", "kb900001.exe", hotfix,
             {{"up_exename", "0"},
              {"up_silent_par", "/quiet"},
              {"up_excep", "kbhelper.exe"},
              {"up_install_con", ""},
              {"up_install_str", ""}}),
  };
  server.put("/drvdata/files/tool_pkg.exe", soft_pkg);
  server.put("/drvdata/files/kb900001.exe", hotfix);
  server.put("/drvdata/check.dat", "ok");
  ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src"));

  // The user clicks the install offer of the popup, then Install in the start window.
  std::ofstream(machine.root() / "answers.txt") << "shown:msgShow = lbl_Msg\nshown:frmUpdate_Start = cmdinstall\n";
  const std::string exe = "\"" + inst + "updcenter.exe\"";
  plat::Process tray = plat::start_process(exe, plat::kShowHide);
  ASSERT_TRUE(tray.valid());
  ASSERT_TRUE(tray.wait(ncutest::kEventWaitMs)) << "the install run ends the program";
  EXPECT_FALSE(ncutest::events_of("popup").empty());
  EXPECT_TRUE(main_program.wait(ncutest::kEventWaitMs)) << "the main program is ended before the install";

  // Both setups ran by their quoted paths, the hotfix (the prerequisite) first.
  std::vector<std::string> setups;
  for (const auto& e : ncutest::events_of("process_start")) {
    const std::string command = plat::event_field(e, "command");
    if (command.find("\\update\\080") != std::string::npos) setups.push_back(command);
  }
  const std::string dir = inst + "update\\";
  EXPECT_EQ(setups, (std::vector<std::string>{"\"" + dir + kHotfixId + "\\kb900001.exe\" /quiet",
                                              "\"" + dir + kSoftId + "\\tool_pkg.exe\"",
                                              "\"" + dir + kSoftId + "\\setup.exe\" /s"}));
  // The run waited for the hotfix's helper before the next item.
  const auto helper_exit = ncutest::events_of("installer", "exe", "kbhelper.exe");
  ASSERT_FALSE(helper_exit.empty());
  bool soft_after_helper = false, helper_done = false;
  for (const auto& e : plat::read_events()) {
    if (plat::event_field(e, "exe") == "kbhelper.exe" && plat::event_field(e, "action") == "exit") helper_done = true;
    if (plat::event_field(e, "kind") == "process_start" &&
        plat::event_field(e, "command").find("tool_pkg.exe") != std::string::npos)
      soft_after_helper = helper_done;
  }
  EXPECT_TRUE(soft_after_helper);
  EXPECT_FALSE(plat::file_exists("C:\\planted.txt"));
  EXPECT_EQ(Ini("current"), "installed");
  EXPECT_EQ(Ini("batchsetup"), "7");
  plat::XmlDoc run_list;
  ASSERT_TRUE(run_list.load(inst + "batchsetup.xml"));
  std::vector<std::string> listed;
  for (const auto& x : run_list.select_all("//item"))
    listed.push_back(plat::xml_attr(x.node(), "id") + " " + plat::xml_attr(x.node(), "usersetup"));
  EXPECT_EQ(listed, (std::vector<std::string>{std::string(kHotfixId) + " 1", std::string(kSoftId) + " 1"}));
  for (const char* id : {kSoftId, kHotfixId}) {
    EXPECT_EQ(Items()[id]["runsetup"], "1") << id;
    EXPECT_EQ(Items()[id]["setup"], "0") << id;
  }

  // The next logon start records both as installed and offers neither again.
  std::filesystem::remove(machine.root() / "answers.txt");
  const size_t popups = ncutest::events_of("popup").size();
  plat::Process next = plat::start_process(exe, plat::kShowHide);
  ASSERT_TRUE(next.valid());
  ASSERT_TRUE(ncutest::wait_until([&] {
    return next.exit_code() != plat::STILL_ACTIVE ||
           (Items()[kSoftId]["setup"] == "1" && Items()[kHotfixId]["setup"] == "1");
  }));
  EXPECT_EQ(Items()[kSoftId]["setup"], "1");
  EXPECT_EQ(Items()[kHotfixId]["setup"], "1");
  plat::XmlDoc history;
  ASSERT_TRUE(history.load(inst + "up_his.xml"));
  std::vector<std::string> recorded;
  for (const auto& x : history.select_all("//user_update"))
    recorded.push_back(plat::xml_attr(x.node(), "up_listid") + " " + plat::xml_attr(x.node(), "setupsrc"));
  std::sort(recorded.begin(), recorded.end());
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].substr(0, std::string(kSoftId).size() + 3), std::string(kSoftId) + " 0,");
  EXPECT_EQ(recorded[1].substr(0, std::string(kHotfixId).size() + 3), std::string(kHotfixId) + " 0,");
  ncutest::wait_until([&] { return next.exit_code() != plat::STILL_ACTIVE; });
  EXPECT_EQ(ncutest::events_of("popup").size(), popups) << "nothing is offered again";
  ::unsetenv("NCU_DISPLAY");
}

}  // namespace
