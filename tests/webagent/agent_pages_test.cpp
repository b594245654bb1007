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
    seen.push_back(rig.WB.text("name" + n) + " | " + rig.WB.text("ver" + n) + " | " + rig.WB.text("size" + n) + " | " +
                   rig.WB.text("run" + n));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Realtek PCIe LAN | 5.10.0.2 |  | Install", "Chipset | 9.0 | 0KB | Install",
                                            "Hotkeys | 1.0 |  | "}));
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
  for (const char* fact : {"COMNAME", "MANUFACTURER", "MODEL", "OS", "LANG", "CPU", "MEMORY", "BIOS"})
    EXPECT_EQ(rig.WB.text(std::string("fact") + fact),
              plat::trim(plat::xml_text(d.select_single(std::string("//") + fact)), " "))
        << fact;
  EXPECT_TRUE(rig.WB.click("toolClean"));
  forms::advance(100);
  EXPECT_TRUE(rig.WB.script_errors().empty()) << rig.WB.script_errors().front();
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
