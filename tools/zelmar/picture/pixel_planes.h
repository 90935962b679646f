// SPDX-License-Identifier: MIT
// Pictures handed to the library in the fewest bytes that hold them: grey
// ones as one byte a pixel (GRAY8), opaque colour ones as three (RGB24),
// the rest in the 32-bit layout the readers make. The library's plane bytes
// are exactly those of the 32-bit frame's channels, so the picture scaled
// is the same either way; which layout is quicker is the library's matter
// (time both with its benchmarks before changing the choice).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmar::cli {

enum class PlaneFormat { Bgrx, Gray8, Rgb24 };

int32_t zelmarFormatOf(PlaneFormat format);  // its ZELMAR_FORMAT_ value
size_t bytesPerPixel(PlaneFormat format);

// Copies count 32-bit pixels into the format's bytes: the blue byte of each
// for Gray8 (the readers make grey pixels with red = green = blue), red,
// green and blue for Rgb24. bytes may be the pixels' own memory, or any
// memory up to them: each pixel is read before its bytes are written, and
// they end before the next pixel, so a picture can be packed in place.
void packPixels(PlaneFormat format, const uint32_t* pixels, size_t count, uint8_t* bytes);
// The reverse, the fourth byte 0. bytes may lie in the last bytes of the
// pixels' memory, as packedTail gives them: each pixel is written over bytes
// already read.
void unpackPixels(PlaneFormat format, const uint8_t* bytes, size_t count, uint32_t* pixels);
// Where count pixels packed in format fill the end of count 32-bit pixels.
inline uint8_t* packedTail(PlaneFormat format, uint32_t* pixels, size_t count) {
  return reinterpret_cast<uint8_t*>(pixels) + count * (4 - bytesPerPixel(format));
}

}  // namespace zelmar::cli
