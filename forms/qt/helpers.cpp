#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "forms/backend.h"
#include "forms/qt/display.h"
#include "forms/qt/internal.h"

namespace forms::qt {

namespace {

// Frames the window system gets to put a newly exposed window's paint on the screen.
constexpr int kSettleRounds = 3;
constexpr int kPollMs = 20;

bool exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

void settle(QWidget* w) {
  for (int i = 0; i < kSettleRounds; ++i) {
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

}  // namespace

bool wait_painted(QWidget* window, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  // The pump also brings every window up to date with its form (places, stacking).
  if (Backend* b = backend()) b->pump();
  while (!exposed(window)) {
    if (t.elapsed() > timeout_ms) return false;
    if (Backend* b = backend()) b->pump();
    QThread::msleep(5);
  }
  settle(window);
  return true;
}

void when_shown(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeout_ms) {
  auto* timer = new QTimer();
  auto waited = std::make_shared<int>(0);
  timer->setInterval(kPollMs);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, find = std::move(find), act = std::move(act), timeout_ms] {
    QWidget* w = find();
    *waited += kPollMs;
    if (!exposed(w) && *waited < timeout_ms) return;
    timer->stop();
    timer->deleteLater();
    // A window that is there but never reported exposed is still acted on, so a waiting
    // modal loop ends; what it shows is then the caller's to judge.
    if (!w) return;
    settle(w);
    guarded([&] { act(w); });
  });
  timer->start();
}

QWidget* message_box_shown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return w;
  }
  return nullptr;
}

void click_at(QWidget* window, int x, int y) {
  const QPointF local(x, y);
  const QPointF global = window->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &release);
}

}  // namespace forms::qt
