// SPDX-License-Identifier: MIT
#include "picture/picture_transforms.h"

#include <algorithm>
#include <span>

namespace zelmar::cli {

// Works backwards from the result: each shown pixel looks up the one stored pixel it comes from,
// so no pixel is left unset. Orientation 1 and values out of range return a plain copy.
Picture orientPicture(const Picture& stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const int32_t w = stored.width, h = stored.height;
  const bool swapsSides = orientation >= 5;
  Picture shown;
  allocatePicture(shown, swapsSides ? h : w, swapsSides ? w : h);
  for (int32_t y = 0; y < shown.height; ++y) {
    uint32_t* row = shown.pixels.data() + size_t(y) * shown.width;
    for (int32_t x = 0; x < shown.width; ++x) {
      // The stored pixel shown at (x, y).
      int32_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                   // mirrored left to right
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;   // turned half round
        case 4: sy = h - 1 - y; break;                   // mirrored top to bottom
        case 5: sx = y; sy = x; break;                   // transposed
        // A stored picture 3 wide and 2 high is shown 2 wide and 3 high; its (0, 0) takes stored
        // (0, 1), so the bottom left corner moves to the top left.
        case 6: sx = y; sy = h - 1 - x; break;           // turned a quarter clockwise
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;   // transposed the other way
        case 8: sx = w - 1 - y; sy = x; break;           // turned a quarter anticlockwise
      }
      row[x] = stored.pixels[size_t(sy) * w + size_t(sx)];
    }
  }
  return shown;
}

void flattenAlpha(Picture& picture, uint32_t colour) {
  flattenAlpha(picture.pixels.data(), picture.pixels.size(), colour);
}

void flattenAlpha(uint32_t* pixels, size_t count, uint32_t colour) {
  const uint32_t backR = colour >> 16 & 0xFF, backG = colour >> 8 & 0xFF, backB = colour & 0xFF;
  for (uint32_t& p : std::span(pixels, count)) {
    const uint32_t a = p >> 24, b = 255 - a;
    // The weights a and b add up to 255, so the result never exceeds 255. Channel 200 at alpha 128
    // over 255 gives (25600 + 32385 + 127) / 255 = 227.
    auto over = [a, b](uint32_t c, uint32_t back) { return (c * a + back * b + 127) / 255; };
    // The fourth byte becomes 0, so flattening the same pixels twice would turn them all into the
    // background colour.
    p = packPixel(over(p >> 16 & 0xFF, backR), over(p >> 8 & 0xFF, backG), over(p & 0xFF, backB));
  }
}

// Meaningful only where the fourth byte holds alpha: an opaque picture that keeps 0 there counts
// as transparent.
bool hasTransparency(const Picture& picture) {
  return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                     [](uint32_t p) { return p >> 24 != 255; });
}

bool isGrey(const Picture& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) {
    return (p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16 & 0xFF);
  });
}

}  // namespace zelmar::cli
