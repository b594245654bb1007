// ncu-gallery: shows the system's forms as real windows on the current machine (NCU_MACHINE):
// the progress window on its backdrop, the driver-install dialog, a message box and a skinned
// question.
//   ncu-gallery                    shows them; a person answers the message box and the
//                                  question; closing the progress window (its close button)
//                                  goes on to them
//   ncu-gallery --screenshots DIR  saves what the screen shows of each as DIR/<form>.png and
//                                  answers the dialogs itself
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/qt/display.h"
#include "tools/gallery/tool_start.h"
#include "platform/machine.h"
#include "tools/gallery/gallery.h"

namespace {

// Where the windows go on the screen, in pixels.
constexpr int kLeft = 120, kTop = 120;
// How long the screenshots wait for a modal window at most.
constexpr int kShotTimeoutMs = 5000;
// How long the windows run before the screenshots.
constexpr int kSettleMs = 400;
// How long the windows wait for a person at most.
constexpr int kPersonMs = 3600 * 1000;

// Clicks the button of the message box that gives the answer's text.
void press_button(QWidget* box, int which) {
  auto* b = qobject_cast<QMessageBox*>(box);
  if (!b || b->buttons().size() <= which) return;
  QAbstractButton* button = b->buttons()[which];
  forms::qt::click_at(button, button->width() / 2, button->height() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  if (const int code = gallery::tool_start(argc, argv, "ncu-gallery", shots)) return code;
  const int code = forms::Program_Main([&] {
    gallery::Samples g;
    if (!g.ready()) {
      std::fprintf(stderr, "ncu-gallery: %s\n", g.error().c_str());
      forms::End(1);
    }
    engine::frmDownTmp& progress = g.show_progress(kLeft + 6, kTop + 7);
    g.show_backdrop();
    common::frmwait& driver = g.show_driver(kLeft + 560, kTop);
    gallery::frmControls& controls = g.show_controls(kLeft + 560, kTop + 280);
    if (!shots.empty()) {
      // The windows' own timers run first: the progress window's finishing touches and a
      // frame of its animation.
      forms::advance(kSettleMs);
      forms::qt::wait_painted(forms::qt::window_of(*g.backdrop));
      forms::qt::wait_painted(forms::qt::window_of(progress));
      forms::qt::wait_painted(forms::qt::window_of(driver));
      gallery::save_image(forms::qt::grab_window(progress), shots, "progress");
      gallery::save_image(forms::qt::grab_screen(kLeft - 90 / 15, kTop - 105 / 15 + 7, 500, 350), shots,
                          "progress-backdrop");
      gallery::save_image(forms::qt::grab_window(driver), shots, "driver");
      forms::qt::wait_painted(forms::qt::window_of(controls));
      gallery::save_image(forms::qt::grab_window(controls), shots, "controls");
      forms::qt::when_shown(
          forms::qt::message_box_shown,
          [&](QWidget* box) {
            gallery::save_image(box->grab().toImage(), shots, "msgbox");
            press_button(box, 1);
          },
          kShotTimeoutMs);
    } else {
      std::printf("The progress window is shown; its close button goes on.\n");
      forms::run_until([&] { return !progress.Visible; }, kPersonMs);
      g.backdrop->Hide();
    }
    std::printf("message box answered %s\n", forms::answer_name(g.ask_message_box()).c_str());
    if (!shots.empty()) {
      forms::qt::when_shown([&]() -> QWidget* { return g.question ? forms::qt::window_of(*g.question) : nullptr; },
                            [&](QWidget* w) {
                              gallery::save_image(forms::qt::grab_window(*g.question), shots, "question");
                              forms::qt::click_at(w, g.question->img_Yes.Left / 15 + 10,
                                                  g.question->img_Yes.Top / 15 + 10);
                            },
                            kShotTimeoutMs);
    }
    std::printf("question answered %d\n", g.ask_question(kLeft + 560, kTop + 150));
    forms::End(0);
  });
  forms::qt::stop_display();
  return code;
}
