/*
 * Takes a tool from its command line to the point where it can open windows, then turns what it
 * shows into PNG files. The checks run in order, and the first to fail decides the exit code: 2
 * for arguments, folder or machine, 3 for the display. The savers build their paths from the
 * folder that was created here.
 */
#include "tools/gallery/tool_start.h"

#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/qt/display.h"
#include "platform/machine.h"
#include "tools/cli.h"

namespace gallery {

int tool_start(int argc, char** argv, const char* tool, std::string& shots_dir, bool with_display,
               std::string_view more_options) {
  const std::string usage = "usage: " + std::string(tool) + " [--screenshots DIR]" + std::string(more_options) + "\n";
  if (cli::help_asked(argc, argv)) std::exit(cli::usage(usage, true, 2));
  for (int i = 1; i < argc; ++i) {
    // Any other argument is refused, so a tool with options of its own must take them out first,
    // as the one with --keys does.
    if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc && cli::is_name(argv[i + 1]))
      shots_dir = argv[++i];
    else
      return cli::usage(usage, false, 2);
  }
  if (!shots_dir.empty() && !QDir().mkpath(QString::fromStdString(shots_dir))) {
    std::fprintf(stderr, "%s: cannot make %s\n", tool, shots_dir.c_str());
    return 2;
  }
  if (plat::machine_root().empty()) {
    std::fprintf(stderr, "%s: no machine (set NCU_MACHINE)\n", tool);
    return 2;
  }
  if (with_display && !forms::qt::start_display()) {
    std::fprintf(stderr, "%s: no windows shown: %s\n", tool, forms::qt::display_refusal().c_str());
    return 3;
  }
  return 0;
}

bool save_image(const QImage& img, const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name + ".png";
  const bool ok = !img.isNull() && img.save(QString::fromStdString(path), "PNG");
  std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
  return ok;
}

bool Form_Shots::save(forms::Form& f, const char* name) const {
  forms::advance(settle_ms);
  if (dir.empty()) {
    std::printf("%s is shown; close it to go on.\n", name);
    // Returns once the form is hidden or person_ms has passed; both count as success.
    forms::run_until([&] { return !f.Visible; }, person_ms);
    return true;
  }
  // Without this wait the screenshot could catch a window not yet painted.
  forms::qt::wait_painted(forms::qt::window_of(f));
  const std::string path = dir + "/" + name + ".png";
  const bool ok = forms::qt::save_screenshot(f, path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
  return ok;
}

}  // namespace gallery
