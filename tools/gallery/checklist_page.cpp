// ncu-checklist: the update menu page of the current machine (NCU_MACHINE) as the main
// program shows it: html\update\update_menu.htm loaded from the install folder, and the
// list-and-setup control it embeds drawn as a real window.
//   ncu-checklist                    shows the list for a person (a minute at most)
//   ncu-checklist --screenshots DIR  saves the list as DIR/update-menu.png, and with the tooltip
//                                    of its first file-source icon as DIR/update-menu-tooltip.png;
//                                    then presses Install and saves the download-and-install
//                                    window of the run as DIR/update-run.png (the run goes on to
//                                    its end)
// The page library reads its texts from the program folder, as it does in the main program: a
// tool started elsewhere starts itself again through a link in the install folder.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "forms/qt/display.h"
#include "tools/gallery/tool_start.h"
#include "objhost/host.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// Where the list goes on the screen, in twips.
constexpr int kLeftTwips = 1800, kTopTwips = 1800;
constexpr int kLoadMs = 30000;
constexpr int kPersonMs = 60 * 1000;
constexpr int kTipWaitSteps = 100;
constexpr int kRunShotPollMs = 50;
constexpr int kRunLimitMs = 10 * 60 * 1000;

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  if (const int code = gallery::tool_start(argc, argv, "ncu-checklist", shots, false)) return code;
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) {
    std::fprintf(stderr, "ncu-checklist: the settings file names no install folder\n");
    return 2;
  }
  const std::string program_folder = inst.substr(0, inst.size() - 1);
  if (!plat::iequals(common::App_Path(), program_folder)) {
    const std::filesystem::path link = plat::host_path(inst + "ncu-checklist");
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe"), link, ec);
    if (ec) {
      std::fprintf(stderr, "ncu-checklist: cannot place %s: %s\n", link.c_str(), ec.message().c_str());
      return 2;
    }
    std::string cmd = "'" + link.string() + "'";
    if (!shots.empty()) cmd += " --screenshots '" + shots + "'";
    const int rc = std::system(cmd.c_str());
    std::filesystem::remove(link, ec);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 1;
  }
  if (!forms::qt::start_display()) {
    std::fprintf(stderr, "ncu-checklist: no windows shown: %s\n", forms::qt::display_refusal().c_str());
    return 3;
  }
  objhost::set_page_root(inst + "html\\");
  int code = 0;
  code = forms::Program_Main([&] {
    forms::Form host("frmMain");
    forms::WebBrowser browser(&host, "WebBrowser1");
    // The page runs headless; its list is drawn as a window of its own.
    browser.set_hidden_page(true);
    browser.Navigate(inst + "html\\update\\update_menu.htm");
    forms::run_until([&] { return browser.ReadyState() == 4; }, kLoadMs);
    forms::Form* list = forms::Find_Form("tessalyausetup");
    if (!list) {
      std::fprintf(stderr, "ncu-checklist: the page shows no list (is setupctl.ocx registered?)\n");
      forms::End(1);
    }
    list->Move(kLeftTwips, kTopTwips);
    QWidget* w = forms::qt::window_of(*list);
    forms::qt::wait_painted(w);
    std::printf("selected: %s\n", browser.text("count").c_str());
    if (shots.empty()) {
      std::printf("The update list is shown for a minute.\n");
      forms::run_until([] { return false; }, kPersonMs);
      forms::End(0);
    }
    gallery::save_image(forms::qt::grab_window(*list), shots, "update-menu");
    // The tooltip of the first file-source icon, where the mouse rests on it.
    if (forms::Control* icon = list->Controls("img_File", 0)) {
      const forms::Control* canvas = list->Controls("Picture1");
      const QPoint at((canvas->Left + icon->Left + icon->Width / 2) / forms::TwipsPerPixel,
                      (canvas->Top + icon->Top + icon->Height / 2) / forms::TwipsPerPixel);
      QTest::mouseMove(w, at - QPoint(0, 20));
      QTest::mouseMove(w, at);
      for (int i = 0; i < kTipWaitSteps && !QToolTip::isVisible(); ++i) {
        forms::Do_Events();
        QTest::qWait(20);
      }
      QTest::qWait(300);
      const QPoint g = w->mapToGlobal(QPoint(0, 0));
      gallery::save_image(forms::qt::grab_screen(g.x(), g.y(), w->width() + 260, w->height() + 60), shots,
                          "update-menu-tooltip");
    }
    // The install run of the selected updates: its window, once the first update is dealt with.
    bool run_shot = false;
    forms::Timer watch(&host, "Timer_Shot");
    watch.Interval = kRunShotPollMs;
    watch.Tick = [&] {
      forms::Form* run = forms::Find_Form("frmDownTmp");
      if (run_shot || !run || !run->Visible.get()) return;
      const auto* percent = static_cast<const forms::Label*>(run->Controls("lbl_Per"));
      if (!percent || percent->Caption.get().empty() || percent->Caption.get() == "0%") return;
      run_shot = true;
      watch.Enabled = false;
      forms::qt::wait_painted(forms::qt::window_of(*run));
      gallery::save_image(forms::qt::grab_window(*run), shots, "update-run");
    };
    host.Load();
    watch.Enabled = true;
    browser.click("selectAll");
    browser.click("install");
    // The view answers the page's calls later: the run goes on after the press returned.
    forms::run_until([&] { return run_shot && !forms::Find_Form("frmDownTmp"); }, kRunLimitMs);
    std::printf("install run: %s\n", run_shot ? "shown" : "no window");
    forms::End(0);
  });
  objhost::set_page_root("");
  forms::qt::stop_display();
  return code;
}
