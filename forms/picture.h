#pragma once
// Pictures of forms and controls. A picture keeps the Windows path it was loaded from; a
// bitmap (.bmp) is also decoded, so that the colour of a pixel can be read (the skinned
// windows cut their corners on the key colour). Other formats (.jpg, .gif, .ico) keep only
// their path.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// A colour as the forms language holds it: red + green * 256 + blue * 65536.
using Color = uint32_t;
constexpr Color RGB(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The colour of a position outside the drawing surface (GetPixel's CLR_INVALID).
constexpr Color CLR_INVALID = 0xFFFFFFFFu;

class Picture {
 public:
  Picture() = default;

  // False for the empty picture.
  bool valid() const { return data_ != nullptr; }
  explicit operator bool() const { return valid(); }
  // Windows path it came from ("" when empty).
  const std::string& Path() const;
  // A handle number, the same for copies of one loaded picture; 0 when empty.
  int64_t Handle() const;
  // Size in pixels (0 for formats that are not decoded).
  int width_px() const;
  int height_px() const;
  // The colour at (x, y) in pixels, CLR_INVALID outside or when not decoded.
  Color pixel(int x, int y) const;

  // A decoded picture from pixels (rows top to bottom), for pictures made in memory.
  static Picture from_pixels(int width, int height, std::vector<Color> pixels, std::string path = "");

  bool operator==(const Picture& o) const { return data_ == o.data_; }

 private:
  struct Data {
    std::string path;
    int64_t handle = 0;
    int width = 0, height = 0;
    std::vector<Color> pixels;
  };
  explicit Picture(std::shared_ptr<const Data> d) : data_(std::move(d)) {}
  std::shared_ptr<const Data> data_;
  friend Picture LoadPicture(std::string_view);
};

// Loads a picture by its Windows path; the empty picture for "" and for a missing file or a
// bitmap that does not decode.
Picture LoadPicture(std::string_view win_path = "");

// Decodes a Windows bitmap (1, 4, 8, 24 or 32 bits per pixel, uncompressed) into pixels
// rows top to bottom; false when the bytes are no such bitmap.
bool decode_bmp(std::string_view bytes, int& width, int& height, std::vector<Color>& pixels);

// Encodes pixels as a 24-bit bitmap (for skins made by tests and tools).
std::string encode_bmp(int width, int height, const std::vector<Color>& pixels);

}  // namespace forms
