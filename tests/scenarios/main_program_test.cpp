// The main program's road as real processes in a temporary machine against the local update
// server: the desktop shortcut's start through the self-updater, the tray menu's options
// item handed to the running main program, and a close from another program ending it with
// no main program left behind.

#include <gtest/gtest.h>

#include "common/Module1_Tray.h"
#include "common/get_userinfo.h"
#include "common/txt_con.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"
#include "programs.h"
#include "update_server.h"

namespace {

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
const std::string kProg = "C:\\Program Files\\Norvik\\update";
constexpr const char* kArea = "/auto_two/DMZ40/0009";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string Ini(const char* section, const char* key) { return common::Center_Ini_Read(section, key); }
std::string Source(const std::string& path) {
  return plat::host_read(std::string(NCU_SOURCE_DIR) + "/" + path).value_or("");
}

// The shown main window (caption title_msg1 + " Main Program"); 0 when none.
plat::Hwnd Main_Window() {
  for (const auto& w : plat::enum_windows())
    if (w.caption == "Norvik Corvane Update Main Program" && w.visible) return w.hwnd;
  return 0;
}

int Main_Instances() {
  int n = 0;
  for (const auto& e : plat::process_snapshot()) n += plat::iequals(e.exe_name, "tessaly.exe");
  return n;
}

std::vector<std::string> Starts_Of(std::string_view program) {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("process_start"))
    if (plat::iequals(plat::win_file_name(plat::event_field(e, "program")), program))
      out.push_back(plat::event_field(e, "command"));
  return out;
}

struct Main_Road {
  ncutest::TempMachine machine{
      plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/profiles/english-desktop/machine.ini").value_or("")};
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;

  Main_Road() {
    for (auto [bin, name] : {std::pair{"tslautoup", "tslautoup.exe"}, std::pair{"langprobe", "langprobe.exe"},
                             std::pair{"tessaly", "tessaly.exe"}, std::pair{"taskend", "taskend.exe"},
                             std::pair{"traywatch", "traywatch.exe"}})
      ncutest::install_program(machine, bin, kInst + name);
    machine.write(kInst + "msg_lang.xml", Source("data/msg_lang.xml"));
    machine.write(kInst + "brow_string.xml", Source("data/text/eng/brow_string.xml"));
    machine.write(kInst + "driver.xml", "<?xml version=\"1.0\"?><DRIVER_LIST><MODEL>DMZ40</MODEL></DRIVER_LIST>");
    machine.write(kInst + "html\\pool\\eng\\driverpool.xml",
                  "<?xml version=\"1.0\"?><DRIVER_LIST><CD MODEL=\"DMZ40\" VER=\"1.0\"/></DRIVER_LIST>");
    machine.write(kInst + "server.dat", common::Text_Scramble(server.url()) + "\r\n");
    machine.write(kInst + "serverip.dat", common::Text_Scramble("127.0.0.1") + "\r\n");
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("autoplay", "autodir", kInst);
    common::Center_Ini_Write("userinfo", "filever", "1.0.0.1");
    common::Center_Ini_Write("userinfo", "opt", "2");
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    server.put("/drvdata/check.dat", "ok");
    // The installed version is the server's: every updater start goes straight to its caller.
    server.put(std::string(kArea) + "/filever.dat", "1.0.0.1\r\n");
  }

  uint32_t updater(const std::string& caller) {
    plat::Process p = plat::start_process(Quoted(kInst + "tslautoup.exe") + " " + caller, plat::kShowHide);
    EXPECT_TRUE(p.valid());
    EXPECT_TRUE(p.wait(ncutest::kEventWaitMs)) << "the updater did not end";
    return p.exit_code();
  }
};

TEST(MainProgramRoad, ShortcutTrayMenuAndCloseFromOutside) {
  Main_Road road;
  // The desktop shortcut: the updater finds nothing newer and starts its caller, the main
  // program, with "start": the start page.
  EXPECT_EQ(road.updater("tessaly"), 0u);
  ASSERT_TRUE(ncutest::wait_until([] { return Main_Window() != 0; }));
  EXPECT_EQ(Starts_Of("tessaly.exe"), std::vector<std::string>{Quoted(kInst + "tessaly.exe") + " start"});
  EXPECT_TRUE(ncutest::wait_until([] { return Ini("userinfo", "dll_ocx") == "4"; }));
  EXPECT_EQ(Ini("userinfo", "tessaly_job"), "99");
  EXPECT_EQ(Ini("call", "sw"), "0");
  plat::XmlDoc master;
  ASSERT_TRUE(master.load(kInst + "html\\norvikmaster.xml"));
  EXPECT_EQ(plat::xml_text(master.select_single("/PATHS/INST_HTML")), kInst);

  // The tray menu's options item opens the main program with "-opt" through the shell: the
  // second start hands the switch over and ends, the running one shows its options page.
  common::Shell_Open(kInst + "tessaly.exe", "-opt");
  EXPECT_TRUE(ncutest::wait_until([] { return Ini("userinfo", "dll_ocx") == "0"; }));
  EXPECT_EQ(Starts_Of("tessaly.exe").size(), 2u);
  EXPECT_TRUE(ncutest::wait_until([] { return Main_Instances() == 1; }));

  // The shortcut again: "start" is handed to the running main program.
  EXPECT_EQ(road.updater("tessaly"), 0u);
  EXPECT_EQ(Starts_Of("tessaly.exe").size(), 3u);
  EXPECT_TRUE(ncutest::wait_until([] { return Main_Instances() == 1; }));

  // Another program closes the main window: no question, the pending batch mode cleared,
  // every main program ended, the tray watcher started again.
  common::Center_Ini_Write("userinfo", "batchsetup", "2");
  const size_t boxes = ncutest::events_of("msgbox").size();
  plat::post_message(Main_Window(), plat::WM_CLOSE);
  EXPECT_TRUE(ncutest::wait_until([] { return Main_Instances() == 0; }));
  EXPECT_EQ(ncutest::events_of("msgbox").size(), boxes);
  EXPECT_EQ(Ini("userinfo", "batchsetup"), "");
  EXPECT_EQ(ncutest::events_of("shell_open", "file", kInst + "taskend.exe").size(), 1u);
  EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traywatch", "folder", kProg).empty(); }));
}

}  // namespace
