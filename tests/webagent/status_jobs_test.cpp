// The status jobs as a page runs them through GetStatus: the page gate and the stored job
// type, the site check of the list jobs, the options and system information jobs, and the
// version window over the main program.

#include <gtest/gtest.h>

#include "class_fixture.h"
#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "forms/forms.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "update_server.h"

namespace {

using agenttest::Class_Rig;
using objhost::Value;

constexpr const char* kMaster =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PATHS><web_detect>1</web_detect></PATHS>\r\n";

std::string Web_Detect() {
  plat::XmlDoc d = agenttest::Load("html\\norvikmaster.xml");
  return plat::xml_text(d.select_single("/PATHS/web_detect"));
}

std::string Userinfo(const char* key) { return common::Center_Ini_Read("userinfo", key); }

struct Status_Rig : Class_Rig {
  std::unique_ptr<objhost::Object> status;
  Status_Rig() {
    write("html\\norvikmaster.xml", kMaster);
    status = for_page("webagent.GetStatus");
  }
  void save_path(int type) { EXPECT_EQ(call(*status, "SavePath", {Value::i2(static_cast<int16_t>(type))}), 0); }
  int get_status(int type) {
    Value r;
    objhost::Args args = {Value::i2(static_cast<int16_t>(type)), Value::i2(0)};
    EXPECT_EQ(call(*status, "GetStatus", args, &r), objhost::S_OK);
    return r.as_int();
  }
};

// Which page may run which job, and what a refused job leaves alone.
TEST(StatusJobs, PageGateAndStoredJobType) {
  Status_Rig rig;
  ASSERT_NE(rig.status, nullptr);
  rig.machine.set_fact("network", "echo", "1");
  rig.ini("userinfo", "netuse", "1");
  rig.ini("userinfo", "ipname", "127.0.0.1");
  rig.ini("userinfo", "opt", "2");
  rig.ini("userinfo", "optdate", "20070101");
  struct Case {
    const char* name;
    const char* page_code;
    int save_path;  // -1: no SavePath before
    int par_type;
    int result;
    const char* file;         // the file the job writes ("" none)
    const char* tessaly_job;  // after ("x": unchanged)
    const char* iconnect;     // after ("": the site was not checked)
  };
  const Case cases[] = {
      {"driver page", " 20 ", 1, 1, 1, "driver_g.xml", "2", "1"},
      {"again without SavePath", "20", -1, 1, 1, "driver_g.xml", "2", "1"},
      {"software page code refuses the driver job", "21", 1, 1, 0, "", "x", ""},
      {"stored type of another job", "20", 2, 1, 0, "", "x", ""},
      {"software page", "21", 2, 2, 1, "software.xml", "3", "1"},
      {"start page: driver list without a site check", "1", 11, 11, 1, "driver_g.xml", "x", ""},
      {"start page code on the driver job", "1", 1, 1, 0, "", "x", ""},
      {"system information", "3", 4, 4, 1, "sysinfo.xml", "x", ""},
      {"system information from another page", "20", 4, 4, 0, "", "x", ""},
      {"no work", "77", 9, 9, 1, "", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"driver_g.xml", "software.xml", "sysinfo.xml"}) plat::delete_file(Class_Rig::path(f));
    rig.write("html\\norvikmaster.xml", kMaster);
    rig.ini("userinfo", "dll_ocx", c.page_code);
    rig.ini("userinfo", "tessaly_job", "x");
    rig.ini("userinfo", "iconnect", "");
    if (c.save_path >= 0) rig.save_path(c.save_path);
    EXPECT_EQ(rig.get_status(c.par_type), c.result);
    for (const char* f : {"driver_g.xml", "software.xml", "sysinfo.xml"})
      EXPECT_EQ(plat::file_exists(Class_Rig::path(f)), std::string(f) == c.file) << f;
    EXPECT_EQ(Web_Detect(), c.result ? "0" : "1");
    EXPECT_EQ(Userinfo("tessaly_job"), c.tessaly_job);
    EXPECT_EQ(Userinfo("iconnect"), c.iconnect);
  }
}

TEST(StatusJobs, OptionsAndValuesReachThePagesSettings) {
  Status_Rig rig;
  rig.ini("userinfo", "dll_ocx", "0");
  rig.ini("userinfo", "opt", "3");
  rig.ini("userinfo", "optdate", "20070105");
  rig.save_path(5);
  EXPECT_EQ(rig.get_status(5), 1);
  plat::XmlDoc d = agenttest::Load("html\\norvikmaster.xml");
  EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPT")), "3");
  EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPTDATE")), "20070105");
  // SaveValue: the option stored and copied at once; blank arguments change nothing.
  EXPECT_EQ(Class_Rig::call(*rig.status, "SaveValue", {Value::bstr("opt"), Value::bstr("1")}), objhost::S_OK);
  EXPECT_EQ(Class_Rig::call(*rig.status, "SaveValue", {Value::bstr("  "), Value::bstr("9")}), objhost::S_OK);
  EXPECT_EQ(Class_Rig::call(*rig.status, "SaveValue", {Value::bstr("opt"), Value::bstr(" ")}), objhost::S_OK);
  EXPECT_EQ(Userinfo("opt"), "1");
  d = agenttest::Load("html\\norvikmaster.xml");
  EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPT")), "1");
  // A line break in a term or value would write lines of the page's choosing into the
  // settings file (here the folder the hard-disk programs run from); a term that reads as a
  // section header would hide every later section, one that reads as a comment or holds "="
  // would be lost: nothing is stored.
  rig.ini("hdd", "path", "C:\\hdd\\");
  const std::string settings = plat::read_file(agenttest::kIni).value_or("");
  for (const auto& [term, value] : {std::pair<const char*, const char*>{"probe", "v\r\n[hdd]\r\npath=C:\\elsewhere\\"},
                                    {"probe\n[hdd]\npath", "C:\\elsewhere\\"},
                                    {"opt", "2\r\noptdate=1"},
                                    {"[hdd]", "x"},
                                    {" [hdd] ", "x"},
                                    {";opt", "2"},
                                    {"opt=2", "2"}}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(Class_Rig::call(*rig.status, "SaveValue", {Value::bstr(term), Value::bstr(value)}), objhost::S_OK);
    EXPECT_EQ(plat::read_file(agenttest::kIni).value_or(""), settings);
    EXPECT_EQ(common::Center_Ini_Read("hdd", "path"), "C:\\hdd\\");
    d = agenttest::Load("html\\norvikmaster.xml");
    EXPECT_EQ(plat::xml_text(d.select_single("/PATHS/USERINFO/OPT")), "1");
  }
}

// The site check of the list jobs: an answered echo decides alone; without one the site's
// check file decides; netuse other than "1" checks nothing.
TEST(StatusJobs, SiteCheck) {
  Status_Rig rig;
  ncutest::UpdateServer server;
  server.put("/drvdata/check.dat", "1");
  rig.ini("userinfo", "dll_ocx", "20");
  rig.ini("userinfo", "ipname", "127.0.0.1");
  rig.ini("userinfo", "sitename", server.url());
  struct Case {
    const char* name;
    const char* netuse;
    const char* echo;
    const char* fault;
    const char* iconnect;
    size_t requests;
  };
  const Case cases[] = {
      {"echo answered", " 1 ", "1", "404", "1", 0},
      {"echo dropped, check file there", "1", "0", "", "1", 1},
      {"echo dropped, check file missing", "1", "0", "404", "0", 1},
      {"network not used", "0", "1", "", "untouched", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.machine.set_fact("network", "echo", c.echo);
    server.set_fault("/drvdata/check.dat", c.fault);
    server.clear_log();
    rig.ini("userinfo", "netuse", c.netuse);
    rig.ini("userinfo", "iconnect", "untouched");
    rig.save_path(1);
    EXPECT_EQ(rig.get_status(1), 1);
    EXPECT_EQ(Userinfo("iconnect"), c.iconnect);
    EXPECT_EQ(server.requests("/drvdata/check.dat").size(), c.requests);
  }
}

// GetStatus waits while the hardware scan runs and goes on when it has ended.
TEST(StatusJobs, ListJobsWaitForTheHardwareScan) {
  Status_Rig rig;
  ncutest::install_program(rig.machine, "installer", "C:\\Program Files\\Norvik\\update\\hwscan.exe");
  plat::Process scan = plat::start_process("\"C:\\Program Files\\Norvik\\update\\hwscan.exe\"", 0);
  ASSERT_TRUE(scan.valid());
  rig.reaper.add(scan.pid());
  forms::Form timers("timers");
  forms::Timer end_scan(&timers, "end_scan");
  end_scan.Tick = [&] {
    end_scan.Enabled = false;
    scan.terminate(0);
    scan.wait(5000);
  };
  timers.Load();
  end_scan.Interval = 3000;
  end_scan.Enabled = true;
  rig.ini("userinfo", "dll_ocx", "20");
  rig.save_path(1);
  const int64_t start = rig.session.now();
  EXPECT_EQ(rig.get_status(1), 1);
  EXPECT_GE(rig.session.now() - start, 3000);
  EXPECT_TRUE(plat::file_exists(Class_Rig::path("driver_g.xml")));
}

// The version window: over the main program, its handle recorded, the main window locked
// while it is open; GetStatus(6) returns only when it closed. Alt+F4 answered Yes ends the
// main program through taskend.
TEST(StatusJobs, VersionWindow) {
  Status_Rig rig;
  ncutest::install_program(rig.machine, "taskend", "C:\\Program Files\\Norvik\\update\\taskend.exe");
  rig.write("html\\pool\\eng\\loc_strings.xml",
            "<STRINGS><LOCALIZE><HTML_4 NO='1'>About</HTML_4><HTML_4 NO='2'>version</HTML_4>"
            "<HTML_4 NO='3'>Model</HTML_4><HTML_4 NO='4'>Update Center</HTML_4>"
            "<HTML_4 NO='5'>All rights reserved.</HTML_4></LOCALIZE></STRINGS>");
  rig.write("brow_string.xml", "<root><TITLE>Update</TITLE><MSG NO='26'>End the update center?</MSG></root>");
  rig.ini("userinfo", "filever", "2.1.0");
  rig.ini("userinfo", "applymodel", "NT-R560");
  rig.ini("userinfo", "dll_ocx", "20");  // the version window asks no page code
  rig.ini("userinfo", "main_pos", "3000,1500");
  forms::Form main("frmMain_Program");
  main.Caption = common::Lang_Msg_Get("title_msg1") + " Main Program";
  main.Load();

  struct Seen {
    std::string caption, label0, label1, label3, recorded;
    size_t styles = 0;
    std::pair<int, int> place;
  };
  for (const int answer : {forms::vbNo, forms::vbYes}) {
    SCOPED_TRACE(answer == forms::vbYes ? "Alt+F4, Yes" : "Alt+F4, No, then the exit picture");
    forms::dialogs().reset();
    forms::dialogs().answer(answer);
    Seen seen;
    forms::Form timers("timers");
    forms::Timer act(&timers, "act");
    act.Tick = [&] {
      act.Enabled = false;
      forms::Form* ver = forms::Find_Form("Frm_ver");
      ASSERT_NE(ver, nullptr);
      seen.caption = ver->Caption.get();
      seen.place = {ver->Left, ver->Top};
      auto label = [&](int i) { return static_cast<forms::Label*>(ver->Controls("Label1", i))->Caption.get(); };
      seen.label0 = label(0);
      seen.label1 = label(1);
      seen.label3 = label(3);
      seen.recorded = Userinfo("Frm_ver");
      EXPECT_EQ(seen.recorded, std::to_string(ver->hWnd()));
      seen.styles = ncutest::events_of("window_style").size();
      ver->key_up(115, 4);
      if (answer == forms::vbNo) ver->Controls("Img_Exit")->click();
    };
    timers.Load();
    act.Interval = 500;
    act.Enabled = true;
    const size_t styles_before = ncutest::events_of("window_style").size();
    rig.save_path(6);
    const int64_t start = rig.session.now();
    EXPECT_EQ(rig.get_status(6), 1);
    EXPECT_GE(rig.session.now() - start, 500);
    EXPECT_EQ(seen.caption, "About");
    // At its place inside the main window, which stands at main_pos.
    EXPECT_EQ(seen.place, std::make_pair(3000 + 1643, 1500 + 2130));
    EXPECT_EQ(seen.label0, "Update Center version 2.1.0");
    EXPECT_EQ(seen.label1, "All rights reserved.");
    EXPECT_EQ(seen.label3, "Model : NT-R560");
    EXPECT_EQ(seen.styles, styles_before + 1);
    std::vector<std::string> styles;
    for (const auto& e : ncutest::events_of("window_style")) styles.push_back(plat::event_field(e, "style"));
    ASSERT_EQ(styles.size(), styles_before + 2);
    EXPECT_EQ(styles[styles_before], "locked");
    EXPECT_EQ(styles[styles_before + 1], "unlocked");
    ASSERT_EQ(forms::dialogs().shown().size(), 1u);
    EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "End the update center?");
    EXPECT_EQ(forms::Find_Form("Frm_ver"), nullptr);
    // The pool's texts were copied beside the lists.
    EXPECT_TRUE(plat::file_exists(Class_Rig::path("loc_strings.xml")));
    const bool ended = ncutest::wait_until([] { return !ncutest::events_of("taskend").empty(); },
                                           answer == forms::vbYes ? ncutest::kEventWaitMs : 300);
    EXPECT_EQ(ended, answer == forms::vbYes);
    if (ended) {
      EXPECT_EQ(plat::event_field(ncutest::events_of("taskend").front(), "names"), "tessaly.exe");
    }
  }
  main.Unload();
}

// The version window opens once: asked for again while it is on show (its link clicked twice),
// that one stays the only one and the second call returns at once. Enter and Esc close it as
// its exit picture does.
TEST(StatusJobs, TheVersionWindowOpensOnceAndClosesByItsKeys) {
  for (const int key : {forms::vbKeyEscape, forms::vbKeyReturn}) {
    SCOPED_TRACE(key == forms::vbKeyEscape ? "Esc" : "Enter");
    Status_Rig rig;
    forms::Form main("frmMain_Program");
    main.Caption = common::Lang_Msg_Get("title_msg1") + " Main Program";
    main.Load();
    int windows = -1, again = -1;
    forms::Form timers("timers");
    forms::Timer act(&timers, "act");
    act.Tick = [&] {
      act.Enabled = false;
      again = rig.get_status(6);
      windows = 0;
      for (forms::Form* f : forms::Loaded_Forms()) windows += f->Name() == "Frm_ver";
      forms::Form* ver = forms::Find_Form("Frm_ver");
      ASSERT_NE(ver, nullptr);
      ver->key_down(key);
    };
    timers.Load();
    act.Interval = 500;
    act.Enabled = true;
    rig.save_path(6);
    EXPECT_EQ(rig.get_status(6), 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(forms::Find_Form("Frm_ver"), nullptr) << "the key closed it";
    main.Unload();
  }
}

}  // namespace
