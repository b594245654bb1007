// The list-and-setup control's checklist drawn by the Qt backend: the column backgrounds,
// the title colours of selected, urgent and unselected rows, the file-source icon, and a
// row's multi-line tooltip when the mouse rests on its title.

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "../pagecontrols/setupctl_fixture.h"
#include "forms/qt/display.h"
#include "forms/qt/web_view.h"
#include "forms/tooltip.h"
#include "programs.h"
#include "tools/skins/skins.h"

namespace {

using namespace setupctltest;

#define NEED_CHECKLIST_DISPLAY()                                                       \
  do {                                                                                 \
    if (!forms::qt::start_display(forms::qt::Display_Mode::Display)) {                 \
      GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal(); \
    }                                                                                  \
  } while (0)

QRect Rect_In(const forms::Control& c, const forms::Control& canvas) {
  return QRect((canvas.Left + c.Left) / forms::TwipsPerPixel, (canvas.Top + c.Top) / forms::TwipsPerPixel,
               c.Width / forms::TwipsPerPixel, c.Height / forms::TwipsPerPixel);
}

// Pixels in a rectangle for which the test holds.
int Count(const QImage& img, const QRect& r, const std::function<bool(const QColor&)>& test) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.rect().contains(x, y) && test(img.pixelColor(x, y))) ++n;
  return n;
}

bool Reddish(const QColor& c) { return c.red() > 180 && c.green() < 120 && c.blue() < 120; }
bool Grey_Ink(const QColor& c) {
  return std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.red() < 235 && c.red() > 150;
}
bool Dark_Ink(const QColor& c) { return c.red() < 140 && c.green() < 140 && c.blue() < 140; }

TEST(ChecklistDisplay, RowsOnTheScreen) {
  NEED_CHECKLIST_DISPLAY();
  Control_Machine t;
  std::string error;
  ASSERT_TRUE(skins::write_skins(t.machine.host(std::string(kInst) + "html\\img").string(), error)) << error;
  t.list({{"1_D_urgent", "1", "NETWORK"}, {"1_D_plain", "1", "HDD"}, {"1_D_off", "0", "CD"}});
  Record urgent{"1_D_urgent", "Chipset driver", "0", "4", "2048000", "2.1"};
  urgent.desc = "Fixes the chipset@@@Second line of the tip";
  t.down({urgent, {"1_D_plain", "Audio driver", "0", "1", "1000", "1.0"}, {"1_D_off", "Video driver"}});
  auto c = t.control();
  c->form().Move(1500, 1500);
  QWidget* w = forms::qt::window_of(c->form());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(forms::qt::wait_painted(w));
  forms::Do_Events();
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  const QImage img = forms::qt::grab_screen(at.x(), at.y(), w->width(), w->height());
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(w->width(), tessalyausetup::kWidth / forms::TwipsPerPixel);

  // Rows: off (CD), plain (HDD), urgent (network).
  const forms::Control& canvas = c->Picture1;
  const QRect check_col = Rect_In(c->Shape_CBack(1), canvas);
  EXPECT_EQ(img.pixelColor(check_col.left() + 2, check_col.top() + 2), QColor(240, 240, 240));
  const QRect title_col = Rect_In(c->Shape_TBack(1), canvas);
  EXPECT_EQ(img.pixelColor(title_col.right() - 4, title_col.bottom() - 4), QColor(251, 251, 251));
  const QRect icon_col = Rect_In(c->Shape_IBack(1), canvas);
  EXPECT_EQ(img.pixelColor(icon_col.right() - 2, icon_col.bottom() - 2), QColor(245, 245, 245));
  // The group caption area shows the control's background.
  EXPECT_EQ(img.pixelColor(w->width() - 3, canvas.Top / forms::TwipsPerPixel + 2), QColor(247, 247, 247));

  EXPECT_GT(Count(img, Rect_In(c->lbl_Title(2), canvas), Reddish), 10);
  EXPECT_EQ(Count(img, Rect_In(c->lbl_Title(1), canvas), Reddish), 0);
  EXPECT_GT(Count(img, Rect_In(c->lbl_Title(1), canvas), Dark_Ink), 10);
  EXPECT_GT(Count(img, Rect_In(c->lbl_Title(0), canvas), Grey_Ink), 10);
  EXPECT_EQ(Count(img, Rect_In(c->lbl_Title(0), canvas), Dark_Ink), 0);
  // The detail lines of the rows made at run time lie on their backgrounds, not under them.
  EXPECT_GT(Count(img, Rect_In(c->lbl_label(2), canvas), Dark_Ink), 10);
  EXPECT_GT(Count(img, Rect_In(c->lbl_label(1), canvas), Dark_Ink), 10);
  // The icon's picture covers part of its column.
  const QRect icon = Rect_In(c->img_File(1), canvas);
  EXPECT_GT(Count(img, icon, [](const QColor& px) { return px != QColor(245, 245, 245); }), 100);

  // Resting the mouse on the urgent title shows its tip on two lines.
  const QRect title = Rect_In(c->lbl_Title(2), canvas);
  QTest::mouseMove(w, title.center() + QPoint(-40, 0));
  QTest::mouseMove(w, title.center());
  for (int i = 0; i < 50 && !QToolTip::isVisible(); ++i) {
    QApplication::processEvents();
    QTest::qWait(20);
  }
  forms::ToolTip* tip = forms::ToolTip_Of(c->lbl_Title(2).hWnd());
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->Showing());
  EXPECT_TRUE(QToolTip::text().contains("Fixes the chipset<br/>Second line of the tip"))
      << QToolTip::text().toStdString();
  const auto shown = ncutest::events_of("tooltip");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(plat::event_field(shown.back(), "text"), "Fixes the chipset\nSecond line of the tip");
  QToolTip::hideText();
  c->Terminate();
  forms::reset_all();
}

// Over its <object>'s box on a page the checklist is cut to the box: the wheel scrolls it
// inside the box, and a click then reaches the row that is shown under the pointer.
TEST(ChecklistDisplay, WheelScrollsTheListInsideItsBox) {
  NEED_CHECKLIST_DISPLAY();
  Control_Machine t;
  std::vector<Item> items;
  std::vector<Record> records;
  for (int i = 1; i <= 6; ++i) {
    const std::string id = "1_D_row" + std::to_string(i);
    items.push_back({id, "0", "NETWORK"});
    records.push_back({id, "Driver " + std::to_string(i), "0", "1", "1000", "1.0"});
  }
  t.list(items);
  t.down(records);
  auto c = t.control();
  const int last = 5;  // rows 0 to 5, in the order of their ids
  ASSERT_EQ(c->Check1(last).Value, 0);

  QWidget page;
  page.resize(460, 284);
  page.show();
  // The list's window goes back to being a window of its own before the page goes.
  struct Release {
    QWidget* host;
    ~Release() { forms::qt::release_embedded(host); }
  } release{&page};
  const QRect box(13, 32, 434, 150);
  forms::qt::embed_window(c->form(), &page, box, true);
  forms::Do_Events();
  QWidget* w = forms::qt::window_of(c->form());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->parentWidget(), &page);
  ASSERT_TRUE(forms::qt::wait_painted(&page));
  const QRect check = Rect_In(c->Check1(last), c->Picture1);
  ASSERT_GT(check.top(), box.height()) << "the last row starts below the box";

  auto wheel = [&](int notches) {
    const QPointF at(box.width() / 2.0, box.height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    forms::Do_Events();
  };
  // Scrolled to its end, the list shows its last row at the bottom of the box.
  for (int i = 0; i < 40; ++i) wheel(-1);
  const int scrolled = c->form().Height / forms::TwipsPerPixel - box.height();
  ASSERT_GT(scrolled, 0);
  const QPoint on_box = check.center() - QPoint(0, scrolled);
  ASSERT_TRUE(w->rect().contains(on_box));
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, on_box);
  forms::Do_Events();
  EXPECT_EQ(c->Check1(last).Value, 1);
  EXPECT_EQ(t.webselect().back(), "1_D_row6=1");

  // Back at the top, the same point of the box lies over another row.
  for (int i = 0; i < 40; ++i) wheel(1);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, on_box);
  forms::Do_Events();
  EXPECT_EQ(c->Check1(last).Value, 1);
  EXPECT_EQ(t.webselect().back(), "1_D_row6=1");
  c->Terminate();
  forms::reset_all();
}

}  // namespace
