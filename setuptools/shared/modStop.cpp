/*
 * Asks a window found by its title to close itself, rather than ending its process.
 */
#include "setuptools/shared/modStop.h"

#include <optional>

#include "platform/window.h"

namespace setuptools {

void Window_Close_ByTitle(std::string_view title) {
  const plat::Hwnd hwnd = plat::find_window(std::nullopt, title);
  if (hwnd) plat::send_message(hwnd, plat::WM_CLOSE);
}

}  // namespace setuptools
