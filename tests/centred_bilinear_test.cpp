// SPDX-License-Identifier: MIT
// The centred bilinear samples where it says: every byte within one level of
// a double-precision bilinear at the exact centred positions, in every
// arithmetic form and kernel set, over enlargements, shrinks, odd sizes and
// pictures and sources of one pixel; a one-pixel checkerboard enlarged 3x
// gives its own pixels back at their centres; and the mirror image of a
// picture, left to right or top to bottom, scales to the mirror image of
// its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels/packed_kernels.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::mirrored;
using zelmar::test_support::OwnedScaler;

struct Sizes {
  int32_t sw, sh, dw, dh;
};

std::string nameOf(const Sizes& z) {
  return std::to_string(z.sw) + "x" + std::to_string(z.sh) + " -> " + std::to_string(z.dw) + "x" +
         std::to_string(z.dh);
}

// The full-frame tests' sizes, then pictures and sources of one pixel and
// the 18 -> 40 whose halves the 16-level weights made unlike.
const Sizes kSizes[] = {
    {20, 12, 40, 24},  {23, 17, 64, 41},   {5, 4, 97, 83},     {20, 16, 60, 48},
    {64, 48, 27, 19},  {33, 21, 33, 21},   {16, 16, 16, 16},   {64, 40, 32, 20},
    {80, 64, 40, 32},  {66, 38, 33, 19},   {48, 36, 32, 24},   {32, 24, 48, 36},
    {60, 48, 20, 16},  {64, 64, 16, 16},   {641, 20, 640, 16}, {639, 17, 640, 18},
    {17, 17, 16, 16},  {1000, 24, 16, 16}, {24, 1000, 16, 16}, {37, 29, 51, 17},
    {45, 31, 33, 19},  {100, 10, 30, 40},  {10, 100, 40, 30},  {64, 12, 32, 36},
    {12, 64, 36, 32},  {64, 16, 32, 32},   {16, 64, 32, 32},   {3, 3, 16, 16},
    {3, 40, 16, 16},   {1, 2, 16, 16},     {1, 1, 16, 16},     {3, 1, 17, 16},
    {31, 22, 45, 18},  {70, 50, 34, 25},   {40, 30, 64, 48},   {1, 1, 1, 1},
    {7, 5, 1, 1},      {40, 30, 1, 17},    {40, 30, 23, 1},    {1, 9, 13, 1},
    {9, 1, 1, 13},     {1, 1, 5, 3},       {2, 2, 3, 3},       {1, 7, 4, 19},
    {18, 18, 40, 40},  {18, 7, 40, 7},     {7, 18, 7, 40},     {40, 40, 18, 18},
};

OwnedScaler scalerOf(const Sizes& z, int32_t arithmetic, const zelmar::PackedKernels* set) {
  ZelmarOptions o;
  zelmarInitOptions(&o);  // the centred geometry, the fourth byte filtered
  o.filter = ZELMAR_FILTER_BILINEAR;
  o.arithmetic = arithmetic;
  ZelmarError code = ZELMAR_OK;
  OwnedScaler scaler = zelmar::test_support::makeScaler(z.dw, z.dh, z.sw, z.sh, o, set, &code);
  EXPECT_EQ(code, ZELMAR_OK) << nameOf(z);
  return scaler;
}

Frame frameOf(const Sizes& z, const Frame& source, int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED,
              const zelmar::PackedKernels* set = nullptr) {
  Frame out(z.dw, z.dh, z.dw, kFrameCanary);
  const OwnedScaler scaler = scalerOf(z, arithmetic, set);
  if (scaler) {
    EXPECT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
  }
  return out;
}

uint32_t byteOf(uint32_t pixel, int b) { return pixel >> (8 * b) & 0xFF; }

// Where pixel i of dst samples a direction of src pixels: (i + 1/2) x src /
// dst - 1/2, clamped to the first and last pixel.
struct Taps {
  int32_t first, second;
  double weight;  // of second
};
Taps tapsAt(int32_t i, int32_t src, int32_t dst) {
  const double x = (i + 0.5) * src / dst - 0.5;
  if (x <= 0) return {0, 0, 0.0};
  if (x >= src - 1) return {src - 1, src - 1, 0.0};
  const int32_t c = int32_t(std::floor(x));
  return {c, c + 1, x - c};
}

double exactBilinear(const Frame& src, const Taps& x, const Taps& y, int b) {
  auto along = [&](int32_t r) {
    return byteOf(src.row(r)[x.first], b) * (1 - x.weight) +
           byteOf(src.row(r)[x.second], b) * x.weight;
  };
  return along(y.first) * (1 - y.weight) + along(y.second) * y.weight;
}

// A checkerboard of one-pixel squares, black and white in every byte.
Frame checkerboard(int32_t w, int32_t h) {
  Frame f(w, h, w, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) f.row(y)[x] = (x + y) % 2 ? 0u : 0xFFFFFFFFu;
  return f;
}

// The output is the double-precision value rounded to nearest, give or take
// the 2^-15 pixel that the positions are rounded by (and the 2^-32 of the
// 32.32 step) and the four truncations of 1/128 level in the blends: within
// 0.5 + 1/16 of it, so within one level.
constexpr double kMostFromExact = 0.5625;

TEST(CentredBilinear, WithinOneLevelOfTheDoublePrecisionBilinear) {
  double furthest = 0;
  for (const Sizes& z : kSizes) {
    const Frame sources[] = {makeSource(z.sw, z.sh, z.sw + 1, Content::Noise,
                                        uint32_t(z.sw * 131 + z.sh * 7 + z.dw)),
                             checkerboard(z.sw, z.sh)};
    for (const Frame& source : sources) {
      for (int32_t arithmetic : {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR,
                                 ZELMAR_ARITHMETIC_SCALAR_INTEGER}) {
        for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels()) {
          const Frame out = frameOf(z, source, arithmetic, set);
          for (int32_t j = 0; j < z.dh; ++j) {
            const Taps y = tapsAt(j, z.sh, z.dh);
            for (int32_t i = 0; i < z.dw; ++i) {
              const Taps x = tapsAt(i, z.sw, z.dw);
              for (int b = 0; b < 4; ++b) {
                const double exact = exactBilinear(source, x, y, b);
                const double off = std::fabs(double(byteOf(out.row(j)[i], b)) - exact);
                furthest = std::max(furthest, off);
                ASSERT_LE(off, kMostFromExact)
                    << nameOf(z) << " arithmetic " << arithmetic << " " << set->name << " pixel "
                    << i << "," << j << " byte " << b << ": " << byteOf(out.row(j)[i], b)
                    << " for " << exact;
              }
            }
          }
        }
      }
    }
  }
  std::printf("furthest from the double-precision bilinear: %.4f of a level\n", furthest);
}

// Centred 3x: picture pixel 3k + 1 samples source pixel k at its centre, so
// the checkerboard's 255, 0, 255 come back exactly there (and the pixels
// between lie a third of the way to the next square, 170 and 85).
TEST(CentredBilinear, CheckerboardEnlargedThreeTimesKeepsItsSquares) {
  const Frame source = checkerboard(9, 7);
  const Sizes z{9, 7, 27, 21};
  const Frame out = frameOf(z, source);
  for (int32_t m = 0; m < z.sh; ++m)
    for (int32_t k = 0; k < z.sw; ++k)
      ASSERT_EQ(out.row(3 * m + 1)[3 * k + 1], source.row(m)[k]) << "square " << k << "," << m;
  // Along row 1: pixel 2 lies at 1/3 between a white and a black square.
  EXPECT_EQ(out.row(1)[2], 0xAAAAAAAAu);
  EXPECT_EQ(out.row(1)[3], 0x55555555u);
}

// The mirror image of a picture scales to the mirror image of its frame,
// within one level in every byte: the positions of a mirrored pixel differ
// only by the step's truncation and the rounding of both to 2^-14 pixel.
TEST(CentredBilinear, MirrorImagesScaleToMirrorImages) {
  for (const Sizes& z : kSizes) {
    const Frame source =
        makeSource(z.sw, z.sh, z.sw, Content::Noise, uint32_t(z.sw * 17 + z.dh * 5 + 3));
    const Frame out = frameOf(z, source);
    for (bool across : {true, false}) {
      const Frame expected = mirrored(out, across);
      const Frame got = frameOf(z, mirrored(source, across));
      for (int32_t j = 0; j < z.dh; ++j)
        for (int32_t i = 0; i < z.dw; ++i)
          for (int b = 0; b < 4; ++b) {
            const int32_t e = int32_t(byteOf(expected.row(j)[i], b));
            const int32_t g = int32_t(byteOf(got.row(j)[i], b));
            ASSERT_LE(std::abs(e - g), 1)
                << nameOf(z) << (across ? " left to right" : " top to bottom") << ", pixel " << i
                << "," << j << " byte " << b;
          }
    }
  }
}

}  // namespace
