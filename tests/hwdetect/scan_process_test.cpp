// hwscan.exe and check.exe as processes in machines made from the sample profiles.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/App_Path.h"
#include "common/Sys_Facts.h"
#include "common/modOS_Info.h"
#include "engine/engine.h"
#include "engine/getversion.h"
#include "engine/mod_Device.h"
#include "engine/update.h"
#include "hw_fixture.h"
#include "platform/events.h"
#include "platform/scm.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

namespace fs = std::filesystem;
using hwtest::ProfileMachine;
using hwtest::prog;

const std::string kDriverXml = prog("driver.xml");
const char* const kSettings = "C:\\WINDOWS\\norvikcenter.ini";

// Looks through the process list by name, ignoring case. Tests call it after waiting for a scan,
// to show that no further hwscan.exe process outlives the one they started.
bool scan_left_running() {
  for (const auto& e : plat::process_snapshot())
    if (plat::iequals(e.exe_name, "hwscan.exe")) return true;
  return false;
}

// The document as "path = text" lines of its leaf elements, in order.
std::vector<std::string> leaves(const pugi::xml_node& n, const std::string& path = "") {
  // Works depth first, handing each child the path built so far, so <A><B>x</B></A> gives "/A/B =
  // x". Attributes are not listed, and neither is text that stands beside child elements.
  std::vector<std::string> out;
  const std::string here = path + "/" + n.name();
  bool has_elements = false;
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_element) {
      has_elements = true;
      auto sub = leaves(c, here);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  // Only child elements count, so an element holding nothing but text is a leaf, and an empty
  // element is listed with an empty value.
  if (!has_elements) out.push_back(here + " = " + plat::xml_text(n));
  return out;
}

// The text returned on failure differs from the one leaves_of_golden() uses, so two failed loads
// cannot compare as equal.
std::vector<std::string> leaves_of_file(const std::string& win) {
  plat::XmlDoc d;
  if (!d.load(win)) return {"<unreadable>"};
  return leaves(d.root());
}

// Golden files live in the source tree on the host, one per profile name, so they are read by host
// path and parsed from text.
std::vector<std::string> leaves_of_golden(const char* profile) {
  const auto text = plat::host_read(fs::path(NCU_SOURCE_DIR) / "tests/hwdetect/golden" /
                                    (std::string(profile) + ".xml"));
  plat::XmlDoc d;
  if (!text || !d.load_xml(*text)) return {"<no golden>"};
  return leaves(d.root());
}

TEST(HwScanProcess, FullScanOfEachProfileMatchesItsGolden) {
  for (const char* profile : {"english-desktop", "korean-notebook"}) {
    SCOPED_TRACE(profile);
    ProfileMachine m(profile, true);
    // Declared after the machine and therefore destroyed before it, while the machine's folder
    // still exists. The same order is kept in the other tests here.
    ncutest::ProcessReaper reaper;
    // run_hwscan() returns 0xFFFFFFFF when the process does not start or does not end in time, so
    // this also covers those failures.
    EXPECT_EQ(hwtest::run_hwscan(""), 0u);
    // The lists are compared in document order, so a moved element fails just as a changed value
    // does.
    EXPECT_EQ(leaves_of_file(kDriverXml), leaves_of_golden(profile));
    EXPECT_FALSE(scan_left_running());
    EXPECT_FALSE(plat::service_exists("UserIO"));
    EXPECT_EQ(hwtest::ini_value(kSettings, "LOGON", "GROUP"), "0");
    EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "tessaly_job"), "99");
  }
}

// In each case hwscan.exe still exits with 0 and writes the two settings values, exactly as after
// a full scan. Only the unchanged device list and probe file show that the scan was held back.
TEST(HwScanProcess, GatesLeaveTheDeviceListAlone) {
  struct Case {
    const char* name;
    const char* profile;
    bool admin;
    const char* fact_section;
    const char* fact_key;
    const char* fact_value;
  };
  const Case cases[] = {
      {"standard user", "korean-notebook", false, nullptr, nullptr, nullptr},
      {"Windows 2000", "english-desktop", true, "system", "minor", "0"},
      {"driver never starts", "english-desktop", true, "scm", "start_fails", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileMachine m(c.profile, c.admin);
    ncutest::ProcessReaper reaper;
    // The scan runs as a process of its own and reads the machine's facts, so they have to be in
    // place before it starts.
    if (c.fact_section) m.set_fact(c.fact_section, c.fact_key, c.fact_value);
    const std::string old = "<?xml version=\"1.0\"?><DRIVER_LIST><MODEL>OLD</MODEL></DRIVER_LIST>";
    // Planted without the elements a scan writes, and compared byte for byte afterwards, so even a
    // rewrite with equal meaning would be noticed.
    hwtest::write_host(plat::host_path(kDriverXml), old);
    // The device probe file of the last good scan, which a model run reads.
    const std::string ini = "C:\\WINDOWS\\norvik_up.ini";
    const std::string old_ini = "[SysInfo]\r\nSubSysNo=80F01043\r\nhwtype=d\r\n";
    plat::write_file(ini, old_ini);
    EXPECT_EQ(hwtest::run_hwscan(""), 0u);
    EXPECT_EQ(plat::read_file(kDriverXml).value_or(""), old);
    EXPECT_EQ(plat::read_file(ini).value_or("<none>"), old_ini);
    // The null test must come first, since a string_view cannot be made from a null pointer. The
    // view is needed to compare the text and not the addresses.
    if (c.fact_key && std::string_view(c.fact_key) == "start_fails") {
      // A model run after the failed scan still finds the machine's subsystem.
      ASSERT_EQ(hwtest::run_hwscan("-model"), 0u);
      plat::XmlDoc d;
      ASSERT_TRUE(d.load(kDriverXml));
      EXPECT_EQ(plat::xml_text(d.select_single("//SUBSYSNO")), "80F01043");
    }
    EXPECT_EQ(hwtest::ini_value(kSettings, "LOGON", "GROUP"), "0");
    EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "tessaly_job"), "99");
    EXPECT_FALSE(scan_left_running());
    EXPECT_FALSE(plat::service_exists("UserIO"));
  }
}

TEST(HwScanProcess, SwitchesAndOutputFolder) {
  ProfileMachine m("english-desktop", true);
  ncutest::ProcessReaper reaper;
  plat::make_dirs("C:\\out");
  const std::string ini = "C:\\WINDOWS\\norvik_up.ini";
  // The switch is recognised in either case and with spaces around it.
  for (const char* arg : {"-model", "-MODEL", "  -Model  "}) {
    SCOPED_TRACE(arg);
    // The file is written anew each round; otherwise the SubModel checked below could be left over
    // from the round before.
    plat::write_file(ini, "[SysInfo]\r\nSubSysNo=80F01043\r\nhwtype=d\r\n");
    ASSERT_EQ(hwtest::run_hwscan(arg), 0u);
    std::vector<std::string> tags;
    plat::XmlDoc d;
    ASSERT_TRUE(d.load(kDriverXml));
    // Only the root's direct children are collected. A model run is expected to write these five
    // and no device elements such as LAN.
    for (pugi::xml_node e : d.root().children()) tags.push_back(e.name());
    EXPECT_EQ(tags, (std::vector<std::string>{"MODEL", "MAKER", "SUBMODEL", "SUBSYSNO", "SMBIOS"}));
    EXPECT_EQ(plat::xml_text(d.select_single("//MODEL")), "DM-Z40");
    // The probe did not run: the subsystem of the last full scan stays and is read.
    EXPECT_EQ(hwtest::ini_value(ini, "SysInfo", "hwtype"), "d");
    EXPECT_EQ(hwtest::ini_value(ini, "SysInfo", "SubModel"), "DM-Z40");
  }
  // The model is what the shared library reads back.
  common::App_Path_Set(hwtest::kProgDir);
  common::Sys_Facts f;
  common::Model_Info_Load(f, std::string(hwtest::kProgDir) + "\\");
  EXPECT_EQ(f.Model_Name, "DM-Z40");
  // The path was set through a free function and so outlives this test's objects; it is cleared to
  // keep it from reaching later tests.
  common::App_Path_Set("");

  struct Case {
    const char* arg;
    const char* written;
  };
  // The argument is put in front of driver.xml as it stands, so C:\out without its backslash
  // yields C:\outdriver.xml. -full is not taken as a folder, and the list goes to its usual place.
  for (const Case& c : {Case{"C:\\out\\", "C:\\out\\driver.xml"}, Case{"C:\\out", "C:\\outdriver.xml"},
                        Case{"-full", kDriverXml.c_str()}}) {
    SCOPED_TRACE(c.arg);
    // With the old file gone, a successful load proves that this run wrote it.
    plat::delete_file(c.written);
    ASSERT_EQ(hwtest::run_hwscan(c.arg), 0u);
    plat::XmlDoc d;
    ASSERT_TRUE(d.load(c.written));
    EXPECT_TRUE(d.select_single("//LAN"));
    // The path inside the document is the program folder with a closing backslash, whichever
    // folder the list itself was written to.
    EXPECT_EQ(plat::xml_text(d.select_single("//INST_PATH")), std::string(hwtest::kProgDir) + "\\");
  }
}

TEST(HwScanProcess, SecondStartAndReadersDuringAScan) {
  ProfileMachine m("korean-notebook", true);
  ncutest::ProcessReaper reaper;
  ASSERT_EQ(hwtest::run_hwscan(""), 0u);  // a list exists before the next scan
  std::atomic<bool> stop{false};
  std::atomic<int> loads{0}, failures{0};
  // The scan above has already left language probe events, so the count is taken now and the wait
  // below looks for one more.
  const size_t probes = ncutest::events_of("langprobe").size();
  plat::Process first = plat::start_process("\"" + prog("hwscan.exe") + "\"", plat::kShowHide);
  ASSERT_TRUE(first.valid());
  // Once it runs its language probe, the first scan has passed its own instance test.
  ASSERT_TRUE(ncutest::wait_until([&] { return ncutest::events_of("langprobe").size() > probes; }));
  // From here to the join only EXPECT checks are used. An ASSERT would return with the thread
  // still joinable, and destroying it then ends the whole test program.
  std::thread reader([&] {
    while (!stop) {
      plat::XmlDoc d;
      // A load fails if the file is missing or half written at that moment, so the running scan
      // has to replace the list in a single step.
      if (!d.load(kDriverXml)) ++failures;
      ++loads;
    }
  });
  plat::make_dirs("C:\\second");
  // The second start ends normally but does no work while the first is running. Its own output
  // folder makes that visible: no list appears there.
  EXPECT_EQ(hwtest::run_hwscan("C:\\second\\"), 0u);
  EXPECT_FALSE(plat::file_exists("C:\\second\\driver.xml"));
  EXPECT_TRUE(first.wait(ncutest::kEventWaitMs));
  stop = true;
  reader.join();
  // Guards against a reader that never got round to loading, in which case zero failures would
  // mean nothing.
  EXPECT_GT(loads.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(scan_left_running());
}

TEST(HwScanProcess, EngineFilterOnTheScannedList) {
  struct Case {
    const char* profile;
    std::vector<std::string> drivers;
    const char* intel_graphics;  // what the engine's registry probe finds of 8086:2A02
  };
  for (const Case& c : {Case{"korean-notebook", {"080301_D_VGA"}, "1"}, Case{"english-desktop", {}, "0"}}) {
    SCOPED_TRACE(c.profile);
    ProfileMachine m(c.profile, true);
    ncutest::ProcessReaper reaper;
    // Asked before the scan runs, so the answer rests on the machine's registry and not on
    // driver.xml.
    EXPECT_EQ(engine::Pci_Device_Present("2A02"), c.intel_graphics);
    ASSERT_EQ(hwtest::run_hwscan(""), 0u);
    const auto catalogue = plat::host_read(fs::path(NCU_SOURCE_DIR) / "data/server/catalogue.xml");
    ASSERT_TRUE(catalogue);
    // The catalogue goes in as up_temp.xml, and the filter step of the machine tool leaves its
    // choice in up_down.xml, which is loaded next.
    plat::write_file(prog("up_temp.xml"), *catalogue);
    ASSERT_EQ(hwtest::machine_tool("-m " + hwtest::shell_quote(m.dir.string()) + " filter"), 0);
    plat::XmlDoc list;
    ASSERT_TRUE(list.load(prog("up_down.xml")));
    std::vector<std::string> drivers;
    // Only entries of type D are compared; whatever other updates the filter keeps does not affect
    // the result.
    for (const auto& n : list.select_all("//user_update[@up_type='D']"))
      drivers.push_back(plat::xml_attr(n.node(), "up_listid"));
    EXPECT_EQ(drivers, c.drivers);
  }
}

TEST(CheckProcess, WritesMakerAndFamily) {
  ProfileMachine m("korean-notebook");
  ncutest::ProcessReaper reaper;
  auto run_check = [] {
    plat::Process p = plat::start_process("\"" + prog("check.exe") + "\"", plat::kShowHide);
    // A failed start and a timeout both give 0xFFFFFFFF, which cannot pass for the expected exit
    // code 0.
    return p.valid() && p.wait(ncutest::kEventWaitMs) ? p.exit_code() : 0xFFFFFFFFu;
  };
  // The second run finds the settings of the first already in place and must arrive at the same
  // values.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(run_check(), 0u);
    EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "cmaker"), "Norvik");
    EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "cmodel"), "NTR56");
  }
  // This replaces the whole file, so the cmaker written by the loop is gone. With WMI unavailable
  // the run must keep the old cmodel and add no maker.
  plat::write_file(kSettings, "[userinfo]\r\ncmodel=KEEP\r\n");
  m.set_fact("wmi", "available", "0");
  ASSERT_EQ(run_check(), 0u);
  EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "cmodel"), "KEEP");
  EXPECT_EQ(hwtest::ini_value(kSettings, "userinfo", "cmaker"), "");
}

// The sample site's graphics driver package installs its driver for the device through the
// device-install library, as a driver package does: the next full scan lists the new driver,
// and the catalogue entry's install test (the device's DriverVersion) passes.
TEST(HwScanProcess, TheSampleGraphicsPackageUpdatesTheDeviceForTheNextScan) {
  ProfileMachine m("korean-notebook", true);
  ncutest::ProcessReaper reaper;
  ASSERT_EQ(hwtest::run_hwscan(""), 0u);
  const fs::path site = m.scratch.root() / "site";
  const fs::path catalogue = m.scratch.root() / "catalogue.xml";
  // The script is handed the path of this copy, and the copy is read back after it has run; the
  // source tree's catalogue is not passed to it.
  fs::copy_file(fs::path(NCU_SOURCE_DIR) / "data/server/catalogue.xml", catalogue);
  // Starts at -1 so that a command which never sets it counts as failed. The command's error
  // output is joined to its normal output and shown if the check fails.
  int rc = -1;
  const std::string out =
      ncutest::run_command(hwtest::shell_quote((fs::path(NCU_SOURCE_DIR) / "scripts/make-installers").string()) + " " +
                               hwtest::shell_quote(ncutest::bin_path("").string()) + " " +
                               hwtest::shell_quote(site.string()) + " " + hwtest::shell_quote(catalogue.string()) +
                               " " + hwtest::shell_quote(prog("hwinstall.dll")) + " 2>&1",
                           rc);
  ASSERT_EQ(rc, 0) << out;
  // The whole catalogue goes in as up_down.xml, without the filter step, so the entry is there to
  // be checked whatever the filter would decide.
  plat::write_file(prog("up_down.xml"), *plat::host_read(catalogue));
  engine::Engine e;
  e.Inst_Path = std::string(hwtest::kProgDir) + "\\";
  const char* const kId = "080301_D_VGA";
  engine::Device_List_Load(e);
  EXPECT_EQ(engine::Item_Installed_Check(e, kId), "0");

  // The install run's steps: the package unpacks its setup, which installs silently.
  const std::string folder = prog("update\\080301_D_VGA");
  plat::make_dirs(folder);
  plat::write_file(folder + "\\igfx_xp_145000.exe", *plat::host_read(site / "drvdata/files/vga/igfx_xp_145000.exe"));
  // The order is fixed: the first command unpacks setup.exe into the folder, and the second runs
  // it with -s. Each must end before the next begins.
  for (const std::string& command : {"\"" + folder + "\\igfx_xp_145000.exe\"", "\"" + folder + "\\setup.exe\" -s"}) {
    plat::Process p = plat::start_process_in(command, plat::kShowHide, folder);
    ASSERT_TRUE(p.valid()) << command;
    ASSERT_TRUE(p.wait(ncutest::kEventWaitMs)) << command;
  }
  const auto driver = ncutest::events_of("installer", "action", "driver");
  // Exactly one driver installation must have been recorded. The check also has to stop the test,
  // as the next line reads the first element.
  ASSERT_EQ(driver.size(), 1u);
  EXPECT_EQ(plat::event_field(driver[0], "result"), "1");

  ASSERT_EQ(hwtest::run_hwscan(""), 0u);
  plat::XmlDoc d;
  ASSERT_TRUE(d.load(kDriverXml));
  EXPECT_EQ(plat::xml_text(d.select_single("//VIDEO/VER")), "6.14.10.5000");
  // The engine object still holds the list loaded before the installation, so it is loaded again
  // after the new scan; only then can the answer change from 0 to 1.
  engine::Device_List_Load(e);
  EXPECT_EQ(engine::Item_Installed_Check(e, kId), "1");
}

}  // namespace
