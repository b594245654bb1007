#pragma once
// Window primitives of the skinned windows: the layered style, its alpha, and the window
// region cut on the key colour in the four corners.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "forms/form.h"

namespace common {

// The key colour of the skins: pixels of it in the corners are cut out of the window.
constexpr forms::Color Trans_Key_Color = forms::RGB(255, 0, 255);

// Adds the layered style to a window of this program.
void Layered_Style_Set(plat::Hwnd hwnd);

// The alpha of a layered window (0 clear to 255 opaque); a window without the layered style
// keeps its alpha, as the platform refuses the call.
void Layered_Alpha_Set(plat::Hwnd hwnd, uint8_t alpha);

// The pixels that the corner cut removes, as (x, y) in the order they are tested: columns 0
// to 6 and width-6 to width with rows 0 to 6 and height-6 to height, both ends included, in
// the squares top-left, bottom-left, top-right, bottom-right. A pixel is removed when its
// colour is the key colour; positions at x = width or y = height lie outside the window and
// never match.
std::vector<std::pair<int, int>> corner_pixels_cut(const std::function<forms::Color(int, int)>& pixel, forms::Color key,
                                                   int width, int height);

// Sets the form's window region: the rectangle (0, 0)-(width, height) in pixels less the
// key-colour pixels of its corners, tested on the form's drawing surface.
void Corner_Region_Set(forms::Form& form, forms::Color key, int16_t width, int16_t height);

}  // namespace common
