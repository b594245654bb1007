// The agent's pages headless on the virtual clock, on a machine with webagent.dll registered:
// each page creates the classes by the identifiers of the pages' settings file, asks for its
// job, and shows and changes what the job wrote.

#include <gtest/gtest.h>

#include <filesystem>

#include "class_fixture.h"
#include "common/get_userinfo.h"
#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "list_fixtures.h"
#include "platform/hostfile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "webagent/classes.h"

namespace {

using agenttest::Class_Rig;

// The identifiers in the settings file's form: the 36 characters without braces.

struct Page_Rig : Class_Rig {
  forms::Form frm{"frmBrowse"};
  forms::WebBrowser WB{&frm, "WB"};
  int completed = 0;

  Page_Rig() {
    install_pages();
    WB.DocumentComplete = [this](bool top, const std::string&) { completed += top ? 1 : 0; };
  }
  void open(const char* rel) {
    const int before = completed;
    WB.Navigate(std::string(agenttest::kHtml) + rel);
    ASSERT_TRUE(forms::run_until([&] { return completed > before; }, 60000));
    forms::advance(100);
    EXPECT_TRUE(WB.script_errors().empty()) << WB.script_errors().front();
  }
};

TEST(AgentPages, DriverPageBuildsAndShowsTheList) {
  Page_Rig rig;
  ASSERT_EQ(rig.regsvr_exit, 0);
  rig.ini("OS", "lang", "9");
  rig.write("swlist.xml", agenttest::kSwList);
  rig.write("driver.xml", agenttest::kDriverXml);
  rig.write("html\\pool\\eng\\DRIVERpool.xml", agenttest::kDriverPool);
  rig.write("html\\pool\\eng\\loc_strings.xml", agenttest::kLocStrings);
  rig.machine.write(std::string(agenttest::kFullSetup) + "drivers\\lan\\setup.exe", "x");
  // The chipset's newer driver lies downloaded in its update folder.
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "C9"},
                                                                          {"up_typevds", "PCI\\VEN_8086&DEV_27C5"},
                                                                          {"up_typever", "9.0"},
                                                                          {"up_filename", "chip.exe"},
                                                                          {"up_filesize", "4"},
                                                                          {"up_setuptype", "0"},
                                                                          {"up_setupinf", "C:\\drv\\x.inf"},
                                                                          {"up_sn", "0001"},
                                                                          {"up_install_value", "9.0"}})}));
  rig.write("update\\C9\\chip.exe", "abcd");

  // Another page is showing: the job is refused and the page shows the list as it stands.
  rig.ini("userinfo", "dll_ocx", "21");
  rig.open("driver\\driver.htm");
  EXPECT_FALSE(plat::file_exists(Class_Rig::path("driver_g.xml")));
  EXPECT_EQ(rig.WB.text("count"), "Nothing to show for this computer.");

  rig.ini("userinfo", "dll_ocx", "20");
  rig.open("driver\\driver.htm");
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "2");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    seen.push_back(rig.WB.text("name" + n) + " | " + rig.WB.text("new" + n) + " | " + rig.WB.text("ver" + n) + " | " +
                   rig.WB.text("size" + n) + " | " + rig.WB.text("run" + n) + rig.WB.text("state" + n));
  }
  // A device's row shows the driver it has, and the version its button installs.
  EXPECT_EQ(seen, (std::vector<std::string>{"Realtek PCIe LAN | New version 5.10.0.2 | 5.10.0.1 |  | Install",
                                            "Chipset | New version 9.0 | 8.1 | 0KB | Install",
                                            "Hotkeys |  | 1.0 |  | No setup found"}));
  EXPECT_EQ(rig.WB.text("count"), "3 item(s)");
  // A row's button and the ticked rows reach the setup class.
  EXPECT_TRUE(rig.WB.click("run1"));
  forms::advance(100);
  EXPECT_EQ(rig.WB.text("status"), "Finished: Chipset");
  EXPECT_TRUE(rig.WB.click("installPicked"));
  forms::advance(100);
  EXPECT_EQ(rig.WB.text("status"), "Tick the items to install first.");
  EXPECT_TRUE(rig.WB.check("pick0", true));
  EXPECT_TRUE(rig.WB.click("installPicked"));
  forms::advance(100);
  EXPECT_EQ(rig.WB.text("status"), "The installation has ended.");
  EXPECT_TRUE(rig.WB.script_errors().empty()) << rig.WB.script_errors().front();
}

// The option page shows the stored choice and schedule and writes only what changed, the
// schedule before the option (saving the option copies the schedule into the pages'
// settings file). Also with the answers coming later, in the order the browser view gives
// them.
struct Option_Case {
  const char* name;
  const char* opt;
  const char* optdate;
  // What the page shows.
  const char* checked;
  const char* day;
  const char* hour;
  // What the user does: a choice, and for option 3 a day and an hour ("" leaves them).
  const char* click;
  const char* set_day;
  const char* set_hour;
  // What the settings file holds afterwards ([userinfo] opt and optdate).
  const char* saved_opt;
  const char* saved_optdate;
};

const Option_Case kOptionCases[] = {
    // A schedule not of the form "weekday,hour" reads as every day from 03:00.
    {"ScheduleChosen", "2", "20070105", "opt2", "0", "3", "opt3", "3", "14", "3", "3,14"},
    {"ScheduleKeptBehindAnotherChoice", "3", "2,22", "opt3", "2", "22", "opt4", "", "", "4", "2,22"},
    {"OtherValueShowsTheSecondChoice", "9", "", "opt2", "0", "3", "opt1", "", "", "1", ""},
    // Nothing changed: nothing is written, so a value changed meanwhile elsewhere stays.
    {"NothingChangedWritesNothing", "3", "5,7", "opt3", "5", "7", "opt3", "", "", "1", "5,7"},
};

TEST(AgentPages, OptionPageShowsAndSavesTheOptionAndItsSchedule) {
  for (const auto& c : kOptionCases) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (later ? ", answers later" : ", answers at once"));
      Page_Rig rig;
      rig.WB.async_answers(later);
      rig.ini("userinfo", "dll_ocx", "0");
      rig.ini("userinfo", "opt", c.opt);
      rig.ini("userinfo", "optdate", c.optdate);
      rig.open("Option\\Option1.htm");
      for (const char* id : {"opt1", "opt2", "opt3", "opt4"})
        EXPECT_EQ(rig.WB.eval(std::string("document.getElementById('") + id + "').checked"),
                  std::string(id) == c.checked ? "true" : "false")
            << id;
      EXPECT_EQ(rig.WB.eval("document.getElementById('optDay').value"), c.day);
      EXPECT_EQ(rig.WB.eval("document.getElementById('optHour').value"), c.hour);
      // The schedule can be changed only with its choice.
      EXPECT_EQ(rig.WB.eval("document.getElementById('optDay').disabled"),
                std::string(c.checked) == "opt3" ? "false" : "true");

      if (std::string(c.name) == "NothingChangedWritesNothing") rig.ini("userinfo", "opt", "1");
      EXPECT_TRUE(rig.WB.click(c.click));
      if (*c.set_day) {
        EXPECT_TRUE(rig.WB.set_value("optDay", c.set_day));
      }
      if (*c.set_hour) {
        EXPECT_TRUE(rig.WB.set_value("optHour", c.set_hour));
      }
      EXPECT_TRUE(rig.WB.click("save"));
      forms::advance(100);
      EXPECT_EQ(common::Center_Ini_Read("userinfo", "opt"), c.saved_opt);
      EXPECT_EQ(common::Center_Ini_Read("userinfo", "optdate"), c.saved_optdate);
      EXPECT_EQ(rig.WB.text("status"), "The option is saved.");
      if (std::string(c.saved_opt) == "3") {
        plat::XmlDoc d = agenttest::Load("html\\norvikmaster.xml");
        EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPT")), "3");
        EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPTDATE")), c.saved_optdate);
      }
    }
  }
}

// The pages take their words from the machine's language, as the pages' settings file names
// it: Korean for kor, English for any other folder.
TEST(AgentPages, PagesSpeakTheMachinesLanguage) {
  struct Words {
    const char* lang;
    const char* title;
    const char* name_column;
    const char* count;
    const char* every_day;
  };
  for (const Words& w : {Words{"kor", "드라이버", "이름", "이 컴퓨터에 해당하는 항목이 없습니다.", "매일"},
                         Words{"eng", "Drivers", "Name", "Nothing to show for this computer.", "Every day"},
                         Words{"jpn", "Drivers", "Name", "Nothing to show for this computer.", "Every day"}}) {
    SCOPED_TRACE(w.lang);
    Page_Rig rig;
    std::string master = *plat::host_read(rig.machine.host(Class_Rig::path("html\\norvikmaster.xml")));
    master.replace(master.find("<LANG>eng</LANG>"), 16, std::string("<LANG>") + w.lang + "</LANG>");
    rig.write("html\\norvikmaster.xml", master);
    rig.ini("userinfo", "dll_ocx", "21");
    rig.open("driver\\driver.htm");
    EXPECT_EQ(rig.WB.text("title"), w.title);
    EXPECT_EQ(rig.WB.text("hName"), w.name_column);
    EXPECT_EQ(rig.WB.text("count"), w.count);
    rig.open("Option\\Option1.htm");
    EXPECT_NE(rig.WB.eval("document.getElementById('optDay').innerHTML").find(w.every_day), std::string::npos);
  }
}

TEST(AgentPages, SysinfoPageShowsTheFacts) {
  Page_Rig rig;
  rig.ini("userinfo", "dll_ocx", "3");
  rig.open("SysInfo\\sysinfo.htm");
  ASSERT_TRUE(plat::file_exists(Class_Rig::path("sysinfo.xml")));
  plat::XmlDoc d = agenttest::Load("sysinfo.xml");
  EXPECT_NE(rig.WB.text("factOS"), "");
  for (const char* fact : {"COMNAME", "MANUFACTURER", "MODEL", "LANG", "CPU", "BIOS"}) {
    const std::string told = plat::trim(plat::xml_text(d.select_single(std::string("//") + fact)), " ");
    EXPECT_EQ(rig.WB.text(std::string("fact") + fact), told.empty() ? "Unknown" : told) << fact;
  }
  EXPECT_TRUE(rig.WB.click("toolClean"));
  forms::advance(100);
  EXPECT_TRUE(rig.WB.script_errors().empty()) << rig.WB.script_errors().front();
}

// A list as it stands (the job refused: another page is showing), drawn row by row: the
// version the computer has where the list knows it (a device's driver), else the setup's; the
// setup's version under the name where the row installs another one; "Up to date" only where
// the install test found the item installed and current; and the install of the ticked rows
// only where a row can be ticked.
TEST(AgentPages, ListRowsSayWhatIsInstalledAndWhatCanBeInstalled) {
  struct Case {
    const char* name;
    const char* page;
    const char* file;
    const char* list;
    std::vector<std::string> rows;  // name | version | new version | button or standing
    bool ticked_install_offered;
  };
  const Case cases[] = {
      {"device newer than the setup at hand",
       "driver\\driver.htm",
       "driver_g.xml",
       "<DRIVER_LIST><VIDEO><VER>6.14.10.5000</VER><STATUS>0</STATUS><NAME>Graphics</NAME>"
       "<OS><SETUP EXISTS=\"0\" LOCATION=\"\">vga\\setup.exe</SETUP><VER>6.14.10.4926</VER></OS>"
       "<SETUP_SW>2</SETUP_SW></VIDEO></DRIVER_LIST>",
       {"Graphics | 6.14.10.5000 |  | Up to date"},
       false},
      {"newer setup on the CD, device without driver",
       "driver\\driver.htm",
       "driver_g.xml",
       "<DRIVER_LIST><LAN><VER>5.10.0.1</VER><STATUS>0</STATUS><NAME>LAN</NAME>"
       "<OS><SETUP EXISTS=\"1\" LOCATION=\"CD\">lan\\setup.exe</SETUP><VER>5.10.0.2</VER></OS>"
       "<SETUP_SW>1</SETUP_SW></LAN><LAN><VER/><STATUS>28</STATUS><NAME>WLAN</NAME>"
       "<OS><SETUP EXISTS=\"0\" LOCATION=\"\">wlan\\setup.exe</SETUP><VER>11.5</VER></OS>"
       "<SETUP_SW>0</SETUP_SW></LAN></DRIVER_LIST>",
       {"LAN | 5.10.0.1 | New version 5.10.0.2 | Install", "WLAN | 11.5 |  | No setup found"},
       true},
      {"software with no setup at hand",
       "software\\software.htm",
       "software.xml",
       "<SOFTWARE_LIST><A><NAME>Tool A</NAME><OS><SETUP LOCATION=\"\">a.exe</SETUP><VER>2.0</VER></OS>"
       "<SETUP_SW>2</SETUP_SW></A><B><NAME>Tool B</NAME><OS><SETUP LOCATION=\"\">b.exe</SETUP><VER>1.0</VER>"
       "</OS><SETUP_SW>0</SETUP_SW></B></SOFTWARE_LIST>",
       {"Tool A | 2.0 |  | Up to date", "Tool B | 1.0 |  | No setup found"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page_Rig rig;
    rig.ini("userinfo", "dll_ocx", "3");
    rig.write(c.file, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + c.list);
    rig.open(c.page);
    std::vector<std::string> rows;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const std::string n = std::to_string(i);
      rows.push_back(rig.WB.text("name" + n) + " | " + rig.WB.text("ver" + n) + " | " + rig.WB.text("new" + n) + " | " +
                     rig.WB.text("run" + n) + rig.WB.text("state" + n));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(rig.WB.eval("document.getElementById('buttons').style.display"), c.ticked_install_offered ? "" : "none");
  }
}

// The system information as the computer tells it, and, where it tells nothing, a value that
// says so rather than the file's words around an empty value ("Ver.", "(BUILD )", "0MB RAM").
TEST(AgentPages, SysinfoPageShowsAbsentFactsAsUnknown) {
  Page_Rig rig;
  rig.machine.set_fact("wmi", "available", "0");
  rig.ini("userinfo", "dll_ocx", "3");
  rig.open("SysInfo\\sysinfo.htm");
  for (const char* fact : {"COMNAME", "MANUFACTURER", "MODEL", "OS", "CPU", "MEMORY", "BIOS", "DIRECTX", "WMP"}) {
    EXPECT_EQ(rig.WB.text(std::string("fact") + fact), "Unknown") << fact;
    EXPECT_EQ(rig.WB.eval(std::string("document.getElementById('fact") + fact + "').className"), "none") << fact;
  }

  rig.machine.set_fact("wmi", "available", "1");
  rig.machine.set_fact("Win32_OperatingSystem", "Caption", "Microsoft Windows XP Professional");
  rig.machine.set_fact("Win32_PhysicalMemory.0", "Capacity", "536870912");
  EXPECT_TRUE(plat::reg_import(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer\\9.0\\Registration]\n\"UDBVersion\"=\"9.00.00.3250\"\n"));
  rig.open("SysInfo\\sysinfo.htm");
  EXPECT_EQ(rig.WB.text("factOS"), "Microsoft Windows XP Professional Service Pack 2 (BUILD 2600)");
  EXPECT_EQ(rig.WB.text("factWMP"), "9.00.00.3250");
  EXPECT_EQ(rig.WB.text("factMEMORY"), "512 MB RAM");
}

TEST(AgentPages, DownloadPageListsAndMarks) {
  Page_Rig rig;
  rig.write("up_temp.xml",
            enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "W1"},
                                                           {"up_type", "W"},
                                                           {"up_filename", "f.exe"},
                                                           {"up_filesize", "4"},
                                                           {"up_typedesc", "Windows update"},
                                                           {"up_typever", "1.0"},
                                                           {"up_reasontitle", "Security <update> & fix"}})}));
  rig.write("update\\W1\\f.exe", "abcd");
  rig.open("down\\down.htm");
  EXPECT_EQ(rig.WB.text("name0"), "Security <update> & fix");
  EXPECT_EQ(rig.WB.eval("document.getElementById('pick0').checked"), "true");
  EXPECT_TRUE(rig.WB.click("pick0"));
  forms::advance(100);
  plat::XmlDoc used = agenttest::Load("html\\down\\down_used.xml");
  EXPECT_EQ(plat::xml_attr(used.select_single("//user_update"), "notused"), "1");
  EXPECT_EQ(rig.WB.eval("document.getElementById('pick0').checked"), "false");
}

}  // namespace
