// The batch setup program as a real process at logon: the self-updater hands a pending
// web-install run over with "-srun"; batch setup installs what is left of its run list (one item done earlier, one from
// the CD folder, one downloaded and run silent), marks each item before its setup starts, empties the install mode and
// restarts the self-updater; a run killed mid-item is finished by the next logon, which arms again only the unfinished
// item.

#include <gtest/gtest.h>

#include "../engine/engine_fixtures.h"
#include "common/get_userinfo.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "programs.h"

namespace {

constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kAppKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\";

std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }

std::string Doubled(std::string_view path) {
  std::string out;
  for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A full run-list record of the web agent's form.
std::string Record_Item(std::string_view id, std::string_view setup, std::string_view server, std::string_view zip,
                        std::string_view path, std::string_view silent, std::string_view usersetup = "") {
  std::string x = "<item id='" + std::string(id) + "' setup_desc='" + std::string(id) + "' server='" +
                  std::string(server) + "' zipfile='" + Doubled(zip) + "' setup_path='" + Doubled(path) +
                  "' setup_type='1' silent='" + std::string(silent) +
                  "' silent_par='/S /D=%INSTPATH%' excep='0' up_uninstall_con='' up_uninstall_str='' setup='" +
                  std::string(setup) + "'";
  if (!usersetup.empty()) x += " usersetup='" + std::string(usersetup) + "'";
  return x + "/>";
}

// A software record whose install test is its own registry key.
engine::Update_Values App_Record(const std::string& id, const std::string& key) {
  return enginetest::Record(
      {{"up_listid", id}, {"up_type", "S"}, {"up_install_con", "reg"}, {"up_install_str", std::string(kAppKey) + key}});
}

bool Key_Exists(const std::string& name) {
  plat::HKey k = 0;
  const bool ok = plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\" + name, plat::KEY_READ, k) == 0;
  if (ok) plat::reg_close_key(k);
  return ok;
}

std::vector<std::string> Marks(const std::string& path) {
  std::vector<std::string> out;
  plat::XmlDoc doc;
  if (!doc.load(path)) return out;
  for (auto item : doc.root().children("item"))
    out.push_back(plat::xml_attr(item, "setup") + "/" + plat::xml_attr(item, "usersetup"));
  return out;
}

// Position in the event log of the first event of a kind whose field has the value; -1.
int Event_Index(std::string_view kind, std::string_view field, std::string_view value, int from = 0) {
  const auto all = plat::read_events();
  for (int i = from; i < static_cast<int>(all.size()); ++i)
    if (plat::event_field(all[i], "kind") == kind && plat::event_field(all[i], field) == value) return i;
  return -1;
}

struct Logon_Rig {
  ncutest::TempMachine machine{ncutest::kEnglishDesktop};
  ncutest::ProcessReaper reaper;
  const std::string inst = kInst;
  const std::string run_list = inst + "batchsetup.xml";
  const std::string zip = inst + "update\\070103_S_WEB\\web.exe";
  const std::string web_setup = inst + "update\\070103_S_WEB\\inst.exe";
  const std::string disc_setup = "D:\\setup\\disc\\setup.exe";

  Logon_Rig() {
    for (auto [bin, name] : {std::pair{"batchsetup", "batchsetup.exe"}, std::pair{"tslautoup", "tslautoup.exe"},
                             std::pair{"langprobe", "langprobe.exe"}, std::pair{"taskend", "taskend.exe"},
                             std::pair{"traystub", "updcenter.exe"}})
      ncutest::install_program(machine, bin, inst + name);
    ncutest::install_program(machine, "regsvr32", "C:\\WINDOWS\\system32\\regsvr32.exe");
    machine.write(inst + "msg_lang.xml", *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    // No server.dat: once no run is pending, the updater starts the tray program at once.
    // A program planted where an unquoted path would find it first.
    machine.write("C:\\Program.exe", ncutest::Installer().reg(std::string(kAppKey) + "Planted", "v", "1").bytes());
    machine.write(inst + "html\\update\\update_find_tot.htm", "<html><body><p>find</p></body></html>");
    machine.write(inst + "driver.xml", enginetest::Driver_Xml({}));
    machine.write(inst + "up_down.xml",
                  enginetest::Catalogue_Xml({App_Record("070101_S_DONE", "Done"), App_Record("070102_S_DISC", "Disc"),
                                             App_Record("070103_S_WEB", "Web")}));
    std::string err;
    EXPECT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Done]\n\"v\"=\"1\"\n", &err)) << err;
    machine.write(disc_setup, ncutest::Installer().reg(std::string(kAppKey) + "Disc", "v", "1").bytes());
    machine.write(inst + "batchsetup.xml",
                  "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n" +
                      Record_Item("070101_S_DONE", "1", "0", "", "D:\\setup\\done\\setup.exe", "0", "1") + "\r\n" +
                      Record_Item("070102_S_DISC", "0", "0", "", disc_setup, "0") + "\r\n" +
                      Record_Item("070103_S_WEB", "0", "1", zip, web_setup, "1") + "\r\n</root>\r\n");
    common::Center_Ini_Write("autoplay", "inst_path", inst);
    common::Center_Ini_Write("userinfo", "batchsetup", "2");
    common::Center_Ini_Write("userinfo", "current", "downloaded");
  }

  // The downloaded package: a self-extracting installer that unpacks the setup.
  void package(const ncutest::Installer& setup) const {
    machine.write(zip, ncutest::Installer().file(web_setup, setup.bytes()).bytes());
  }

  // The logon start: the Run entry's command line.
  plat::Process logon() const {
    return plat::start_process("\"" + inst + "tslautoup.exe\" updcenter", plat::kShowNormalFocus);
  }

  // Whether a program was started with that command line since event number from.
  bool started(const std::string& command, int from) const {
    const auto all = plat::read_events();
    for (int i = from; i < static_cast<int>(all.size()); ++i)
      if (plat::event_field(all[i], "kind") == "process_start" && plat::event_field(all[i], "command") == command)
        return true;
    return false;
  }
  bool updater_started(int from) const { return started("\"" + inst + "tslautoup.exe\" updcenter", from); }
  bool batch_started(int from) const { return started("\"" + inst + "batchsetup.exe\" -srun", from); }
  bool tray_started(int from) const { return started("\"" + inst + "updcenter.exe\"", from); }

  void no_planted_program() const {
    EXPECT_TRUE(ncutest::events_of("installer", "exe", "Program.exe").empty());
    EXPECT_FALSE(Key_Exists("Planted"));
  }
};

TEST(BatchLogon, PendingWebRunFinishedAtLogon) {
  Logon_Rig rig;
  rig.package(ncutest::Installer().reg(std::string(kAppKey) + "Web", "v", "1"));
  plat::Process updater = rig.logon();
  ASSERT_TRUE(updater.valid());
  ASSERT_TRUE(ncutest::wait_until([&] { return rig.tray_started(0); }));
  EXPECT_TRUE(rig.batch_started(0));

  // Each item marked before its setup started; the done item not run again.
  const int mark_disc = Event_Index("batchsetup", "id", "070102_S_DISC");
  const int start_disc = Event_Index("installer", "program", rig.disc_setup);
  const int mark_web = Event_Index("batchsetup", "id", "070103_S_WEB");
  const int unpack = Event_Index("installer", "program", rig.zip);
  const int start_web = Event_Index("installer", "program", rig.web_setup);
  ASSERT_GE(mark_disc, 0);
  ASSERT_GE(mark_web, 0);
  EXPECT_LT(mark_disc, start_disc);
  EXPECT_LT(start_disc, mark_web);
  EXPECT_LT(mark_web, unpack);
  EXPECT_LT(unpack, start_web);
  EXPECT_EQ(Event_Index("batchsetup", "id", "070101_S_DONE"), -1);
  // The CD item ran in its own folder; the downloaded one silent, by its quoted path.
  const auto disc = plat::read_events()[start_disc];
  EXPECT_EQ(plat::event_field(disc, "cwd"), "D:\\setup\\disc");
  const auto web = plat::read_events()[start_web];
  EXPECT_EQ(plat::event_field(web, "args"), "/S /D=C:\\Program Files\\Norvik\\update");
  EXPECT_EQ(ncutest::events_of("process_start", "command",
                               "\"" + rig.web_setup + "\" /S /D=C:\\Program Files\\Norvik\\update")
                .size(),
            1u);
  EXPECT_TRUE(Key_Exists("Disc"));
  EXPECT_TRUE(Key_Exists("Web"));

  EXPECT_EQ(Marks(rig.run_list), (std::vector<std::string>{"1/1", "1/1", "1/1"}));
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Ini("current"), "downloaded") << "a web run leaves the tray state alone";
  EXPECT_TRUE(rig.updater_started(0)) << "batch setup restarts the updater, which starts the tray program";
  rig.no_planted_program();
}

TEST(BatchLogon, KilledMidItemTheNextLogonArmsOnlyTheUnfinishedItem) {
  Logon_Rig rig;
  // The downloaded setup hangs before it installs anything.
  rig.package(ncutest::Installer().linger(600000).reg(std::string(kAppKey) + "Web", "v", "1"));
  plat::Process updater = rig.logon();
  ASSERT_TRUE(updater.valid());
  ASSERT_TRUE(ncutest::wait_until([&] { return !ncutest::events_of("installer", "action", "linger").empty(); }));
  // The machine goes down: the run and its setup end where they are.
  for (const auto& p : plat::process_snapshot()) {
    if (plat::iequals(p.exe_name, "batchsetup.exe") || plat::iequals(p.exe_name, "inst.exe")) {
      plat::Process h = plat::open_process(p.pid);
      if (h.valid()) h.terminate(1);
    }
  }
  EXPECT_TRUE(ncutest::wait_until([] {
    for (const auto& p : plat::process_snapshot())
      if (plat::iequals(p.exe_name, "batchsetup.exe")) return false;
    return true;
  }));
  EXPECT_EQ(Marks(rig.run_list), (std::vector<std::string>{"1/1", "1/1", "1/1"}));
  EXPECT_EQ(Ini("batchsetup"), "2") << "the mode stays pending";
  EXPECT_TRUE(Key_Exists("Disc"));
  EXPECT_FALSE(Key_Exists("Web"));
  EXPECT_FALSE(rig.tray_started(0));

  // The next logon: only the unfinished item is armed again and installed.
  rig.package(ncutest::Installer().reg(std::string(kAppKey) + "Web", "v", "1"));
  const int from = static_cast<int>(plat::read_events().size());
  plat::Process next = rig.logon();
  ASSERT_TRUE(next.valid());
  ASSERT_TRUE(ncutest::wait_until([&] { return rig.tray_started(from); }));
  EXPECT_TRUE(rig.batch_started(from));
  EXPECT_EQ(Event_Index("batchsetup", "id", "070102_S_DISC", from), -1) << "the finished item stays done";
  EXPECT_EQ(Event_Index("installer", "program", rig.disc_setup, from), -1);
  EXPECT_GE(Event_Index("batchsetup", "id", "070103_S_WEB", from), 0);
  EXPECT_GE(Event_Index("installer", "program", rig.web_setup, from), 0);
  EXPECT_TRUE(Key_Exists("Web"));
  EXPECT_EQ(Marks(rig.run_list), (std::vector<std::string>{"1/1", "1/1", "1/1"}));
  EXPECT_EQ(Ini("batchsetup"), "");
  rig.no_planted_program();
}

TEST(BatchLogon, ReadOnlySettingsFileEndsTheHandOver) {
  Logon_Rig rig;
  common::Center_Ini_Write("userinfo", "batchsetup", "9");
  plat::set_attributes(common::settings_file_path(), plat::kAttrReadOnly);
  plat::Process batch = plat::start_process("\"" + rig.inst + "batchsetup.exe\" -srun", plat::kShowNormalFocus);
  ASSERT_TRUE(batch.valid());
  ASSERT_TRUE(batch.wait(ncutest::kEventWaitMs));
  plat::set_attributes(common::settings_file_path(), plat::kAttrNormal);
  EXPECT_EQ(Ini("batchsetup"), "9");
  EXPECT_FALSE(rig.updater_started(0)) << "the updater would hand the same mode back at once";
  EXPECT_EQ(ncutest::events_of("batchsetup", "action", "mode_kept").size(), 1u);
}

}  // namespace
