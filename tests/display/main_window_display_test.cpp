// The main program's window under a display: the skinned window of 609 x 406 pixels with its
// corners cut, its translucent shadow 7 pixels out at its top left, and the quit question,
// whose text shows and whose Yes a person's click answers.

#include <QImage>
#include <QWidget>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/App_Path.h"
#include "forms/qt/display.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "platform/file.h"
#include "platform/path.h"
#include "temp_machine.h"
#include "tools/skins/skins.h"

namespace {

const std::string kInst = "C:\\Program Files\\Norvik\\update\\";

class MainWindowDisplay : public ::testing::Test {
 protected:
  void TearDown() override {
    forms::reset_all();
    common::App_Path_Set("");
  }
  ncutest::TempMachine machine{ncutest::kEnglishDesktop};
};

TEST_F(MainWindowDisplay, TheWindowOnItsShadowAndTheQuitQuestion) {
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml", std::ios::binary);
  machine.write(kInst + "msg_lang.xml", std::string(std::istreambuf_iterator<char>(in), {}));
  common::App_Path_Set(kInst.substr(0, kInst.size() - 1));
  std::string why;
  ASSERT_TRUE(skins::write_skins(plat::host_path(kInst + "image").string(), why,
                                 std::string(NCU_SOURCE_DIR) + "/data/skins/main_skins.txt"))
      << why;
  ASSERT_TRUE(skins::write_skins(plat::host_path(kInst + "html\\img").string(), why)) << why;

  mainapp::Main_Program p;
  p.Auto_Dir = p.Inst_Path = kInst;
  p.Start_Switch = "start";
  mainapp::Main_Windows w(p);
  // The window is this test's subject, not its page: the page stays headless, so the browser
  // engine (whose own threads outlive the test's leak check) does not start here.
  w.Main.WB1.set_hidden_page(true);
  w.Main.Load();
  forms::advance(mainapp::kFirstShowMs + 100);
  QWidget* main = forms::qt::window_of(w.Main);
  QWidget* shadow = forms::qt::window_of(w.Trans);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(shadow, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(main));
  EXPECT_EQ(main->size(), QSize(609, 406));
  EXPECT_FALSE(main->mask().contains(QPoint(0, 0))) << "the corner is cut out of the region";
  EXPECT_EQ(shadow->size(), QSize(622, 420));
  EXPECT_EQ(main->mapToGlobal(QPoint(0, 0)) - shadow->mapToGlobal(QPoint(0, 0)), QPoint(7, 7));

  bool asked = false;
  forms::qt::
      when_shown([&]() -> QWidget* { return w.Question.Visible.get() ? forms::qt::window_of(w.Question) : nullptr; },
                 [&](QWidget* q) {
                   asked = true;
                   ASSERT_TRUE(forms::qt::wait_painted(q));
                   EXPECT_EQ(q->size(), QSize(253, 130));
                   const QRect label(34, 53, 185, 36);
                   const QImage img = forms::qt::grab_screen(q->mapToGlobal(QPoint(0, 0)).x(),
                                                             q->mapToGlobal(QPoint(0, 0)).y(), q->width(), q->height());
                   int ink = 0;
                   for (int y = label.top(); y <= label.bottom(); ++y)
                     for (int x = label.left(); x <= label.right(); ++x)
                       ink += img.pixelColor(x, y).blue() > 80 && img.pixelColor(x, y).red() < 60;
                   EXPECT_GT(ink, 20) << "the question's text shows";
                   const forms::Image& yes = w.Question.img_Yes;
                   forms::qt::click_at(q, (yes.Left + yes.Width / 2) / 15, (yes.Top + yes.Height / 2) / 15);
                 });
  bool ended = false;
  try {
    mainapp::Quit_Ask(w);
  } catch (const forms::ProgramEnd&) {
    ended = true;
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(ended) << "Yes ends the program (at once: no taskend.exe here)";
}

}  // namespace
