/*
 * Builds Picture values from bitmap files or from pixel arrays in memory, and turns pixel arrays
 * back into bitmap bytes. LoadPicture reads a file and has decode_bmp fill a new data block, while
 * from_pixels fills one directly; both number it from one shared counter. Copies of a Picture then
 * share that block as const, and the accessors give neutral values when there is none.
 */
#include "forms/picture.h"

#include <atomic>
#include <cstring>

#include "platform/file.h"
#include "platform/text.h"

namespace forms {

namespace {

// Atomic, so pictures made on different threads get different numbers. Counting up from here
// leaves 0 to mean the empty picture.
std::atomic<int64_t> next_handle{0x2000};

// A read past the end gives 0 instead of failing. Each byte goes through unsigned char, since a
// negative char would sign-extend over the higher bytes.
uint32_t le32(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t le16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// Gives Path() something that outlives the call to refer to when the picture is empty.
const std::string& empty_text() {
  static const std::string e;
  return e;
}

}  // namespace

const std::string& Picture::Path() const { return data_ ? data_->path : empty_text(); }
int64_t Picture::Handle() const { return data_ ? data_->handle : 0; }
int Picture::width_px() const { return data_ ? data_->width : 0; }
int Picture::height_px() const { return data_ ? data_->height : 0; }

Color Picture::pixel(int x, int y) const {
  // An undecoded picture has width 0, so this also returns before its empty pixel vector is
  // indexed.
  if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height) return CLR_INVALID;
  return data_->pixels[static_cast<size_t>(y) * data_->width + x];
}

Picture Picture::from_pixels(int width, int height, std::vector<Color> pixels, std::string path) {
  auto d = std::make_shared<Data>();
  d->path = std::move(path);
  d->handle = next_handle++;
  d->width = width;
  d->height = height;
  // Makes the vector match the size that pixel() checks against: missing pixels become 0 (black),
  // surplus ones are dropped.
  pixels.resize(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
  d->pixels = std::move(pixels);
  return Picture(std::move(d));
}

// The outputs are written only after the last check has passed, so a false return leaves all three
// untouched.
bool decode_bmp(std::string_view b, int& width, int& height, std::vector<Color>& pixels) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = le32(b, 10);
  const uint32_t header = le32(b, 14);
  if (header < 40) return false;
  const int32_t w = static_cast<int32_t>(le32(b, 18));
  const int32_t h_raw = static_cast<int32_t>(le32(b, 22));
  const int bits = le16(b, 28);
  const uint32_t compression = le32(b, 30);
  // The limits also keep the negation of h_raw below from overflowing.
  if (w <= 0 || h_raw == 0 || w > 16384 || h_raw > 16384 || h_raw < -16384) return false;
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const bool bottom_up = h_raw > 0;
  const int h = bottom_up ? h_raw : -h_raw;
  std::vector<Color> palette;
  if (bits <= 8) {
    uint32_t colours = le32(b, 46);
    // A count of 0 means the full table, e.g. 16 entries at 4 bits.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    const size_t pal = 14 + header;
    if (pal + colours * 4 > b.size()) return false;
    for (uint32_t i = 0; i < colours; ++i) {
      const size_t at = pal + i * 4;
      palette.push_back(RGB(static_cast<unsigned char>(b[at + 2]), static_cast<unsigned char>(b[at + 1]),
                            static_cast<unsigned char>(b[at])));
    }
  }
  // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, giving 12 bytes.
  const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  // Offset is compared first because the unsigned subtraction would otherwise wrap.
  if (offset > b.size() || b.size() - offset < stride * h) return false;
  pixels.assign(static_cast<size_t>(w) * h, 0);
  for (int row = 0; row < h; ++row) {
    const size_t src = offset + stride * (bottom_up ? h - 1 - row : row);
    for (int x = 0; x < w; ++x) {
      Color c = 0;
      if (bits >= 24) {
        const size_t at = src + static_cast<size_t>(x) * (bits / 8);
        c = RGB(static_cast<unsigned char>(b[at + 2]), static_cast<unsigned char>(b[at + 1]),
                static_cast<unsigned char>(b[at]));
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        const unsigned char byte = static_cast<unsigned char>(b[src + bit / 8]);
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0, so byte 0x2F yields 2, then 15.
        const unsigned idx = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        c = idx < palette.size() ? palette[idx] : 0;
      }
      pixels[static_cast<size_t>(row) * w + x] = c;
    }
  }
  width = w;
  height = h;
  return true;
}

// The caller must supply at least width * height pixels, rows top to bottom; the count is not
// checked here.
std::string encode_bmp(int width, int height, const std::vector<Color>& pixels) {
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  const size_t size = 54 + stride * height;
  // The zero fill also supplies the row padding and the header fields not set below, such as
  // compression.
  std::string out(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  for (int row = 0; row < height; ++row) {
    // A positive height means the bottom row is stored first, so row 0 goes last.
    const size_t dst = 54 + stride * (height - 1 - row);
    for (int x = 0; x < width; ++x) {
      const Color c = pixels[static_cast<size_t>(row) * width + x];
      // Color keeps red in its low byte but the file wants blue first: 0x0000FF is written as 00
      // 00 FF.
      out[dst + x * 3] = static_cast<char>(c >> 16 & 0xFF);
      out[dst + x * 3 + 1] = static_cast<char>(c >> 8 & 0xFF);
      out[dst + x * 3 + 2] = static_cast<char>(c & 0xFF);
    }
  }
  return out;
}

Picture LoadPicture(std::string_view win_path) {
  if (win_path.empty()) return Picture();
  const auto bytes = plat::read_file(win_path);
  if (!bytes) return Picture();
  auto d = std::make_shared<Picture::Data>();
  d->path = std::string(win_path);
  // The leading bytes decide, not the file extension. Once they say bitmap, a failed decode gives
  // the empty picture, not one with only a path.
  if (bytes->size() >= 2 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M') {
    if (!decode_bmp(*bytes, d->width, d->height, d->pixels)) return Picture();
  }
  d->handle = next_handle++;
  return Picture(std::move(d));
}

}  // namespace forms
