// SPDX-License-Identifier: MIT
// In the centred geometry the mirror image of a picture, left to right or
// top to bottom, scales to the mirror image of its frame: every filter,
// both arithmetic forms, every packed kernel set, within one level in every
// byte. The point-sampled copy is exact but for a centre exactly on the
// boundary between two source pixels; the separable filters hold to one
// level more at the few positions that lie halfway between two phases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernels/kernel_sets.h"
#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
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

// Enlargements and shrinks by exact and inexact ratios, odd and even sizes
// both ways, strips, one-pixel sources and destinations, and ratios whose
// truncated steps drift far along a row (1000 -> 999, 3 -> 1000).
const Sizes kSizes[] = {
    {20, 12, 40, 24},   {23, 17, 64, 41},   {5, 4, 97, 83},    {64, 48, 27, 19},
    {33, 21, 33, 21},   {64, 40, 32, 20},   {66, 38, 33, 19},  {48, 36, 32, 24},
    {32, 24, 48, 36},   {60, 48, 20, 16},   {641, 20, 640, 16}, {639, 17, 640, 18},
    {17, 17, 16, 16},   {1000, 24, 16, 15}, {24, 1000, 15, 16}, {37, 29, 51, 17},
    {100, 10, 30, 40},  {10, 100, 40, 30},  {3, 3, 16, 16},    {1, 2, 16, 16},
    {7, 5, 1, 1},       {40, 30, 1, 17},    {40, 30, 23, 1},   {2, 2, 3, 3},
    {18, 18, 40, 40},   {40, 40, 18, 18},   {6, 6, 3, 3},      {4, 4, 7, 7},
    {1000, 8, 999, 8},  {8, 1000, 8, 999},  {3, 4, 1000, 5},   {7, 3, 9, 1000},
    {999, 9, 1000, 9},  {255, 7, 13, 7},
};

const int32_t kFilters[] = {ZELMAR_FILTER_NEAREST, ZELMAR_FILTER_BILINEAR,
                            ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_FILTER_LINEAR, ZELMAR_FILTER_CUBIC};

Frame frameOf(const Sizes& z, const Frame& source, int32_t filter, int32_t arithmetic,
              const zelmar::PackedKernels* set) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = filter;
  o.arithmetic = arithmetic;
  Frame out(z.dw, z.dh, z.dw, kFrameCanary);
  ZelmarError code = ZELMAR_OK;
  const OwnedScaler scaler = zelmar::test_support::makeScaler(z.dw, z.dh, z.sw, z.sh, o, set, &code);
  EXPECT_EQ(code, ZELMAR_OK) << nameOf(z);
  if (scaler) {
    EXPECT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
  }
  return out;
}

// Whether destination pixel i of a direction has its centre exactly on the
// boundary between two source pixels, where the point-sampled copy takes
// one of them as its step gives it and the mirror image takes the mirror of
// the same one: rows keep one lattice (an exact 2:1 shrink takes every
// second pixel) rather than turn it around in the middle.
bool onPixelBoundary(int32_t filter, int32_t src, int32_t dst, int32_t i) {
  return filter == ZELMAR_FILTER_NEAREST && (2 * int64_t(i) + 1) * src % (2 * int64_t(dst)) == 0;
}

// Whether the separable filters' 16.16 position of pixel i lies exactly
// halfway between two 1/256-pixel phases, where it takes the later phase
// and so does its mirror image: over an odd count of 257 or more, every
// 256th pixel out from the middle. The two then sample 1/256 pixel apart.
bool halfwayBetweenPhases(int32_t filter, int32_t src, int32_t dst, int32_t i) {
  if (filter == ZELMAR_FILTER_NEAREST || filter == ZELMAR_FILTER_BILINEAR) return false;
  const reference::CentredAxis a = reference::centredAxis16(src, dst);
  return (a.start + i * a.step) % 256 == 128;
}

// The largest difference of a byte between got and expected, and where.
int32_t worstDifference(const Frame& expected, const Frame& got, const Sizes& z, int32_t filter,
                        bool across, std::string* where) {
  int32_t worst = 0;
  for (int32_t j = 0; j < z.dh; ++j)
    for (int32_t i = 0; i < z.dw; ++i) {
      if (across ? onPixelBoundary(filter, z.sw, z.dw, i)
                 : onPixelBoundary(filter, z.sh, z.dh, j))
        continue;
      // 1/256 pixel apart on noise moves a cubic by up to two levels.
      const bool halfway = across ? halfwayBetweenPhases(filter, z.sw, z.dw, i)
                                  : halfwayBetweenPhases(filter, z.sh, z.dh, j);
      for (int b = 0; b < 4; ++b) {
        const int32_t e = int32_t(expected.row(j)[i] >> (8 * b) & 0xFF);
        const int32_t g = int32_t(got.row(j)[i] >> (8 * b) & 0xFF);
        const int32_t over = std::abs(e - g) - (halfway ? 1 : 0);
        if (over > worst) {
          worst = over;
          *where = "pixel " + std::to_string(i) + "," + std::to_string(j) + " byte " +
                   std::to_string(b) + ": " + std::to_string(g) + " for " + std::to_string(e);
        }
      }
    }
  return worst;
}

TEST(Mirror, MirrorImagesScaleToMirrorImagesWithEveryFilter) {
  for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
    for (int32_t arithmetic : {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR})
      for (int32_t filter : kFilters)
        for (const Sizes& z : kSizes) {
          const Frame source = makeSource(z.sw, z.sh, z.sw, Content::Noise,
                                          uint32_t(z.sw * 31 + z.dh * 7 + filter));
          const Frame out = frameOf(z, source, filter, arithmetic, set);
          for (bool across : {true, false}) {
            const Frame got = frameOf(z, mirrored(source, across), filter, arithmetic, set);
            std::string where;
            const int32_t worst =
                worstDifference(mirrored(out, across), got, z, filter, across, &where);
            EXPECT_LE(worst, 1) << set->name << (arithmetic ? " scalar" : " packed") << " filter "
                                << filter << " " << nameOf(z)
                                << (across ? " left to right, " : " top to bottom, ") << where;
          }
        }
}

}  // namespace
