#include "image/bitmap_layout.h"

#include <cstring>

namespace zelmar {

namespace {

constexpr int kHeaderSize = 40;
constexpr int kWidthOffset = 4;
constexpr int kHeightOffset = 8;
constexpr int kBitCountOffset = 14;

int32_t readInt32(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  int32_t s;
  std::memcpy(&s, &v, sizeof s);
  return s;
}

// Bits per row and the strides are formed in 64 bits, so a large width
// times depth cannot overflow. C++ division truncates toward zero, as the
// layout rules want for negative sizes.
RowLayout rowsAlignedTo(int32_t alignBits, int32_t bitsPerPixel, int32_t width, int32_t height) {
  const int64_t bits = int64_t(bitsPerPixel) * width;
  RowLayout layout;
  layout.stride = int32_t((bits + alignBits - 1) / alignBits * (alignBits / 8));
  layout.tailBytes = int32_t(layout.stride - (bits + 7) / 8);
  layout.sizeBytes = int64_t(height) * layout.stride;
  return layout;
}

}  // namespace

RowLayout dwordAlignedRows(int32_t bitsPerPixel, int32_t width, int32_t height) {
  return rowsAlignedTo(32, bitsPerPixel, width, height);
}

RowLayout qwordAlignedRows(int32_t bitsPerPixel, int32_t width, int32_t height) {
  return rowsAlignedTo(64, bitsPerPixel, width, height);
}

BitmapDescription describeBitmap(const void* header) {
  const auto* h = static_cast<const uint8_t*>(header);
  BitmapDescription d;
  d.width = readInt32(h + kWidthOffset);
  d.height = readInt32(h + kHeightOffset);
  d.bitsPerPixel = int32_t(uint32_t(h[kBitCountOffset]) | uint32_t(h[kBitCountOffset + 1]) << 8);
  d.palette = h + kHeaderSize;
  d.rows = dwordAlignedRows(d.bitsPerPixel, d.width, d.height);
  return d;
}

}  // namespace zelmar
