#pragma once
// The skins of the tray program's windows, drawn from the table data/skins/skins.txt: window
// backgrounds with their corners on the key colour, backdrops, buttons, animation frames,
// in a Korean and an English set.

#include <string>

namespace skins {

// The key colour of the corners (RGB(255, 0, 255)).
constexpr unsigned kKeyRed = 255, kKeyGreen = 0, kKeyBlue = 255;
// Colours of a window background: the body (what lies under the labels) and the title band.
constexpr unsigned kBodyRed = 246, kBodyGreen = 247, kBodyBlue = 250;
constexpr unsigned kBandRed = 0, kBandGreen = 5, kBandBlue = 112;
// Height of the title band of a window background, in pixels.
constexpr int kBandHeight = 34;
// Colour of a backdrop.
constexpr unsigned kShadowRed = 48, kShadowGreen = 52, kShadowBlue = 64;

// Draws every picture of the table into <out>/kor/ and <out>/eng/ (host folders, made when
// missing). An empty table path takes the table of the source tree. False, with the reason,
// when the table cannot be read or a picture cannot be written.
bool write_skins(const std::string& out, std::string& error, const std::string& table = "");

}  // namespace skins
