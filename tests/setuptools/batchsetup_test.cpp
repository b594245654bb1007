// batchsetup: the install modes, the start-up roads, the pre-install check and the marking of
// the run list, in-process on the virtual clock.

#include <gtest/gtest.h>

#include "../engine/engine_fixtures.h"
#include "../objhost/page_host.h"
#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/testing.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "installers.h"
#include "programs.h"
#include "setuptools/batchsetup/modMain.h"
#include "setuptools/batchsetup/PreInstall.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;
using setuptools::Batch_Mode;
using setuptools::Batch_Window;

// Ends with a backslash so that file names can be appended directly. kProg is the same folder
// without it, the form passed to App_Path_Set and Prog_Dir.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
constexpr const char* kProg = "C:\\Program Files\\Norvik\\update";

std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }
void Ini_Set(const char* key, std::string_view value) { common::Center_Ini_Write("userinfo", key, value); }

// A run list from item markups.
std::string Run_List(std::initializer_list<std::string> items) {
  // Items are pasted in as they are, so each must already be well-formed markup, as Item and
  // Record_Item return it.
  std::string x = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>\r\n";
  for (const auto& i : items) x += i + "\r\n";
  return x + "</root>\r\n";
}
// An item as the list holds it: an ampersand of the id is written as a reference.
std::string Item(std::string_view id, std::string_view setup, std::string_view usersetup = "") {
  std::string x = "<item id='";
  // The ampersand is the one character escaped; an apostrophe in the id would end the attribute
  // early. "PCI\VEN_14F1&DEV_8802" is written with "&amp;" and reads back as the plain id.
  for (const char c : id) x += c == '&' ? std::string("&amp;") : std::string(1, c);
  x += "' setup='" + std::string(setup) + "'";
  // An empty usersetup leaves the attribute out altogether. Marks then shows nothing after the
  // slash: Item("A", "0") reads back as "0/".
  if (!usersetup.empty()) x += " usersetup='" + std::string(usersetup) + "'";
  return x + "/>";
}

// setup and usersetup of every item of the run list, "setup/usersetup" in document order.
std::vector<std::string> Marks(std::string_view path) {
  std::vector<std::string> out;
  plat::XmlDoc doc;
  // A list that cannot be loaded gives the same empty result as a list without items, so a
  // comparison with expected marks fails instead of the helper stopping the test.
  if (!doc.load(path)) return out;
  for (auto item : doc.root().children("item"))
    out.push_back(plat::xml_attr(item, "setup") + "/" + plat::xml_attr(item, "usersetup"));
  return out;
}

// Holds setups as well as updaters, since both are logged as process starts. A test that is after
// the updater in a run that may also start setups has to search the commands.
std::vector<std::string> Started() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("process_start")) out.push_back(plat::event_field(e, "command"));
  return out;
}

TEST(BatchModes, Table) {
  struct Case {
    const char* text;
    Batch_Window window;
    int job;
  };
  // Modes 2 to 5 are the web modes, and their list job is the mode less 2, so "5" gives job 3.
  // Blanks around the digit are ignored, but the rest must match as text: "01" and "1,7" are no
  // mode. Job 0 is also what the install window and no window give, so the job means something
  // only once the window is known to be Web.
  const Case cases[] = {
      {"1", Batch_Window::Install, 0}, {"7", Batch_Window::Install, 0}, {" 7 ", Batch_Window::Install, 0},
      {"2", Batch_Window::Web, 0},     {"3", Batch_Window::Web, 1},     {"4", Batch_Window::Web, 2},
      {"5", Batch_Window::Web, 3},     {"", Batch_Window::None, 0},     {"6", Batch_Window::None, 0},
      {"8", Batch_Window::None, 0},    {"01", Batch_Window::None, 0},   {"1,7", Batch_Window::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode '") + c.text + "'");
    const Batch_Mode m = setuptools::Batch_Mode_Of(c.text);
    EXPECT_EQ(setuptools::Batch_Window_Of(m), c.window);
    EXPECT_EQ(setuptools::Batch_List_Job(m), c.job);
  }
  // Modes 1 and 7 share a window and a job, so the table cannot tell them apart; the enumerators
  // are compared directly.
  EXPECT_EQ(setuptools::Batch_Mode_Of("7"), Batch_Mode::Tray);
  EXPECT_EQ(setuptools::Batch_Mode_Of("1"), Batch_Mode::List_Network);
}

// A machine with the system installed in kInst, the program folder the same folder, and the
// detection page in place; the process table is emptied at the end.
struct Start_Rig {
  // Members are destroyed in reverse order: the session first, then the reaper, then the machine.
  // Processes started by a test are therefore dealt with while the machine they run on still
  // exists.
  TempMachine machine;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  Start_Rig() {
    plat::make_dirs(std::string(kInst) + "html\\update");
    machine.write(std::string(kInst) + "html\\update\\update_find_tot.htm",
                  "<html><head><title>find</title></head><body><p id='x'>find</p></body></html>");
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::App_Path_Set(kProg);
  }
  // The program folder is set through a free function and would outlive the rig, so it is reset
  // here for the next test.
  ~Start_Rig() { common::App_Path_Set(""); }
  // The same stub goes in under whatever name is given. Tests use this to choose which updaters
  // exist, and to lay out the ".old" and ".new" copies of an interrupted swap.
  void updater(std::string_view name) const {
    ncutest::install_program(machine, "traystub", std::string(kInst) + std::string(name));
  }
  // Runs Main to the program's end (or, with a window, until the window ends it).
  void run(std::string_view command_line) {
    // The program lives only as long as this call. A test that reads window controls after the end
    // has to hold its own Batch_Program and call Main itself.
    setuptools::Batch_Program p;
    try {
      setuptools::Main(p, command_line);
      // The condition is never true, so the wait ends through ProgramEnd or at the limit on the
      // virtual clock. Main may also throw ProgramEnd itself, which is why both calls sit in one
      // try block and the failure below is reached only when neither threw.
      forms::run_until([] { return false; }, 600000);
      ADD_FAILURE() << "the program did not end";
    } catch (const forms::ProgramEnd&) {
    }
  }
};

TEST(BatchStart, RoadsWithoutAPendingRun) {
  struct Case {
    const char* name;
    const char* command;
    const char* mode;
    bool tslautoup, autopatch, read_only;
    std::string started;  // the one program started, "" for none
    const char* mode_after;
  };
  const std::string tsl = std::string("\"") + kInst + "tslautoup.exe\" updcenter";
  const std::string ap = std::string("\"") + kInst + "autopatch.exe\" updcenter";
  // The command is trimmed and compared without case, but as a whole: " -SRUN " counts and "-srun
  // web" does not. With -srun, a mode that names no run is cleared and the updater starts; with
  // web, mode 8 stays and nothing starts. In the read-only row the mode cannot be cleared, and
  // then no updater is started either.
  const Case cases[] = {
      {"web, nothing pending", "web", "", true, false, false, "", ""},
      {"srun in capitals", " -SRUN ", "", true, false, false, tsl, ""},
      {"mode 6 is no run", "-srun", "6", true, false, false, tsl, ""},
      {"mode 01 is no run", "-srun", "01", true, false, false, tsl, ""},
      {"srun web is not srun", "-srun web", "", true, false, false, "", ""},
      {"web leaves mode 8", "web", "8", true, false, false, "", "8"},
      {"old updater beside the new one", "-srun", "", true, true, false, tsl, ""},
      {"old updater alone", "-srun", "", false, true, false, ap, ""},
      {"no updater", "-srun", "", false, false, false, "", ""},
      {"read-only settings keep the mode", "-srun", "8", true, false, true, "", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row, so that updaters and settings of one row do not reach the next.
    Start_Rig rig;
    if (c.tslautoup) rig.updater("tslautoup.exe");
    if (c.autopatch) rig.updater("autopatch.exe");
    Ini_Set("batchsetup", c.mode);
    Ini_Set("current", "downloaded");
    Ini_Set("dll_ocx", "5");
    // Set after the Ini_Set calls above, which have to succeed. The attribute is taken off again
    // right after the run, before the checks and the teardown of the machine.
    if (c.read_only) plat::set_attributes(common::settings_file_path(), plat::kAttrReadOnly);
    rig.run(c.command);
    plat::set_attributes(common::settings_file_path(), plat::kAttrNormal);
    const auto started = Started();
    if (c.started.empty()) {
      // The message is evaluated only when the check fails, that is when the list has an entry, so
      // front() is never called on an empty vector.
      EXPECT_TRUE(started.empty()) << started.front();
    } else {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0], c.started);
    }
    EXPECT_EQ(Ini("batchsetup"), c.mode_after);
    EXPECT_EQ(Ini("current"), "downloaded") << "no run: the tray state is not touched";
    // The start changes dll_ocx from 5 to 1 even when there is no run. With read-only settings
    // that write cannot arrive, so the row is left out.
    if (!c.read_only) {
      EXPECT_EQ(Ini("dll_ocx"), "1");
    }
    // The old updater is deleted when the new one is there and kept when it stands alone. Row "old
    // updater beside the new one" has both, so autopatch.exe must be gone afterwards.
    EXPECT_EQ(plat::file_exists(std::string(kInst) + "autopatch.exe"), c.autopatch && !c.tslautoup);
    // A mode that could not be cleared leaves one mode_kept event in the log; rows with writable
    // settings leave none.
    EXPECT_EQ(ncutest::events_of("batchsetup", "action", "mode_kept").size(), c.read_only ? 1u : 0u);
  }
}

// A self-update swap cut off between its two renames left the updater aside: it comes back
// under its name and starts; the new copy waits for the next swap.
TEST(BatchStart, AnUpdaterLeftAsideIsPutBackAndStarted) {
  Start_Rig rig;
  rig.updater("tslautoup.exe.old");
  rig.updater("tslautoup.new");
  rig.run("-srun");
  // Comparing the whole vector also proves that nothing else was started, such as the copy waiting
  // as tslautoup.new.
  EXPECT_EQ(Started(), std::vector<std::string>{std::string("\"") + kInst + "tslautoup.exe\" updcenter"});
  EXPECT_TRUE(plat::file_exists(std::string(kInst) + "tslautoup.exe"));
  EXPECT_FALSE(plat::file_exists(std::string(kInst) + "tslautoup.exe.old"));
  EXPECT_TRUE(plat::file_exists(std::string(kInst) + "tslautoup.new"));
}

TEST(BatchStart, PendingOptionMovesUnlessTheTrayIsBusy) {
  for (const char* current : {"", "start", "downloading", "downloaded", "installing", "installed"}) {
    SCOPED_TRACE(std::string("current '") + current + "'");
    TempMachine m;
    forms::VirtualSession session;
    Ini_Set("current", current);
    Ini_Set("opt", "1");
    Ini_Set("optdate", "07/01/01");
    Ini_Set("opt_tmp", "3");
    // The waiting date is empty on purpose: an empty value has to move too, so optdate must become
    // empty and not keep 07/01/01.
    Ini_Set("optdate_tmp", "");
    // The option moves only while the tray has not begun to download: with current empty or
    // "start". From "downloading" on, the old option stays in force and the waiting one is kept
    // for later.
    const bool moves = std::string_view(current).empty() || std::string_view(current) == "start";
    // The return value is the option now in force: 3 after a move, otherwise the old 1. After a
    // move opt_tmp is emptied, so the same change is not applied a second time.
    EXPECT_EQ(setuptools::Option_Tmp_Apply(), moves ? "3" : "1");
    EXPECT_EQ(Ini("optdate"), moves ? "" : "07/01/01");
    EXPECT_EQ(Ini("opt_tmp"), moves ? "" : "3");
  }
}

TEST(BatchStart, AWebRunWithNothingPendingRestartsTheUpdaterWithoutSrun) {
  Start_Rig rig;
  rig.updater("tslautoup.exe");
  // The item is marked done (setup 1) and declined (usersetup 0), so it is neither pending nor
  // armed again. Mode 3 is a valid web mode and still finds nothing to install. This differs from
  // the table above, where web without any mode starts no updater.
  rig.machine.write(std::string(kInst) + "batchsetup.xml", Run_List({Item("A_S_ONE", "1", "0")}));
  Ini_Set("batchsetup", "3");
  Ini_Set("current", "downloaded");
  Ini_Set("tessaly_job", "11");
  rig.run("web");
  // The mode is used up although nothing was installed; current and tessaly_job keep their values.
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Ini("current"), "downloaded");
  EXPECT_EQ(Ini("tessaly_job"), "11");
  ASSERT_EQ(Started().size(), 1u);
  EXPECT_NE(Started()[0].find("tslautoup.exe\" updcenter"), std::string::npos);
  EXPECT_TRUE(ncutest::events_of("form_shown").empty()) << "the window is never shown";
}

// The detection page is one of ours: the program lets it create its objects (the page root
// is the install folder's html\ folder before the first page loads).
TEST(BatchStart, TheDetectionPageCreatesItsObjects) {
  Start_Rig rig;
  // The fixture's class must be registered before the page loads, because the page creates it by
  // class id.
  pagetest::install_fixture(rig.machine);
  ASSERT_EQ(pagetest::call_registration(rig.machine, "DllRegisterServer"), objhost::S_OK);
  rig.machine.write(std::string(kInst) + "html\\update\\update_find_tot.htm",
                    "<html><body><object id='fx' classid='clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001'/></body></html>");
  // The one item is already done, so the program ends by itself after the detection and no setup
  // takes part in the test.
  rig.machine.write(std::string(kInst) + "batchsetup.xml", Run_List({Item("A_S_ONE", "1", "0")}));
  Ini_Set("batchsetup", "3");
  rig.run("web");
  // The page root was set during the run and is not part of the rig, so the test resets it.
  objhost::set_page_root("");
  // The release is expected as well as the creation: the object must be gone by the time the
  // program has ended.
  EXPECT_EQ(pagetest::fixture_events(), (std::vector<std::string>{"created:Args", "released:Args"}));
  EXPECT_TRUE(ncutest::events_of("objhost").empty());
}

// ---- pre-install check ----

struct Check_Rig : enginetest::Rig {
  setuptools::Batch_Program p;
  Check_Rig() {
    // The exception tests depend on these facts: their entries match on the model NT-R560 and the
    // computer type N.
    enginetest::Default_Facts(p.e);
    p.st.Prog_Dir = kProg;
    write("driver.xml", enginetest::Driver_Xml({}));
  }
  std::string list() const { return path("batchsetup.xml"); }
};

TEST(PreInstall, SpecialItems) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    const char* registry;  // reg_import text
    const char* os_code;
    const char* cancel_before;
    std::vector<std::string> marks;
    const char* cancel_after;
  };
  const char* kPortvale =
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Portvale\\Parameters]\n"
      "\"Version\"=\"2.1\"\n";
  // The version is found in two steps. The Driver value under the device's Enum key names a subkey
  // of Control\Class, here {4d36e96c}\0003, and DriverVersion is read from there.
  const char* kTuner =
      "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\PCI\\VEN_14F1&DEV_8800&SUBSYS_1\\4&1]\n"
      "\"Driver\"=\"{4d36e96c}\\\\0003\"\n"
      "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4d36e96c}\\0003]\n"
      "\"DriverVersion\"=\"1.5.0.0\"\n";
  const char* kVfdMce =
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VFD Manager MCE V2\\Parameters]\n"
      "\"Version\"=\"1\"\n";
  // A special item that is done and accepted (1/1) but whose component is missing goes back to
  // 0/0, and batchsetup_cancel becomes 1. That flag limits this to one attempt: with "1" already
  // set the item stays 1/1, while "" and "0" let it through. Only the first special item in the
  // list is considered, even when it is already 0/0, so a second one is never reached.
  const Case cases[] = {
      {"missing component re-armed once", {Item("070101_S_PTVL", "1", "1")}, "", "XP-PRO-SP2", "", {"0/0"}, "1"},
      {"present component stays", {Item("070101_S_PTVL", "1", "1")}, kPortvale, "XP-PRO-SP2", "", {"1/1"}, ""},
      {"cancel flag holds it", {Item("070101_S_PTVL", "1", "1")}, "", "XP-PRO-SP2", "1", {"1/1"}, "1"},
      {"declined item never", {Item("070101_S_PTVL", "1", "0")}, "", "XP-PRO-SP2", "", {"1/0"}, ""},
      {"only the first special item",
       {Item("A_S_PTVL", "1", "1"), Item("B_S_PTVL", "1", "1")},
       "",
       "XP-PRO-SP2",
       "0",
       {"0/0", "1/1"},
       "1"},
      {"a done first special item ends the walk",
       {Item("A_S_PTVL", "0", "0"), Item("B_S_VFD", "1", "1")},
       "",
       "XP-PRO-SP2",
       "",
       {"0/0", "1/1"},
       ""},
      {"tuner by id text, present", {Item("A_D_xtvx", "1", "1")}, kTuner, "XP-PRO-SP2", "", {"1/1"}, ""},
      {"tuner 8802 reads 8800", {Item("PCI\\VEN_14F1&DEV_8802", "1", "1")}, kTuner, "XP-PRO-SP2", "", {"1/1"}, ""},
      {"tuner missing", {Item("A_D_TV", "1", "1")}, "", "XP-PRO-SP2", "", {"0/0"}, "1"},
      {"VFD of the media center edition", {Item("A_S_VFD", "1", "1")}, kVfdMce, "MCE-PRO-SP2", "", {"1/1"}, ""},
      {"VFD of another edition", {Item("A_S_VFD", "1", "1")}, kVfdMce, "XP-PRO-SP2", "", {"0/0"}, "1"},
      {"ordinary items untouched", {Item("A_S_APP", "1", "1")}, "", "XP-PRO-SP2", "", {"1/1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Check_Rig rig;
    std::string err;
    // Rows with an empty registry text stand for a missing component and import nothing.
    if (*c.registry) {
      ASSERT_TRUE(plat::reg_import(c.registry, &err)) << err;
    }
    // The edition decides which VFD key is looked up: the same registry content counts as present
    // for MCE-PRO-SP2 and as missing for XP-PRO-SP2.
    rig.p.e.Os_Code = c.os_code;
    Ini_Set("batchsetup_cancel", c.cancel_before);
    // Joined without line breaks, unlike Run_List, so the walk also meets items with no text
    // between them.
    std::string x = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    for (const auto& i : c.items) x += i;
    rig.write("batchsetup.xml", x + "</root>");
    setuptools::Special_Item_Check(rig.p);
    EXPECT_EQ(Marks(rig.list()), c.marks);
    EXPECT_EQ(Ini("batchsetup_cancel"), c.cancel_after);
  }
}

TEST(PreInstall, PciDriverVersion) {
  Check_Rig rig;
  // Two devices with a driver subkey each, so a lookup that took the wrong device would return the
  // other version. The second device key is in lower case, and its version is stored as raw string
  // bytes with a zero byte inside.
  ASSERT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_27D8&SUBSYS_1\\3&1]\n"
                       "\"Driver\"=\"{4d36e96c}\\\\0001\"\n"
                       "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\PCI\\ven_14f1&dev_8800&SUBSYS_2\\4&1]\n"
                       "\"Driver\"=\"{4d36e96c}\\\\0002\"\n"
                       "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4d36e96c}\\0001]\n"
                       "\"DriverVersion\"=\"5.10.1.5\"\n"
                       "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\{4d36e96c}\\0002]\n"
                       "\"DriverVersion\"=hex(1):31,2e,32,00,39\n"));
  EXPECT_EQ(setuptools::Pci_Driver_Version("PCI\\VEN_8086&DEV_27D8"), "5.10.1.5");
  EXPECT_EQ(setuptools::Pci_Driver_Version("pci\\VEN_14F1&DEV_8800"), "1.2") << "lower-case key, cut at NUL";
  EXPECT_EQ(setuptools::Pci_Driver_Version("PCI\\VEN_1234&DEV_0001"), "");
  // A text without a device part gives an empty version, just as an unknown device or a missing
  // key does.
  EXPECT_EQ(setuptools::Pci_Driver_Version("PCI"), "");
  EXPECT_EQ(setuptools::Reg_Sz_Plain_Read(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", "x"), "");
}

TEST(PreInstall, ExceptionMatch) {
  struct Case {
    const char* name;
    const char* detect_xml;  // DETECT elements
    const char* text;
    bool match;
    const char* setup_case;
  };
  // An entry needs all three: the model, the computer type and the text. SYSNAME is compared
  // without case, and COMTYPE may be a comma list, so 'd,n' covers N. The text is split at commas,
  // and a part matches with its case when the item's text contains it: "A,B,PCI" matches PCI\X.
  // The list file writes a backslash twice where the item's text has one. An empty DETECT matches
  // every text but an empty one.
  const Case cases[] = {
      {"plain", "<DETECT SYSNAME='nt-r560' COMTYPE='d,n' SETUP_CASE='1'>PCI\\\\VEN_1</DETECT>", "PCI\\VEN_1&DEV_2",
       true, "1"},
      {"case of the text counts", "<DETECT SYSNAME='NT-R560' COMTYPE='N'>pci\\\\ven_1</DETECT>", "PCI\\VEN_1", false,
       ""},
      {"one of several parts", "<DETECT SYSNAME='NT-R560' COMTYPE='N' SETUP_CASE='0'>A,B,PCI</DETECT>", "PCI\\X", true,
       "0"},
      {"empty text matches all", "<DETECT SYSNAME='NT-R560' COMTYPE='N'></DETECT>", "ANY", true, ""},
      {"empty SYSNAME never", "<DETECT SYSNAME='' COMTYPE='N' SETUP_CASE='1'>PCI</DETECT>", "PCI", false, "1"},
      {"other model", "<DETECT SYSNAME='NT-Q1' COMTYPE='N'>PCI</DETECT>", "PCI", false, ""},
      {"other computer type", "<DETECT SYSNAME='NT-R560' COMTYPE='D'>PCI</DETECT>", "PCI", false, ""},
      {"later entry matches",
       "<DETECT SYSNAME='X' COMTYPE='D' SETUP_CASE='0'>PCI</DETECT><DETECT SYSNAME='NT-R560' COMTYPE='N' "
       "SETUP_CASE='1'>PCI</DETECT>",
       "PCI", true, "1"},
      {"empty detect text of an item", "<DETECT SYSNAME='NT-R560' COMTYPE='N'></DETECT>", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Check_Rig rig;
    rig.write("exception.xml", std::string("<?xml version='1.0'?><root><LISTS>") + c.detect_xml + "</LISTS></root>");
    // A new memo for each row, since it carries Setup_Case out of the call. The value is filled in
    // even without a match, as the empty SYSNAME row shows with "1", so callers must look at the
    // return value first.
    setuptools::Exception_Memo memo;
    EXPECT_EQ(setuptools::Exception_Match(rig.p.e, c.text, memo), c.match);
    EXPECT_EQ(memo.Setup_Case, c.setup_case);
  }
  // This rig has no exception.xml. A missing list means no exception, not an error.
  Check_Rig rig;
  setuptools::Exception_Memo memo;
  EXPECT_FALSE(setuptools::Exception_Match(rig.p.e, "PCI", memo)) << "no exception list";
}

// A local list with entries (name, detect, state).
std::string Local_List(const char* root, std::vector<std::tuple<const char*, const char*, const char*>> entries) {
  // Name, state and detect text go in unescaped, so they must not contain markup characters.
  // Callers double the backslashes of the detect text themselves.
  std::string x = std::string("<?xml version='1.0' encoding='utf-8'?>\r\n<") + root + ">";
  for (const auto& [name, detect, state] : entries)
    x += std::string("<ENTRY><SETUP_SW>") + state + "</SETUP_SW><NAME>" + name + "</NAME><DETECTS><DETECT>" + detect +
         "</DETECT></DETECTS></ENTRY>";
  return x + "</" + root + ">";
}

TEST(PreInstall, ReArmsOnlyWhatTheInstallTestsStillMiss) {
  Check_Rig rig;
  using enginetest::Record;
  // One record for each outcome: HAVE passes its registry test, MISS fails it, KEPT fails it but
  // is named in the exception list through up_typevds, and KB1 has no install test of its own.
  rig.write("up_down.xml", enginetest::Catalogue_Xml(
                               {Record({{"up_listid", "070101_S_HAVE"},
                                        {"up_type", "S"},
                                        {"up_install_con", "reg"},
                                        {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Have"}}),
                                Record({{"up_listid", "070101_S_MISS"},
                                        {"up_type", "S"},
                                        {"up_install_con", "reg"},
                                        {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Miss"}}),
                                Record({{"up_listid", "070101_S_KEPT"},
                                        {"up_type", "S"},
                                        {"up_typevds", "KEPT\\APP"},
                                        {"up_install_con", "reg"},
                                        {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Kept"}}),
                                Record({{"up_listid", "070101_W_KB1"}, {"up_type", "W"}, {"up_typevds", " KB1 "}})}));
  ASSERT_TRUE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Have]\n\"v\"=\"1\"\n"));
  rig.write("exception.xml",
            "<?xml version='1.0'?><root><LISTS><DETECT SYSNAME='NT-R560' COMTYPE='N' "
            "SETUP_CASE='1'>KEPT\\\\APP,OTHER</DETECT></LISTS></root>");
  // State 2 counts as installed and state 0 as missing. Names are compared without case, so
  // CD_S_tool finds Tool and stays, while CD_S_VIEWER finds Viewer and is armed again.
  rig.write("software.xml", Local_List("SOFTWARE_LIST", {{"Tool", "T1", "2"}, {"Viewer", "V1", "0"}}));
  // In order: HAVE stays because its key exists, MISS goes to 0/0, the declined MISS keeps 1/0,
  // and KEPT stays because of SETUP_CASE 1. KB1 goes to 0/0, GONE stays since the catalogue has no
  // record to test it by, tool stays, VIEWER goes to 0/0, and the last MISS was pending already.
  rig.write("batchsetup.xml",
            Run_List({Item("070101_S_HAVE", "1", "1"), Item("070101_S_MISS", "1", "1"), Item("070101_S_MISS", "1", "0"),
                      Item("070101_S_KEPT", "1", "1"), Item("070101_W_KB1", "1", "1"), Item("070101_S_GONE", "1", "1"),
                      Item("CD_S_tool", "1", "1"), Item("CD_S_VIEWER", "1", "1"), Item("070101_S_MISS", "0", "0")}));
  setuptools::PreInstall_Check(rig.p, "2");
  EXPECT_EQ(Marks(rig.list()),
            (std::vector<std::string>{"1/1", "0/0", "1/0", "1/1", "0/0", "1/1", "1/1", "0/0", "0/0"}));
}

TEST(PreInstall, WebModesTestTheirOwnList) {
  Check_Rig rig;
  // In these lists state 1 is still missing, as 0 is; only 2 keeps the mark.
  rig.write("w_update.xml", Local_List("XPSUPP_LIST", {{"KB1", "KB1\\\\X", "2"}, {"KB2", "KB2\\\\X", "1"}}));
  // A decoy: it calls KB1 missing, so KB1 would be armed again if mode 5 read this list as well.
  rig.write("software.xml", Local_List("SOFTWARE_LIST", {{"KB1", "KB1\\\\X", "0"}}));
  // Items are found by their detect text without regard to case, so kb1 stays on state 2 and KB2
  // is armed again on state 1. KB3 is in no list and is left alone.
  rig.write("batchsetup.xml",
            Run_List({Item("kb1\\\\x", "1", "1"), Item("KB2\\\\X", "1", "1"), Item("KB3", "1", "1")}));
  setuptools::PreInstall_Check(rig.p, "5");
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"1/1", "0/0", "1/1"}));
  // The marks are those left by the first call. If mode 6 fell back to software.xml, KB1 would now
  // change to 0/0.
  setuptools::PreInstall_Check(rig.p, "6");
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"1/1", "0/0", "1/1"})) << "no mode, no test";
}

// ---- run-list marking ----

TEST(RunListMark, TheElementBeingInstalledIsTheOneMarked) {
  Check_Rig rig;
  // The id A appears twice, so the id alone cannot tell which element is being installed. The last
  // argument is its position, counted from 0.
  rig.write("batchsetup.xml", Run_List({Item("A", "0"), Item("B", "0"), Item("A", "0")}));
  // Position 2 is the second A. Marking sets setup to 1 and usersetup to the given value, so "0/"
  // becomes "1/1".
  EXPECT_TRUE(setuptools::Setup_List_Item_Mark("A", rig.list(), "1", 2));
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"0/", "0/", "1/1"}));
  // A position is trusted only when the element there has the given id. Position 1 holds B, so the
  // search falls back to the first A and B is untouched.
  EXPECT_TRUE(setuptools::Setup_List_Item_Mark("A", rig.list(), "0", 1)) << "index names B: the first A";
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"1/0", "0/", "1/1"}));
  EXPECT_TRUE(setuptools::Setup_List_Item_Mark("A", rig.list(), "1"));
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"1/1", "0/", "1/1"})) << "usersetup replaced";
  EXPECT_FALSE(setuptools::Setup_List_Item_Mark("a", rig.list(), "1")) << "ids compared exactly";
  // An id with an apostrophe gives a plain false, and the check below shows the list unchanged.
  EXPECT_FALSE(setuptools::Setup_List_Item_Mark("x'y", rig.list(), "1"));
  EXPECT_EQ(Marks(rig.list()), (std::vector<std::string>{"1/1", "0/", "1/1"}));
}

}  // namespace

// ---- the install windows ----

namespace {

// A full run-list record.
std::string Record_Item(std::string_view id, std::string_view setup, std::string_view server, std::string_view path,
                        std::string_view zip = "", std::string_view usersetup = "") {
  std::string x = "<item id='" + std::string(id) + "' setup_desc='" + std::string(id) + " name' server='" +
                  std::string(server) + "' zipfile='" + std::string(zip) + "' setup_path='" + std::string(path) +
                  "' setup_type='1' silent='1' silent_par='/S' excep='0' up_uninstall_con='' up_uninstall_str='' "
                  "setup='" +
                  std::string(setup) + "'";
  if (!usersetup.empty()) x += " usersetup='" + std::string(usersetup) + "'";
  return x + "/>";
}

// The ids of the marks logged, "id=usersetup", in order.
std::vector<std::string> Mark_Events() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("batchsetup", "action", "mark"))
    out.push_back(plat::event_field(e, "id") + "=" + plat::event_field(e, "usersetup"));
  return out;
}

}  // namespace

TEST(WebWindow, InstallsThePendingItemsInOrderAndHandsBackToTheUpdater) {
  Start_Rig rig;
  rig.updater("tslautoup.exe");
  // B's file exists but cannot run, and C's files are never created. Both still end with usersetup
  // 1, so that mark says the item was taken in hand, not that its setup succeeded.
  rig.machine.write("C:\\disc\\setup\\B\\setup.exe", "not a program");
  rig.machine.write(std::string(kInst) + "batchsetup.xml",
                    Run_List({Record_Item("A_S_ONE", "1", "0", "C:\\\\nothing.exe", "", "1"),
                              Record_Item("B_S_TWO", "0", "0", "C:\\\\disc\\\\setup\\\\B\\\\setup.exe"),
                              Record_Item("C_S_THREE", "0", "1", std::string(kInst) + "update\\\\C\\\\inst.exe",
                                          std::string(kInst) + "update\\\\C\\\\c.exe")}));
  Ini_Set("batchsetup", "2");
  Ini_Set("current", "downloaded");
  // Held by the test and not by rig.run, because the titles and the percentage are read after the
  // program has ended.
  setuptools::Batch_Program p;
  try {
    setuptools::Main(p, "-srun");
    forms::run_until([] { return false; }, 600000);
    ADD_FAILURE() << "the program did not end";
  } catch (const forms::ProgramEnd&) {
  }
  // The finished first item is listed too: the window shows the whole run list, while only pending
  // items are installed.
  EXPECT_EQ(p.Updating_Web.Title_List.Text(), "A_S_ONE name\r\nB_S_TWO name\r\nC_S_THREE name");
  EXPECT_EQ(p.Updating_Web.lbl_Per.Caption.get(), "100%");
  EXPECT_EQ(Mark_Events(), (std::vector<std::string>{"B_S_TWO=1", "C_S_THREE=1"}));
  EXPECT_EQ(Marks(std::string(kInst) + "batchsetup.xml"), (std::vector<std::string>{"1/1", "1/1", "1/1"}));
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Ini("current"), "downloaded") << "a web run never touches the tray state";
  // The updater is searched for among all starts, as setups may be logged there too.
  bool updater = false;
  for (const auto& c : Started()) updater = updater || c.find("tslautoup.exe\" updcenter") != std::string::npos;
  EXPECT_TRUE(updater);
  EXPECT_EQ(ncutest::events_of("form_shown", "form", "frmUpdating_Web").size(), 1u);
}

TEST(WebWindow, TheInsertCdPromptLooksAgainOnYesAndSkipsTheItemOnNo) {
  Start_Rig rig;
  rig.machine.write(std::string(kInst) + "batchsetup.xml",
                    Run_List({Record_Item("B_S_TWO", "0", "0", "D:\\\\setup\\\\B\\\\setup.exe"),
                              Record_Item("C_S_THREE", "0", "0", "D:\\\\setup\\\\C\\\\setup.exe")}));
  Ini_Set("batchsetup", "2");
  std::vector<std::string> prompts;
  forms::dialogs().on_modal = [&](forms::Form& f) {
    // A cast to a reference throws if any other form is shown modally, so an unexpected dialog
    // cannot pass unnoticed.
    auto& cd = dynamic_cast<install::frmMsgCDShow&>(f);
    prompts.push_back(cd.Label1.Caption.get());
    // Centred on the screen; Alt+F4 asks nothing here (only the tray program's question
    // offers to quit).
    EXPECT_EQ(cd.Left, (plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel - cd.Width) / 2);
    EXPECT_EQ(cd.Top, (plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel - cd.Height) / 2);
    cd.key_up(forms::vbKeyF4, forms::vbAltMask);
    EXPECT_TRUE(cd.Visible.get());
    // Yes makes the program look for the same item again. The disc file has to be written before
    // the click, or the prompt for B would come back and the counts below would be off.
    if (prompts.size() == 1) {
      // The user inserts the disc and confirms: the first item is found now.
      rig.machine.write("D:\\setup\\B\\setup.exe", "x");
      cd.img_Yes.click();
    } else {
      // Leaving the prompt skips only the current item: C is marked done with usersetup 0, which
      // reads as declined.
      cd.Img_Exit.click();
    }
  };
  rig.run("web");
  // The handler refers to locals of this test by reference, so it must be removed before they go
  // out of scope.
  forms::dialogs().on_modal = nullptr;
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_EQ(Mark_Events(), (std::vector<std::string>{"B_S_TWO=1", "C_S_THREE=0"}));
  EXPECT_EQ(Marks(std::string(kInst) + "batchsetup.xml"), (std::vector<std::string>{"1/1", "1/0"}));
  EXPECT_TRUE(Started().empty()) << "started with web: no updater";
}

TEST(InstallWindow, TrayRunMarksTheItemListAndKeepsTheTrayState) {
  Start_Rig rig;
  rig.updater("tslautoup.exe");
  using enginetest::Record;
  const std::string inst = kInst;
  // Mode 7 takes titles and file names from the catalogue, while the run list holds little more
  // than the ids.
  rig.machine.write(inst + "up_down.xml", enginetest::Catalogue_Xml({Record({{"up_listid", "070101_S_ONE"},
                                                                             {"up_type", "S"},
                                                                             {"up_reasontitle", "First update"},
                                                                             {"up_filename", "one.exe"},
                                                                             {"up_filesize", "5"}}),
                                                                     Record({{"up_listid", "070101_S_TWO"},
                                                                             {"up_type", "S"},
                                                                             {"up_reasontitle", "Second update"},
                                                                             {"up_filename", "two.exe"},
                                                                             {"up_filesize", "5"}})}));
  // Five bytes, the up_filesize of the first record. No file is written for the second, which
  // brings up the CD prompt.
  rig.machine.write(inst + "update\\070101_S_ONE\\one.exe", "12345");
  rig.machine.write(inst + "up_list_1.xml", Run_List({"<item id='070101_S_ONE' runsetup='0' setupsrc=''/>",
                                                      "<item id='070101_S_TWO' runsetup='0' setupsrc=''/>"}));
  rig.machine.write(inst + "up_list.xml", Run_List({"<item id='070101_S_ONE' runsetup='0' setupsrc=''/>"}));
  // The CD item has no catalogue record, so its title comes from the id: CD_S_Viewer_x is shown as
  // Viewer. It is done already but still counts in the percentage.
  rig.machine.write(inst + "batchsetup.xml",
                    Run_List({Item("CD_S_Viewer_x", "1", "1"), Item("070101_S_ONE", "0"), Item("070101_S_TWO", "0")}));
  Ini_Set("batchsetup", "7");
  Ini_Set("current", "downloaded");
  std::string current_meanwhile, percent_meanwhile;
  // The handler is set up before the program object exists and reaches it through this pointer,
  // which is filled in before Main runs.
  setuptools::Batch_Program* prog = nullptr;
  // The prompt is the moment to read the state in mid-run: current is "installing" only while the
  // run lasts and is empty again at the end.
  forms::dialogs().on_modal = [&](forms::Form& f) {
    current_meanwhile = Ini("current");
    percent_meanwhile = prog->Updating.lbl_Per.Caption.get();
    dynamic_cast<install::frmMsgCDShow&>(f).img_No.click();
  };
  setuptools::Batch_Program p;
  prog = &p;
  try {
    setuptools::Main(p, "web");
    forms::run_until([] { return false; }, 600000);
  } catch (const forms::ProgramEnd&) {
  }
  forms::dialogs().on_modal = nullptr;
  EXPECT_EQ(p.Updating.Title_List.Text(), "Viewer\r\nFirst update\r\nSecond update");
  EXPECT_EQ(current_meanwhile, "installing");
  // Two of three is 66.67 per cent, and the fraction is cut off.
  EXPECT_EQ(percent_meanwhile, "66%") << "two of three items passed when the third asks for the CD";
  EXPECT_EQ(Mark_Events(), (std::vector<std::string>{"070101_S_ONE=1", "070101_S_TWO=0"}));
  plat::XmlDoc items;
  ASSERT_TRUE(items.load(inst + "up_list_1.xml"));
  // The installed item gets runsetup 1 and its source in setupsrc. The skipped one keeps runsetup
  // 0 here, although the run list marks it done.
  EXPECT_EQ(plat::xml_attr(items.select_single("//item[@id='070101_S_ONE']"), "runsetup"), "1");
  EXPECT_EQ(plat::xml_attr(items.select_single("//item[@id='070101_S_ONE']"), "setupsrc"), "0");
  EXPECT_EQ(plat::xml_attr(items.select_single("//item[@id='070101_S_TWO']"), "runsetup"), "0");
  ASSERT_TRUE(items.load(inst + "up_list.xml"));
  EXPECT_EQ(plat::xml_attr(items.select_single("//item"), "runsetup"), "0") << "mode 7 marks up_list_1.xml only";
  EXPECT_EQ(Ini("current"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_TRUE(Started().empty()) << "started with web: no updater";
}

TEST(WebWindow, CancelEndsTheRunningSetupAndStartsNoUpdater) {
  Start_Rig rig;
  rig.updater("tslautoup.exe");
  const std::string setup = "D:\\setup\\slow\\setup.exe";
  // The setup has to outlive the click on Cancel, so it lingers far longer than the timer's 5000.
  rig.machine.write(setup, ncutest::Installer().linger(600000).bytes());
  rig.machine.write(std::string(kInst) + "batchsetup.xml",
                    Run_List({Record_Item("S_S_SLOW", "0", "0", "D:\\\\setup\\\\slow\\\\setup.exe"),
                              Record_Item("T_S_NEXT", "0", "0", "D:\\\\setup\\\\slow\\\\setup.exe")}));
  Ini_Set("batchsetup", "2");
  Ini_Set("current", "downloaded");
  // The user clicks Cancel while the setup runs, and confirms.
  forms::Form clock_form("frmClock");
  // The timer belongs to a form of the test, not of the program, so it can be started before Main
  // and fires while the setup is running.
  forms::Timer user(&clock_form, "user");
  setuptools::Batch_Program p;
  user.Interval = 5000;
  user.Tick = [&] {
    // Switched off first so that the click happens once.
    user.Enabled = false;
    // The answer is placed before the click, because the click itself asks for the confirmation.
    forms::dialogs().answer(forms::vbYes);
    p.Updating_Web.img_Cancel.click();
  };
  clock_form.Load();
  user.Enabled = true;
  try {
    setuptools::Main(p, "-srun");
    forms::run_until([] { return false; }, 600000);
    ADD_FAILURE() << "the program did not end";
  } catch (const forms::ProgramEnd&) {
  }
  // The process may take a moment to disappear after being ended, so the process table is polled.
  EXPECT_TRUE(ncutest::wait_until([&] {
    for (const auto& e : plat::process_snapshot())
      if (e.module_path == setup) return false;
    return true;
  })) << "the setup was ended";
  // The interrupted item counts as taken in hand, and the next one is left as it was. The mode is
  // cleared all the same, so the second item is not picked up by a pending run at the next start.
  EXPECT_EQ(Marks(std::string(kInst) + "batchsetup.xml"), (std::vector<std::string>{"1/1", "0/"}));
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Ini("current"), "downloaded");
  EXPECT_TRUE(Started().size() == 1u && Started()[0].find("setup.exe") != std::string::npos)
      << "only the first setup ran, and no updater after a Cancel";
}

TEST(WebWindow, ASetupRunFromACopyOfItsFolderRunsInAPrivateFolderRemovedAfterwards) {
  Start_Rig rig;
  rig.machine.write("D:\\setup\\two\\setup.exe", ncutest::Installer().exit(0).bytes());
  rig.machine.write("D:\\setup\\two\\data.cab", "payload");
  // The id contains parent-folder steps. A working folder built from it would lie outside the
  // temporary folder, so the checks below show that the id plays no part in the path.
  std::string item = Record_Item("..\\\\..\\\\WINDOWS", "0", "0", "D:\\\\setup\\\\two\\\\setup.exe");
  // 14 is the length of setup_type='1'. Type 2 makes the program run the setup from a copy of its
  // folder.
  item.replace(item.find("setup_type='1'"), 14, "setup_type='2'");
  rig.machine.write(std::string(kInst) + "batchsetup.xml", Run_List({item}));
  Ini_Set("batchsetup", "4");
  rig.run("web");
  const auto starts = ncutest::events_of("installer", "action", "start");
  ASSERT_EQ(starts.size(), 1u);
  // The working folder as the setup itself logged it. The folder is gone by now, so the event is
  // the one way to learn its name.
  const std::string cwd = plat::event_field(starts[0], "cwd");
  EXPECT_EQ(cwd.find("D:\\setup"), std::string::npos) << cwd;
  EXPECT_EQ(plat::ascii_lower(cwd).find("c:\\temp\\"), std::string::npos) << "not the shared c:\\temp\\<id>: " << cwd;
  EXPECT_EQ(plat::event_field(starts[0], "program"), cwd + "\\setup.exe");
  EXPECT_FALSE(plat::file_exists(cwd)) << "the copy is removed after the run";
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\setup.exe")) << "the id names no folder";
}

TEST(ShadowWindow, FramesTheInstallWindowAndFollowsADrag) {
  TempMachine m;
  forms::VirtualSession session;
  setuptools::Batch_Program p;
  p.e.Inst_Path = kInst;
  // Loading the install window enters its name as the shadow's owner. The shadow reads that name
  // when it loads, so the window has to be loaded first.
  p.Updating_Web.Load();
  p.Updating_Web.Timer1.Enabled = false;  // no run: only the windows
  EXPECT_EQ(p.st.Trans_Owner_Name, "frmupdatingweb");
  p.Updating_Web.Show(forms::vbModeless, &p.Trans);
  p.Trans.Load();
  // The shadow takes its place from the owner's position: 90 to the left and 105 above.
  p.Trans.Backdrop_Place();
  p.Trans.Show();
  EXPECT_TRUE(p.Trans.Layered);
  EXPECT_EQ(p.Trans.Alpha, 180);
  EXPECT_EQ(p.Trans.Width, 7260);
  EXPECT_EQ(p.Trans.Left, p.Updating_Web.Left - 90);
  EXPECT_EQ(p.Trans.Top, p.Updating_Web.Top - 105);

  // A drag: the shadow hides, the window moves with the mouse, the shadow follows once the
  // mouse is released.
  const int left = p.Updating_Web.Left, top = p.Updating_Web.Top;
  // The drag is measured from the point where the button went down: from 100,100 to 400,250 moves
  // the window by 300 and 150.
  p.Updating_Web.mouse_down(forms::vbLeftButton, 0, 100, 100);
  EXPECT_FALSE(p.Trans.Visible.get());
  p.Updating_Web.mouse_move(forms::vbLeftButton, 0, 400, 250);
  EXPECT_EQ(p.Updating_Web.Left, left + 300);
  EXPECT_EQ(p.Updating_Web.Top, top + 150);
  forms::advance(50);
  EXPECT_FALSE(p.Trans.Visible.get()) << "hidden while dragging";
  // The release lets the shadow come back, but only after the clock has moved on. It then stands
  // at the new position with the same offsets, 210 right of the old left edge and 45 below the old
  // top.
  p.Updating_Web.mouse_up(forms::vbLeftButton, 0, 400, 250);
  forms::advance(50);
  EXPECT_TRUE(p.Trans.Visible.get());
  EXPECT_EQ(p.Trans.Left, left + 300 - 90);
  EXPECT_EQ(p.Trans.Top, top + 150 - 105);
  // Clears the forms of the first program before the loop loads new ones; each pass ends the same
  // way.
  forms::reset_all();

  // For another owner, the tray program's dialogs among them, the window stays plain and
  // where it is.
  for (const char* owner : {"frmother", "frmdowntmp"}) {
    SCOPED_TRACE(owner);
    setuptools::Batch_Program q;
    q.st.Trans_Owner_Name = owner;
    q.Trans.Load();
    EXPECT_FALSE(q.Trans.Layered);
    // An arbitrary position, to show that Backdrop_Place does not move the window for these
    // owners.
    q.Trans.Left = 1234;
    q.Trans.Backdrop_Place();
    EXPECT_EQ(q.Trans.Left, 1234);
    forms::reset_all();
  }
}

TEST(BatchStart, OneRunListWhenTheInstallFolderLiesApart) {
  Start_Rig rig;
  const std::string data = "C:\\Norvik data\\";
  // Replaces the inst_path the rig wrote, so the install folder and the program folder now differ.
  // The detection page and w_update.xml are read from the first, the run list from the second.
  common::Center_Ini_Write("autoplay", "inst_path", data);
  rig.machine.write(data + "html\\update\\update_find_tot.htm", "<html><body/></html>");
  rig.machine.write(data + "w_update.xml", Local_List("XPSUPP_LIST", {{"KB2", "KB2\\\\X", "1"}}));
  // The earlier run took the update in hand, but it is still missing: armed again, and this
  // run installs it from the same list.
  std::string item = Record_Item("KB2\\\\X", "1", "1", "C:\\\\none\\\\setup.exe", "C:\\\\none\\\\pack.exe", "1");
  rig.machine.write(std::string(kInst) + "batchsetup.xml", Run_List({item}));
  Ini_Set("batchsetup", "5");
  rig.run("web");
  // The list goes from 1/1 to 0/0 and back to 1/1, so its final marks look as if nothing had
  // happened. The logged mark proves that the item was armed and installed again.
  EXPECT_EQ(Mark_Events(), (std::vector<std::string>{"KB2\\\\X=1"}));
  EXPECT_EQ(Marks(std::string(kInst) + "batchsetup.xml"), (std::vector<std::string>{"1/1"}));
  EXPECT_FALSE(plat::file_exists(data + "batchsetup.xml")) << "no second copy";
}
