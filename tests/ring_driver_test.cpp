// SPDX-License-Identifier: MIT
// Which source rows and pixels a frame's rows combine, through the
// reentrant API in the engine geometry: every picture row of the linear and
// cubic filters from the source rows around its vertical position, from the
// top of the frame or from the first row of any band; rows across of every
// range the filters split them into; and the fixed cubic's enlargements
// spread end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/weight_tables.h"
#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "support/weight_formulas.h"
#include "zelmar/zelmar.h"

namespace zelmar {
namespace {

using test_support::Content;
using test_support::Frame;
using test_support::kFrameCanary;
using test_support::makeSource;
using test_support::OwnedScaler;
using test_support::RowLayout;
using test_support::sameFrame;

constexpr int32_t kArithmetics[] = {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR,
                                    ZELMAR_ARITHMETIC_SCALAR_INTEGER};

const char* arithmeticName(int32_t arithmetic) {
  return arithmetic == ZELMAR_ARITHMETIC_PACKED   ? "packed"
         : arithmetic == ZELMAR_ARITHMETIC_SCALAR ? "scalar"
                                                  : "scalar-integer";
}

reference::FrameSettings settingsOf(reference::Filter filter, int32_t dw, int32_t dh,
                                    reference::Geometry geometry, int32_t arithmetic) {
  reference::FrameSettings s;
  s.filter = filter;
  s.activeWidth = dw;
  s.activeHeight = dh;
  s.geometry = geometry;
  s.arithmetic = test_support::modelArithmetic(arithmetic);
  return s;
}

// ---------------------------------------------------------------------------
// The vertical window.

// Sources whose rows are flat and distinct, at equal widths, where every
// horizontal filter gives each row back exactly (the cubic's phase 128 sums
// to 16384, the linear blend of equal pixels is the pixel): each picture row
// then shows which source rows its vertical taps held.
struct VerticalCase {
  const char* name;
  int32_t filter;  // ZELMAR_FILTER_LINEAR or _CUBIC
  int32_t srcH, dstH;
};

void PrintTo(const VerticalCase& c, std::ostream* os) { *os << c.name; }

class RingWindowTest : public ::testing::TestWithParam<VerticalCase> {};

uint32_t grey(int32_t v) { return uint32_t(v) * 0x010101u; }

// The value a picture row should have, from the source rows' values, with
// weights the test builds itself for the 4-tap cubic and the weight-table
// builders (checked on their own elsewhere) for the widened kernels, over
// the model's tap counts. Row y sits at y x step, 16.16, in the engine
// geometry.
struct WindowModel {
  const VerticalCase& c;
  const std::vector<int32_t>& value;
  bool packed;    // the packed filter form
  bool widened;   // the height shrinks: a widened kernel
  int32_t taps;
  std::vector<int32_t> tapWeights;
  CubicTable cubic = test_support::cubicTableFromFormula();

  WindowModel(const VerticalCase& vc, const std::vector<int32_t>& v, int32_t arithmetic)
      : c(vc),
        value(v),
        packed(arithmetic == ZELMAR_ARITHMETIC_PACKED),
        widened(vc.srcH > vc.dstH) {
    const bool linear = c.filter == ZELMAR_FILTER_LINEAR;
    const reference::Filter filter = linear ? reference::Filter::Linear : reference::Filter::Cubic;
    taps = widened ? reference::widenedTapCount(filter, c.srcH, c.dstH) : (linear ? 2 : 4);
    if (widened) {
      tapWeights.resize(std::size_t(256) * taps);
      fillTapTable(tapWeights.data(), linear ? TapKernel::Tent : TapKernel::CubicVertical, c.srcH,
                   c.dstH, taps);
      normaliseTapTable(tapWeights.data(), taps, FilterForm::Scalar);
    }
  }

  int32_t row(int32_t r) const { return value[std::clamp(r, 0, c.srcH - 1)]; }

  int32_t at(int32_t y) const {
    const int32_t step = int32_t(int64_t(c.srcH) * 65536 / c.dstH);
    const int32_t pos = y * step, whole = pos >> 16, phase = pos >> 8 & 0xFF;
    // Tap j takes row whole + 1 - taps/2 + j.
    auto entry = [&](int32_t j) { return row(whole + 1 - taps / 2 + j); };
    if (c.filter == ZELMAR_FILTER_LINEAR && !widened)
      return (entry(0) * (256 - phase) + entry(1) * phase) >> 8;
    if (packed && step == 0x20000 && c.filter == ZELMAR_FILTER_CUBIC) {
      // The exact 2:1 cubic: -1, 0, 5, 8, 5, 0, -1 sixteenths on taps 0 to 6.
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

// The source bottom-up with padded rows and the picture in padded rows, so
// that a frame ignoring either stride would show; on one thread, in three
// bands, and in bands of one row each (every band filling its window
// afresh), each band in row buffers of its own; with every kernel set.
TEST_P(RingWindowTest, WindowHoldsRowsAroundThePosition) {
  const VerticalCase& c = GetParam();
  const int32_t width = 32, srcPad = 3, dstPad = 5;
  std::vector<int32_t> value(c.srcH);
  for (int32_t r = 0; r < c.srcH; ++r) value[r] = (r * 37 + 11) % 200 + 20;
  Frame source(width, c.srcH, -std::ptrdiff_t(width + srcPad), 0xC0FFEEu);
  for (int32_t r = 0; r < c.srcH; ++r) std::fill_n(source.row(r), width, grey(value[r]));

  for (const PackedKernels* set : availablePackedKernels()) {
    for (int32_t arithmetic : kArithmetics) {
      const WindowModel model(c, value, arithmetic);
      for (int32_t threads : {1, 3, std::min(c.dstH, ZELMAR_MAX_THREADS)}) {
        ZelmarOptions o;
        zelmarInitOptions(&o);
        o.filter = c.filter;
        o.arithmetic = arithmetic;
        o.geometry = ZELMAR_GEOMETRY_ENGINE;
        o.threads = threads;
        const OwnedScaler scaler = test_support::makeScaler(width, c.dstH, width, c.srcH, o, set);
        ASSERT_TRUE(scaler);
        Frame picture(width, c.dstH, width + dstPad, 0xDEADBEEFu);
        ASSERT_EQ(test_support::scaleFrame(scaler.get(), source, picture), ZELMAR_OK);
        const std::string what = std::string(set->name) + " " + arithmeticName(arithmetic) +
                                 ", " + std::to_string(threads) + " thread(s)";
        for (int32_t y = 0; y < c.dstH; ++y) {
          const uint32_t* out = picture.row(y);
          const uint32_t expected = grey(model.at(y));
          for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(out[x] & 0xFFFFFF, expected)
                << what << ", picture row " << y << " pixel " << x;
          if (y + 1 < c.dstH) {
            for (int32_t x = width; x < width + dstPad; ++x)
              ASSERT_EQ(out[x], 0xDEADBEEFu) << what << ", padding after picture row " << y;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, RingWindowTest,
    ::testing::Values(VerticalCase{"linear_ring_of_2", ZELMAR_FILTER_LINEAR, 20, 47},
                      VerticalCase{"linear_480_to_240_tent", ZELMAR_FILTER_LINEAR, 480, 240},
                      VerticalCase{"linear_90_to_40_tent", ZELMAR_FILTER_LINEAR, 90, 40},
                      VerticalCase{"cubic_240_to_480", ZELMAR_FILTER_CUBIC, 240, 480},
                      VerticalCase{"cubic_equal", ZELMAR_FILTER_CUBIC, 40, 40},
                      VerticalCase{"cubic_480_to_240_half_size", ZELMAR_FILTER_CUBIC, 480, 240},
                      VerticalCase{"cubic_90_to_40", ZELMAR_FILTER_CUBIC, 90, 40},
                      VerticalCase{"cubic_1000_to_16", ZELMAR_FILTER_CUBIC, 1000, 16},
                      VerticalCase{"cubic_3_rows", ZELMAR_FILTER_CUBIC, 3, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rows across.

// Widths whose rows split into left edge, packed middle and right edge
// ranges of every shape: middles of hundreds of pixels, none at all (3 to
// 16), edges of one pixel and of several (the 8-tap 2:1 and 3:2 shrinks),
// the fixed cubic's end-to-end step, the linear filter's last pixel copied.
// Eight rows doubled, so every vertical tap reads whole rows. Each frame is
// the model's in both geometries, every arithmetic and every kernel set.
TEST(RowsAcross, EveryRangeSplitMatchesTheModel) {
  struct Case {
    reference::Filter filter;
    int32_t sw, dw;
  };
  using reference::Filter;
  const Case cases[] = {
      {Filter::Cubic, 1280, 640}, {Filter::Cubic, 320, 640},      {Filter::Cubic, 640, 640},
      {Filter::Cubic, 3, 16},     {Filter::Cubic, 720, 480},      {Filter::FixedCubic, 320, 640},
      {Filter::FixedCubic, 3, 16}, {Filter::Linear, 320, 640},    {Filter::Linear, 640, 640},
      {Filter::Linear, 1, 16},    {Filter::Linear, 1280, 640},   {Filter::Linear, 1920, 640},
  };
  for (const Case& c : cases) {
    const Frame source = makeSource(c.sw, 8, c.sw, Content::Noise, uint32_t(c.sw + c.dw));
    for (reference::Geometry geometry :
         {reference::Geometry::Engine, reference::Geometry::Centred}) {
      for (int32_t arithmetic : kArithmetics) {
        const reference::FrameSettings s = settingsOf(c.filter, c.dw, 16, geometry, arithmetic);
        const Frame expected =
            test_support::modelFrame(s, source, Frame(c.dw, 16, c.dw, kFrameCanary));
        for (const PackedKernels* set : availablePackedKernels()) {
          const OwnedScaler scaler = test_support::makeScaler(
              c.dw, 16, c.sw, 8, test_support::optionsFor(s, arithmetic), set);
          ASSERT_TRUE(scaler);
          Frame out(c.dw, 16, c.dw, kFrameCanary);
          ASSERT_EQ(test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
          EXPECT_TRUE(sameFrame(expected, out))
              << int(c.filter) << " " << c.sw << " -> " << c.dw << ", "
              << (geometry == reference::Geometry::Centred ? "centred" : "engine geometry") << ", "
              << arithmeticName(arithmetic) << ", " << set->name;
        }
      }
    }
  }
}

// The fixed cubic enlarges end to end in the engine geometry: at steps of
// exactly 1/q of a source pixel (source n - 1 pixels over destination
// q (n - 1)), pixel q k and row q k sit on source pixel k and row k at phase
// 0, the last on the last, and copy them; every byte, in every arithmetic.
TEST(RowsAcross, FixedCubicEnlargementsEndOnTheLastSourcePixel) {
  struct Case {
    int32_t src, dst, q;
  };
  const Case cases[] = {{16, 31, 2}, {5, 17, 4}, {9, 33, 4}};
  for (const Case& c : cases) {
    const Frame source = makeSource(c.src, c.src, c.src, Content::Noise, uint32_t(c.dst));
    for (int32_t arithmetic : kArithmetics) {
      ZelmarOptions o;
      zelmarInitOptions(&o);
      o.filter = ZELMAR_FILTER_FIXED_CUBIC;
      o.geometry = ZELMAR_GEOMETRY_ENGINE;
      o.arithmetic = arithmetic;
      const OwnedScaler scaler = test_support::makeScaler(c.dst, c.dst, c.src, c.src, o);
      ASSERT_TRUE(scaler);
      Frame out(c.dst, c.dst, c.dst, kFrameCanary);
      ASSERT_EQ(test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
      for (int32_t j = 0; j < c.src; ++j)
        for (int32_t i = 0; i < c.src; ++i)
          ASSERT_EQ(out.row(c.q * j)[c.q * i], source.row(j)[i])
              << c.src << " -> " << c.dst << ", " << arithmeticName(arithmetic) << ", pixel " << i
              << "," << j;
    }
  }
}

}  // namespace
}  // namespace zelmar
