#pragma once
// What the tests of the browser view share: a test that is skipped where no display shows real
// windows, and the wait for the view, whose engine works in real time while the forms' timers
// run on the virtual clock.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "forms/backend.h"
#include "forms/forms.h"
#include "forms/qt/display.h"

namespace viewtest {

// Real time the browser engine gets for a step (its own processes load and lay out pages).
inline constexpr int kEngineMs = 30000;

// Waits for the view, the virtual clock going on meanwhile; false when done() did not come
// true in time.
inline bool View_Wait(const std::function<bool()>& done, int limit_ms = kEngineMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limit_ms) {
    forms::advance(10);
    if (done()) return true;
    if (forms::Backend* b = forms::backend()) b->wait(5);
  }
  return done();
}

// A test on the display: skipped where no display shows real windows. A suite derives its own
// class from it (its name is the suite's).
class View_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
      GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  }
};

}  // namespace viewtest
