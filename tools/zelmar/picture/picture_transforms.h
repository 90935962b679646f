// SPDX-License-Identifier: MIT
// What the command does to a picture's pixels around the scale: turning it
// upright, and compositing its alpha (the library scales straight alpha
// itself).
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture.h"

namespace zelmar::cli {

// The picture as an EXIF orientation (1 to 8) says it is to be shown.
Picture orientPicture(const Picture& stored, int orientation);

// Straight alpha composited over colour (0xRRGGBB); the fourth byte becomes 0.
void flattenAlpha(Picture& picture, uint32_t colour);
void flattenAlpha(uint32_t* pixels, size_t count, uint32_t colour);

// Some pixel's fourth byte is not 255.
bool hasTransparency(const Picture& picture);
// Every pixel has red = green = blue.
bool isGrey(const Picture& picture);

}  // namespace zelmar::cli
