// SPDX-License-Identifier: MIT
// Linear interpolation rows: the worked values, the ring driver's ranges, a
// per-pixel model over many row layouts in every blend form, and every
// packed set against the portable one with rows ending at an inaccessible
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/row_geometry.h"
#include "kernels/kernels.h"
#include "support/arithmetic_sweep.h"
#include "support/guarded_pixels.h"
#include "support/kernel_calls.h"

namespace zelmar {
namespace {

using test_support::everyArithmetic;
using test_support::nameOf;

std::vector<uint32_t> randomPixels(size_t n, std::mt19937& rng) {
  std::vector<uint32_t> v(n);
  for (auto& p : v) p = uint32_t(rng());
  return v;
}

// The blend as plain arithmetic on each byte; the scalar form leaves the
// fourth byte 0.
uint32_t modelBlend(uint32_t a, uint32_t b, int f, bool packed) {
  uint32_t out = 0;
  for (int c = 0; c < (packed ? 4 : 3); ++c) {
    const uint32_t x = a >> (8 * c) & 0xFF, y = b >> (8 * c) & 0xFF;
    out |= (x * uint32_t(256 - f) + y * uint32_t(f)) / 256 << (8 * c);
  }
  return out;
}

std::vector<uint32_t> modelRow(const std::vector<uint32_t>& src, RowRanges ranges, int32_t start,
                               int32_t step, bool packed) {
  std::vector<uint32_t> out;
  for (int32_t k = 0; k < ranges.left; ++k) out.push_back(src[0]);
  for (int32_t i = 0; i < ranges.middle; ++i) {
    const int64_t pos = int64_t(start) + int64_t(ranges.left + i) * step;
    const int64_t x = pos >> 16;
    out.push_back(modelBlend(src[size_t(x)], src[size_t(x + 1)], int(pos >> 8 & 0xFF), packed));
  }
  const int64_t after = int64_t(start) + int64_t(ranges.left + ranges.middle) * step;
  for (int32_t k = 0; k < ranges.right; ++k) out.push_back(src[size_t(after >> 16)]);
  return out;
}

// The linear kernels read only the blend form; every filter form goes with
// each, and both scalar blend forms share the one scalar blend.
bool packedBlends(const ArithmeticForms& a) { return a.blends == BlendForm::Packed; }

TEST(LinearBlend, WorkedValues) {
  struct Case {
    uint32_t upper, lower;
    int32_t fraction;
    uint32_t packed, scalar;
  };
  const Case cases[] = {
      // F = 0 (fraction below 256) copies the upper pixel.
      {0x80402010u, 0xFFFFFFFFu, 0x00FF, 0x80402010u, 0x00402010u},
      // 0 and 255 at F = 128: 127.5 rounded down.
      {0x00000000u, 0xFFFFFFFFu, 0x8000, 0x7F7F7F7Fu, 0x007F7F7Fu},
      {0x00000000u, 0xFFFFFFFFu, 0x80FF, 0x7F7F7F7Fu, 0x007F7F7Fu},
      // F = 255: the second pixel never reaches full weight.
      {0x00000000u, 0xFFFFFFFFu, 0xFF00, 0xFEFEFEFEu, 0x00FEFEFEu},
      {0xFFFFFFFFu, 0x00000000u, 0xFFFF, 0x00000000u, 0x00000000u},
      {0xFFFFFFFFu, 0x00000000u, 0x0100, 0xFEFEFEFEu, 0x00FEFEFEu},
      // Channels stay apart: a full byte next to an empty one.
      {0xFF00FF00u, 0x00FF00FFu, 0x4000, 0xBF3FBF3Fu, 0x003FBF3Fu},
  };
  for (const auto* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : everyArithmetic()) {
      const KernelChoice choice{set, a};
      for (const Case& c : cases) {
        uint32_t out = 0x12345678u;
        linearColumn(&out, &c.upper, &c.lower, 1, c.fraction, choice);
        EXPECT_EQ(out, packedBlends(a) ? c.packed : c.scalar)
            << set->name << " " << nameOf(a) << " fraction " << std::hex << c.fraction;
        // The same blend along a row: source pixels upper, lower at the
        // fraction's position.
        const uint32_t src[2] = {c.upper, c.lower};
        out = 0x12345678u;
        linearRow(&out, src, RowRanges{0, 1, 0}, c.fraction, 0, choice);
        EXPECT_EQ(out, packedBlends(a) ? c.packed : c.scalar)
            << set->name << " " << nameOf(a) << " row fraction " << std::hex << c.fraction;
      }
    }
  }
}

TEST(LinearRow, DoublesWidthWithDriverRanges) {
  std::mt19937 rng(1);
  const std::vector<uint32_t> src = randomPixels(320, rng);
  const RowRanges ranges = linearRowRanges(640, 320, 0, 0x8000);
  ASSERT_EQ(ranges.left, 0);
  ASSERT_EQ(ranges.middle, 638);
  ASSERT_EQ(ranges.right, 2);
  for (const ArithmeticForms& a : everyArithmetic()) {
    const bool packed = packedBlends(a);
    std::vector<uint32_t> dst(640, 0xDEADBEEFu);
    linearRow(dst.data(), src.data(), ranges, 0, 0x8000, KernelChoice{&bestPackedKernels(), a});
    for (int32_t i = 0; i < 638; ++i) {
      const uint32_t expected = i % 2 == 0 ? modelBlend(src[i / 2], src[i / 2 + 1], 0, packed)
                                           : modelBlend(src[i / 2], src[i / 2 + 1], 128, packed);
      ASSERT_EQ(dst[i], expected) << nameOf(a) << " pixel " << i;
    }
    if (packed) {
      EXPECT_EQ(dst[100], src[50]);  // F = 0 is an exact copy
    }
    // The right range copies the whole last pixel in every form.
    EXPECT_EQ(dst[638], src[319]) << nameOf(a);
    EXPECT_EQ(dst[639], src[319]) << nameOf(a);
  }
}

TEST(LinearRow, EqualWidthsBlendHalfway) {
  std::mt19937 rng(2);
  const int32_t width = 77;
  const std::vector<uint32_t> src = randomPixels(width, rng);
  for (const ArithmeticForms& a : everyArithmetic()) {
    std::vector<uint32_t> dst(width, 0);
    linearRow(dst.data(), src.data(), RowRanges{0, width - 1, 1}, 0x8000, 0x10000,
              KernelChoice{&bestPackedKernels(), a});
    for (int32_t i = 0; i + 1 < width; ++i)
      ASSERT_EQ(dst[i], modelBlend(src[i], src[i + 1], 128, packedBlends(a))) << nameOf(a) << " " << i;
    EXPECT_EQ(dst[width - 1], src[width - 1]) << nameOf(a);
  }
}

// Row layouts beyond the ring driver's: left ranges with any start, empty
// middles, steps down to 0, starts away from pixel 0.
TEST(LinearRow, MatchesModel) {
  struct Case {
    int32_t srcWidth;
    RowRanges ranges;
    int32_t start, step;
  };
  const Case cases[] = {
      {320, {0, 638, 2}, 0, 0x8000},
      {10, {0, 9, 1}, 0x8000, 0x10000},
      {10, {3, 5, 2}, -0x28000, 0x10000},    // positions before pixel 0 copy it
      {10, {4, 0, 3}, 0x5C000, 0x4000},      // no middle: right copies pixel 5 from pixel 4
      {10, {0, 0, 6}, 0x9FFFF, 0x10000},     // right copies the whole part of start
      {16, {2, 40, 0}, 0x1234, 0x5555},      // odd step: every weight wanders
      {16, {0, 33, 0}, 0x3FFFF, 0},          // step 0: one blend repeated
      {5, {0, 1, 0}, 0x3FF00, 0x10000},      // F = 255 at the last pair
      {1000, {0, 999, 7}, 0x00FF, 0xFFFF},   // just under one pixel per step
      {64, {0, 100, 20}, 0x0180, 0x0101},    // phases cycle through all of 0..255
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = randomPixels(size_t(c.srcWidth), rng);
    for (const auto* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : everyArithmetic()) {
        const size_t total = size_t(c.ranges.total());
        std::vector<uint32_t> dst(total + 1, 0xC0FFEE00u);
        linearRow(dst.data(), src.data(), c.ranges, c.start, c.step, KernelChoice{set, a});
        const std::vector<uint32_t> expected =
            modelRow(src, c.ranges, c.start, c.step, packedBlends(a));
        for (size_t k = 0; k < total; ++k)
          ASSERT_EQ(dst[k], expected[k]) << set->name << " " << nameOf(a) << " width "
                                         << c.srcWidth << " pixel " << k;
        EXPECT_EQ(dst[total], 0xC0FFEE00u) << "wrote past the row";
      }
    }
  }
}

TEST(LinearColumn, MatchesModelForEveryWeight) {
  std::mt19937 rng(4);
  const int32_t count = 37;
  const std::vector<uint32_t> upper = randomPixels(count, rng), lower = randomPixels(count, rng);
  for (const ArithmeticForms& a : everyArithmetic()) {
    for (int32_t f = 0; f < 256; ++f) {
      const int32_t fraction = f << 8 | int32_t(rng() & 0xFF);  // the low byte plays no part
      std::vector<uint32_t> dst(count + 1, 0xC0FFEE00u);
      linearColumn(dst.data(), upper.data(), lower.data(), count, fraction,
                   KernelChoice{&bestPackedKernels(), a});
      for (int32_t x = 0; x < count; ++x)
        ASSERT_EQ(dst[x], modelBlend(upper[x], lower[x], f, packedBlends(a)))
            << nameOf(a) << " F " << f << " pixel " << x;
      EXPECT_EQ(dst[count], 0xC0FFEE00u);
    }
  }
}

// Every packed set against the portable one. The source, the destination and
// both column rows end at an inaccessible page right after the last pixel
// the portable form touches.
TEST(LinearRowSets, MatchPortable) {
  const PackedKernels& portable = portablePackedKernels();
  constexpr int32_t kMaxCount = 300;
  const int32_t steps[] = {0x10000, 0x8000, 0xFFFF, 0x0101, 0x5555, 0x1, 0};
  GuardedPixels srcPage(2 * kMaxCount + 8), dstPage(kMaxCount);
  std::vector<uint32_t> expected(kMaxCount);
  std::mt19937 rng(5);
  for (const auto* set : availablePackedKernels()) {
    for (int32_t count = 1; count <= kMaxCount; ++count) {
      for (int32_t step : steps) {
        // Start fractions sweep every phase over the counts; the whole part
        // moves the row off pixel 0.
        const int32_t start = (count % 3) << 16 | int32_t((uint32_t(count) * 2654435761u) >> 16);
        const int64_t last = (int64_t(start) + int64_t(count - 1) * step) >> 16;
        const size_t srcLen = size_t(last + 2);  // the last pair ends at the page
        uint32_t* src = srcPage.tail(srcLen);
        for (size_t i = 0; i < srcLen; ++i) src[i] = uint32_t(rng());
        uint32_t* dst = dstPage.tail(size_t(count));
        portable.linearRow(expected.data(), src, count, start, step);
        set->linearRow(dst, src, count, start, step);
        for (int32_t k = 0; k < count; ++k)
          ASSERT_EQ(dst[k], expected[k])
              << set->name << " count " << count << " step " << step << " pixel " << k;
      }
    }
    // Every weight on its own at a step of 0, one and several pixels.
    for (int32_t f = 0; f < 256; ++f) {
      for (int32_t count : {1, 3, 4, 5, 9}) {
        const int32_t start = f << 8 | 0x7F;
        uint32_t* src = srcPage.tail(2);
        src[0] = uint32_t(rng());
        src[1] = uint32_t(rng());
        uint32_t* dst = dstPage.tail(size_t(count));
        portable.linearRow(expected.data(), src, count, start, 0);
        set->linearRow(dst, src, count, start, 0);
        for (int32_t k = 0; k < count; ++k) ASSERT_EQ(dst[k], expected[k]) << set->name << " F " << f;
      }
    }
  }
}

TEST(LinearColumnSets, MatchPortable) {
  const PackedKernels& portable = portablePackedKernels();
  constexpr int32_t kMaxCount = 300;
  GuardedPixels upperPage(kMaxCount), lowerPage(kMaxCount), dstPage(kMaxCount);
  std::vector<uint32_t> expected(kMaxCount);
  std::mt19937 rng(6);
  for (const auto* set : availablePackedKernels()) {
    for (int32_t count = 1; count <= kMaxCount; ++count) {
      uint32_t* upper = upperPage.tail(size_t(count));
      uint32_t* lower = lowerPage.tail(size_t(count));
      for (int32_t x = 0; x < count; ++x) {
        upper[x] = uint32_t(rng());
        // Some rows of bytes at the extremes, where the sums are largest.
        lower[x] = count % 4 == 0 ? ~upper[x] : uint32_t(rng());
      }
      uint32_t* dst = dstPage.tail(size_t(count));
      const int32_t weights[] = {0, 1, 128, 255, count % 256};
      for (int32_t w : weights) {
        portable.linearColumn(expected.data(), upper, lower, count, w);
        set->linearColumn(dst, upper, lower, count, w);
        for (int32_t x = 0; x < count; ++x)
          ASSERT_EQ(dst[x], expected[x]) << set->name << " count " << count << " F " << w;
      }
    }
    for (int32_t w = 0; w < 256; ++w) {
      const int32_t count = 7;
      uint32_t* upper = upperPage.tail(count);
      uint32_t* lower = lowerPage.tail(count);
      uint32_t* dst = dstPage.tail(count);
      portable.linearColumn(expected.data(), upper, lower, count, w);
      set->linearColumn(dst, upper, lower, count, w);
      for (int32_t x = 0; x < count; ++x) ASSERT_EQ(dst[x], expected[x]) << set->name << " F " << w;
    }
  }
}

}  // namespace
}  // namespace zelmar
