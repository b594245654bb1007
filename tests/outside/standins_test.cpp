#include <gtest/gtest.h>

#include <filesystem>

#include "outside/installer/trailer.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::install_program;
using ncutest::ProcessReaper;
using ncutest::TempMachine;

constexpr const char* kIni = "C:\\WINDOWS\\norvikcenter.ini";

// The default is an empty string, so a missing key and an empty value read alike.
std::string ini_read(const char* section, const char* key) {
  std::string v;
  plat::get_private_profile_string(section, key, "", v, 128, kIni);
  return v;
}

// Waits for the end but leaves the exit code unchecked; callers judge the program by what it
// changed.
void run_to_end(const std::string& command) {
  plat::Process p = plat::start_process(command, plat::kShowHide);
  ASSERT_TRUE(p.valid()) << command;
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs)) << command;
}

TEST(LangProbe, WritesTheGroupOnlyForAnAdministrator) {
  for (const char* facts : {ncutest::kEnglishDesktop, ncutest::kKoreanNotebook}) {
    TempMachine m(facts);
    install_program(m, "langprobe", "C:\\Program Files\\Norvik\\langprobe.exe");
    // The preset "0" makes a missing write visible: it must survive for the standard user and be
    // replaced for the administrator.
    ASSERT_TRUE(plat::write_private_profile_string("LOGON", "GROUP", "0", kIni));
    run_to_end("\"C:\\Program Files\\Norvik\\langprobe.exe\"");
    // Compares addresses, not text, which works because the loop takes its values from these same
    // constants.
    const bool admin = facts == ncutest::kEnglishDesktop;
    EXPECT_EQ(ini_read("LOGON", "GROUP"), admin ? "ADMIN" : "0");
    // UI_lang has no preset, so a value on either machine proves that the program wrote it; unlike
    // GROUP it needs no administrator.
    EXPECT_EQ(ini_read("OS", "UI_lang"), admin ? "9" : "18");
    EXPECT_EQ(events_of("langprobe").size(), 1u);
  }
}

TEST(TaskEnd, EndsEveryListedNameByTheEndOfTheExeName) {
  TempMachine m;
  ProcessReaper reaper;
  // Four copies of one idling program under different names, so the file name is the one thing by
  // which they can be told apart.
  const char* const programs[] = {"tessaly.exe", "oldtessaly.exe", "autopatch.exe", "traywatch.exe"};
  for (const char* exe : programs) install_program(m, "traywatch", std::string("C:\\bin\\") + exe);
  install_program(m, "taskend", "C:\\bin\\taskend.exe");
  std::vector<plat::Process> running;
  for (const char* exe : programs)
    running.push_back(plat::start_process(std::string("C:\\bin\\") + exe, plat::kShowHide));
  // The first name is in capitals and has to end two programs, tessaly.exe and oldtessaly.exe,
  // since both names end with it when case is ignored.
  run_to_end("C:\\bin\\taskend.exe TESSALY.EXE,autopatch.exe-, autopatch.exe");
  EXPECT_TRUE(running[0].wait(ncutest::kEventWaitMs));
  EXPECT_TRUE(running[1].wait(ncutest::kEventWaitMs)) << "a name that merely ends with the given one";
  EXPECT_TRUE(running[2].wait(ncutest::kEventWaitMs));
  // traywatch.exe is not in the list and must still be running, which shows that the others did
  // not just end by themselves.
  EXPECT_EQ(running[3].exit_code(), plat::STILL_ACTIVE);
  EXPECT_EQ(running[0].exit_code(), 0u);
  // Two programs ended for the first name and one for autopatch.exe make 3; listing the latter
  // twice adds no further record.
  EXPECT_EQ(events_of("taskend", "action", "end").size(), 3u);
}

TEST(TrayWatch, IdlesUntilEnded) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "traywatch", "C:\\bin\\traywatch.exe");
  plat::Process p = plat::start_process("C:\\bin\\traywatch.exe", plat::kShowHide);
  ASSERT_TRUE(p.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !events_of("traywatch", "action", "start").empty(); }));
  EXPECT_EQ(p.exit_code(), plat::STILL_ACTIVE);
  EXPECT_TRUE(p.terminate(0));
  // Read with no wait in between, so terminate has to have taken effect by the time it returns.
  EXPECT_EQ(p.exit_code(), 0u);
}

// A stand-in that idles ends once its machine is taken away: one whose starter was ended
// before it recorded the start is in no process list, and would otherwise idle for good.
TEST(IdleStandIns, EndOnceTheirMachineIsGone) {
  // The program name and the name used in its event records, which differ for the last pair.
  const std::pair<const char*, const char*> standins[] = {{"traywatch", "traywatch"},
                                                          {"hh", "hh"},
                                                          {"batchdown", "batchdown"},
                                                          {"TessalyMainCenter", "maincenter"}};
  for (const auto& [bin, kind] : standins) {
    SCOPED_TRACE(bin);
    TempMachine m;
    ProcessReaper reaper;
    const std::string exe = std::string("C:\\bin\\") + bin + ".exe";
    install_program(m, bin, exe);
    plat::Process p = plat::start_process(exe, plat::kShowHide);
    ASSERT_TRUE(p.valid());
    // Waiting for the start record makes sure that the program saw its machine. If the machine
    // went away earlier, an early end would prove nothing about idling.
    ASSERT_TRUE(ncutest::wait_until([kind] { return !events_of(kind, "action", "start").empty(); }));
    EXPECT_FALSE(p.wait(300)) << "idles while its machine is there";
    // Removing this one file is enough for the machine to count as gone; the folder and the
    // program file stay.
    std::filesystem::remove(m.root() / "machine.ini");
    EXPECT_TRUE(p.wait(ncutest::kEventWaitMs));
  }
}

}  // namespace

TEST(MsiExec, PackagesAndProductsWithTheirExitCodes) {
  TempMachine m;
  ProcessReaper reaper;
  install_program(m, "msiexec", "C:\\WINDOWS\\system32\\msiexec.exe");
  // The packages are bare trailers with no program in front of them, as msiexec reads them and
  // they are not started themselves.
  const auto ok = installer::trailer_build({{"reg", {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Pkg", "v", "sz", "1"}, ""}});
  const auto fails = installer::trailer_build({{"exit", {"1603"}, ""}});
  ASSERT_TRUE(ok && fails);
  m.write("C:\\pkg\\ok.msi", *ok);
  m.write("C:\\pkg\\fails.msi", *fails);
  m.write("C:\\pkg\\plain.msi", "no package");
  // The product is registered through a key that has a subkey, so removing it has to take the
  // whole branch.
  ASSERT_TRUE(plat::reg_import(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{AB-12}\\Sub]\n\"x\"=\"1\"\n"));
  struct Case {
    const char* args;
    uint32_t code;
  };
  // The order matters: the first /X removes the product and gives 0, so the same request right
  // after it gives 1605, unknown product. 1603 comes from the exit action in fails.msi. 1619 is a
  // package that cannot be opened, 1620 one that is not valid, and 1639 a command line without a
  // valid request.
  const Case cases[] = {
      {"/i \"C:\\pkg\\ok.msi\" /qn", 0},
      {"/I C:\\pkg\\fails.msi", 1603},
      {"/package C:\\pkg\\plain.msi", 1620},
      {"/i C:\\pkg\\missing.msi", 1619},
      {"/X{AB-12}", 0},
      {"/x {AB-12}", 1605},
      {"/x C:\\pkg\\ok.msi", 1605},
      {"/qn", 1639},
  };
  for (const auto& c : cases) {
    plat::Process p = plat::start_process(std::string("\"C:\\WINDOWS\\system32\\msiexec.exe\" ") + c.args,
                                          plat::kShowHide);
    ASSERT_TRUE(p.valid()) << c.args;
    ASSERT_TRUE(p.wait(ncutest::kEventWaitMs)) << c.args;
    EXPECT_EQ(p.exit_code(), c.code) << c.args;
  }
  plat::HKey k = 0;
  EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Pkg", plat::KEY_READ, k), plat::ERROR_SUCCESS);
  plat::reg_close_key(k);
  // No close follows here because the open is expected to fail: the first removal deleted the key.
  EXPECT_NE(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{AB-12}", plat::KEY_READ, k),
            plat::ERROR_SUCCESS);
  // Failed runs log their exit too, so the count equals the number of cases.
  EXPECT_EQ(events_of("msiexec", "action", "exit").size(), std::size(cases));
}
