// SPDX-License-Identifier: MIT
// What making a scaler chooses for each filter and ratio, seen from outside:
// the frames of the ratios that change the kernels, tables and row buffers
// a scaler holds (on one thread and in bands with buffers of their own),
// the rows a further band keeps as zelmarMemoryNeeded counts them, and the
// sizes refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/reference_model.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using reference::Filter;
using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::OwnedScaler;
using zelmar::test_support::sameFrame;

const char* filterName(Filter filter) {
  switch (filter) {
    case Filter::Nearest: return "nearest";
    case Filter::Bilinear: return "bilinear";
    case Filter::FixedCubic: return "fixedCubic";
    case Filter::Linear: return "linear";
    case Filter::Cubic: return "cubic";
  }
  return "unknown";
}

constexpr Filter kEveryFilter[] = {Filter::Nearest, Filter::Bilinear, Filter::FixedCubic,
                                   Filter::Linear, Filter::Cubic};
constexpr reference::Geometry kGeometries[] = {reference::Geometry::Engine,
                                               reference::Geometry::Centred};
constexpr int32_t kArithmetics[] = {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR,
                                    ZELMAR_ARITHMETIC_SCALAR_INTEGER};

reference::FrameSettings settingsOf(Filter filter, int32_t dw, int32_t dh,
                                    reference::Geometry geometry, int32_t arithmetic) {
  reference::FrameSettings s;
  s.filter = filter;
  s.activeWidth = dw;
  s.activeHeight = dh;
  s.geometry = geometry;
  s.fourthByte = reference::FourthByte::Channel;
  s.arithmetic = zelmar::test_support::modelArithmetic(arithmetic);
  return s;
}

// ---------------------------------------------------------------------------
// Frames at the ratios that decide what a scaler holds.

struct RatioCase {
  Filter filter;
  int32_t sw, sh, dw, dh;
};

void PrintTo(const RatioCase& c, std::ostream* os) {
  *os << filterName(c.filter) << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
}

class RatioTest : public ::testing::TestWithParam<RatioCase> {};

// Each ratio's widened kernels (their tap counts following the ratio, the
// exact 2:1 with fixed kernels), the fixed cubic's table and rows, odd
// picture widths in ring rows of pairs of pixels: every frame is the
// model's, in both geometries and every arithmetic, from one thread and
// from three bands each in row buffers of its own (AddressSanitizer sees
// any buffer or table too short for what the frame reads).
TEST_P(RatioTest, FramesMatchTheModelOnOneThreadAndInBands) {
  const RatioCase& c = GetParam();
  const Frame first = makeSource(c.sw, c.sh, c.sw, Content::Noise, uint32_t(c.sw * 7 + c.sh));
  const Frame second = makeSource(c.sw, c.sh, c.sw, Content::Blocks, uint32_t(c.sh * 5 + c.sw));
  for (reference::Geometry geometry : kGeometries) {
    for (int32_t arithmetic : kArithmetics) {
      const reference::FrameSettings s = settingsOf(c.filter, c.dw, c.dh, geometry, arithmetic);
      const Frame expectedFirst =
          zelmar::test_support::modelFrame(s, first, Frame(c.dw, c.dh, c.dw, kFrameCanary));
      const Frame expectedSecond =
          zelmar::test_support::modelFrame(s, second, Frame(c.dw, c.dh, c.dw, kFrameCanary));
      for (int32_t threads : {1, 3}) {
        const std::string what = std::string(filterName(c.filter)) + " " + std::to_string(c.sw) +
                                 "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) +
                                 "x" + std::to_string(c.dh) +
                                 (geometry == reference::Geometry::Centred ? ", centred"
                                                                           : ", engine geometry") +
                                 ", arithmetic " + std::to_string(arithmetic) + ", " +
                                 std::to_string(threads) + " thread(s)";
        const OwnedScaler scaler = zelmar::test_support::makeScaler(
            c.dw, c.dh, c.sw, c.sh, zelmar::test_support::optionsFor(s, arithmetic, threads));
        ASSERT_TRUE(scaler) << what;
        // A second frame of other content: nothing the first left in the
        // scaler's rows may show in it.
        Frame out(c.dw, c.dh, c.dw, kFrameCanary);
        ASSERT_EQ(zelmar::test_support::scaleFrame(scaler.get(), first, out), ZELMAR_OK) << what;
        EXPECT_TRUE(sameFrame(expectedFirst, out)) << what;
        Frame again(c.dw, c.dh, c.dw, kFrameCanary);
        ASSERT_EQ(zelmar::test_support::scaleFrame(scaler.get(), second, again), ZELMAR_OK);
        EXPECT_TRUE(sameFrame(expectedSecond, again)) << what << ", second frame";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RatioTest,
    ::testing::Values(RatioCase{Filter::Nearest, 160, 120, 320, 240},
                      RatioCase{Filter::Bilinear, 160, 120, 320, 240},
                      RatioCase{Filter::FixedCubic, 160, 120, 320, 240},
                      RatioCase{Filter::FixedCubic, 320, 240, 160, 120},
                      RatioCase{Filter::FixedCubic, 50, 25, 101, 50},
                      RatioCase{Filter::Linear, 160, 120, 320, 240},
                      RatioCase{Filter::Linear, 240, 60, 80, 60},
                      RatioCase{Filter::Linear, 160, 120, 80, 60},
                      RatioCase{Filter::Linear, 80, 240, 161, 120},
                      RatioCase{Filter::Cubic, 160, 120, 80, 60},
                      RatioCase{Filter::Cubic, 160, 120, 320, 240},
                      RatioCase{Filter::Cubic, 320, 60, 160, 120},
                      RatioCase{Filter::Cubic, 90, 60, 60, 60},
                      RatioCase{Filter::Cubic, 641, 20, 640, 20},
                      RatioCase{Filter::Cubic, 64, 1000, 64, 16},
                      RatioCase{Filter::Cubic, 101, 50, 101, 50}),
    [](const auto& info) {
      const RatioCase& c = info.param;
      return std::string(filterName(c.filter)) + "_" + std::to_string(c.sw) + "x" +
             std::to_string(c.sh) + "_to_" + std::to_string(c.dw) + "x" + std::to_string(c.dh);
    });

// ---------------------------------------------------------------------------
// The memory of a further band.

uint64_t memoryNeeded(int32_t dw, int32_t dh, int32_t sw, int32_t sh, const ZelmarOptions& o) {
  uint64_t bytes = 0;
  EXPECT_EQ(zelmarMemoryNeeded(dw, dh, sw, sh, &o, &bytes), ZELMAR_OK);
  return bytes;
}

// What one more thread sharing the frame adds to zelmarMemoryNeeded.
uint64_t furtherBandBytes(int32_t dw, int32_t dh, int32_t sw, int32_t sh, ZelmarOptions o) {
  o.threads = 1;
  const uint64_t one = memoryNeeded(dw, dh, sw, sh, o);
  o.threads = 2;
  return memoryNeeded(dw, dh, sw, sh, o) - one;
}

// Each band keeps rows of the picture's width of its own: none for the
// nearest filter and the bilinear stretch, four for the fixed cubic, and
// for the linear and cubic filters one for every vertical tap (2 and 4
// where the height is not shrunk, about 2 and 4 x source height / picture
// height where it is). The rows hold a byte per colour, or, where the
// centred packed 4-tap cubic enlarges the height and does not shrink the
// width, 16 bits (12.4 fixed point). So what a further thread adds, less
// what it adds for the nearest filter at the same sizes, is that many rows
// of width x 4 (or 8) bytes, give or take a pixel and a few pointers a row:
// a scaler that kept more rows than its taps, or rows for every source row,
// would show here long before its memory ran out.
TEST(EngineSetup, FurtherBandsKeepARowForEveryVerticalTap) {
  struct Case {
    Filter filter;
    int32_t sw, sh, dw, dh;
    reference::Geometry geometry;
    int32_t arithmetic;
  };
  using reference::Geometry;
  constexpr int32_t kPacked = ZELMAR_ARITHMETIC_PACKED, kScalar = ZELMAR_ARITHMETIC_SCALAR;
  const Case cases[] = {
      {Filter::Bilinear, 320, 240, 640, 480, Geometry::Engine, kPacked},
      {Filter::FixedCubic, 320, 240, 640, 480, Geometry::Engine, kPacked},
      {Filter::FixedCubic, 1280, 960, 641, 480, Geometry::Centred, kPacked},
      {Filter::FixedCubic, 320, 240, 641, 480, Geometry::Centred, kPacked},  // 12.4 rows
      {Filter::Linear, 320, 240, 640, 480, Geometry::Engine, kPacked},
      {Filter::Linear, 1920, 480, 640, 480, Geometry::Centred, kPacked},
      {Filter::Linear, 1280, 960, 640, 480, Geometry::Engine, kScalar},
      {Filter::Linear, 320, 960, 641, 480, Geometry::Centred, kPacked},
      {Filter::Cubic, 320, 240, 640, 480, Geometry::Engine, kPacked},
      {Filter::Cubic, 320, 240, 640, 480, Geometry::Centred, kPacked},  // 12.4 rows
      {Filter::Cubic, 320, 240, 640, 480, Geometry::Centred, kScalar},
      {Filter::Cubic, 1280, 960, 640, 480, Geometry::Engine, kPacked},
      {Filter::Cubic, 1280, 240, 640, 480, Geometry::Centred, kPacked},
      {Filter::Cubic, 720, 480, 480, 480, Geometry::Centred, kPacked},
      {Filter::Cubic, 640, 1000, 640, 16, Geometry::Engine, kScalar},
      {Filter::Cubic, 101, 50, 101, 50, Geometry::Engine, kPacked},
      {Filter::Cubic, 32767, 4000, 4001, 16, Geometry::Centred, kPacked},
  };
  for (const Case& c : cases) {
    const reference::FrameSettings s = settingsOf(c.filter, c.dw, c.dh, c.geometry, c.arithmetic);
    const ZelmarOptions o = zelmar::test_support::optionsFor(s, c.arithmetic);
    ZelmarOptions nearest = o;
    nearest.filter = ZELMAR_FILTER_NEAREST;
    const uint64_t rowBytes = furtherBandBytes(c.dw, c.dh, c.sw, c.sh, o) -
                              furtherBandBytes(c.dw, c.dh, c.sw, c.sh, nearest);
    const bool shrinks = c.sh > c.dh;
    int64_t rows = 0;
    if (c.filter == Filter::FixedCubic) rows = 4;
    const int64_t taps = shrinks ? reference::widenedTapCount(c.filter, c.sh, c.dh) : 0;
    if (c.filter == Filter::Linear) rows = shrinks ? taps : 2;
    if (c.filter == Filter::Cubic) rows = shrinks ? taps : 4;
    const bool fourTapCubic =
        c.filter == Filter::FixedCubic || (c.filter == Filter::Cubic && c.sw <= c.dw);
    const bool wide = fourTapCubic && c.geometry == Geometry::Centred && c.arithmetic == kPacked &&
                      c.dh > c.sh && c.sw <= c.dw;
    const int64_t bytesPerPixel = wide ? 8 : 4;
    const std::string what = std::string(filterName(c.filter)) + " " + std::to_string(c.sw) + "x" +
                             std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                             std::to_string(c.dh) + ", " + std::to_string(rows) + " rows" +
                             (wide ? " of 12.4 pixels" : "");
    EXPECT_GE(int64_t(rowBytes), rows * c.dw * bytesPerPixel) << what;
    EXPECT_LE(int64_t(rowBytes), rows * ((c.dw + 1) * bytesPerPixel + 16)) << what;
  }
}

// ---------------------------------------------------------------------------
// Refusals.

std::string nameOf(Filter filter, int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  return std::string(filterName(filter)) + " " + std::to_string(sw) + "x" + std::to_string(sh) +
         " -> " + std::to_string(dw) + "x" + std::to_string(dh);
}

// zelmarCreate gives the code (and on a refusal no scaler), and
// zelmarMemoryNeeded gives the same code without allocating, with 0 bytes
// when refused.
void expectCode(int32_t dw, int32_t dh, int32_t sw, int32_t sh, const ZelmarOptions& o,
                ZelmarError code, const std::string& what) {
  ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(uintptr_t(0x40));  // must be overwritten
  EXPECT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &scaler), code) << what;
  if (code != ZELMAR_OK) {
    EXPECT_EQ(scaler, nullptr) << what;
  }
  zelmarDestroy(scaler);
  uint64_t bytes = 1;
  EXPECT_EQ(zelmarMemoryNeeded(dw, dh, sw, sh, &o, &bytes), code) << what;
  EXPECT_EQ(bytes == 0, code != ZELMAR_OK) << what;
}

// The picture is 1 to 32767 pixels in each direction in the centred
// geometry and 16 to 32767 in the engine's, in every filter, whether the
// destination or the picture options make it so.
TEST(EngineSetup, RefusesPictureSizesOutsideTheLimits) {
  struct Case {
    int32_t dw, dh, pictureWidth, pictureHeight;
    ZelmarError centred, engine;
  };
  constexpr ZelmarError kRefused = ZELMAR_ERROR_DESTINATION_SIZE;
  constexpr ZelmarError kOk = ZELMAR_OK;
  const Case cases[] = {
      {15, 16, 0, 0, kOk, kRefused},        {16, 15, 0, 0, kOk, kRefused},
      {1, 1, 0, 0, kOk, kRefused},          {1, 64, 0, 0, kOk, kRefused},
      {0, 64, 0, 0, kRefused, kRefused},    {-16, 64, 0, 0, kRefused, kRefused},
      {16, 16, 0, 0, kOk, kOk},             {32767, 16, 0, 0, kOk, kOk},
      {32768, 16, 0, 0, kRefused, kRefused}, {16, 32768, 0, 0, kRefused, kRefused},
      {64, 64, 15, 0, kOk, kRefused},       {64, 64, 0, 15, kOk, kRefused},
      {64, 64, 1, 1, kOk, kRefused},        {64, 64, 16, 16, kOk, kOk},
  };
  for (Filter filter : kEveryFilter) {
    for (reference::Geometry geometry : kGeometries) {
      const bool centred = geometry == reference::Geometry::Centred;
      for (const Case& c : cases) {
        ZelmarOptions o = zelmar::test_support::optionsFor(
            settingsOf(filter, 0, 0, geometry, ZELMAR_ARITHMETIC_PACKED), ZELMAR_ARITHMETIC_PACKED);
        o.pictureWidth = c.pictureWidth;
        o.pictureHeight = c.pictureHeight;
        const std::string what = nameOf(filter, c.dw, c.dh, 64, 64) + ", picture " +
                                 std::to_string(c.pictureWidth) + "x" +
                                 std::to_string(c.pictureHeight) +
                                 (centred ? ", centred" : ", engine geometry");
        expectCode(c.dw, c.dh, 64, 64, o, centred ? c.centred : c.engine, what);
      }
    }
  }
}

// Sources of 1 to 32767 pixels each way in the centred geometry; in the
// engine geometry at least 3 pixels wide and 3 rows high where the cubic
// does not shrink (2 rows for the linear filter, 3 pixels of width always
// for the fixed cubic). The smallest accepted ones make the model's frame.
TEST(EngineSetup, RefusesSourcesTheFiltersCannotServe) {
  struct Case {
    Filter filter;
    int32_t sw, sh;
    bool centred, engine;  // accepted in each geometry
  };
  const Case cases[] = {
      {Filter::Cubic, 0, 64, false, false},      {Filter::Cubic, 64, 0, false, false},
      {Filter::Cubic, 32768, 64, false, false},  {Filter::Cubic, 64, 32768, false, false},
      {Filter::Cubic, 32767, 64, true, true},    {Filter::Cubic, 2, 64, true, false},
      {Filter::Cubic, 3, 64, true, true},        {Filter::Cubic, 64, 2, true, false},
      {Filter::Cubic, 64, 3, true, true},        {Filter::Cubic, 1, 1, true, false},
      {Filter::Linear, 1, 64, true, true},       {Filter::Linear, 64, 1, true, false},
      {Filter::Linear, 64, 2, true, true},       {Filter::FixedCubic, 2, 64, true, false},
      {Filter::FixedCubic, 3, 1, true, true},    {Filter::FixedCubic, 1, 2, true, false},
      {Filter::Nearest, 1, 1, true, true},       {Filter::Bilinear, 1, 1, true, true},
      {Filter::Nearest, -5, 10, false, false},   {Filter::Bilinear, 10, 40000, false, false},
  };
  for (const Case& c : cases) {
    for (reference::Geometry geometry : kGeometries) {
      const bool centred = geometry == reference::Geometry::Centred;
      const bool accepted = centred ? c.centred : c.engine;
      const std::string what =
          nameOf(c.filter, 32, 32, c.sw, c.sh) + (centred ? ", centred" : ", engine geometry");
      const reference::FrameSettings s =
          settingsOf(c.filter, 32, 32, geometry, ZELMAR_ARITHMETIC_PACKED);
      const ZelmarOptions o = zelmar::test_support::optionsFor(s, ZELMAR_ARITHMETIC_PACKED);
      expectCode(32, 32, c.sw, c.sh, o, accepted ? ZELMAR_OK : ZELMAR_ERROR_SOURCE_SIZE, what);
      if (!accepted || int64_t(c.sw) * c.sh > 64 * 64) continue;
      const Frame source = makeSource(c.sw, c.sh, c.sw, Content::Noise, uint32_t(c.sw + c.sh));
      const OwnedScaler scaler = zelmar::test_support::makeScaler(32, 32, c.sw, c.sh, o);
      ASSERT_TRUE(scaler) << what;
      Frame out(32, 32, 32, kFrameCanary);
      ASSERT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK) << what;
      EXPECT_TRUE(sameFrame(
          zelmar::test_support::modelFrame(s, source, Frame(32, 32, 32, kFrameCanary)), out))
          << what;
    }
  }
}

}  // namespace
