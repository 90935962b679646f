#include "image/image.h"

#include <cstring>

namespace zelmar {

namespace {

// Bitmap information header fields read by attachDib (little-endian).
constexpr int kHeaderSize = 40;
constexpr int kWidthOffset = 4;
constexpr int kHeightOffset = 8;
constexpr int kBitCountOffset = 14;

int32_t readInt32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  int32_t s;
  std::memcpy(&s, &v, sizeof s);
  return s;
}

}  // namespace

Image::Image(void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel) {
  attachBuffer(pixels, width, height, bitsPerPixel);
}

Image& Image::attachDib(void* pixels, const void* header) {
  const auto* h = static_cast<const uint8_t*>(header);
  this->pixels = static_cast<uint8_t*>(pixels);
  palette = h + kHeaderSize;  // whatever biSize says
  bitsPerPixel = int32_t(uint32_t(h[kBitCountOffset]) | uint32_t(h[kBitCountOffset + 1]) << 8);
  width = readInt32(h + kWidthOffset);
  height = readInt32(h + kHeightOffset);  // sign kept: negative means top-down
  computeDwordStride();
  return *this;
}

Image& Image::attachBuffer(void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel) {
  this->pixels = static_cast<uint8_t*>(pixels);
  this->width = width;
  this->height = height;
  this->bitsPerPixel = bitsPerPixel;
  palette = nullptr;
  computeQwordStride();
  return *this;
}

// Bits per row and the strides are formed in 64 bits: nothing is checked
// here, and a large width times depth must not overflow. C++ division
// truncates toward zero, as the layout rules want for negative sizes.
void Image::computeDwordStride() {
  int64_t bits = int64_t(bitsPerPixel) * width;
  stride = int32_t((bits + 31) / 32 * 4);
  tailBytes = int32_t(stride - (bits + 7) / 8);
  sizeBytes = int64_t(height) * stride;
}

void Image::computeQwordStride() {
  int64_t bits = int64_t(bitsPerPixel) * width;
  stride = int32_t((bits + 63) / 64 * 8);
  tailBytes = int32_t(stride - (bits + 7) / 8);
  sizeBytes = int64_t(height) * stride;
}

}  // namespace zelmar
