// Real windows under a display (xvfb-run in ctest, label "display"): each form of the system
// shown by the Qt backend and checked on the screen (size, a corner cut out of its region,
// the alpha of a layered window, a pixel of its picture, ink where a label writes), input
// from the window system reaching the forms' events, and the tray icon in a tray host.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "common/Module1_Tray.h"
#include "common/trans.h"
#include "forms/backend.h"
#include "forms/qt/display.h"
#include "temp_machine.h"
#include "tools/gallery/gallery.h"
#include "tools/skins/skins.h"

extern char** environ;

// Colours in failure messages by their name (#rrggbb).
void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace {

using gallery::Samples;

// Where the forms go on the screen, in pixels.
constexpr int kLeft = 100, kTop = 100;
const QColor kKey(255, 0, 255);
const QColor kBody(skins::kBodyRed, skins::kBodyGreen, skins::kBodyBlue);
const QColor kShadow(skins::kShadowRed, skins::kShadowGreen, skins::kShadowBlue);

class DisplayEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { forms::qt::stop_display(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Skips the test, with the reason, when no display can be had.
#define NEED_DISPLAY()                                                                 \
  do {                                                                                 \
    if (!forms::qt::start_display(forms::qt::Display_Mode::Display)) {                 \
      GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal(); \
    }                                                                                  \
  } while (0)

QImage screen_of(QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return forms::qt::grab_screen(at.x(), at.y(), w->width(), w->height());
}

// Pixels in a rectangle that stand out from the given background: a label's text.
int ink(const QImage& img, const QRect& r, const QColor& background) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.rect().contains(x, y)) continue;
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          150) {
        ++n;
      }
    }
  }
  return n;
}

// The window's _NET_WM_WINDOW_OPACITY as 0-255, -1 when it has none, -2 when xprop is missing.
int window_alpha(QWidget* w) {
  if (std::system("command -v xprop >/dev/null 2>&1") != 0) return -2;
  const std::string cmd = "xprop -id " + std::to_string(w->winId()) + " _NET_WM_WINDOW_OPACITY 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[256] = {};
  if (!p || !fgets(line, sizeof line, p.get())) return -1;
  const char* eq = std::strchr(line, '=');
  if (!eq) return -1;
  const double v = std::strtod(eq + 1, nullptr);
  return static_cast<int>(v * 255.0 / 4294967295.0 + 0.5);
}

struct Form_Case {
  const char* name;
  // Shows the form and calls check with its window once it is on the screen; a modal form
  // or box is answered by check.
  std::function<void(Samples&, const std::function<void(QWidget*)>& check)> run;
  QSize size;  // exact, or the least size when at_least
  bool at_least;
  bool corner_cut;    // the top-left pixel is cut out of the region
  int alpha;          // layered alpha, -1 for an opaque window
  QPoint picture_at;  // a pixel of the picture, when picture is valid
  QColor picture;
  std::function<QRect(QWidget*)> label;  // where a label writes, with the background
  QColor label_background;
};

void show_modeless(forms::Form& f, const std::function<void(QWidget*)>& check) {
  QWidget* w = forms::qt::window_of(f);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  check(w);
}

QRect rect_of(const forms::Control& c) {
  return QRect(c.Left / forms::TwipsPerPixel, c.Top / forms::TwipsPerPixel, c.Width / forms::TwipsPerPixel,
               c.Height / forms::TwipsPerPixel);
}

class Display : public ::testing::Test {
 protected:
  void TearDown() override { forms::reset_all(); }
  ncutest::TempMachine machine{ncutest::kKoreanNotebook};
};

TEST_F(Display, EveryFormOnTheScreen) {
  NEED_DISPLAY();
  const std::vector<Form_Case> cases = {
      {"progress window",
       [](Samples& g, const auto& check) { show_modeless(g.show_progress(kLeft, kTop), check); },
       {472, 322},
       false,
       true,
       -1,
       {460, 300},
       kBody,
       [](QWidget*) { return QRect(62, 52, 393, 20); },
       kBody},
      {"backdrop of the progress window",
       [](Samples& g, const auto& check) {
         g.show_progress(kLeft, kTop);
         show_modeless(g.show_backdrop(), check);
       },
       {484, 335},
       false,
       true,
       180,
       {2, 160},
       kShadow,
       nullptr,
       {}},
      {"driver-install dialog",
       [](Samples& g, const auto& check) { show_modeless(g.show_driver(kLeft, kTop), check); },
       {357, 85},
       false,
       false,
       -1,
       {0, 0},
       QColor(0, 5, 112),
       [](QWidget*) { return QRect(52, 20, 290, 45); },
       kBody},
      {"message box",
       [](Samples& g, const auto& check) {
         forms::qt::when_shown(forms::qt::message_box_shown, [&](QWidget* box) {
           check(box);
           QAbstractButton* no = qobject_cast<QMessageBox*>(box)->buttons().at(1);
           forms::qt::click_at(no, no->width() / 2, no->height() / 2);
         });
         EXPECT_EQ(g.ask_message_box(), forms::vbNo);
         ASSERT_FALSE(forms::dialogs().shown().empty());
         EXPECT_EQ(forms::dialogs().shown().back().by, "user");
       },
       {200, 80},
       true,
       false,
       -1,
       {},
       {},
       [](QWidget* box) {
         for (QLabel* l : box->findChildren<QLabel*>()) {
           if (l->text().contains("Norvik")) return QRect(l->mapTo(box, QPoint(0, 0)), l->size());
         }
         return QRect();
       },
       QApplication::palette().color(QPalette::Window)},
      {"skinned question",
       [](Samples& g, const auto& check) {
         forms::qt::when_shown([&]() -> QWidget* { return g.question ? forms::qt::window_of(*g.question) : nullptr; },
                               [&](QWidget* w) {
                                 check(w);
                                 // A person's click on the yes button answers it.
                                 const QRect yes = rect_of(g.question->img_Yes);
                                 forms::qt::click_at(w, yes.center().x(), yes.center().y());
                               });
         EXPECT_EQ(g.ask_question(kLeft, kTop), 1);
       },
       {323, 190},
       false,
       true,
       -1,
       {300, 150},
       kBody,
       [](QWidget*) { return QRect(14, 56, 295, 20); },
       kBody},
  };
  for (const Form_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Samples g;
    ASSERT_TRUE(g.ready()) << g.error();
    bool checked = false;
    c.run(g, [&](QWidget* w) {
      checked = true;
      const QImage img = screen_of(w);
      if (c.at_least) {
        EXPECT_GE(w->width(), c.size.width());
        EXPECT_GE(w->height(), c.size.height());
      } else {
        EXPECT_EQ(w->size(), c.size);
      }
      if (c.corner_cut) {
        EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
        EXPECT_NE(img.pixelColor(0, 0), kKey) << "the key colour of the corner is on the screen";
      }
      const int alpha = window_alpha(w);
      if (alpha == -2) {
        std::printf("[ SKIPPED  ] alpha of %s: xprop is not installed\n", c.name);
      } else {
        EXPECT_EQ(alpha, c.alpha);
      }
      if (c.picture.isValid()) {
        EXPECT_EQ(img.pixelColor(c.picture_at), c.picture);
      }
      if (c.label) {
        const QRect r = c.label(w);
        EXPECT_GT(ink(img, r, c.label_background), 20) << "no text where the label writes";
      }
    });
    EXPECT_TRUE(checked) << "the window never came on the screen";
    forms::reset_all();
  }
}

// A form whose controls record what reaches them.
class frmInput : public forms::Form {
 public:
  frmInput() : Form("frmInput") {
    BorderStyle = forms::vbBSNone;
    Width = 4500;
    Height = 3000;
    KeyPreview = true;
    Check1.Move(150, 150, 2000, 300);
    Check1.Caption = "Check";
    Command1.Move(150, 600, 1500, 450);
    Command1.Caption = "OK";
    Command1.Click = [this] { ++clicks; };
    Text1.Move(150, 1200, 2500, 330);
    List1.Move(2400, 150, 1800, 900);
    for (const char* s : {"one", "two", "three"}) List1.AddItem(s);
  }
  forms::CheckBox Check1{this, "Check1"};
  forms::CommandButton Command1{this, "Command1"};
  forms::TextBox Text1{this, "Text1"};
  forms::ListBox List1{this, "List1"};
  int clicks = 0;
  int query_mode = -1;
  std::vector<std::pair<int, int>> keys_up;

 protected:
  void Form_KeyUp(int& KeyCode, int Shift) override { keys_up.emplace_back(KeyCode, Shift); }
  void Form_QueryUnload(int& Cancel, int UnloadMode) override {
    query_mode = UnloadMode;
    Cancel = 1;
  }
};

TEST_F(Display, InputReachesTheEvents) {
  NEED_DISPLAY();
  frmInput f;
  f.Left = kLeft * forms::TwipsPerPixel;
  f.Top = kTop * forms::TwipsPerPixel;
  f.Show();
  QWidget* w = forms::qt::window_of(f);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  auto click = [&](const forms::Control& c, int dy = 0) {
    const QRect r = rect_of(c);
    forms::qt::click_at(w, r.left() + 8, r.top() + 5 + dy);
    forms::Do_Events();
  };
  auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers m, const QString& text = {}) {
    QKeyEvent e(type, k, m, text);
    QCoreApplication::sendEvent(w, &e);
    forms::Do_Events();
  };

  click(f.Check1);
  EXPECT_EQ(f.Check1.Value, 1);
  click(f.Command1);
  EXPECT_EQ(f.clicks, 1);
  click(f.List1, 20);  // the second or third row, below the first
  EXPECT_GE(f.List1.ListIndex, 1);
  click(f.Text1);
  EXPECT_EQ(f.ActiveControl(), &f.Text1);
  key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  EXPECT_EQ(f.Text1.Text, "a");
  key(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier);
  ASSERT_FALSE(f.keys_up.empty());
  EXPECT_EQ(f.keys_up.back(), std::make_pair(forms::vbKeyF4, forms::vbAltMask));
  // The window system's close (Alt+F4 where a window manager runs) reaches QueryUnload.
  w->close();
  forms::Do_Events();
  EXPECT_EQ(f.query_mode, forms::vbFormControlMenu);
  EXPECT_TRUE(f.Loaded());
}

// A shown window is drawn again when what it draws changes (a caption, a colour, a picture, a
// control moved), from the loop alone, with no call that asks for it; while nothing changes
// the loop paints nothing.
TEST_F(Display, WindowsRepaintWhatChangedAndOnlyThat) {
  NEED_DISPLAY();
  forms::Form f{"frmRepaint"};
  forms::Label label{&f, "Label1"};
  forms::Shape shape{&f, "Shape1"};
  forms::Image image{&f, "Image1"};
  const forms::Color back = forms::RGB(255, 255, 255);
  f.BackColor = back;
  f.BorderStyle = forms::vbBSNone;
  f.Move(kLeft * forms::TwipsPerPixel, kTop * forms::TwipsPerPixel, 300 * forms::TwipsPerPixel,
         200 * forms::TwipsPerPixel);
  label.Move(10 * forms::TwipsPerPixel, 10 * forms::TwipsPerPixel, 200 * forms::TwipsPerPixel,
             30 * forms::TwipsPerPixel);
  label.BackColor = back;
  label.Font.Size = 16;
  shape.Move(10 * forms::TwipsPerPixel, 60 * forms::TwipsPerPixel, 40 * forms::TwipsPerPixel,
             40 * forms::TwipsPerPixel);
  shape.FillStyle = 0;
  shape.FillColor = forms::RGB(255, 0, 0);
  image.Move(100 * forms::TwipsPerPixel, 60 * forms::TwipsPerPixel, 20 * forms::TwipsPerPixel,
             20 * forms::TwipsPerPixel);
  f.Show();
  QWidget* w = forms::qt::window_of(f);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));

  // Paints of the window, counted by the test.
  struct Paints : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } paints;
  w->installEventFilter(&paints);
  // Runs the program's loop (real time: the window system draws in it) until done().
  auto loop_until = [&](const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limit_ms) {
      forms::Do_Events();
      if (done()) return true;
      if (forms::Backend* b = forms::backend()) b->wait(5);
    }
    return done();
  };
  const QColor white(255, 255, 255);
  auto at = [&](int x, int y) { return screen_of(w).pixelColor(x, y); };
  loop_until([] { return false; }, 300);
  EXPECT_EQ(paints.n, 0) << "an idle window was painted";

  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool()> shown;
  };
  const std::vector<Change> changes = {
      {"caption", [&] { label.Caption = "WWWWWW"; },
       [&] { return ink(screen_of(w), QRect(10, 10, 200, 30), white) > 40; }},
      {"colour", [&] { shape.FillColor = forms::RGB(0, 0, 255); }, [&] { return at(30, 80) == QColor(0, 0, 255); }},
      {"picture",
       [&] {
         image.Picture = forms::Picture::from_pixels(20, 20, std::vector<forms::Color>(400, forms::RGB(0, 160, 0)));
       },
       [&] { return at(110, 70) == QColor(0, 160, 0); }},
      {"layout", [&] { shape.Left = 200 * forms::TwipsPerPixel; },
       [&] { return at(30, 80) == white && at(220, 80) == QColor(0, 0, 255); }},
  };
  for (const Change& c : changes) {
    const int before = paints.n;
    c.make();
    EXPECT_TRUE(loop_until(c.shown, 3000)) << c.what;
    EXPECT_GT(paints.n, before) << c.what;
  }
  const int settled = (loop_until([] { return false; }, 100), paints.n);
  loop_until([] { return false; }, 300);
  EXPECT_EQ(paints.n, settled) << "painted again with nothing changed";
  w->removeEventFilter(&paints);
}

// A list whose longest item is wider than the list shows a horizontal bar along its foot: a
// click on the bar scrolls the items (up to the extent) and picks no item; the items move.
TEST_F(Display, ListBoxScrollsToItsHorizontalExtent) {
  NEED_DISPLAY();
  frmInput f;
  f.Left = kLeft * forms::TwipsPerPixel;
  f.Top = kTop * forms::TwipsPerPixel;
  f.List1.AddItem("a much longer item than the list is wide, by far");
  common::List_HScroll_Set(f.List1);
  const QRect r = rect_of(f.List1);
  ASSERT_GT(f.List1.HorizontalExtent, r.width());
  f.Show();
  QWidget* w = forms::qt::window_of(f);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  const QRect rows(r.left() + 2, r.top() + 2, r.width() - 4, 20);
  const QImage before = forms::qt::grab_window(f).copy(rows);
  const int max_left = f.List1.HorizontalExtent - (r.width() - 4);
  forms::qt::click_at(w, r.right() - 12, r.bottom() - 8);  // the bar's right end
  forms::Do_Events();
  EXPECT_GT(f.List1.ScrollLeft, 0);
  EXPECT_EQ(f.List1.ListIndex, -1);
  w->repaint();
  EXPECT_NE(forms::qt::grab_window(f).copy(rows), before) << "the items did not move";
  for (int i = 0; i < 40; ++i) forms::qt::click_at(w, r.right() - 12, r.bottom() - 8);
  forms::Do_Events();
  EXPECT_EQ(f.List1.ScrollLeft, max_left);
  for (int i = 0; i < 40; ++i) forms::qt::click_at(w, r.left() + 12, r.bottom() - 8);
  forms::Do_Events();
  EXPECT_EQ(f.List1.ScrollLeft, 0);
  // Without an extent wider than the list the foot is an item row again.
  f.List1.HorizontalExtent = 0;
  w->repaint();
  forms::qt::click_at(w, r.left() + 12, r.bottom() - 8);
  forms::Do_Events();
  EXPECT_GE(f.List1.ListIndex, 2);
}

// End from inside an event that Qt dispatched unwinds to the program's main, as headless.
TEST_F(Display, EndFromAWindowUnwindsToMain) {
  NEED_DISPLAY();
  frmInput f;
  bool after_end = false;
  f.Command1.Click = [&] {
    forms::End(7);
    after_end = true;
  };
  const int code = forms::Program_Main([&] {
    f.Show();
    forms::qt::when_shown([&]() -> QWidget* { return forms::qt::window_of(f); },
                          [&](QWidget* w) {
                            const QRect r = rect_of(f.Command1);
                            forms::qt::click_at(w, r.center().x(), r.center().y());
                          });
  });
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(after_end);
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(forms::qt::window_of(f), nullptr);
}

// A popup menu is a real menu at the mouse: hidden and separator items as the form has them,
// and the item a person clicks runs its Click.
TEST_F(Display, PopupMenuRunsTheChosenItem) {
  NEED_DISPLAY();
  forms::Form f("frmMain");
  forms::Menu mnuMain(&f, "mnuMain");
  forms::Menu mnu_Prg_Info(&f, "mnu_Prg_Info", &mnuMain);
  forms::Menu mnu_Line(&f, "mnu_Line", &mnuMain);
  forms::Menu mnu_Tsl_Run(&f, "mnu_Tsl_Run", &mnuMain);
  forms::Menu mnu_Exit(&f, "mnu_Exit", &mnuMain);
  mnu_Prg_Info.Caption = "Program information";
  mnu_Line.Caption = "-";
  mnu_Tsl_Run.Caption = "Run";
  mnu_Tsl_Run.Visible = false;
  mnu_Exit.Caption = "종료";
  std::string clicked;
  mnu_Prg_Info.Click = [&] { clicked = "info"; };
  mnu_Exit.Click = [&] { clicked = "exit"; };
  f.Load();
  QStringList shown;
  forms::qt::when_shown(QApplication::activePopupWidget, [&](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const QRect at = menu->actionGeometry(menu->actions().back());
    forms::qt::click_at(menu, at.center().x(), at.center().y());
  });
  f.PopupMenu(mnuMain);
  EXPECT_EQ(shown, QStringList({"Program information", "-", "종료"}));
  EXPECT_EQ(clicked, "exit");
}

// A press on a skinned window's body drags it with the mouse until the button is released.
TEST_F(Display, CaptionDragMovesTheWindow) {
  NEED_DISPLAY();
  Samples g;
  ASSERT_TRUE(g.ready()) << g.error();
  gallery::frmQuestion f(g.skin_folder());
  f.Left = kLeft * forms::TwipsPerPixel;
  f.Top = kTop * forms::TwipsPerPixel;
  f.Show();
  QWidget* w = forms::qt::window_of(f);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  const QPoint body(20, 170);  // left of the yes button, on no control
  QCursor::setPos(w->mapToGlobal(body));
  QTimer::singleShot(50, [] { QCursor::setPos(QCursor::pos() + QPoint(40, 30)); });
  QTimer::singleShot(300, [&] { QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, {}, body + QPoint(40, 30)); });
  QTest::mousePress(w->windowHandle(), Qt::LeftButton, {}, body);
  // The press returns when the drag ended.
  EXPECT_EQ(f.Left, (kLeft + 40) * forms::TwipsPerPixel);
  EXPECT_EQ(f.Top, (kTop + 30) * forms::TwipsPerPixel);
  forms::Do_Events();
  EXPECT_EQ(w->pos(), QPoint(kLeft + 40, kTop + 30));
}

// A tray host under the display (trayer, or stalonetray where the system has it), started
// and stopped by its pid.
class TrayHost {
 public:
  TrayHost() {
    const char* trayer[] = {"trayer",  "--edge", "top",      "--align", "left",          "--widthtype", "pixel",
                            "--width", "120",    "--height", "24",      "--SetDockType", "false",       nullptr};
    const char* stalonetray[] = {"stalonetray", "--geometry", "1x1+0+0", "--icon-size", "24", nullptr};
    const char* const* argv = nullptr;
    if (std::system("command -v trayer >/dev/null 2>&1") == 0) {
      argv = trayer;
    } else if (std::system("command -v stalonetray >/dev/null 2>&1") == 0) {
      argv = stalonetray;
    } else {
      why_ = "neither trayer nor stalonetray is installed";
      return;
    }
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
      why_ = std::string(argv[0]) + " did not start";
    }
  }
  ~TrayHost() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = -1;
  std::string why_;
};

bool pump_until(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    forms::Do_Events();
    if (done()) return true;
    QThread::msleep(10);
  }
  return done();
}

TEST_F(Display, TrayIconInATrayHost) {
  NEED_DISPLAY();
  TrayHost host;
  if (!host.why().empty()) GTEST_SKIP() << "no tray host: " << host.why();
  if (!pump_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000)) {
    GTEST_SKIP() << "no tray host: none took the system tray of the display";
  }
  // The main form's picture box receives the icon's messages as mouse moves.
  forms::Form main("frmMain");
  forms::PictureBox picTemp(&main, "picTemp");
  std::vector<int> messages;
  picTemp.MouseMove = [&](int, int, float x, float) { messages.push_back(static_cast<int>(x) / forms::TwipsPerPixel); };
  main.Load();
  const QColor red(220, 0, 0);
  main.Icon = forms::Picture::from_pixels(16, 16, std::vector<forms::Color>(256, forms::RGB(220, 0, 0)));
  forms::NOTIFYICONDATA d;
  d.hWnd = picTemp.hWnd();
  d.uID = 1;
  d.uFlags = forms::NIF_MESSAGE | forms::NIF_ICON | forms::NIF_TIP;
  d.uCallbackMessage = forms::WM_MOUSEMOVE;
  d.hIcon = main.Icon.Handle();
  d.szTip = "업데이트를 다운로드하고 있습니다. 남은 시간 12분 30초, 전체 42%가 끝났습니다 - Norvik";
  ASSERT_TRUE(forms::Shell_NotifyIcon(forms::NIM_ADD, d));
  QSystemTrayIcon* icon = forms::qt::tray_icon_of(picTemp.hWnd(), 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->toolTip().toStdString(), forms::tray().icons().front().tip);
  EXPECT_LE(forms::tray().icons().front().tip_ansi.size(), 63u);
  ASSERT_TRUE(pump_until([&] { return icon->geometry().width() > 0; }, 5000)) << "the host never embedded the icon";
  QWidget* sys = nullptr;
  ASSERT_TRUE(pump_until(
      [&] {
        for (QWidget* t : QApplication::topLevelWidgets())
          if (qstrcmp(t->metaObject()->className(), "QSystemTrayIconSys") == 0 && t->isVisible()) sys = t;
        return sys != nullptr;
      },
      3000));
  forms::qt::wait_painted(sys);
  const QRect g = icon->geometry();
  const QImage shot = forms::qt::grab_screen(g.x(), g.y(), g.width(), g.height());
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), red) << "the icon's picture is not in the tray";

  // The mouse over the icon, a left click, a double click and a right click: the program
  // hears 512, 514, 515 and 517, as its tray handler expects.
  const QPointF mid(sys->width() / 2.0, sys->height() / 2.0);
  const QPointF global = sys->mapToGlobal(mid);
  struct Act {
    std::function<void()> send;
    int message;
  };
  const std::vector<Act> acts = {
      {[&] {
         QEnterEvent e(mid, mid, global);
         QCoreApplication::sendEvent(sys, &e);
       },
       forms::WM_MOUSEMOVE},
      {[&] {
         QMouseEvent e(QEvent::MouseButtonPress, mid, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(sys, &e);
         QMouseEvent r(QEvent::MouseButtonRelease, mid, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
         QCoreApplication::sendEvent(sys, &r);
       },
       forms::WM_LBUTTONUP},
      {[&] {
         QMouseEvent e(QEvent::MouseButtonDblClick, mid, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QCoreApplication::sendEvent(sys, &e);
       },
       forms::WM_LBUTTONDBLCLK},
      {[&] {
         QMouseEvent e(QEvent::MouseButtonPress, mid, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
         QCoreApplication::sendEvent(sys, &e);
         QMouseEvent r(QEvent::MouseButtonRelease, mid, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
         QCoreApplication::sendEvent(sys, &r);
       },
       forms::WM_RBUTTONUP},
  };
  for (const Act& a : acts) {
    SCOPED_TRACE(a.message);
    messages.clear();
    a.send();
    pump_until([&] { return !messages.empty(); }, 1000);
    EXPECT_NE(std::find(messages.begin(), messages.end(), a.message), messages.end());
  }

  ASSERT_TRUE(forms::Shell_NotifyIcon(forms::NIM_DELETE, d));
  EXPECT_EQ(forms::qt::tray_icon_of(picTemp.hWnd(), 1), nullptr);
}

// Minimised, a window leaves the screen (where no window manager takes it, it goes itself);
// restored, it is back where it was. A window manager's minimise of a window without a
// minimise box (a locked main window) is refused by the form.
TEST_F(Display, AMinimisedWindowLeavesTheScreenAndComesBackRestored) {
  NEED_DISPLAY();
  forms::Form f("Plain");
  f.BorderStyle = forms::vbBSNone;
  f.BackColor = forms::RGB(0, 200, 0);
  f.Move(kLeft * forms::TwipsPerPixel, kTop * forms::TwipsPerPixel, 3000, 3000);
  f.Show();
  ASSERT_TRUE(forms::qt::wait_painted(forms::qt::window_of(f)));
  auto shown = [] {
    const QImage img = forms::qt::grab_screen(kLeft + 20, kTop + 20, 1, 1);
    return !img.isNull() && img.pixelColor(0, 0) == QColor(0, 200, 0);
  };
  ASSERT_TRUE(shown());
  f.WindowState = forms::vbMinimized;
  f.Refresh();
  EXPECT_TRUE(pump_until([&] { return !shown(); }, 3000)) << "still on the screen";
  f.WindowState = forms::vbNormal;
  f.Refresh();
  EXPECT_TRUE(pump_until(shown, 3000)) << "not back";
  EXPECT_EQ(forms::qt::window_of(f)->pos(), QPoint(kLeft, kTop));

  f.MinButton = false;
  EXPECT_FALSE(f.set_window_state(forms::vbMinimized));
  EXPECT_EQ(f.WindowState, forms::vbNormal);
}

// A plain window of one colour at a place of the screen (pixels).
struct Plain : forms::Form {
  Plain(const char* name, forms::Color colour, int x, int y, int w, int h) : Form(name) {
    BorderStyle = forms::vbBSNone;
    ShowInTaskbar = false;
    BackColor = colour;
    Move(x * forms::TwipsPerPixel, y * forms::TwipsPerPixel, w * forms::TwipsPerPixel, h * forms::TwipsPerPixel);
  }
};

QColor screen_at(int x, int y) {
  const QImage img = forms::qt::grab_screen(x, y, 1, 1);
  return img.isNull() ? QColor() : img.pixelColor(0, 0);
}

// Whatever brings a window up (it is activated, or restored) brings up with it, above it and
// in their order, the windows that stand on it: a form it owns and a window made its child.
// Minimised, it takes them off the screen with it.
TEST_F(Display, AWindowComesUpWithThePopupsStandingOnIt) {
  NEED_DISPLAY();
  const QColor green(0, 200, 0), red(200, 0, 0), blue(0, 0, 200), grey(128, 128, 128);
  Plain main("Main", forms::RGB(0, 200, 0), kLeft, kTop, 300, 200);
  Plain child("Child", forms::RGB(0, 0, 200), kLeft + 60, kTop + 60, 120, 80);
  Plain owned("Owned", forms::RGB(200, 0, 0), kLeft + 20, kTop + 20, 120, 80);
  Plain other("Other", forms::RGB(128, 128, 128), kLeft - 10, kTop - 10, 340, 240);
  main.Show();
  child.Load();
  plat::set_parent(child.hWnd(), main.hWnd());
  child.Show();
  owned.Show(forms::vbModeless, &main);
  ASSERT_TRUE(forms::qt::wait_painted(forms::qt::window_of(owned)));
  // Points where only the owned window lies, where it lies over the child, where only the
  // child lies, and where the main window shows alone.
  const QPoint points[] = {{kLeft + 30, kTop + 30},
                           {kLeft + 100, kTop + 80},
                           {kLeft + 160, kTop + 120},
                           {kLeft + 250, kTop + 150}};
  auto shows = [&](const std::vector<QColor>& colours) {
    return pump_until(
        [&] {
          for (size_t i = 0; i < colours.size(); ++i)
            if (screen_at(points[i].x(), points[i].y()) != colours[i]) return false;
          return true;
        },
        3000);
  };
  const std::vector<QColor> stacked{red, red, blue, green}, covered{grey, grey, grey, grey};
  ASSERT_TRUE(shows(stacked));

  struct Way {
    const char* name;
    std::function<void()> bring_up;
  } ways[] = {
      {"activated", [&] { forms::SetForegroundWindow(main.hWnd()); }},
      {"activated by another program", [&] { plat::set_foreground_window(main.hWnd()); }},
      {"restored",
       [&] {
         other.Hide();
         main.WindowState = forms::vbMinimized;
         main.Refresh();
         EXPECT_TRUE(pump_until([&] { return screen_at(points[0].x(), points[0].y()) != red; }, 3000))
             << "minimised, it takes its popups with it";
         other.Show();
         forms::qt::window_of(other)->raise();
         main.WindowState = forms::vbNormal;
         main.Refresh();
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    other.Show();
    forms::qt::window_of(other)->raise();
    ASSERT_TRUE(shows(covered)) << "another window covers them all";
    w.bring_up();
    EXPECT_TRUE(shows(stacked)) << "the main window with its popups above it, in their order";
  }

  // A window that takes no input (a locked main window) hands its activation on to the popup
  // on top.
  main.Enabled = false;
  forms::SetForegroundWindow(main.hWnd());
  forms::Do_Events();
  EXPECT_EQ(forms::Active_Form(), &owned);
  main.Enabled = true;
}

// A skinned dialog on the display: Tab moves between its picture buttons (the window does not
// give the key away), Enter clicks the one with the focus, Esc the cancel button; the pointer
// leaving a picture button ends its hover.
TEST_F(Display, ADialogsPictureButtonsTakeTheKeyboardAndThePointerLeaves) {
  NEED_DISPLAY();
  Plain dialog("Ask", forms::RGB(230, 230, 230), kLeft, kTop, 200, 100);
  forms::Image yes(&dialog, "img_Yes"), no(&dialog, "img_No");
  yes.Move(20 * 15, 50 * 15, 60 * 15, 30 * 15);
  no.Move(110 * 15, 50 * 15, 60 * 15, 30 * 15);
  std::string clicked;
  int left = 0;
  yes.Click = [&] { clicked += "Yes "; };
  no.Click = [&] { clicked += "No "; };
  yes.MouseLeave = [&] { ++left; };
  dialog.Key_Buttons = {&yes, &no};
  dialog.Cancel_Button = &no;
  dialog.Show();
  QWidget* w = forms::qt::window_of(dialog);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(w, static_cast<Qt::Key>(k), m);
    forms::Do_Events();
  };
  key(Qt::Key_Return);
  key(Qt::Key_Tab);
  key(Qt::Key_Return);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  key(Qt::Key_Return);
  key(Qt::Key_Escape);
  EXPECT_EQ(clicked, "Yes No Yes No ");

  auto move = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    forms::Do_Events();
  };
  move(QPoint(40, 60));
  move(QPoint(100, 20));
  EXPECT_EQ(left, 1) << "moved off the button onto the window";
  move(QPoint(40, 60));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
  forms::Do_Events();
  EXPECT_EQ(left, 2) << "moved off the window from the button";
}

}  // namespace
