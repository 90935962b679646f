#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/switches.h"
#include "engine/weight_tables.h"

namespace zelmar {
namespace {

TEST(RingDriver, StartPhase) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0x8000, 0},      {0xFFFF, 0},       {0x10000, 0x8000}, {0x10001, 0},
      {0x18000, 0x4000}, {0x1FFFF, 0x7FFF}, {0x20000, 0x8000}, {0x28000, 0x4000}};
  for (auto [step, phase] : cases) EXPECT_EQ(startPhase(step), phase) << std::hex << step;
}

TEST(RingDriver, RangeCounts) {
  struct Case {
    const char* what;
    RowRanges got;
    int32_t left, middle, right;
  };
  const Case cases[] = {
      {"cubic 320 to 640", cubicRowRanges(640, 320, 0, 0x8000), 2, 634, 4},
      {"cubic 640 to 640", cubicRowRanges(640, 640, 0x8000, 0x10000), 1, 637, 2},
      {"cubic 3 to 16", cubicRowRanges(16, 3, 0, 12288), 6, 0, 10},
      {"fixed cubic 320 to 640", cubicRowRanges(640, 320, 0, 32716), 3, 635, 2},
      {"fixed cubic 3 to 16", cubicRowRanges(16, 3, 0, 8738), 8, 0, 8},
      {"linear 320 to 640", linearRowRanges(640, 320, 0, 0x8000), 0, 638, 2},
      {"linear 640 to 640", linearRowRanges(640, 640, 0x8000, 0x10000), 0, 639, 1},
      {"linear 1 to 16", linearRowRanges(16, 1, 0, 4096), 0, 0, 16},
      {"tap 1280 to 640, 8 taps", tapRowRanges(640, 8, 0x20000), 2, 636, 2},
      {"tap 1280 to 640, 4 taps", tapRowRanges(640, 4, 0x20000), 1, 638, 1},
      {"tap 720 to 480, 8 taps", tapRowRanges(480, 8, 0x18000), 2, 476, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.left, c.left) << c.what;
    EXPECT_EQ(c.got.middle, c.middle) << c.what;
    EXPECT_EQ(c.got.right, c.right) << c.what;
  }
}

// Sources whose rows are flat and distinct, at equal widths, where every
// horizontal filter gives each row back exactly (the cubic's phase 128 sums
// to 16384, the linear blend of equal pixels is the pixel): each destination
// row then shows which source rows the vertical window held.
struct VerticalCase {
  const char* name;
  int32_t mode, srcH, dstH;
  bool simd;
};

class RingWindowTest : public ::testing::TestWithParam<VerticalCase> {};

uint32_t grey(int32_t v) { return uint32_t(v) * 0x010101u; }

TEST_P(RingWindowTest, WindowHoldsRowsAroundThePosition) {
  const VerticalCase& c = GetParam();
  SwitchGuard guard;
  simdEnabled = c.simd;
  const int32_t width = 32;
  std::vector<int32_t> value(c.srcH);
  for (int32_t r = 0; r < c.srcH; ++r) value[r] = (r * 37 + 11) % 200 + 20;
  std::vector<uint32_t> src(width * c.srcH);
  for (int32_t r = 0; r < c.srcH; ++r) std::fill_n(src.begin() + r * width, width, grey(value[r]));
  std::vector<uint32_t> dst(width * c.dstH, 0xDEADBEEF);
  Image source(src.data(), width, c.srcH, 32);
  source.stride = width * 4;
  Image destination(dst.data(), width, c.dstH, 32);
  destination.stride = width * 4;
  ResizeEngine engine;
  ASSERT_EQ(setupEngine(engine, width, c.dstH, false, 0, c.mode, source), 0);
  resizeFrame(engine, source, destination);

  const int32_t n = engine.vTapCount;
  const int32_t step = int32_t(int64_t(c.srcH) * 65536 / c.dstH);
  auto row = [&](int32_t r) { return value[std::clamp(r, 0, c.srcH - 1)]; };
  for (int32_t y = 0; y < c.dstH; ++y) {
    const int32_t pos = y * step, whole = pos >> 16, phase = pos >> 8 & 0xFF;
    int32_t expected;
    if (c.mode == kFilterLinear && !engine.vTapTable) {
      const int32_t f = phase;  // upper byte of the fraction
      expected = (row(whole) * (256 - f) + row(whole + 1) * f) >> 8;
    } else if (c.simd && step == 0x20000 && c.mode == kFilterCubic) {
      auto p = [&](int k) { return row(whole + 1 - n / 2 + k); };
      expected = std::clamp((8 * p(3) + 5 * (p(2) + p(4)) - (p(0) + p(6)) + 4) >> 4, 0, 255);
    } else {
      // Window entry j holds row whole + 1 - n/2 + j; weights from the tables.
      std::vector<int32_t> w(n);
      if (engine.vTapTable) {
        std::vector<int32_t> t(256 * n);
        SwitchGuard inner;
        simdEnabled = false;
        fillTapTable(t.data(), TapKernel::CubicVertical, c.srcH, c.dstH, n);
        normaliseTapTable(t.data(), n);
        std::copy_n(t.begin() + phase * n, n, w.begin());
      } else {
        std::copy_n(engine.cubicTable->scalar + 4 * phase, 4, w.begin());
      }
      int32_t sum = 0;
      for (int32_t j = 0; j < n; ++j) sum += w[j] * row(whole + 1 - n / 2 + j);
      expected = c.simd || engine.vTapTable ? std::clamp((sum + 8192) >> 14, 0, 255)
                                            : std::clamp(sum, 0, 0x3FFFFF) >> 14;
    }
    ASSERT_EQ(dst[y * width + 5] & 0xFFFFFF, grey(expected)) << "destination row " << y;
  }
  releaseEngine(engine);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, RingWindowTest,
    ::testing::Values(VerticalCase{"linear_ring_of_2", kFilterLinear, 20, 47, true},
                      VerticalCase{"cubic_240_to_480", kFilterCubic, 240, 480, true},
                      VerticalCase{"cubic_240_to_480_scalar", kFilterCubic, 240, 480, false},
                      VerticalCase{"cubic_equal", kFilterCubic, 40, 40, true},
                      VerticalCase{"cubic_480_to_240_half_size", kFilterCubic, 480, 240, true},
                      VerticalCase{"cubic_480_to_240_table", kFilterCubic, 480, 240, false},
                      VerticalCase{"cubic_1000_to_16", kFilterCubic, 1000, 16, false},
                      VerticalCase{"cubic_3_rows", kFilterCubic, 3, 16, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmar
