// The lock over the main window and the keys of its quit question, headless on the virtual
// clock. While another part of the system owns the window (its style without the minimise
// box), the window takes no click, key or menu command and a second start's switch is
// dropped; only the version window gives way to a switch. The quit question answers Enter,
// Tab, Esc and Alt+F4 as a person at the keyboard expects.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "forms/loop.h"
#include "mainapp/modHook.h"
#include "platform/window.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;

void Lock(const Window_Machine& t, bool on) {
  plat::set_window_style(t.main.hWnd(), on ? plat::WS_VISIBLE : plat::WS_VISIBLE | plat::WS_MINIMIZEBOX);
}

// A second start's switch, as it arrives from the other process.
void Switch(const Window_Machine& t, const std::string& text) {
  plat::send_copydata(t.main.hWnd(), 0, mainapp::kCopyDataSwitch, text + '\0');
}

TEST(MainLock, ALockedWindowTakesNoClickKeyOrSwitch) {
  Window_Machine t;
  t.Load_And_Show();
  Ini_Set("dll_ocx", "21");
  Ini_Set("tessaly_job", "3");
  Lock(t, true);
  ASSERT_TRUE(t.main.Locked());
  const size_t pages = Navigations().size();
  const int left = t.main.Left;
  struct Act {
    const char* name;
    std::function<void()> act;
  } acts[] = {
      {"a left menu item", [&] { t.main.img_M_But[2].mouse_click(); }},
      {"a sub-menu item", [&] { t.main.img_S_But[0].mouse_click(); }},
      {"the options button", [&] { t.main.img_But[mainapp::kButOption].mouse_click(); }},
      {"the minimise button", [&] { t.main.img_But[mainapp::kButMin].mouse_click(); }},
      {"the close button", [&] { t.main.img_But[mainapp::kButClose].mouse_click(); }},
      {"Alt+F4 on the window", [&] { t.main.key_up(forms::vbKeyF4, forms::vbAltMask); }},
      {"Alt+F4 over the shadow", [&] { t.w.Trans.key_up(forms::vbKeyF4, forms::vbAltMask); }},
      {"Alt+F4 from another program",
       [&] {
         plat::post_key(t.main.hWnd(), forms::vbKeyF4, true);
         forms::Do_Events();
       }},
      {"a drag by the top bar",
       [&] {
         t.main.Pic_Top.mouse_down(forms::vbLeftButton, 0, 100, 100);
         t.main.Pic_Top.mouse_move(forms::vbLeftButton, 0, 700, 400);
         t.main.Pic_Top.mouse_up(forms::vbLeftButton, 0, 700, 400);
       }},
      {"a second start with -opt", [&] { Switch(t, "-opt"); }},
      {"a second start with -tray", [&] { Switch(t, "-tray"); }},
  };
  for (const Act& a : acts) {
    SCOPED_TRACE(a.name);
    a.act();
    forms::advance(50);
    EXPECT_EQ(Navigations().size(), pages);
    EXPECT_EQ(Ini("dll_ocx"), "21");
    EXPECT_EQ(Ini("tessaly_job"), "3");
    EXPECT_EQ(t.main.WindowState, mainapp::kStateNormal);
    EXPECT_FALSE(t.w.Question.Loaded());
    EXPECT_EQ(t.main.Left, left);
  }
  // A second start's restore still reaches the locked window: it is the one that comes up.
  plat::send_message(t.main.hWnd(), plat::WM_COMMAND);
  EXPECT_EQ(t.main.WindowState, mainapp::kStateNormal);

  // Given back, the window answers again.
  Lock(t, false);
  EXPECT_FALSE(t.main.Locked());
  t.main.img_M_But[2].mouse_click();
  EXPECT_EQ(Navigations().back(), kInst + "html\\SysInfo\\sysinfo.htm");
  EXPECT_EQ(Ini("dll_ocx"), "3");
}

// The agent's version window locks the window as well; a second start's switch closes it,
// as every menu does, and goes on.
TEST(MainLock, TheVersionWindowGivesWayToASwitch) {
  Window_Machine t;
  t.Load_And_Show();
  forms::Form version("Frm_ver");
  version.Caption = t.main.Version_Title;
  version.Load();
  plat::set_parent(version.hWnd(), t.main.hWnd());
  Ini_Set("Frm_ver", std::to_string(version.hWnd()));
  version.Show();
  Lock(t, true);
  Switch(t, "-opt");
  EXPECT_FALSE(version.Loaded());
  EXPECT_EQ(Navigations().back(), kInst + "html\\Option\\Option1.htm");
}

// Acts on the quit question once it is on show, as a person does: a timer of the test looks
// for it every 10 ms.
struct When_Asked {
  forms::Form holder{"frmTestPerson"};
  forms::Timer tick{&holder, "tick"};
  When_Asked(Window_Machine& t, std::function<void()> act) {
    tick.Interval = 10;
    tick.Tick = [this, &t, act] {
      if (!t.w.Question.Visible.get()) return;
      tick.Enabled = false;
      act();
    };
    holder.Load();
    tick.Enabled = true;
  }
};

void Press(forms::Form& f, const std::vector<std::pair<int, int>>& keys) {
  for (const auto& [code, shift] : keys) {
    if (!f.Loaded()) return;
    f.key_down(code, shift);
    if (f.Loaded()) f.key_up(code, shift);
  }
}

TEST(MainLock, TheQuitQuestionAnswersTheKeyboard) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> keys;
    bool ends;
  } cases[] = {
      {"Enter answers Yes", {{forms::vbKeyReturn, 0}}, true},
      {"Tab, Enter answers No", {{forms::vbKeyTab, 0}, {forms::vbKeyReturn, 0}}, false},
      {"Tab, Tab, Enter answers Yes", {{forms::vbKeyTab, 0}, {forms::vbKeyTab, 0}, {forms::vbKeyReturn, 0}}, true},
      {"Esc answers No", {{forms::vbKeyEscape, 0}}, false},
      {"Alt+F4 closes it: No", {{forms::vbKeyF4, forms::vbAltMask}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window_Machine t;
    t.Load_And_Show();
    When_Asked person(t, [&] { Press(t.w.Question, c.keys); });
    bool ended = false;
    try {
      mainapp::Quit_Ask(t.w);
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_TRUE(t.w.Dialog_Answered);
    EXPECT_FALSE(t.w.Question.Loaded());
    if (!c.ends) {
      EXPECT_TRUE(t.main.Visible.get());
    }
  }
}

// Asked again while the question waits (Alt+F4 pressed twice), the question on show answers
// for both: no second question opens.
TEST(MainLock, TheQuitQuestionIsNeverAskedTwiceAtOnce) {
  Window_Machine t;
  t.Load_And_Show();
  size_t shown = 0;
  When_Asked person(t, [&] {
    shown = ncutest::events_of("form_shown", "form", "frmMsgCDShow").size();
    t.main.key_up(forms::vbKeyF4, forms::vbAltMask);
    Press(t.w.Question, {{forms::vbKeyEscape, 0}});
  });
  mainapp::Quit_Ask(t.w);
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(ncutest::events_of("form_shown", "form", "frmMsgCDShow").size(), 1u);
  EXPECT_FALSE(t.w.Question.Loaded());
  EXPECT_TRUE(t.main.Loaded());
}

}  // namespace

namespace {

// The hover pictures of close and minimise go when the pointer leaves the button, onto a
// panel or out of the window, not only when it crosses the window's own background.
TEST(MainWindowHover, TheCaptionButtonsLoseTheirHoverPictureWhenThePointerLeaves) {
  Window_Machine t;
  t.Skin("cap_min_o.bmp");
  t.Load_And_Show();
  struct Case {
    const char* name;
    int button;
    std::function<void()> leave;
  } cases[] = {
      {"minimise, the pointer out of the window", mainapp::kButMin, [&] { t.main.img_But[1].mouse_leave(); }},
      {"close, the pointer out of the window", mainapp::kButClose, [&] { t.main.img_But[0].mouse_leave(); }},
      {"minimise, the pointer onto the top bar", mainapp::kButMin, [&] { t.main.Pic_Top.mouse_move(0, 0, 30, 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::Image& b = t.main.img_But[c.button];
    b.mouse_move();
    EXPECT_TRUE(static_cast<bool>(b.Picture)) << "the hover picture shows";
    c.leave();
    EXPECT_FALSE(static_cast<bool>(b.Picture));
  }
}

}  // namespace
