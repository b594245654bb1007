// The main window's ways out (the quit question by Alt+F4 and the close button, over the
// window and over its shadow; a close request from another program) and its device-change
// watch, which reopens a running page job's page when the product CD comes or goes.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "forms/loop.h"
#include "mainapp/modHook.h"
#include "mainapp/main_window.h"
#include "platform/discs.h"
#include "platform/file.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;

// With taskend.exe in the program folder the way out starts it (and the tray watcher) and
// returns; without it the process would end at once.
void Taskend_Present(const Window_Machine& t) { t.m.write(kInst + "taskend.exe", "x"); }

std::vector<std::string> Shell_Opened() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("shell_open")) out.push_back(plat::event_field(e, "file"));
  return out;
}

// Answers the quit question once it is on show by clicking one of its controls, as the
// machine's answer file does for a program.
void Answer_With(Window_Machine& t, const std::string& control) {
  std::ofstream(t.m.root() / "answers.txt") << "shown:frmMsgCDShow = " << control << "\n";
}

// The question as it was asked.
void Expect_Asked(Window_Machine& t) {
  EXPECT_EQ(t.w.Question.Label1.Caption.get(), "Quit the update center?");
  EXPECT_EQ(t.w.Question.Caption.get(), "Norvik");
  EXPECT_TRUE(t.w.Dialog_Answered);
  EXPECT_FALSE(t.w.Question.Loaded());
}

// Runs what may end the program; true when it ended.
bool Ends(const std::function<void()>& f) {
  try {
    f();
  } catch (const forms::ProgramEnd&) {
    return true;
  }
  return false;
}

TEST(QuitQuestion, AnythingButYesChangesNothing) {
  struct Case {
    const char* name;
    const char* answer;
  } cases[] = {{"No", "img_No"}, {"the close image", "Img_Exit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window_Machine t;
    Taskend_Present(t);
    Ini_Set("batchsetup", "2");
    t.Load_And_Show();
    Answer_With(t, c.answer);
    EXPECT_FALSE(Ends([&] { t.main.key_up(forms::vbKeyF4, forms::vbAltMask); }));
    Expect_Asked(t);
    EXPECT_TRUE(t.main.Visible.get());
    EXPECT_TRUE(t.w.Trans.Visible.get());
    EXPECT_FALSE(t.p.Quit_Flag);
    EXPECT_EQ(Ini("batchsetup"), "2");
    EXPECT_TRUE(Shell_Opened().empty());
  }
}

// Yes by each of the three places that ask: the program ends through the exit clean-up.
TEST(QuitQuestion, YesEndsTheProgramThroughTheExitCleanUp) {
  struct Case {
    const char* name;
    std::function<void(Window_Machine&)> ask;
  } cases[] = {
      {"Alt+F4 over the window", [](Window_Machine& t) { t.main.key_up(forms::vbKeyF4, forms::vbAltMask); }},
      {"Alt+F4 over the shadow", [](Window_Machine& t) { t.w.Trans.key_up(forms::vbKeyF4, forms::vbAltMask); }},
      {"the close button", [](Window_Machine& t) { t.main.img_But_Click(mainapp::kButClose); }},
      {"Alt+F4 as a message from outside",
       [](Window_Machine& t) {
         ASSERT_TRUE(plat::post_key(t.main.hWnd(), forms::vbKeyF4, true));
         forms::Do_Events();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window_Machine t;
    Taskend_Present(t);
    Ini_Set("batchsetup", "2");
    t.Load_And_Show();
    Answer_With(t, "img_Yes");
    EXPECT_TRUE(Ends([&] { c.ask(t); }));
    Expect_Asked(t);
    EXPECT_FALSE(t.main.Loaded());
    EXPECT_FALSE(t.w.Trans.Loaded());
    EXPECT_EQ(Ini("batchsetup"), "") << "a pending batch install is cleared";
    EXPECT_EQ(Shell_Opened(), (std::vector<std::string>{kInst + "traywatch.exe", kInst + "taskend.exe"}));
  }
}

TEST(QuitQuestion, AltF4WhileMinimisedAsksNothing) {
  Window_Machine t;
  t.Load_And_Show();
  t.main.img_But_Click(mainapp::kButMin);
  EXPECT_FALSE(Ends([&] { t.main.key_up(forms::vbKeyF4, forms::vbAltMask); }));
  EXPECT_FALSE(t.w.Question.Loaded());
  EXPECT_TRUE(t.main.Loaded());
}

TEST(QuitQuestion, ACloseFromAnotherProgramAsksNothing) {
  Window_Machine t;
  Taskend_Present(t);
  Ini_Set("batchsetup", "5");
  t.Load_And_Show();
  plat::send_message(t.main.hWnd(), plat::WM_CLOSE);
  EXPECT_FALSE(t.w.Question.Loaded());
  EXPECT_FALSE(t.main.Loaded());
  EXPECT_FALSE(t.w.Hooked);
  EXPECT_EQ(Ini("batchsetup"), "");
  EXPECT_EQ(Shell_Opened(), (std::vector<std::string>{kInst + "traywatch.exe", kInst + "taskend.exe"}));
}

// ---- the product CD ----

// A machine whose setup folder is the CD drive D: holding the product disc that [userinfo]
// cdmodel and cdver name, and a USB stick E:.
struct Cd_Machine : Window_Machine {
  Cd_Machine() {
    m.set_fact("drives", "D", "cdrom");
    m.set_fact("drives", "E", "removable");
    m.write("E:\\stick.txt", "x");
    m.write("D:\\NORVIKMASTER.001", "x");
    m.write("D:\\setup\\cdver.ini", "[CD]\r\nMODEL=nt-r560\r\nVER=1.0\r\n");
    Ini_Set("cdmodel", "NT-R560 ");
    Ini_Set("cdver", "1.0");
    p.Setup_Dir = "D:\\";
    p.Full_Setup_Dir = "D:\\";
    Load_And_Show();
  }
};

TEST(ProductCd, TheCheckWantsTheMarkerAndTheDiscsModelAndVersion) {
  struct Case {
    const char* name;
    std::function<void(Cd_Machine&)> setup;
    bool present;
  } cases[] = {
      {"the product CD", [](Cd_Machine&) {}, true},
      {"no marker file", [](Cd_Machine&) { plat::delete_file("D:\\NORVIKMASTER.001"); }, false},
      {"another model", [](Cd_Machine&) { Ini_Set("cdmodel", "NT-X1"); }, false},
      {"another version", [](Cd_Machine&) { Ini_Set("cdver", "1.1"); }, false},
      {"the program runs from the disc's copy", [](Cd_Machine& t) { t.p.Full_Setup_Dir = "Norvik\\update"; }, false},
      {"an empty full-setup folder", [](Cd_Machine& t) { t.p.Full_Setup_Dir = ""; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cd_Machine t;
    c.setup(t);
    t.p.CD_Present = !c.present;
    EXPECT_EQ(mainapp::Product_CD_Check(t.p), c.present);
    EXPECT_EQ(t.p.CD_Present, c.present);
  }
}

TEST(ProductCd, DeviceChangesReopenTheJobsPageOnlyForTheProductCd) {
  struct Case {
    const char* name;
    const char* job;
    std::function<void(Cd_Machine&)> act;
    const char* trace;
    const char* page;  // reopened, below the auto-start folder; "" none
    bool present_after;
  } cases[] = {
      {"the product CD inserted while job 3 runs", "3",
       [](Cd_Machine&) {
         plat::eject_disc('D');
         plat::insert_disc('D');
       },
       "18", "html\\software\\software.htm", true},
      {"the product CD removed while job 3 runs", "3",
       [](Cd_Machine& t) {
         t.p.CD_Present = true;
         plat::eject_disc('D');
       },
       "13", "html\\software\\software.htm", false},
      {"removed while the CD was not there at the start", "3",
       [](Cd_Machine& t) {
         t.p.CD_Present = false;
         plat::eject_disc('D');
       },
       "13", "", false},
      {"job 1 reopens the update finder", "1 ", [](Cd_Machine&) { plat::broadcast_volume_change('D', true); }, "18",
       "html\\update\\update_find.htm", true},
      {"a USB stick while job 2 runs", "2", [](Cd_Machine&) { plat::broadcast_volume_change('E', true); }, "9", "",
       false},
      {"no page job", "99", [](Cd_Machine&) { plat::broadcast_volume_change('D', true); }, "1", "", false},
      {"another disc inserted", "4",
       [](Cd_Machine& t) {
         plat::eject_disc('D');
         Ini_Set("cdver", "2.0");
         plat::insert_disc('D');
         (void)t;
       },
       "20", "", false},
      {"an empty full-setup folder never reopens", "3",
       [](Cd_Machine& t) {
         t.p.Full_Setup_Dir = "";
         plat::broadcast_volume_change('D', true);
       },
       "11", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cd_Machine t;
    t.main.WB1.Navigate("about:before");
    Ini_Set("tessaly_job", c.job);
    Ini_Set("dll_ocx", "keep");
    t.p.CD_Present = false;
    c.act(t);
    forms::Do_Events();
    EXPECT_EQ(Ini("cdinout"), c.trace);
    EXPECT_EQ(t.main.WB1.LocationURL(), *c.page ? kInst + c.page : "about:before");
    EXPECT_EQ(Ini("dll_ocx"), "keep") << "a reopened page keeps the page code";
    EXPECT_EQ(t.p.CD_Present, c.present_after);
    EXPECT_FALSE(t.p.CD_Busy);
    EXPECT_EQ(Ini("cdinoutcnt"), std::to_string(t.w.Device_Change_Count));
  }
}

TEST(ProductCd, AReopenedPageBringsTheMinimisedWindowBack) {
  Cd_Machine t;
  t.main.img_But_Click(mainapp::kButMin);
  Ini_Set("tessaly_job", "2");  // the page job of the driver page started meanwhile
  plat::broadcast_volume_change('D', true);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateNormal);
  EXPECT_EQ(t.main.WB1.LocationURL(), kInst + "html\\driver\\driver.htm");
  EXPECT_EQ(forms::Active_Form(), &t.main);
}

TEST(ProductCd, HookHelpers) {
  EXPECT_EQ(mainapp::Drive_Letters_Get(0), "");
  EXPECT_EQ(mainapp::Drive_Letters_Get(0b1101), "ACD");
  EXPECT_EQ(mainapp::Drive_Letters_Get(0xFFFFFFFFu).size(), 31u) << "bits 0 to 30";
  const std::pair<uint32_t, const char*> kinds[] = {{1, "USB"},         {2, "Removable"},  {3, "Fixed"},
                                                    {4, "Remote"},      {5, "CD"},         {6, "RAM disk"},
                                                    {0, "[ Unknown ]"}, {7, "[ Unknown ]"}};
  for (const auto& [type, text] : kinds) EXPECT_EQ(mainapp::Drive_Kind_Text(type), text) << type;
}

}  // namespace
