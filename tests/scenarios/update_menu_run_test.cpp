// The update menu page in a process of its own (ncu-pagerun, standing in for the main
// program's browser): Install runs the list control's download-and-install window; the
// process is killed while the second update's setup runs, and a new start of the page
// offers and installs only what that run had not taken in hand.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/get_userinfo.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "programs.h"
#include "temp_machine.h"
#include "update_server.h"

extern char** environ;

namespace {

constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

std::string Source_File(const std::string& rel) {
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The machine of the update menu: the pages, the list control registered as an
// administrator registers it, the texts, and the settings of a user who uses the network.
void Menu_Machine(const ncutest::TempMachine& m, const ncutest::UpdateServer& server) {
  const std::string inst = kInst;
  // The host loads only a library that lies inside the machine: a copy, not a link.
  std::filesystem::create_directories(m.host(kInst));
  std::filesystem::copy_file(ncutest::bin_path("setupctl.ocx"), m.host(inst + "setupctl.ocx"),
                             std::filesystem::copy_options::overwrite_existing);
  ncutest::install_program(m, "regsvr32", "C:\\WINDOWS\\system32\\regsvr32.exe");
  ::setenv("NCU_ELEVATED", "1", 1);
  plat::Process reg = plat::start_process("\"C:\\WINDOWS\\system32\\regsvr32.exe\" /s \"" + inst + "setupctl.ocx\"", 0);
  ::unsetenv("NCU_ELEVATED");
  ASSERT_TRUE(reg.valid() && reg.wait(ncutest::kEventWaitMs));
  ASSERT_EQ(reg.exit_code(), 0u);
  for (const char* f : {"ncu.js", "page.js", "style.css", "update/update_menu.htm", "update/update_menu.js"}) {
    std::string win = inst + "html\\" + f;
    for (auto& ch : win)
      if (ch == '/') ch = '\\';
    m.write(win, Source_File(std::string("pages/") + f));
  }
  m.write(inst + "msg_lang.xml", Source_File("data/msg_lang.xml"));
  m.write(inst + "html\\norvikmaster.xml",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root><PATHS/><web_detect>1</web_detect></root>\r\n");
  common::Center_Ini_Write("autoplay", "inst_path", inst);
  common::Center_Ini_Write("userinfo", "dll_ocx", "1");
  common::Center_Ini_Write("userinfo", "netuse", "1");
  common::Center_Ini_Write("userinfo", "sitename", server.url());
  common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
  server.put("/drvdata/check.dat", "ok");
}

// Three updates fetched from the server; the second one's setup takes a minute.
void Menu_Updates(const ncutest::TempMachine& m, const ncutest::UpdateServer& server) {
  const std::vector<std::pair<std::string, std::string>> updates =
      {{"1_S_A", ncutest::Installer().file("C:\\one.txt", "1").bytes()},
       {"1_S_B", ncutest::Installer().linger(60000).file("C:\\two.txt", "2").bytes()},
       {"1_S_C", ncutest::Installer().file("C:\\three.txt", "3").bytes()}};
  std::string down = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  std::string list = down;
  for (const auto& [id, bytes] : updates) {
    server.put("/drvdata/" + id + "/setup.exe", bytes);
    down += "<user_update up_listid=\"" + id +
            "\" up_type=\"S\" up_typever=\"1.0\" up_priority=\"1\" up_condition=\"0\" up_setuptype=\"1\" "
            "up_exename=\"0\" up_silent=\"0\" up_excep=\"0\" up_patch=\"1\" up_filepath=\"" +
            id + "\" up_filename=\"setup.exe\" up_filesize=\"" + std::to_string(bytes.size()) +
            "\" up_reasontitle=\"Update " + id + "\" up_reasondesc=\"\" up_reasondesc_up=\"\"/>\r\n";
    list += "<item id=\"" + id +
            "\" detect=\"\" webselect=\"1\" downselect=\"0\" download=\"0\" runsetup=\"0\" setup=\"0\" "
            "fileupchk=\"0\" filesrc=\"NETWORK\"/>\r\n";
  }
  m.write(std::string(kInst) + "up_down.xml", down + "</root>\r\n");
  m.write(std::string(kInst) + "up_list.xml", list + "</root>\r\n");
}

// ncu-pagerun on the update menu, pressing Select all and Install; its pid.
pid_t Menu_Run() {
  const std::string bin = ncutest::bin_path("ncu-pagerun").string();
  std::vector<const char*> argv = {bin.c_str(), "update\\update_menu.htm", "--click", "selectAll", "--click", "install",
                                   nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
    return -1;
  return pid;
}

std::string Attr(const char* list, std::string_view id, const char* name) {
  return ncutest::item_attr(std::string(kInst) + list, id, name, "");
}

int Starts_Of(std::string_view id) {
  int n = 0;
  for (const auto& e : ncutest::events_of("installer", "action", "start"))
    if (plat::event_field(e, "program").find("\\" + std::string(id) + "\\") != std::string::npos) ++n;
  return n;
}

TEST(UpdateMenuRun, AKilledRunLeavesItsMarksAndTheNextStartFinishesTheRest) {
  ncutest::TempMachine machine;
  ncutest::UpdateServer server;
  ncutest::ProcessReaper reaper;
  Menu_Machine(machine, server);
  Menu_Updates(machine, server);

  const pid_t first = Menu_Run();
  ASSERT_GT(first, 0);
  reaper.add(first);
  ASSERT_TRUE(ncutest::wait_until([] { return Starts_Of("1_S_B") == 1; }));
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // The setup the run had started is ended too, as a shutdown would end it.
  for (const auto& p : plat::process_snapshot())
    if (plat::iends_with(p.module_path, "\\1_S_B\\setup.exe")) plat::open_process(p.pid).terminate(1);

  // What the killed run left: the first update installed and marked, the second taken in hand
  // before its setup started, the third not yet; the lists whole.
  EXPECT_EQ(plat::read_file("C:\\one.txt").value_or(""), "1");
  EXPECT_FALSE(plat::file_exists("C:\\two.txt"));
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_A", "setup"), "1");
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_B", "setup"), "1");
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_B", "usersetup"), "1");
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_C", "setup"), "0");
  EXPECT_EQ(Attr("up_list.xml", "1_S_A", "download"), "1");
  EXPECT_EQ(Attr("up_list.xml", "1_S_B", "runsetup"), "1");
  EXPECT_EQ(Attr("up_list.xml", "1_S_C", "runsetup"), "0");
  EXPECT_EQ(Attr("up_list.xml", "1_S_C", "download"), "1");
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "batchsetup"), "1");

  // The next start lists and installs only the third update.
  const pid_t second = Menu_Run();
  ASSERT_GT(second, 0);
  reaper.add(second);
  int status = 0;
  ASSERT_TRUE(ncutest::wait_until([&] { return ::waitpid(second, &status, WNOHANG) == second; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(plat::read_file("C:\\three.txt").value_or(""), "3");
  EXPECT_EQ(Starts_Of("1_S_A"), 1);
  EXPECT_EQ(Starts_Of("1_S_B"), 1);
  EXPECT_EQ(Starts_Of("1_S_C"), 1);
  EXPECT_EQ(Attr("up_list.xml", "1_S_C", "runsetup"), "1");
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_C", "setup"), "1");
  EXPECT_EQ(Attr("batchsetup.xml", "1_S_A", "setup"), "");  // the new run's list holds its own item only
}

}  // namespace
