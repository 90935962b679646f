// Where a frame's rows sample (the steps, start phases and range splits of
// row_geometry.h) and the ring driver's window: every picture row must be
// combined from the source rows around its vertical position, from the top
// of the frame or from the first row of any band.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/drivers.h"
#include "engine/engine.h"
#include "engine/row_geometry.h"
#include "engine/weight_tables.h"
#include "image/views.h"
#include "support/arithmetic_sweep.h"
#include "support/weight_formulas.h"

namespace zelmar {
namespace {

TEST(RowGeometry, StartPhase) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0x8000, 0},      {0xFFFF, 0},       {0x10000, 0x8000}, {0x10001, 0},
      {0x18000, 0x4000}, {0x1FFFF, 0x7FFF}, {0x20000, 0x8000}, {0x28000, 0x4000}};
  for (auto [step, phase] : cases) EXPECT_EQ(startPhase(step), phase) << std::hex << step;
}

// The fixed cubic lines the first and last pixels up with the source's when
// it enlarges (or keeps the size), and takes the plain ratio when it shrinks.
TEST(RowGeometry, FixedCubicStep) {
  struct Case { int32_t src, active, step; };
  const Case cases[] = {{320, 640, 32716}, {3, 16, 8738},       {100, 100, 0x10000},
                        {640, 320, 0x20000}, {720, 480, 0x18000}, {641, 640, 65638},
                        {32767, 16, 134213632}};
  for (const Case& c : cases)
    EXPECT_EQ(fixedCubicStep(c.src, c.active), c.step) << c.src << " to " << c.active;
}

TEST(RowGeometry, RangeCounts) {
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
    EXPECT_EQ(c.got.total(), c.left + c.middle + c.right) << c.what;
  }
}

// The ring driver's horizontal rows: tap rows start at 0 and split by their
// taps, the 4-tap cubic and the linear rows start at the start phase.
TEST(RowGeometry, RingHorizontalRows) {
  struct Case {
    const char* what;
    FilterMode mode;
    int32_t sw, dw;
    int32_t step, start, left, middle, right;
  };
  const Case cases[] = {
      {"cubic 1280 to 640", kFilterCubic, 1280, 640, 0x20000, 0, 2, 636, 2},
      {"cubic 320 to 640", kFilterCubic, 320, 640, 0x8000, 0, 2, 634, 4},
      {"cubic 640 to 640", kFilterCubic, 640, 640, 0x10000, 0x8000, 1, 637, 2},
      {"linear 1280 to 640", kFilterLinear, 1280, 640, 0x20000, 0, 1, 638, 1},
      {"linear 640 to 640", kFilterLinear, 640, 640, 0x10000, 0x8000, 0, 639, 1},
  };
  for (const Case& c : cases) {
    EngineConfig config;
    config.picture = {0, 0, c.dw, 32};
    config.mode = c.mode;
    config.sourceWidth = c.sw;
    config.sourceHeight = 32;
    ResizeEngine engine;
    ASSERT_TRUE(setupEngine(engine, config)) << c.what;
    const HorizontalRows h = horizontalRows(engine);
    EXPECT_EQ(h.step, c.step) << c.what;
    EXPECT_EQ(h.start, c.start) << c.what;
    EXPECT_EQ(h.ranges.left, c.left) << c.what;
    EXPECT_EQ(h.ranges.middle, c.middle) << c.what;
    EXPECT_EQ(h.ranges.right, c.right) << c.what;
  }
}

// Sources whose rows are flat and distinct, at equal widths, where every
// horizontal filter gives each row back exactly (the cubic's phase 128 sums
// to 16384, the linear blend of equal pixels is the pixel): each picture row
// then shows which source rows the vertical window held.
struct VerticalCase {
  const char* name;
  FilterMode mode;
  int32_t srcH, dstH;
};

void PrintTo(const VerticalCase& c, std::ostream* os) { *os << c.name; }

class RingWindowTest : public ::testing::TestWithParam<VerticalCase> {};

uint32_t grey(int32_t v) { return uint32_t(v) * 0x010101u; }

// The value a picture row should have, from the source rows' values, with
// weights the test builds itself for the 4-tap cubic and the library's
// tables (checked on their own elsewhere) for the widened kernels.
struct WindowModel {
  const VerticalCase& c;
  const std::vector<int32_t>& value;
  ArithmeticForms arithmetic;
  int32_t taps;
  bool widened;  // the vertical direction shrinks and reads a TapTable
  std::vector<int32_t> tapWeights;
  CubicTable cubic = test_support::cubicTableFromFormula();

  WindowModel(const VerticalCase& vc, const std::vector<int32_t>& v, ArithmeticForms a, int32_t n,
              bool shrinks)
      : c(vc), value(v), arithmetic(a), taps(n), widened(shrinks) {
    if (widened) {
      tapWeights.resize(std::size_t(256) * taps);
      fillTapTable(tapWeights.data(), c.mode == kFilterLinear ? TapKernel::Tent : TapKernel::CubicVertical,
                   c.srcH, c.dstH, taps);
      normaliseTapTable(tapWeights.data(), taps, FilterForm::Scalar);
    }
  }

  int32_t row(int32_t r) const { return value[std::clamp(r, 0, c.srcH - 1)]; }

  int32_t at(int32_t y) const {
    const int32_t step = ringStep(c.srcH, c.dstH);
    const int32_t pos = y * step, whole = pos >> 16, phase = pos >> 8 & 0xFF;
    // Window entry j holds row whole + 1 - taps/2 + j.
    auto entry = [&](int32_t j) { return row(whole + 1 - taps / 2 + j); };
    if (c.mode == kFilterLinear && !widened)
      return (entry(0) * (256 - phase) + entry(1) * phase) >> 8;
    const bool packed = arithmetic.filters == FilterForm::Packed;
    if (packed && step == 0x20000 && c.mode == kFilterCubic) {
      // The exact 2:1 cubic: -1, 0, 5, 8, 5, 0, -1 sixteenths on entries 0 to 6.
      const int32_t sum = 8 * entry(3) + 5 * (entry(2) + entry(4)) - (entry(0) + entry(6));
      return std::clamp((sum + 4) >> 4, 0, 255);
    }
    int32_t sum = 0;
    for (int32_t j = 0; j < taps; ++j)
      sum += (widened ? tapWeights[phase * taps + j] : cubic.scalar[4 * phase + j]) * entry(j);
    // The widened kernels round in both forms; the scalar cubic truncates.
    return packed || widened ? std::clamp((sum + 8192) >> 14, 0, 255)
                             : std::clamp(sum, 0, 0x3FFFFF) >> 14;
  }
};

// Source and picture in views with padded rows, the source bottom-up, so a
// driver that ignored either stride would show.
TEST_P(RingWindowTest, WindowHoldsRowsAroundThePosition) {
  const VerticalCase& c = GetParam();
  const int32_t width = 32, srcPad = 3, dstPad = 5;
  std::vector<int32_t> value(c.srcH);
  for (int32_t r = 0; r < c.srcH; ++r) value[r] = (r * 37 + 11) % 200 + 20;
  std::vector<uint32_t> src(std::size_t(width + srcPad) * c.srcH, 0xC0FFEEu);
  const DestinationView rows{reinterpret_cast<uint8_t*>(src.data() + (width + srcPad) * (c.srcH - 1)),
                             -std::ptrdiff_t(width + srcPad) * 4, width, c.srcH};
  for (int32_t r = 0; r < c.srcH; ++r) std::fill_n(rows.row(r), width, grey(value[r]));
  const SourceView source{rows.pixels, rows.stride, width, c.srcH};

  // Bands: the whole frame, then three bands each in row buffers of its own.
  const int32_t third = c.dstH / 3;
  const std::vector<std::vector<int32_t>> bandings = {{0, c.dstH},
                                                      {0, third, 2 * third + 1, c.dstH}};
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : test_support::everyArithmetic()) {
      EngineConfig config;
      config.picture = {0, 0, width, c.dstH};
      config.mode = c.mode;
      config.sourceWidth = width;
      config.sourceHeight = c.srcH;
      config.kernels = set;
      config.arithmetic = a;
      ResizeEngine engine;
      ASSERT_TRUE(setupEngine(engine, config));
      const WindowModel model(c, value, a, engine.vTapCount, engine.vTapTable != nullptr);
      for (const std::vector<int32_t>& bands : bandings) {
        std::vector<uint32_t> dst(std::size_t(width + dstPad) * c.dstH, 0xDEADBEEF);
        const DestinationView picture{reinterpret_cast<uint8_t*>(dst.data()),
                                      std::ptrdiff_t(width + dstPad) * 4, width, c.dstH};
        for (std::size_t b = 0; b + 1 < bands.size(); ++b) {
          RowBuffers buffers;
          ASSERT_TRUE(allocateRowBuffers(engine, buffers));
          runRingRows(engine, buffers.ring.get(), source, picture, bands[b], bands[b + 1]);
        }
        const std::string what = std::string(set->name) + " " + test_support::nameOf(a) + ", " +
                                 std::to_string(bands.size() - 1) + " band(s)";
        for (int32_t y = 0; y < c.dstH; ++y) {
          const uint32_t* out = picture.row(y);
          const uint32_t expected = grey(model.at(y));
          for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(out[x] & 0xFFFFFF, expected) << what << ", picture row " << y << " pixel " << x;
          for (int32_t x = width; x < width + dstPad; ++x)
            ASSERT_EQ(out[x], 0xDEADBEEF) << what << ", padding after picture row " << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, RingWindowTest,
    ::testing::Values(VerticalCase{"linear_ring_of_2", kFilterLinear, 20, 47},
                      VerticalCase{"linear_480_to_240_tent", kFilterLinear, 480, 240},
                      VerticalCase{"linear_90_to_40_tent", kFilterLinear, 90, 40},
                      VerticalCase{"cubic_240_to_480", kFilterCubic, 240, 480},
                      VerticalCase{"cubic_equal", kFilterCubic, 40, 40},
                      VerticalCase{"cubic_480_to_240_half_size", kFilterCubic, 480, 240},
                      VerticalCase{"cubic_90_to_40", kFilterCubic, 90, 40},
                      VerticalCase{"cubic_1000_to_16", kFilterCubic, 1000, 16},
                      VerticalCase{"cubic_3_rows", kFilterCubic, 3, 16}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmar
