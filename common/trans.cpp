/*
 * Changes the layering and alpha of forms found by window handle, and cuts a form's region by
 * testing its corner pixels. The style must be set before the alpha, because a form that is not
 * layered ignores the alpha.
 */
#include "common/trans.h"

namespace common {

void Layered_Style_Set(plat::Hwnd hwnd) {
  if (forms::Form* f = forms::Form_From_Hwnd(hwnd)) f->Layered = true;
}

void Layered_Alpha_Set(plat::Hwnd hwnd, uint8_t alpha) {
  forms::Form* f = forms::Form_From_Hwnd(hwnd);
  if (f && f->Layered) f->Alpha = alpha;
}

std::vector<std::pair<int, int>> corner_pixels_cut(const std::function<forms::Color(int, int)>& pixel, forms::Color key,
                                                   int width, int height) {
  std::vector<std::pair<int, int>> removed;
  // At width 100 the right-hand columns run from 94 to 100, and the bounds test below drops 100
  // before its pixel is read.
  const int columns[2][2] = {{0, 6}, {width - 6, width}};
  const int rows[2][2] = {{0, 6}, {height - 6, height}};
  // Top-left, bottom-left, top-right, bottom-right.
  for (const auto& col : columns) {
    // When a side is 12 pixels or less the squares overlap, so a pixel can be listed twice.
    for (const auto& row : rows) {
      for (int x = col[0]; x <= col[1]; ++x) {
        for (int y = row[0]; y <= row[1]; ++y) {
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          if (pixel(x, y) == key) removed.emplace_back(x, y);
        }
      }
    }
  }
  return removed;
}

void Corner_Region_Set(forms::Form& form, forms::Color key, int16_t width, int16_t height) {
  forms::Region region;
  region.width = width;
  region.height = height;
  for (const auto& p : corner_pixels_cut([&form](int x, int y) { return form.GetPixel(x, y); }, key, width, height)) {
    region.removed.insert(p);
  }
  form.WindowRegion = std::move(region);
}

}  // namespace common
