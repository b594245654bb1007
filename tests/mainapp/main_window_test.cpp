// The main window in this process, headless on the virtual clock: its load step and first
// show, the page table of its menus (the page opened, dll_ocx, tessaly_job), the sub-menu's
// slide, the options panel, help, dragging, the switches forwarded from a second start.

#include <gtest/gtest.h>

#include <functional>

#include "common/txt_con.h"
#include "forms/loop.h"
#include "mainapp/modHook.h"
#include "mainapp/mod_Helpers.h"
#include "mainapp/mod_main.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/xml.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using mainapp::frmMain;
using mainapp::px;

std::string Last_Page(const Window_Machine& t) { return t.main.WB1.LocationURL(); }

TEST(MainWindow, LoadStepThenFirstShowOneSecondLater) {
  Window_Machine t;
  t.m.write(kProg + "\\serverip.dat", common::Text_Scramble("192.0.2.7"));
  t.m.write(kProg + "\\server.dat", common::Text_Scramble("http://192.0.2.7"));
  t.m.write(kProg + "\\up_list.xml", "<?xml version=\"1.0\"?><root><item id=\"a\" webselect=\"0\"/></root>");
  t.main.Load();
  EXPECT_EQ(t.main.Caption.get(), "Norvik Main Program");
  EXPECT_EQ(t.main.Version_Title, "Norvik Version");
  EXPECT_TRUE(t.w.Hooked);
  EXPECT_EQ(plat::get_window_style(t.main.hWnd()), mainapp::kStyleMinimizeBox) << "exactly the minimise box";
  EXPECT_EQ(Ini("ipname"), "192.0.2.7");
  EXPECT_EQ(Ini("sitename"), "http://192.0.2.7");
  EXPECT_NE(plat::read_file(kInst + "up_list.xml").value_or("").find("webselect=\"1\""), std::string::npos);
  EXPECT_TRUE(plat::file_exists(kInst + "up_his.xml")) << "the data files are made";
  EXPECT_FALSE(t.main.Visible.get());

  forms::advance(999);
  EXPECT_FALSE(t.main.Visible.get()) << "not before one second";
  forms::advance(1);
  EXPECT_TRUE(t.main.Visible.get());
  EXPECT_FALSE(t.main.Timer1.Enabled.get());
  EXPECT_EQ(t.main.Owner(), &t.w.Trans) << "the shadow owns the window, so it stays beneath";
  EXPECT_TRUE(t.w.Trans.Visible.get());
  EXPECT_EQ(t.w.Trans.Left, t.main.Left - 105);
  EXPECT_EQ(t.w.Trans.Top, t.main.Top - 105);
  EXPECT_EQ(t.main.WB1.Top, 1335);
  EXPECT_EQ(t.main.Pic_Bot.Top, 5565);
  EXPECT_EQ(Last_Page(t), kInst + "html\\html\\start_eng.htm");
  EXPECT_EQ(Ini("dll_ocx"), "4");
  EXPECT_EQ(Ini("main_pos"), std::to_string(t.main.Left) + "," + std::to_string(t.main.Top));
  // [userinfo] netuse never set counts as off: no server test, no refresh.
  EXPECT_EQ(plat::win_file_name(t.main.img_Net.Picture.Path()), "netunuse.bmp");
  EXPECT_FALSE(t.main.Timer2.Enabled.get());
}

// The data files the load step makes are the main program's: its item list up_list.xml is
// made again when it does not read, and the tray program's list is left alone.
TEST(MainWindow, TheLoadStepRemakesTheMainProgramsItemList) {
  Window_Machine t;
  t.m.write(kProg + "\\up_list.xml", "<root><item id=\"a\"");
  t.main.Load();
  plat::XmlDoc list;
  ASSERT_TRUE(list.load(kInst + "up_list.xml"));
  EXPECT_TRUE(list.select_all("//item").empty());
  EXPECT_FALSE(plat::file_exists(kInst + "up_list_1.xml"));
}

TEST(MainWindow, AMissingSkinPictureLeavesTheControlAsItWas) {
  Window_Machine t;
  t.Load_And_Show();
  const forms::Picture before = t.main.img_M_But[0].Picture;
  ASSERT_TRUE(before.valid());
  plat::delete_file(kInst + "image\\eng\\L1.bmp");
  t.main.Left_Menu_Img();
  EXPECT_EQ(t.main.img_M_But[0].Picture, before);
}

// Each switch of the menus: the page it opens (none: the browser stays where it was) and
// what it leaves in dll_ocx and tessaly_job ("keep": as a page job wrote them before).
TEST(MainWindowPages, EverySwitchSetsThePageCodeAndJobAsTheTableSays) {
  struct Case {
    const char* name;
    std::function<void(frmMain&)> act;
    const char* page;  // below the auto-start folder; "" none
    const char* dll_ocx;
    const char* job;
  } cases[] = {
      {"minimise", [](frmMain& f) { f.img_But_Click(1); }, "", "0", "99"},
      {"home", [](frmMain& f) { f.img_But_Click(2); }, "html\\html\\start1.htm", "1", "99"},
      {"options", [](frmMain& f) { f.img_But_Click(3); }, "html\\Option\\Option1.htm", "0", "99"},
      {"help", [](frmMain& f) { f.img_But_Click(4); }, "", "0", "99"},
      {"left 0", [](frmMain& f) { f.img_M_But_Click(0); }, "html\\html\\start1.htm", "1", "99"},
      {"left 1", [](frmMain& f) { f.img_M_But_Click(1); }, "html\\html\\start2.htm", "2", "99"},
      {"left 2", [](frmMain& f) { f.img_M_But_Click(2); }, "html\\SysInfo\\sysinfo.htm", "3", "99"},
      {"left 3", [](frmMain& f) { f.img_M_But_Click(3); }, "html\\html\\start_eng.htm", "4", "99"},
      {"left 4", [](frmMain& f) { f.img_M_But_Click(4); }, "", "keep", "keep"},
      {"sub 0", [](frmMain& f) { f.img_S_But_Click(0); }, "html\\driver\\driver.htm", "20", "keep"},
      {"sub 1", [](frmMain& f) { f.img_S_But_Click(1); }, "html\\software\\software.htm", "21", "keep"},
      {"sub 2", [](frmMain& f) { f.img_S_But_Click(2); }, "html\\w_update\\w_update.htm", "22", "keep"},
      {"options left 0", [](frmMain& f) { f.img_M_But_Opt_Click(0); }, "html\\Option\\Option1.htm", "keep", "keep"},
      {"options left 1", [](frmMain& f) { f.img_M_But_Opt_Click(1); }, "", "keep", "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window_Machine t;
    t.Load_And_Show();
    t.main.WB1.Navigate("about:before");
    Ini_Set("dll_ocx", "keep");
    Ini_Set("tessaly_job", "keep");
    c.act(t.main);
    forms::Do_Events();
    EXPECT_EQ(Last_Page(t), *c.page ? kInst + c.page : "about:before");
    EXPECT_EQ(Ini("dll_ocx"), c.dll_ocx);
    EXPECT_EQ(Ini("tessaly_job"), c.job);
  }
}

TEST(MainWindowPages, MinimiseHidesTheShadowAndRestoringShowsItWhereTheWindowIs) {
  Window_Machine t;
  t.Load_And_Show();
  forms::advance(200);  // the shadow's kept drawing is off: it is drawn (and placed) anew
  t.main.img_But_Click(mainapp::kButMin);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateMinimized);
  EXPECT_FALSE(t.w.Trans.Visible.get());
  // Restored somewhere else (a second start's WM_COMMAND): the shadow's Paint puts it there.
  t.main.Move(t.main.Left + 600, t.main.Top + 300);
  plat::send_message(t.main.hWnd(), plat::WM_COMMAND);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateNormal);
  EXPECT_TRUE(t.w.Trans.Visible.get());
  EXPECT_EQ(t.w.Trans.Left, t.main.Left - 105);
  EXPECT_EQ(t.w.Trans.Top, t.main.Top - 105);

  // The taskbar minimises it as well, unless the window is locked (no minimise box).
  plat::set_window_style(t.main.hWnd(), plat::WS_VISIBLE);
  plat::post_message(t.main.hWnd(), plat::WM_SYSCOMMAND, plat::SC_MINIMIZE);
  forms::advance(20);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateNormal);
  plat::set_window_style(t.main.hWnd(), plat::WS_VISIBLE | plat::WS_MINIMIZEBOX);
  plat::post_message(t.main.hWnd(), plat::WM_SYSCOMMAND, plat::SC_MINIMIZE);
  forms::advance(20);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateMinimized);
  EXPECT_FALSE(t.w.Trans.Visible.get());
}

// The desktop's minimise-all keys, pressed by the start before the window shows, take every
// visible window that has a minimise box; a window without one (a locked main window, a
// skinned popup) stays.
TEST(MainWindow, MinimiseAllTakesTheWindowsThatHaveAMinimiseBox) {
  Window_Machine t;
  forms::Form boxed("Boxed"), skinned("Skinned"), locked("Locked");
  boxed.BorderStyle = forms::vbFixedSingle;
  skinned.BorderStyle = forms::vbBSNone;
  for (forms::Form* f : {&boxed, &skinned, &locked}) f->Show();
  plat::set_window_style(locked.hWnd(), plat::WS_VISIBLE);
  mainapp::Minimize_All_Windows();
  forms::advance(20);
  EXPECT_EQ(boxed.WindowState, forms::vbMinimized);
  EXPECT_EQ(skinned.WindowState, forms::vbNormal);
  EXPECT_EQ(locked.WindowState, forms::vbNormal);
  std::vector<std::string> keys;
  for (const auto& e : ncutest::events_of("key_event"))
    keys.push_back(plat::event_field(e, "key") + " " + plat::event_field(e, "action"));
  EXPECT_EQ(keys, (std::vector<std::string>{"91 down", "77 down", "91 up", "77 up"}));
}

std::vector<int> Tops(frmMain& f) {
  std::vector<int> out;
  for (int i = 0; i < 5; ++i) out.push_back(f.img_M_But[i].Top / forms::TwipsPerPixel);
  return out;
}

TEST(MainWindowPages, TheSubMenuSlidesOnlyWithTheAnimationOn) {
  for (const char* ani : {"1", "0"}) {
    SCOPED_TRACE(std::string("aniuse ") + ani);
    Window_Machine t;
    Ini_Set("aniuse", ani);
    t.Load_And_Show();
    const bool animate = std::string(ani) == "1";
    int64_t before = t.s.now();
    t.main.img_M_But_Click(1);
    // 27 steps of 10 ms each way; without the animation nothing moves in time.
    EXPECT_EQ(t.s.now() - before >= 270, animate);
    EXPECT_EQ(Tops(t.main), (std::vector<int>{12, 47, 140, 175, 210}));
    EXPECT_TRUE(t.main.L2_Back.Visible.get());
    EXPECT_EQ(t.main.img_S_But[2].Top, px(40));
    EXPECT_FALSE(t.main.img_M_But[4].Visible.get());

    // The same item again reopens its page and does not slide.
    t.main.WB1.Navigate("about:other");
    before = t.s.now();
    t.main.img_M_But_Click(1);
    EXPECT_EQ(t.s.now(), before);
    EXPECT_EQ(Last_Page(t), kInst + "html\\html\\start2.htm");

    t.main.img_M_But_Click(2);
    EXPECT_EQ(Tops(t.main), (std::vector<int>{12, 47, 82, 117, 152}));
    EXPECT_FALSE(t.main.L2_Back.Visible.get());
    EXPECT_EQ(t.main.Current_Left_Item, 2);
  }
}

TEST(MainWindowPages, TheStartSwitchPicksTheFirstPage) {
  struct Case {
    const char* sw;
    const char* lang;
    const char* page;
    const char* dll_ocx;
  } cases[] = {
      {"start", "eng", "html\\html\\start_eng.htm", "4"}, {"", "kor", "html\\html\\start.htm", "4"},
      {"-OPT", "eng", "html\\Option\\Option1.htm", "0"},  {"-proinfo", "eng", "html\\html\\start_eng.htm", "4"},
      {"-Tray", "kor", "html\\html\\start2.htm", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sw);
    Window_Machine t;
    t.p.Start_Switch = c.sw;
    t.p.Lang_Folder = c.lang;
    t.Load_And_Show();
    EXPECT_EQ(Last_Page(t), kInst + c.page);
    EXPECT_EQ(Ini("dll_ocx"), c.dll_ocx);
  }
}

TEST(MainWindowPages, ForwardedSwitches) {
  Window_Machine t;
  t.Load_And_Show();
  t.main.img_M_But_Click(1);
  ASSERT_TRUE(t.main.L2_Back.Visible.get());

  // "-opt" while the updates sub-menu is open closes it before the options page opens.
  t.main.ProcessCmd("-Opt");
  EXPECT_FALSE(t.main.L2_Back.Visible.get());
  EXPECT_EQ(Tops(t.main), (std::vector<int>{12, 47, 82, 117, 152}));
  EXPECT_EQ(Last_Page(t), kInst + "html\\Option\\Option1.htm");
  EXPECT_EQ(Ini("dll_ocx"), "0");
  EXPECT_TRUE(t.main.Pic_Left_Opt.Visible.get());

  t.main.ProcessCmd("-tray");
  EXPECT_EQ(Last_Page(t), kInst + "html\\html\\start2.htm");
  EXPECT_EQ(Ini("dll_ocx"), "2");
  EXPECT_TRUE(t.main.L2_Back.Visible.get());
  EXPECT_FALSE(t.main.Pic_Left_Opt.Visible.get());
  EXPECT_EQ(t.main.Last_Top_Button, mainapp::kButHome);

  t.main.ProcessCmd("-PROINFO");
  EXPECT_EQ(Last_Page(t), kInst + "html\\html\\start_eng.htm");
  EXPECT_EQ(Ini("dll_ocx"), "4");

  Ini_Set("dll_ocx", "keep");
  t.main.ProcessCmd("start");
  EXPECT_EQ(Ini("dll_ocx"), "keep") << "any other text does nothing more";
}

TEST(MainWindowPages, CopyDataOfAnyLengthIsReadWithinItsBuffer) {
  Window_Machine t;
  t.Load_And_Show();
  Ini_Set("dll_ocx", "keep");
  // 300 bytes and no NUL: read as its first 255 bytes, which are no switch.
  EXPECT_EQ(plat::send_copydata(t.main.hWnd(), 0, mainapp::kCopyDataSwitch, std::string(300, 'x')), 0);
  EXPECT_EQ(Ini("dll_ocx"), "keep");
  // Another dwData is ignored; the text ends at its NUL.
  plat::send_copydata(t.main.hWnd(), 0, 4, std::string("-opt\0", 5));
  EXPECT_EQ(Ini("dll_ocx"), "keep");
  plat::send_copydata(t.main.hWnd(), 0, mainapp::kCopyDataSwitch, std::string("-opt\0garbage", 12));
  EXPECT_EQ(Ini("dll_ocx"), "0");
  EXPECT_EQ(Last_Page(t), kInst + "html\\Option\\Option1.htm");
}

TEST(MainWindowPages, OptionsPanelWritesNetworkAndAnimationUse) {
  Window_Machine t;
  Ini_Set("netuse", "0");
  Ini_Set("aniuse", "1");
  t.Load_And_Show();
  t.main.img_M_But_Opt_Click(1);
  EXPECT_TRUE(t.main.Pic_Opt.Visible.get());
  EXPECT_FALSE(t.main.WB1.Visible.get());
  EXPECT_EQ(plat::win_file_name(t.main.Pic_Left_Opt.Picture.Path()), "l2_b2.bmp");
  EXPECT_EQ(t.main.Shape_T.Caption.get(), " Network ");
  EXPECT_EQ(t.main.lbl_GiTa_1[1].Caption.get(), "Do not use the network");
  EXPECT_TRUE(t.main.Option1[1].Value.get());
  EXPECT_TRUE(t.main.Option2[0].Value.get()) << "the two groups do not clear each other";

  t.main.lbl_GiTa_2_Click(1);
  EXPECT_EQ(Ini("aniuse"), "0");
  EXPECT_TRUE(t.main.Option2[1].Value.get());
  EXPECT_TRUE(t.main.Option1[1].Value.get());
  t.main.Option1[1].mouse_up();
  EXPECT_EQ(Ini("netuse"), "0");
  EXPECT_EQ(plat::win_file_name(t.main.img_Net.Picture.Path()), "netunuse.bmp");

  t.main.img_M_But_Opt_Click(0);
  EXPECT_FALSE(t.main.Pic_Opt.Visible.get());
  EXPECT_TRUE(t.main.WB1.Visible.get());
}

TEST(MainWindowPages, HelpOpensTheHelpFileOfTheLanguage) {
  for (const char* lang : {"eng", "KOR"}) {
    SCOPED_TRACE(lang);
    Window_Machine t;
    t.p.Lang_Folder = lang;
    t.Load_And_Show();
    t.main.img_But_Click(mainapp::kButHelp);
    EXPECT_TRUE(ncutest::events_of("html_help").empty()) << "a missing file opens nothing";
    const std::string file = kInst +
                             (std::string(lang) == "eng" ? "help\\norvikncu0009.chm" : "help\\norvikncu0012.chm");
    t.m.write(file, "help");
    t.main.img_But_Click(mainapp::kButHelp);
    const auto opened = ncutest::events_of("html_help");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(plat::event_field(opened[0], "file"), file);
    EXPECT_FALSE(t.main.img_But[mainapp::kButHelp].Picture.valid());
    EXPECT_TRUE(t.main.img_But[mainapp::kButHelp].Enabled.get());
  }
}

// With the help viewer of the Windows folder in place (as the machine's install puts it),
// Help starts it on the file.
TEST(MainWindowPages, HelpStartsTheViewerOnTheFile) {
  Window_Machine t;
  ncutest::install_program(t.m, "hh", "C:\\WINDOWS\\hh.exe");
  t.Load_And_Show();
  const std::string file = kInst + "help\\norvikncu0009.chm";
  t.m.write(file, "help");
  t.main.img_But_Click(mainapp::kButHelp);
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("hh").empty(); }));
  const auto started = ncutest::events_of("hh");
  EXPECT_NE(plat::event_field(started[0], "arguments").find(file), std::string::npos);
  plat::Process viewer = plat::open_process(std::stoi(plat::event_field(started[0], "pid")));
  if (viewer.valid()) viewer.terminate(1);
}

// The agent's version window is captioned in the user's language (its own text table) and
// is a child of the main window; the main window closes it through the handle the agent left
// in [userinfo] Frm_ver, whatever its caption. A handle that names a window which is not the
// main window's child (left there by an earlier session) closes nothing.
TEST(MainWindowPages, TheVersionWindowClosesThroughItsHandleWhateverItsCaption) {
  Window_Machine t;
  t.Load_And_Show();
  forms::Form version("Frm_ver"), stranger("Stranger");
  version.Caption = "\xEB\xB2\x84\xEC\xA0\x84 \xEC\xA0\x95\xEB\xB3\xB4";
  stranger.Caption = std::string(mainapp::kVersionWindowTitle);
  version.Show();
  stranger.Show();
  plat::set_parent(version.hWnd(), t.main.hWnd());
  for (plat::Hwnd stale : {stranger.hWnd(), plat::Hwnd{0}}) {
    Ini_Set("Frm_ver", std::to_string(stale));
    mainapp::Window_Close_ByTitle(mainapp::kVersionWindowTitle);
  }
  EXPECT_TRUE(stranger.Loaded());
  EXPECT_TRUE(version.Loaded());
  Ini_Set("Frm_ver", " " + std::to_string(version.hWnd()) + " ");
  mainapp::Window_Close_ByTitle(mainapp::kVersionWindowTitle);
  EXPECT_FALSE(version.Loaded());
  EXPECT_TRUE(stranger.Loaded());
}

TEST(MainWindow, DraggingByAPanelMovesTheWindowWithThePointer) {
  Window_Machine t;
  t.Load_And_Show();
  const int left = t.main.Left, top = t.main.Top;
  for (forms::PictureBox* panel : {&t.main.Pic_Top, &t.main.Pic_Left}) {
    const int l0 = t.main.Left, t0 = t.main.Top;
    panel->mouse_down(forms::vbLeftButton, 0, 300, 150);
    EXPECT_TRUE(t.p.Drag_Flag);
    // Places are the pointer's within the panel, which moves with the window.
    panel->mouse_move(forms::vbLeftButton, 0, 450, 90);
    panel->mouse_move(forms::vbLeftButton, 0, 350, 160);
    panel->mouse_up(forms::vbLeftButton, 0, 300, 150);
    EXPECT_EQ(t.main.Left, l0 + 150 + 50);
    EXPECT_EQ(t.main.Top, t0 - 60 + 10);
    EXPECT_FALSE(t.p.Drag_Flag);
    EXPECT_EQ(Ini("main_pos"), std::to_string(t.main.Left) + "," + std::to_string(t.main.Top));
  }
  EXPECT_EQ(t.main.Left, left + 400);
  EXPECT_EQ(t.main.Top, top - 100);
  // The shadow follows once the drag has ended.
  forms::advance(20);
  EXPECT_EQ(t.w.Trans.Left, t.main.Left - 105);
  EXPECT_EQ(t.w.Trans.Top, t.main.Top - 105);
  EXPECT_TRUE(t.w.Trans.Visible.get());
  EXPECT_FALSE(t.w.Trans.Timer2.Enabled.get());

  // A press on the window itself hides the shadow first.
  t.main.mouse_down(forms::vbLeftButton, 0, 10, 10);
  EXPECT_FALSE(t.w.Trans.Visible.get());
  t.main.mouse_up(forms::vbLeftButton, 0, 10, 10);
  forms::advance(20);
  EXPECT_TRUE(t.w.Trans.Visible.get());
}

}  // namespace
