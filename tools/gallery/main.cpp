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

bool save(const QImage& img, const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name + ".png";
  const bool ok = !img.isNull() && img.save(QString::fromStdString(path), "PNG");
  std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
  return ok;
}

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
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
      shots = argv[++i];
    } else {
      std::fprintf(stderr, "usage: ncu-gallery [--screenshots DIR]\n");
      return 2;
    }
  }
  if (!shots.empty() && !QDir().mkpath(QString::fromStdString(shots))) {
    std::fprintf(stderr, "ncu-gallery: cannot make %s\n", shots.c_str());
    return 2;
  }
  if (plat::machine_root().empty()) {
    std::fprintf(stderr, "ncu-gallery: no machine (set NCU_MACHINE)\n");
    return 2;
  }
  if (!forms::qt::start_display()) {
    std::fprintf(stderr, "ncu-gallery: no windows shown: %s\n", forms::qt::display_refusal().c_str());
    return 3;
  }
  const int code = forms::Program_Main([&] {
    gallery::Samples g;
    if (!g.ready()) {
      std::fprintf(stderr, "ncu-gallery: %s\n", g.error().c_str());
      forms::End(1);
    }
    engine::frmDownTmp& progress = g.show_progress(kLeft + 6, kTop + 7);
    g.show_backdrop();
    common::frmwait& driver = g.show_driver(kLeft + 560, kTop);
    gallery::frmControls& controls = g.show_controls(kLeft + 560, kTop + 400);
    if (!shots.empty()) {
      // The windows' own timers run first: the progress window's finishing touches and a
      // frame of its animation.
      forms::advance(kSettleMs);
      forms::qt::wait_painted(forms::qt::window_of(*g.backdrop));
      forms::qt::wait_painted(forms::qt::window_of(progress));
      forms::qt::wait_painted(forms::qt::window_of(driver));
      save(forms::qt::grab_window(progress), shots, "progress");
      save(forms::qt::grab_screen(kLeft - 90 / 15, kTop - 105 / 15 + 7, 500, 350), shots, "progress-backdrop");
      save(forms::qt::grab_window(driver), shots, "driver");
      forms::qt::wait_painted(forms::qt::window_of(controls));
      save(forms::qt::grab_window(controls), shots, "controls");
      forms::qt::when_shown(
          forms::qt::message_box_shown,
          [&](QWidget* box) {
            save(box->grab().toImage(), shots, "msgbox");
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
                              save(forms::qt::grab_window(*g.question), shots, "question");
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
