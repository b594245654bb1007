#include "tools/gallery/tool_start.h"

#include <QDir>
#include <QString>
#include <cstdio>
#include <cstring>

#include "forms/qt/display.h"
#include "platform/machine.h"

namespace gallery {

int tool_start(int argc, char** argv, const char* tool, std::string& shots_dir, bool with_display) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
      shots_dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--screenshots DIR]\n", tool);
      return 2;
    }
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
    forms::run_until([&] { return !f.Visible; }, person_ms);
    return true;
  }
  forms::qt::wait_painted(forms::qt::window_of(f));
  const std::string path = dir + "/" + name + ".png";
  const bool ok = forms::qt::save_screenshot(f, path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
  return ok;
}

}  // namespace gallery
