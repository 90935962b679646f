// SPDX-License-Identifier: MIT
#include "picture/pixel_planes.h"

#include <cstring>

#include <zelmar/zelmar.h>

namespace zelmar::cli {

// Bgrx leaves the switch for the return below, as it does in bytesPerPixel; the two must agree on
// each format's layout.
int32_t zelmarFormatOf(PlaneFormat format) {
  switch (format) {
    case PlaneFormat::Gray8: return ZELMAR_FORMAT_GRAY8;
    case PlaneFormat::Rgb24: return ZELMAR_FORMAT_RGB24;
    case PlaneFormat::Bgrx: break;
  }
  return ZELMAR_FORMAT_BGRX;
}

size_t bytesPerPixel(PlaneFormat format) {
  switch (format) {
    case PlaneFormat::Gray8: return 1;
    case PlaneFormat::Rgb24: return 3;
    case PlaneFormat::Bgrx: break;
  }
  return 4;
}

void packPixels(PlaneFormat format, const uint32_t* pixels, size_t count, uint8_t* bytes) {
  switch (format) {
    case PlaneFormat::Gray8:
      for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(pixels[i]);
      return;
    case PlaneFormat::Rgb24:
      for (size_t i = 0; i < count; ++i, bytes += 3) {
        // The pixel is copied out first because, when packing in place, bytes[0] of the first
        // pixel is its own blue byte and would be overwritten with red.
        const uint32_t pixel = pixels[i];
        bytes[0] = uint8_t(pixel >> 16);
        bytes[1] = uint8_t(pixel >> 8);
        bytes[2] = uint8_t(pixel);
      }
      return;
    case PlaneFormat::Bgrx:
      std::memmove(bytes, pixels, count * 4);
      return;
  }
}

void unpackPixels(PlaneFormat format, const uint8_t* bytes, size_t count, uint32_t* pixels) {
  switch (format) {
    case PlaneFormat::Gray8:
      // The multiplication repeats the level in three bytes: 0x80 becomes 0x808080.
      for (size_t i = 0; i < count; ++i) pixels[i] = uint32_t(bytes[i]) * 0x010101u;
      return;
    case PlaneFormat::Rgb24:
      // Going forwards is what lets bytes lie in the tail. With 4 pixels the packed bytes start at
      // byte 4: pixel 0 reads bytes 4 to 6 and writes 0 to 3, and pixel 3 reads 13 to 15 before it
      // writes 12 to 15.
      for (size_t i = 0; i < count; ++i, bytes += 3)
        pixels[i] = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
      return;
    case PlaneFormat::Bgrx:
      std::memmove(pixels, bytes, count * 4);
      return;
  }
}

}  // namespace zelmar::cli
