#pragma once
// What every window tool of the gallery shares: its command line ([--screenshots DIR]), the
// checks before any window (the screenshot folder, the machine, a display), and saving what
// it shows as PNG files.

#include <QImage>
#include <string>
#include <string_view>

#include "forms/forms.h"

namespace gallery {

// Reads the command line into shots_dir and checks the folder and the machine; with
// with_display, also starts the display. 0 to go on, else the tool's exit code (the reason is
// printed with the tool's name). --help or -h prints the usage (more_options after the
// screenshot folder's) and ends the tool.
int tool_start(int argc, char** argv, const char* tool, std::string& shots_dir, bool with_display = true,
               std::string_view more_options = "");

// Saves an image as DIR/NAME.png and says so.
bool save_image(const QImage& img, const std::string& dir, const char* name);

// A form's window as a person sees it: with a folder, saved once it is painted; without one,
// shown until the person closes it (at most person_ms).
struct Form_Shots {
  std::string dir;
  int settle_ms = 400;
  int person_ms = 3600 * 1000;
  bool save(forms::Form& f, const char* name) const;
};

}  // namespace gallery
