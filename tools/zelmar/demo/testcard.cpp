// SPDX-License-Identifier: MIT
// Draws the sample test card the demo and the tests scale: colour bars,
// colour and grey ramps, fine line patterns, a zone plate and a grey step
// wedge, 640x480. Integer arithmetic only, so every machine draws the same
// bytes and the committed PNG can be checked against a fresh drawing.
//
//   zelmar_testcard OUTPUT.png
#include <cstdint>
#include <cstdio>

#include "errors.h"
#include "formats/picture_file.h"

namespace {

using zelmar::cli::packPixel;
using zelmar::cli::Picture;

constexpr int32_t kWidth = 640, kHeight = 480;

// Cosine of a phase in 1/65536 turns, scaled to -127..127, from Bhaskara's
// rational approximation of the sine over half a turn (error below 0.2%).
int32_t cosine127(uint32_t phase) {
  const uint32_t p = (phase + 16384) & 0xFFFF;  // cos(x) = sin(x + quarter turn)
  const int64_t u = p & 0x7FFF;                 // position within the half turn
  const int64_t v = u * (32768 - u);            // up to 2^28
  const int64_t value = 127 * 16 * v / (int64_t(5) * (int64_t(1) << 30) - 4 * v);
  return p < 32768 ? int32_t(value) : -int32_t(value);
}

uint32_t grey(uint32_t level) { return packPixel(level, level, level); }

void fill(Picture& card, int32_t left, int32_t top, int32_t width, int32_t height,
          uint32_t (*shade)(int32_t x, int32_t y)) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      card.pixels[size_t(top + y) * kWidth + size_t(left + x)] = shade(x, y);
}

void drawCard(Picture& card) {
  // Colour bars at full level: white, yellow, cyan, green, magenta, red, blue, black.
  fill(card, 0, 0, kWidth, 80, [](int32_t x, int32_t) {
    const int bar = x / 80;
    const uint32_t on = 255;
    const bool red = bar == 0 || bar == 1 || bar == 4 || bar == 5;
    const bool green = bar <= 3;
    const bool blue = bar == 0 || bar == 2 || bar == 4 || bar == 6;
    return packPixel(red ? on : 0, green ? on : 0, blue ? on : 0);
  });
  // Ramps from 0 to 255 across the width: grey, then red, green and blue.
  fill(card, 0, 80, kWidth, 32,
       [](int32_t x, int32_t) { return grey(uint32_t(x * 255 / (kWidth - 1))); });
  fill(card, 0, 112, kWidth, 16,
       [](int32_t x, int32_t) { return packPixel(uint32_t(x * 255 / (kWidth - 1)), 0, 0); });
  fill(card, 0, 128, kWidth, 16,
       [](int32_t x, int32_t) { return packPixel(0, uint32_t(x * 255 / (kWidth - 1)), 0); });
  fill(card, 0, 144, kWidth, 16,
       [](int32_t x, int32_t) { return packPixel(0, 0, uint32_t(x * 255 / (kWidth - 1))); });

  // Fine lines in six 128x144 boxes: vertical lines 1 and 2 pixels wide,
  // sparse vertical lines, horizontal lines, a one-pixel checkerboard and
  // diagonals.
  fill(card, 0, 160, 128, 144, [](int32_t x, int32_t) { return grey(x % 2 ? 255 : 0); });
  fill(card, 128, 160, 128, 144, [](int32_t x, int32_t) { return grey(x / 2 % 2 ? 255 : 0); });
  fill(card, 256, 160, 128, 144, [](int32_t x, int32_t) { return grey(x % 8 == 0 ? 255 : 0); });
  fill(card, 0, 304, 128, 144, [](int32_t, int32_t y) { return grey(y % 2 ? 255 : 0); });
  fill(card, 128, 304, 128, 144, [](int32_t x, int32_t y) { return grey((x + y) % 2 ? 255 : 0); });
  fill(card, 256, 304, 128, 144, [](int32_t x, int32_t y) {
    return grey((x + y) % 8 == 0 || (x - y + 144) % 8 == 0 ? 255 : 0);
  });

  // Zone plate: rings whose frequency rises with the radius up to one cycle
  // per two pixels at its edge, 128 pixels from the centre, on mid grey.
  fill(card, 384, 160, 256, 288, [](int32_t x, int32_t y) {
    const int64_t dx = x - 128, dy = y - 144, r2 = dx * dx + dy * dy;
    if (r2 >= 128 * 128) return grey(128);
    return grey(uint32_t(128 + cosine127(uint32_t(r2 * 128))));
  });

  // Eight grey steps from black to white.
  fill(card, 0, 448, kWidth, 32,
       [](int32_t x, int32_t) { return grey(uint32_t(x / 80 * 255 / 7)); });

  // A one-pixel white frame shows whether the edges survive.
  for (int32_t x = 0; x < kWidth; ++x)
    card.pixels[size_t(x)] = card.pixels[size_t(kHeight - 1) * kWidth + size_t(x)] = grey(255);
  for (int32_t y = 0; y < kHeight; ++y)
    card.pixels[size_t(y) * kWidth] = card.pixels[size_t(y) * kWidth + kWidth - 1] = grey(255);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelmar_testcard OUTPUT.png\n");
    return zelmar::cli::kExitUsage;
  }
  try {
    Picture card;
    zelmar::cli::allocatePicture(card, kWidth, kHeight);
    drawCard(card);
    zelmar::cli::writePictureFile(argv[1], card, zelmar::cli::outputFormatOf(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmar_testcard: %s\n", e.what());
    return zelmar::cli::kExitFailure;
  }
  return 0;
}
