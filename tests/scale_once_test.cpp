// SPDX-License-Identifier: MIT
// zelmarScaleOnce: one picture without keeping a scaler gives the bytes of
// a scaler made for it, refuses what zelmarCreate or zelmarScale refuse and
// then writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zelmar/zelmar.h"
#include "zelmar/zelmar.hpp"

namespace {

// Checks that the one-shot zelmarScaleOnce gives, byte for byte, what zelmarCreate followed by
// zelmarScale gives for the same options, and that a refused call returns its code and leaves the
// destination as it was. Source pixels come from a multiplicative sequence with a fixed start, so
// every run scales the same input. The C++ wrapper is covered too, once for a destination stored
// bottom-up and once for the exception it throws.
std::vector<uint32_t> pattern(std::size_t count) {
  std::vector<uint32_t> v(count);
  uint32_t x = 12345;
  for (uint32_t& p : v) p = x = x * 1103515245u + 12345u;
  return v;
}

TEST(ScaleOnce, GivesTheBytesOfAScaler) {
  struct Case {
    int32_t sw, sh, dw, dh, filter, threads;
  };
  const Case cases[] = {{64, 48, 150, 100, ZELMAR_FILTER_CUBIC, 0},
                        {300, 200, 31, 17, ZELMAR_FILTER_LINEAR, 3},
                        {5, 3, 1, 1, ZELMAR_FILTER_BILINEAR, 0},
                        {40, 40, 40, 40, ZELMAR_FILTER_FIXED_CUBIC, 2}};
  for (const Case& c : cases) {
    ZelmarOptions o;
    zelmarInitOptions(&o);
    o.filter = c.filter;
    o.threads = c.threads;
    const std::vector<uint32_t> source = pattern(std::size_t(c.sw) * c.sh);
    // Both buffers start with 7 in every pixel, so a pixel written by only one of the two paths
    // shows up in the comparison.
    std::vector<uint32_t> once(std::size_t(c.dw) * c.dh, 7), kept = once;
    ASSERT_EQ(zelmarScaleOnce(source.data(), c.sw, c.sh, c.sw * 4, once.data(), c.dw, c.dh,
                              c.dw * 4, &o),
              ZELMAR_OK);
    ZelmarScaler* s = nullptr;
    ASSERT_EQ(zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, &s), ZELMAR_OK);
    ASSERT_EQ(zelmarScale(s, source.data(), c.sw * 4, kept.data(), c.dw * 4), ZELMAR_OK);
    zelmarDestroy(s);
    EXPECT_EQ(once, kept) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
  // The wrapper, with the defaults and a bottom-up destination.
  const std::vector<uint32_t> source = pattern(20 * 10);
  std::vector<uint32_t> up(30 * 12), down(30 * 12);
  // The destination pointer is the first pixel of the last row in memory, 30 * 11 = 330, and the
  // stride of -120 bytes steps back 30 pixels a row. Picture row y therefore lands in memory row
  // 11 - y, which the loop below undoes.
  zelmar::scaleOnce(source.data(), {20, 10}, 80, up.data() + 30 * 11, {30, 12}, -120);
  zelmar::scaleOnce(source.data(), {20, 10}, 80, down.data(), {30, 12}, 120);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(up[(11 - y) * 30 + x], down[y * 30 + x]);
}

TEST(ScaleOnce, RefusesAsCreateAndScaleDoAndWritesNothing) {
  const std::vector<uint32_t> source = pattern(16 * 16);
  std::vector<uint32_t> out(32 * 32, 7);
  const std::vector<uint32_t> untouched = out;
  ZelmarOptions bad;
  zelmarInitOptions(&bad);
  bad.filter = 9;
  EXPECT_EQ(zelmarScaleOnce(source.data(), 16, 16, 64, out.data(), 32, 32, 128, &bad),
            ZELMAR_ERROR_FILTER);
  EXPECT_EQ(zelmarScaleOnce(source.data(), 16, 16, 64, out.data(), 0, 32, 128, nullptr),
            ZELMAR_ERROR_DESTINATION_SIZE);
  // A row of 16 pixels needs 64 bytes, so a stride of 60 is too short.
  EXPECT_EQ(zelmarScaleOnce(source.data(), 16, 16, 60, out.data(), 32, 32, 128, nullptr),
            ZELMAR_ERROR_STRIDE);
  EXPECT_EQ(zelmarScaleOnce(nullptr, 16, 16, 64, out.data(), 32, 32, 128, nullptr),
            ZELMAR_ERROR_NULL_BUFFER);
  EXPECT_EQ(zelmarScaleOnce(out.data(), 16, 16, 64, out.data() + 8, 32, 32, 128, nullptr),
            ZELMAR_ERROR_OVERLAP);
  // One comparison serves all the refusals above, because each of them was given this same buffer.
  EXPECT_EQ(out, untouched);
  EXPECT_THROW(zelmar::scaleOnce(source.data(), {16, 16}, 64, out.data(), {0, 32}, 128),
               zelmar::Error);
}

}  // namespace
