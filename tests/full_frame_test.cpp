// SPDX-License-Identifier: MIT
// Whole frames through the reentrant API, compared pixel for pixel, canary
// border and row padding included, with the independent per-pixel model in
// tests/model, in both geometries, with every choice of fourth byte and
// arithmetic, every packed kernel set, and bands on worker threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/scaler.h"
#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
#include "support/arithmetic_sweep.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::test_support::ArithmeticOption;
using zelmar::test_support::Content;
using zelmar::test_support::contentName;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::OwnedScaler;
using zelmar::test_support::RowLayout;
using zelmar::test_support::sameFrame;

// Each filter as the options and the model name it.
struct FilterUnderTest {
  const char* name;
  int32_t option;  // a ZELMAR_FILTER_ value
  reference::Filter model;
};

constexpr FilterUnderTest kFilters[] = {
    {"Nearest", ZELMAR_FILTER_NEAREST, reference::Filter::Nearest},
    {"Bilinear", ZELMAR_FILTER_BILINEAR, reference::Filter::Bilinear},
    {"FixedCubic", ZELMAR_FILTER_FIXED_CUBIC, reference::Filter::FixedCubic},
    {"Linear", ZELMAR_FILTER_LINEAR, reference::Filter::Linear},
    {"Cubic", ZELMAR_FILTER_CUBIC, reference::Filter::Cubic},
};
const FilterUnderTest& filterOf(reference::Filter model) {
  for (const FilterUnderTest& f : kFilters)
    if (f.model == model) return f;
  return kFilters[0];
}

// Every ZELMAR_ARITHMETIC_ value, and the one of a value.
const std::vector<ArithmeticOption> kEveryArithmetic =
    zelmar::test_support::everyArithmeticOption();
const ArithmeticOption& arithmeticOf(int32_t value) {
  for (const ArithmeticOption& a : kEveryArithmetic)
    if (a.value == value) return a;
  return kEveryArithmetic[0];
}

// Where the picture samples the source and what its fourth byte holds.
struct Mode {
  reference::Geometry geometry = reference::Geometry::Engine;
  reference::FourthByte fourthByte = reference::FourthByte::Engine;
};

// What the original functions make.
constexpr Mode kEngineMode{};
constexpr Mode kCentredChannel{reference::Geometry::Centred, reference::FourthByte::Channel};

constexpr Mode kEveryMode[] = {
    {reference::Geometry::Engine, reference::FourthByte::Engine},
    {reference::Geometry::Engine, reference::FourthByte::Channel},
    {reference::Geometry::Engine, reference::FourthByte::Opaque},
    {reference::Geometry::Centred, reference::FourthByte::Engine},
    {reference::Geometry::Centred, reference::FourthByte::Channel},
    {reference::Geometry::Centred, reference::FourthByte::Opaque},
};

const char* geometryName(reference::Geometry g) {
  return g == reference::Geometry::Centred ? "CentredGeometry" : "EngineGeometry";
}
const char* fourthByteName(reference::FourthByte b) {
  switch (b) {
    case reference::FourthByte::Engine: return "EngineFourthByte";
    case reference::FourthByte::Channel: return "ChannelFourthByte";
    case reference::FourthByte::Opaque: return "OpaqueFourthByte";
  }
  return "?";
}
std::string modeName(const Mode& m) {
  return std::string(geometryName(m.geometry)) + "_" + fourthByteName(m.fourthByte);
}
void PrintTo(const Mode& m, std::ostream* os) { *os << modeName(m); }

int32_t geometryOption(reference::Geometry g) {
  return g == reference::Geometry::Centred ? ZELMAR_GEOMETRY_CENTRED : ZELMAR_GEOMETRY_ENGINE;
}
int32_t fourthByteOption(reference::FourthByte b) {
  switch (b) {
    case reference::FourthByte::Channel: return ZELMAR_FOURTH_BYTE_CHANNEL;
    case reference::FourthByte::Opaque: return ZELMAR_FOURTH_BYTE_OPAQUE;
    case reference::FourthByte::Engine: break;
  }
  return ZELMAR_FOURTH_BYTE_ENGINE;
}

// The sizes of a frame: the picture is width pixels wide and, unless
// pictureHeight says otherwise, height rows high or, letterboxed, the
// first release's aspect of width x height; it lies in a destination of
// its own size or larger, at the top left or, letterboxed, centred.
struct Sizes {
  int32_t srcWidth = 0, srcHeight = 0;
  int32_t width = 0, height = 0;
  int32_t pictureHeight = 0;  // when not 0, the picture's height
  bool letterbox = false;
  double aspect = 0.0;
  int32_t dstWidth = 0, dstHeight = 0;  // the destination, at least width x height
  int32_t srcPad = 0, dstPad = 0;       // pixels after each row
  uint32_t fillColour = 0;              // red in byte 0, as the model takes it

  int32_t activeHeight() const {
    if (pictureHeight) return pictureHeight;
    return letterbox ? reference::letterboxHeight(width, height, aspect) : height;
  }
};

// Whether a scaler serves this filter at these sizes: a 16 x 16 picture
// at least, and sources wide and high enough for the taps that the
// filter's edge ranges and ring fill read.
bool filterServes(reference::Filter filter, const Sizes& g) {
  const int32_t ah = g.activeHeight();
  if (g.width < 16 || ah < 16) return false;
  const bool shrinkW = g.srcWidth > g.width, shrinkH = g.srcHeight > ah;
  switch (filter) {
    case reference::Filter::FixedCubic: return g.srcWidth >= 3;
    case reference::Filter::Linear: return shrinkH || g.srcHeight >= 2;
    case reference::Filter::Cubic:
      return (shrinkW || g.srcWidth >= 3) && (shrinkH || g.srcHeight >= 3);
    default: return true;
  }
}

std::string describe(reference::Filter filter, const Sizes& g, const Mode& mode,
                     const ArithmeticOption& a, const char* kernels, Content content) {
  char text[480];
  std::snprintf(text, sizeof text,
                "%s filter, %s, source %dx%d (pad %d) -> %dx%d%s (aspect %.4f, picture height "
                "%d) in a %dx%d destination (pad %d), fill 0x%08X, arithmetic %s, kernels %s, %s",
                filterOf(filter).name, modeName(mode).c_str(), g.srcWidth, g.srcHeight, g.srcPad,
                g.width, g.height, g.letterbox ? " letterboxed" : "", g.aspect, g.activeHeight(),
                g.dstWidth, g.dstHeight, g.dstPad, g.fillColour,
                a.name, kernels, contentName(content));
  return text;
}

Frame makeDestination(const Sizes& g) {
  return Frame(g.dstWidth, g.dstHeight, g.dstWidth + g.dstPad, kFrameCanary);
}

reference::FrameSettings modelSettings(reference::Filter filter, const Sizes& g,
                                       const ArithmeticOption& a, const Mode& mode) {
  reference::FrameSettings settings;
  settings.filter = filter;
  settings.activeWidth = g.width;
  settings.activeHeight = g.activeHeight();
  settings.letterbox = g.letterbox;
  settings.fillColour = g.fillColour;
  settings.arithmetic = zelmar::test_support::modelArithmetic(a.value);
  settings.geometry = mode.geometry;
  settings.fourthByte = mode.fourthByte;
  return settings;
}

Frame modelFrame(reference::Filter filter, const Sizes& g, const ArithmeticOption& a,
                 const Mode& mode, const Frame& source) {
  return zelmar::test_support::modelFrame(modelSettings(filter, g, a, mode), source,
                                          makeDestination(g));
}

// One scaler for a filter, an arithmetic option, a mode, a kernel set (null:
// the fastest) and a thread count, with the picture of the sizes given.
class ScalerUnderTest {
 public:
  ScalerUnderTest(reference::Filter filter, const Sizes& g, const ArithmeticOption& a,
                  const Mode& mode, const zelmar::PackedKernels* kernels, int32_t threads = 0)
      : sizes_(g),
        scaler_(zelmar::test_support::makeScaler(
            g.dstWidth, g.dstHeight, g.srcWidth, g.srcHeight,
            zelmar::test_support::optionsFor(modelSettings(filter, g, a, mode), a.value, threads),
            kernels)) {}

  bool ready() const { return scaler_ != nullptr; }

  // One frame into a canary-filled destination.
  Frame frame(const Frame& source) {
    Frame out = makeDestination(sizes_);
    EXPECT_EQ(zelmar::test_support::scaleFrame(scaler_.get(), source, out), ZELMAR_OK);
    return out;
  }

 private:
  Sizes sizes_;
  OwnedScaler scaler_;
};

// The frame under every given choice of arithmetic with every packed kernel
// set this CPU runs, then one more frame of other content through the same
// scaler, which must not depend on anything the first frame left in it.
void expectEveryVariantMatches(reference::Filter filter, const Sizes& g, const Mode& mode,
                               Content content, uint32_t seed,
                               const std::vector<ArithmeticOption>& arithmetics) {
  const Frame first = makeSource(g.srcWidth, g.srcHeight, g.srcWidth + g.srcPad, content, seed);
  const Content otherContent = content == Content::Blocks ? Content::Noise : Content::Blocks;
  const Frame second =
      makeSource(g.srcWidth, g.srcHeight, g.srcWidth + g.srcPad, otherContent, seed ^ 0x5EEDu);
  for (const ArithmeticOption& a : arithmetics) {
    const Frame expectedFirst = modelFrame(filter, g, a, mode, first);
    const Frame expectedSecond = modelFrame(filter, g, a, mode, second);
    for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels()) {
      ScalerUnderTest scaler(filter, g, a, mode, kernels);
      ASSERT_TRUE(scaler.ready()) << describe(filter, g, mode, a, kernels->name, content);
      EXPECT_TRUE(sameFrame(expectedFirst, scaler.frame(first)))
          << describe(filter, g, mode, a, kernels->name, content);
      EXPECT_TRUE(sameFrame(expectedSecond, scaler.frame(second)))
          << describe(filter, g, mode, a, kernels->name, otherContent) << ", second frame";
    }
  }
}

// ---------------------------------------------------------------------------
// The model against hand-worked values. These pin the model itself down, so
// that agreement between it and the library means something.

reference::FrameSettings settingsFor(reference::Filter filter, int32_t w, int32_t h,
                                     reference::FilterArithmetic filters) {
  reference::FrameSettings s;
  s.filter = filter;
  s.activeWidth = w;
  s.activeHeight = h;
  s.arithmetic.filters = filters;
  return s;
}

std::vector<uint32_t> renderPlain(const reference::FrameSettings& s, const Frame& source) {
  std::vector<uint32_t> out(static_cast<std::size_t>(s.activeWidth) * s.activeHeight, kFrameCanary);
  reference::renderFrame(s, source.modelSource(),
                         {out.data(), s.activeWidth, s.activeHeight, s.activeWidth});
  return out;
}

constexpr reference::FilterArithmetic kBothFilterForms[] = {reference::FilterArithmetic::Packed,
                                                            reference::FilterArithmetic::Scalar};
constexpr reference::BlendArithmetic kEveryBlendForm[] = {
    reference::BlendArithmetic::Packed, reference::BlendArithmetic::ScalarFloat,
    reference::BlendArithmetic::ScalarInteger};

TEST(FullFrameModelTest, CubicWeightsMatchTheWorkedPhases) {
  const std::vector<int32_t> w = reference::cubicWeights();
  auto phase = [&](int f) { return std::vector<int32_t>(w.begin() + 4 * f, w.begin() + 4 * f + 4); };
  EXPECT_EQ(phase(0), (std::vector<int32_t>{0, 16384, 0, 0}));
  EXPECT_EQ(phase(1), (std::vector<int32_t>{-48, 16383, 48, 0}));
  EXPECT_EQ(phase(128), (std::vector<int32_t>{-1536, 9728, 9728, -1536}));
  EXPECT_EQ(phase(255), (std::vector<int32_t>{0, 48, 16383, -48}));
  int low = 0, high = 0;
  for (int f = 0; f < 256; ++f) {
    const int sum = w[4 * f] + w[4 * f + 1] + w[4 * f + 2] + w[4 * f + 3];
    low += sum == 16383;
    high += sum == 16385;
    if (f > 0) {
      const std::vector<int32_t> mirror = phase(256 - f);
      EXPECT_EQ(phase(f), (std::vector<int32_t>{mirror[3], mirror[2], mirror[1], mirror[0]})) << f;
    }
  }
  EXPECT_EQ(low, 38);
  EXPECT_EQ(high, 42);
}

TEST(FullFrameModelTest, WidenedWeightsMatchTheWorkedPhases) {
  using reference::Filter;
  using reference::Widened;
  auto phase = [](const std::vector<int32_t>& t, int taps, int f) {
    return std::vector<int32_t>(t.begin() + taps * f, t.begin() + taps * f + taps);
  };
  const auto tent = reference::widenedWeights(Widened::Tent, 1280, 640, 4);
  EXPECT_EQ(phase(tent, 4, 0), (std::vector<int32_t>{4096, 8192, 4096, 0}));
  EXPECT_EQ(phase(tent, 4, 128), (std::vector<int32_t>{2048, 6144, 6144, 2048}));
  const auto ch = reference::widenedWeights(Widened::CubicHorizontal, 1280, 640, 8);
  EXPECT_EQ(phase(ch, 8, 0), (std::vector<int32_t>{-1024, 0, 5120, 8192, 5120, 0, -1024, 0}));
  EXPECT_EQ(phase(ch, 8, 128),
            (std::vector<int32_t>{-384, -1152, 2432, 7296, 7296, 2432, -1152, -384}));
  const auto cv = reference::widenedWeights(Widened::CubicVertical, 1280, 640, 8);
  EXPECT_EQ(phase(cv, 8, 0), (std::vector<int32_t>{-768, 0, 4864, 8192, 4864, 0, -768, 0}));
  EXPECT_EQ(phase(cv, 8, 128), (std::vector<int32_t>{-288, -864, 2144, 7200, 7200, 2144, -864, -288}));

  // 3:2 tent: phase 0's rounded weights overshoot, so the correction makes
  // the empty fourth tap negative; phase 128's empty outer taps turn positive.
  const auto tent32 = reference::widenedWeights(Widened::Tent, 720, 480, 4);
  EXPECT_LT(tent32[3], 0);
  EXPECT_GT(tent32[4 * 128], 0);
  EXPECT_GT(tent32[4 * 128 + 3], 0);

  EXPECT_EQ(reference::widenedTapCount(Filter::Linear, 1280, 640), 4);
  EXPECT_EQ(reference::widenedTapCount(Filter::Linear, 1920, 640), 6);
  EXPECT_EQ(reference::widenedTapCount(Filter::Cubic, 1280, 640), 8);
  EXPECT_EQ(reference::widenedTapCount(Filter::Cubic, 720, 480), 8);
  EXPECT_EQ(reference::widenedTapCount(Filter::Cubic, 641, 640), 8);
  EXPECT_EQ(reference::widenedTapCount(Filter::Cubic, 1920, 640), 12);
  EXPECT_EQ(reference::widenedTapCount(Filter::Cubic, 2560, 640), 16);
}

TEST(FullFrameModelTest, StartFractionsAndLetterboxHeights) {
  const int32_t steps[][2] = {{0x8000, 0},       {0xFFFF, 0},       {0x10000, 0x8000},
                              {0x10001, 0},      {0x18000, 0x4000}, {0x1FFFF, 0x7FFF},
                              {0x20000, 0x8000}, {0x28000, 0x4000}};
  for (const auto& s : steps) EXPECT_EQ(reference::startFraction(s[0]), s[1]) << s[0];
  EXPECT_EQ(reference::letterboxHeight(640, 480, 0.5625), 360);
  EXPECT_EQ(reference::letterboxHeight(640, 480, 0.75), 480);
  EXPECT_EQ(reference::letterboxHeight(640, 480, 0.752), 480);
  EXPECT_EQ(reference::letterboxHeight(640, 480, 0.0), 480);
  EXPECT_EQ(reference::letterboxHeight(640, 480, -1.0), 480);
  EXPECT_EQ(reference::letterboxHeight(640, 480, std::numeric_limits<double>::quiet_NaN()), 480);
}

// The cubic doubling both ways (240 rows to 480, in small): even
// destination rows sit on source rows at phase 0 and even pixels on source
// pixels at phase 0, so pixel (2i, 2j) is source pixel (i, j). Its fourth byte
// survives only in the packed middle range: pixels 0 and 1 are the left range
// and, for 24 source pixels, positions from 22.0 on (pixels 44..47) the right.
TEST(FullFrameModelTest, CubicDoublingCopiesSourcePixelsAtPhaseZero) {
  const Frame source = makeSource(24, 12, 24, Content::Noise, 7);
  for (reference::FilterArithmetic filters : kBothFilterForms) {
    const bool packed = filters == reference::FilterArithmetic::Packed;
    const auto out = renderPlain(settingsFor(reference::Filter::Cubic, 48, 24, filters), source);
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 24; ++i) {
        const uint32_t s = source.row(j)[i];
        const uint32_t d = out[(2 * j) * 48 + 2 * i];
        EXPECT_EQ(d & 0xFFFFFFu, s & 0xFFFFFFu) << i << "," << j;
        const bool middle = 2 * i >= 2 && 2 * i < 44;
        EXPECT_EQ(d >> 24, packed && middle ? s >> 24 : 0u)
            << i << "," << j << " packed " << packed;
      }
    }
  }
}

// The fixed cubic from 16 to 31 has steps of exactly one half
// (15 x 65536 / 30) and start 0, so the last destination pixel and row land
// on the last source ones.
TEST(FullFrameModelTest, FixedCubicEndsOnTheLastSourcePixel) {
  const Frame source = makeSource(16, 16, 16, Content::Noise, 11);
  const auto out = renderPlain(
      settingsFor(reference::Filter::FixedCubic, 31, 31, reference::FilterArithmetic::Packed),
      source);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(out[(2 * j) * 31 + 2 * i] & 0xFFFFFFu, source.row(j)[i] & 0xFFFFFFu)
          << i << "," << j;
}

// The cubic at exactly 2:1: one bright pixel at source (2a, 2b) lands on
// destination (a, b) alone. Packed: the five-tap row kernel gives
// (8 x 255 + 4) >> 4 = 127 and the column kernel (8 x 127 + 4) >> 4 = 63.
// Scalar: the phase-0 tables weigh the centre 8192, giving 128 and then 64.
TEST(FullFrameModelTest, CubicHalvingCentresDestinationPixelOnEvenSourcePixel) {
  Frame source(64, 64, 64, 0);
  const int a = 10, b = 7;
  source.row(2 * b)[2 * a] = 0x00FFFFFFu;
  for (reference::FilterArithmetic filters : kBothFilterForms) {
    const bool packed = filters == reference::FilterArithmetic::Packed;
    const auto out = renderPlain(settingsFor(reference::Filter::Cubic, 32, 32, filters), source);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        EXPECT_EQ(out[y * 32 + x], x == a && y == b ? (packed ? 0x003F3F3Fu : 0x00404040u) : 0u)
            << x << "," << y << " packed " << packed;
  }
}

// The linear filter at equal sizes: every pixel but the last is the 50/50
// blend of source pixels x and x + 1 (rounded down), the last copies the
// last pixel whole; the rows sit on whole source rows, and the scalar
// vertical blend (the same for both scalar blend forms) then writes 0 into
// every fourth byte, that of the copied pixel included.
TEST(FullFrameModelTest, LinearEqualSizeBlendsNeighbours) {
  const Frame source = makeSource(20, 16, 20, Content::Noise, 3);
  for (reference::BlendArithmetic blends : kEveryBlendForm) {
    const bool packed = blends == reference::BlendArithmetic::Packed;
    reference::FrameSettings s =
        settingsFor(reference::Filter::Linear, 20, 16, reference::FilterArithmetic::Packed);
    s.arithmetic.blends = blends;
    const auto out = renderPlain(s, source);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 20; ++x) {
        const uint32_t* row = source.row(y);
        uint32_t expected = packed ? row[19] : row[19] & 0xFFFFFFu;
        if (x < 19) {
          expected = 0;
          for (int c = 0; c < (packed ? 4 : 3); ++c)
            expected |= (((row[x] >> (8 * c) & 255) + (row[x + 1] >> (8 * c) & 255)) / 2)
                        << (8 * c);
        }
        EXPECT_EQ(out[y * 20 + x], expected)
            << x << "," << y << " blends " << static_cast<int>(blends);
      }
    }
  }
}

// Nearest doubling repeats each pixel twice; bilinear at equal sizes copies
// (fourth byte only in the packed form); bilinear from 2 columns to 16 puts
// pixel 8 at 8/15 of a column, fx 8: a 0 | 255 pair gives 127.
TEST(FullFrameModelTest, StretchCopiesMatchTheWorkedCases) {
  const Frame source = makeSource(16, 16, 16, Content::Noise, 5);
  const auto doubled = renderPlain(
      settingsFor(reference::Filter::Nearest, 32, 32, reference::FilterArithmetic::Packed), source);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(doubled[y * 32 + x], source.row(y / 2)[x / 2]);

  for (reference::BlendArithmetic blends : kEveryBlendForm) {
    const bool packed = blends == reference::BlendArithmetic::Packed;
    reference::FrameSettings s =
        settingsFor(reference::Filter::Bilinear, 16, 16, reference::FilterArithmetic::Packed);
    s.arithmetic.blends = blends;
    const auto same = renderPlain(s, source);
    for (int i = 0; i < 256; ++i)
      EXPECT_EQ(same[i], packed ? source.storage()[i] : source.storage()[i] & 0xFFFFFFu)
          << i << " blends " << static_cast<int>(blends);
  }

  Frame pair(2, 2, 2, 0);
  pair.storage() = {0, 0x00FFFFFFu, 0, 0x00FFFFFFu};
  const auto blended = renderPlain(
      settingsFor(reference::Filter::Bilinear, 16, 16, reference::FilterArithmetic::Packed), pair);
  EXPECT_EQ(blended[8], 0x007F7F7Fu);
  EXPECT_EQ(blended[15], 0x00EFEFEFu);  // fx 15, still the middle range
}

// The floating-point bilinear form keeps red and green exact and loses at
// most 3 of blue to the rounding of its partial sums.
TEST(FullFrameModelTest, FloatingPointBilinearLosesOnlyBlue) {
  const Frame source = makeSource(23, 19, 23, Content::Noise, 9);
  reference::FrameSettings s =
      settingsFor(reference::Filter::Bilinear, 61, 47, reference::FilterArithmetic::Packed);
  s.arithmetic.blends = reference::BlendArithmetic::ScalarInteger;
  const auto integer = renderPlain(s, source);
  s.arithmetic.blends = reference::BlendArithmetic::ScalarFloat;
  const auto fpu = renderPlain(s, source);
  int lower = 0;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    EXPECT_EQ(fpu[i] & 0xFFFFFF00u, integer[i] & 0xFFFFFF00u) << i;
    const int loss = static_cast<int>(integer[i] & 255) - static_cast<int>(fpu[i] & 255);
    EXPECT_GE(loss, 0) << i;
    EXPECT_LE(loss, 3) << i;
    lower += loss > 0;
  }
  EXPECT_GT(lower, 0);
}

// The centred geometry's positions: half a step less half a pixel, rounded
// down, so equal sizes sit on the source pixels, an exact 2:1 between pixel
// pairs and an exact 1:2 a quarter pixel either side of each source pixel.
TEST(FullFrameModelTest, CentredAxesMatchTheWorkedSteps) {
  struct Worked {
    int32_t src, dst;
    int64_t step, start;
  };
  const Worked sixteen[] = {{40, 40, 0x10000, 0},      {64, 32, 0x20000, 0x8000},
                            {16, 32, 0x8000, -0x4000}, {3, 2, 0x18000, 0x4000},
                            {2, 3, 0xAAAB, -0x2AAB},   {17, 16, 0x11000, 0x800}};
  for (const Worked& w : sixteen) {
    const reference::CentredAxis a = reference::centredAxis16(w.src, w.dst);
    EXPECT_EQ(a.step, w.step) << w.src << " -> " << w.dst;
    EXPECT_EQ(a.start, w.start) << w.src << " -> " << w.dst;
  }
  const int64_t one = int64_t{1} << 32;
  const Worked thirtyTwo[] = {{40, 40, one, 0},
                              {64, 32, 2 * one, one / 2},
                              {16, 32, one / 2, -one / 4},
                              {2, 3, 2863311530, -715827883}};
  for (const Worked& w : thirtyTwo) {
    const reference::CentredAxis a = reference::centredAxis32(w.src, w.dst);
    EXPECT_EQ(a.step, w.step) << w.src << " -> " << w.dst;
    EXPECT_EQ(a.start, w.start) << w.src << " -> " << w.dst;
  }
}

// Centred 8 -> 16 across, rows kept: pixel k samples (2k - 1) / 4 source
// pixels, the linear filter and the bilinear stretch alike (weights of a
// quarter and three quarters), and the ends copy the end pixels. A ramp of
// 16 per source pixel gives 8k - 4, clamped to the ramp. Every blend form,
// the floating-point one included: no partial sum here has a part below 256.
TEST(FullFrameModelTest, CentredDoublingSamplesAtQuarterPixels) {
  Frame ramp(8, 16, 8, 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 8; ++x) ramp.row(y)[x] = 0x01010101u * uint32_t(16 * x);
  for (reference::Filter filter : {reference::Filter::Linear, reference::Filter::Bilinear}) {
    for (reference::BlendArithmetic blends : kEveryBlendForm) {
      reference::FrameSettings s = settingsFor(filter, 16, 16, reference::FilterArithmetic::Packed);
      s.arithmetic.blends = blends;
      s.geometry = reference::Geometry::Centred;
      s.fourthByte = reference::FourthByte::Channel;
      const auto out = renderPlain(s, ramp);
      for (int y = 0; y < 16; ++y)
        for (int k = 0; k < 16; ++k)
          EXPECT_EQ(out[y * 16 + k], 0x01010101u * uint32_t(std::clamp(8 * k - 4, 0, 112)))
              << filterOf(filter).name << " " << k << "," << y << " blends "
              << static_cast<int>(blends);
    }
  }
}

// The linear filter's centred 2:1 is the widened tent at phase 128, the
// 1, 3, 3, 1 tent over pixels 2i - 1 .. 2i + 2: one bright pixel at source
// (2a, 2b) gives (6144 x 255 + 8192) >> 14 = 96 at a and 32 at a - 1 along
// its row, then down the columns 36 and 12 in row b, 12 and 4 in row b - 1.
// Nothing lands on a + 1 or b + 1, which an engine-geometry shrink (centred
// on pixel 2i) would reach. Both filter forms round alike, all four bytes.
TEST(FullFrameModelTest, CentredHalvingSpreadsAPixelOverTheOneThreeThreeOneTent) {
  Frame source(64, 64, 64, 0);
  const int a = 10, b = 7;
  source.row(2 * b)[2 * a] = 0xFFFFFFFFu;
  for (reference::FilterArithmetic filters : kBothFilterForms) {
    reference::FrameSettings s = settingsFor(reference::Filter::Linear, 32, 32, filters);
    s.geometry = reference::Geometry::Centred;
    s.fourthByte = reference::FourthByte::Channel;
    const auto out = renderPlain(s, source);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        uint32_t expected = 0;
        if (x == a && y == b) expected = 36;
        if ((x == a - 1 && y == b) || (x == a && y == b - 1)) expected = 12;
        if (x == a - 1 && y == b - 1) expected = 4;
        EXPECT_EQ(out[y * 32 + x], 0x01010101u * expected)
            << x << "," << y << " filters " << static_cast<int>(filters);
      }
    }
  }
}

// Centred cubic 8 -> 16 across: pixels 0 to 2 have a tap before pixel 0
// (positions below 1.0) and 13 to 15 one past pixel 7 (positions from 6.0
// on). With the engine's fourth byte the packed rows write 0 there and keep
// it in between, the scalar form writes 0 throughout; filtered or opaque it
// is 0xFF everywhere for a source whose fourth byte is 0xFF. The colours do
// not depend on the choice.
TEST(FullFrameModelTest, CentredCubicEdgesClearOnlyTheEngineFourthByte) {
  Frame source = makeSource(8, 16, 8, Content::Noise, 21);
  for (uint32_t& p : source.storage()) p |= 0xFF000000u;
  for (reference::FilterArithmetic filters : kBothFilterForms) {
    const bool packed = filters == reference::FilterArithmetic::Packed;
    reference::FrameSettings s = settingsFor(reference::Filter::Cubic, 16, 16, filters);
    s.geometry = reference::Geometry::Centred;
    std::vector<std::vector<uint32_t>> outs;
    for (reference::FourthByte fourth :
         {reference::FourthByte::Engine, reference::FourthByte::Channel,
          reference::FourthByte::Opaque}) {
      s.fourthByte = fourth;
      outs.push_back(renderPlain(s, source));
    }
    for (int y = 0; y < 16; ++y) {
      for (int k = 0; k < 16; ++k) {
        const std::size_t i = std::size_t(y) * 16 + k;
        const bool edge = k <= 2 || k >= 13;
        EXPECT_EQ(outs[0][i] >> 24, packed && !edge ? 0xFFu : 0u) << k << "," << y;
        if (packed) {
          EXPECT_EQ(outs[1][i] >> 24, 0xFFu) << k << "," << y;
        }
        EXPECT_EQ(outs[2][i] >> 24, 0xFFu) << k << "," << y;
        EXPECT_EQ(outs[1][i] & 0xFFFFFFu, outs[0][i] & 0xFFFFFFu) << k << "," << y;
        EXPECT_EQ(outs[2][i] & 0xFFFFFFu, outs[0][i] & 0xFFFFFFu) << k << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Scalers against the model, their pictures given in pixels.

struct FrameCase {
  const char* name;
  Sizes sizes;
  Content content;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

Sizes plain(int32_t sw, int32_t sh, int32_t w, int32_t h) {
  Sizes g;
  g.srcWidth = sw, g.srcHeight = sh, g.width = w, g.height = h, g.dstWidth = w, g.dstHeight = h;
  return g;
}
Sizes padded(Sizes g, int32_t srcPad, int32_t dstPad) {
  g.srcPad = srcPad, g.dstPad = dstPad;
  return g;
}
// A destination larger than the picture.
Sizes within(Sizes g, int32_t extraWidth, int32_t extraHeight) {
  g.dstWidth += extraWidth, g.dstHeight += extraHeight;
  return g;
}
Sizes letterboxed(Sizes g, double aspect, uint32_t fill) {
  g.letterbox = true, g.aspect = aspect, g.fillColour = fill;
  return g;
}
// A picture of its own height, centred in the destination's height when
// letterboxed, at the top otherwise.
Sizes ofHeight(Sizes g, int32_t pictureHeight) {
  g.pictureHeight = pictureHeight;
  return g;
}

const FrameCase kFrameCases[] = {
    {"enlarge2x", plain(20, 12, 40, 24), Content::Noise},
    {"enlargeOdd", plain(23, 17, 64, 41), Content::Blocks},
    {"enlargeLarge", plain(5, 4, 97, 83), Content::Noise},
    {"oneToThree", plain(20, 16, 60, 48), Content::Blocks},
    {"shrinkOdd", plain(64, 48, 27, 19), Content::Noise},
    {"equal", plain(33, 21, 33, 21), Content::Blocks},
    {"equalSmallest", plain(16, 16, 16, 16), Content::Noise},
    {"half", plain(64, 40, 32, 20), Content::Noise},
    {"halfBlocks", plain(80, 64, 40, 32), Content::Blocks},
    {"halfOdd", plain(66, 38, 33, 19), Content::Noise},
    {"threeToTwo", plain(48, 36, 32, 24), Content::Noise},
    {"twoToThree", plain(32, 24, 48, 36), Content::Blocks},
    {"threeToOne", plain(60, 48, 20, 16), Content::Blocks},
    {"fourToOne", plain(64, 64, 16, 16), Content::Noise},
    {"slightShrink", plain(641, 20, 640, 16), Content::Noise},
    {"slightEnlarge", plain(639, 17, 640, 18), Content::FourthZero},
    {"seventeenToSixteen", plain(17, 17, 16, 16), Content::Blocks},
    {"wideToNarrow", plain(1000, 24, 16, 16), Content::Noise},
    {"tallToShort", plain(24, 1000, 16, 16), Content::Blocks},
    {"oddWidths", plain(37, 29, 51, 17), Content::FourthZero},
    {"oddShrinkBothWays", plain(45, 31, 33, 19), Content::Noise},
    {"shrinkAcrossGrowDown", plain(100, 10, 30, 40), Content::Noise},
    {"growAcrossShrinkDown", plain(10, 100, 40, 30), Content::Blocks},
    {"halfAcrossGrowDown", plain(64, 12, 32, 36), Content::Noise},
    {"growAcrossHalfDown", plain(12, 64, 36, 32), Content::Noise},
    {"halfAcrossDoubleDown", plain(64, 16, 32, 32), Content::Blocks},
    {"doubleAcrossHalfDown", plain(16, 64, 32, 32), Content::Noise},
    {"threeWide", plain(3, 3, 16, 16), Content::Noise},
    {"threeWideTall", plain(3, 40, 16, 16), Content::Blocks},
    {"oneByTwo", plain(1, 2, 16, 16), Content::Noise},
    {"oneByOne", plain(1, 1, 16, 16), Content::Noise},
    {"threeByOne", plain(3, 1, 17, 16), Content::Noise},
    {"paddedRows", padded(plain(31, 22, 45, 18), 3, 5), Content::Noise},
    {"paddedShrink", padded(plain(70, 50, 34, 25), 1, 2), Content::FourthZero},
    {"sideBandsUntouched", within(plain(30, 20, 40, 24), 5, 3), Content::Noise},
    {"letterbox", within(letterboxed(plain(40, 30, 64, 48), 0.5625, 0x00A0B0C0u), 5, 1),
     Content::Noise},
    {"letterboxShrink", letterboxed(plain(90, 70, 48, 40), 0.6, 0xFF112233u), Content::Blocks},
    {"letterboxFullHeight", within(letterboxed(plain(25, 25, 32, 24), 0.0, 0x000000FFu), 7, 0),
     Content::FourthZero},
    {"letterboxHalf",
     padded(within(letterboxed(plain(64, 36, 32, 24), 0.5625, 0x00FF0000u), 2, 3), 2, 1),
     Content::Noise},
    {"letterboxOddPicture", within(letterboxed(plain(41, 30, 37, 28), 0.6, 0x00123456u), 6, 0),
     Content::Noise},
    {"pictureHeightLetterboxed",
     padded(within(ofHeight(letterboxed(plain(40, 30, 50, 40), 0.0, 0x00C0FFEEu), 29), 3, 0), 1, 2),
     Content::Blocks},
    {"pictureHeightAtTheTop", within(ofHeight(plain(60, 50, 45, 40), 21), 4, 0), Content::Noise},
};

class FullFrameTest : public ::testing::TestWithParam<std::tuple<FrameCase, Mode>> {};

TEST_P(FullFrameTest, EveryFilterArithmeticAndKernelSetMatchesModel) {
  const FrameCase& c = std::get<0>(GetParam());
  const Mode& mode = std::get<1>(GetParam());
  int served = 0;
  for (std::size_t i = 0; i < std::size(kFilters); ++i) {
    if (!filterServes(kFilters[i].model, c.sizes)) continue;
    ++served;
    expectEveryVariantMatches(kFilters[i].model, c.sizes, mode, c.content, uint32_t(1000 + i),
                              kEveryArithmetic);
  }
  EXPECT_GT(served, 0);
}

INSTANTIATE_TEST_SUITE_P(FullFrameSizes, FullFrameTest,
                         ::testing::Combine(::testing::ValuesIn(kFrameCases),
                                            ::testing::ValuesIn(kEveryMode)),
                         [](const ::testing::TestParamInfo<std::tuple<FrameCase, Mode>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  modeName(std::get<1>(info.param));
                         });

// Frames of real sizes, where the packed kernels' long middle ranges and
// whole groups run: 3:2 both ways in both geometries, and the exact 2:1 and
// 1:3 of the centred one.
TEST(FullFrameHdTest, CubicAtVideoSizesMatchesModel) {
  const std::vector<ArithmeticOption> forms = {arithmeticOf(ZELMAR_ARITHMETIC_PACKED),
                                               arithmeticOf(ZELMAR_ARITHMETIC_SCALAR)};
  struct HdCase {
    Sizes sizes;
    Mode mode;
  };
  const HdCase cases[] = {
      {plain(1920, 1080, 1280, 720), kEngineMode},
      {plain(1920, 1080, 1280, 720), kCentredChannel},
      {plain(1280, 720, 640, 360), {reference::Geometry::Centred, reference::FourthByte::Engine}},
      {plain(640, 360, 1920, 1080), kCentredChannel},
  };
  for (const HdCase& c : cases)
    expectEveryVariantMatches(reference::Filter::Cubic, c.sizes, c.mode, Content::Noise, 77, forms);
}

// A frame made in bands on worker threads must not depend on where the
// bands begin: each band takes the source rows above its first row in
// afresh (in the centred geometry, from before the first row on), in row
// buffers of its own. Two and three bands, whose first rows take several
// source rows in, and as many threads as picture rows: bands of one row,
// the last row alone.
TEST(FullFrameBandTest, BandsMatchModel) {
  const Sizes cases[] = {
      plain(20, 12, 40, 24),  plain(64, 48, 27, 19),   plain(64, 40, 32, 20),
      plain(1000, 37, 16, 16), plain(24, 1000, 16, 16), plain(3, 3, 16, 17),
      plain(16, 5, 16, 40),
      within(letterboxed(plain(40, 30, 64, 48), 0.5625, 0x00123456u), 3, 2),
  };
  for (const Mode& mode : kEveryMode) {
    for (const Sizes& g : cases) {
      for (std::size_t i = 0; i < std::size(kFilters); ++i) {
        const reference::Filter filter = kFilters[i].model;
        if (!filterServes(filter, g)) continue;
        const Frame source =
            makeSource(g.srcWidth, g.srcHeight, g.srcWidth, Content::Noise, uint32_t(31 + i));
        for (const ArithmeticOption& a : kEveryArithmetic) {
          const Frame expected = modelFrame(filter, g, a, mode, source);
          for (int32_t threads : {2, 3, std::min(g.activeHeight(), ZELMAR_MAX_THREADS)}) {
            ScalerUnderTest scaler(filter, g, a, mode, nullptr, threads);
            ASSERT_TRUE(scaler.ready());
            EXPECT_TRUE(sameFrame(expected, scaler.frame(source)))
                << describe(filter, g, mode, a, "best", Content::Noise) << ", " << threads
                << " threads";
          }
        }
      }
    }
  }
}

// Every source size from the smallest the filter serves to 40 against
// destinations of 16 to 40, half of the source sizes per filter (the other
// half in the next filter), each with one pseudo-random destination,
// arithmetic, kernel set, content and layout; in the centred geometry each
// with a fourth byte drawn too.
class FullFrameSweepTest
    : public ::testing::TestWithParam<std::tuple<reference::Filter, reference::Geometry>> {};

int32_t smallestWidth(reference::Filter filter) {
  return filter == reference::Filter::FixedCubic || filter == reference::Filter::Cubic ? 3 : 1;
}
int32_t smallestHeight(reference::Filter filter) {
  return filter == reference::Filter::Cubic ? 3 : filter == reference::Filter::Linear ? 2 : 1;
}

TEST_P(FullFrameSweepTest, SmallSizesMatchModel) {
  const reference::Filter filter = std::get<0>(GetParam());
  const reference::Geometry geometry = std::get<1>(GetParam());
  const bool centred = geometry == reference::Geometry::Centred;
  const int parity = static_cast<int>(filter) % 2;
  const std::vector<const zelmar::PackedKernels*> kernelSets = zelmar::availablePackedKernels();
  const std::vector<ArithmeticOption>& forms = kEveryArithmetic;
  // The centred sweep takes other sizes than the engine's, and its own draws
  // of the fourth byte leave the engine sweep's sequence as it is.
  std::mt19937 rng(4242u + static_cast<uint32_t>(filter) + (centred ? 977u : 0u));
  std::mt19937 fourthBytes(99u + static_cast<uint32_t>(filter));
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  int failures = 0, frames = 0;
  for (int sw = smallestWidth(filter); sw <= 40 && failures < 5; ++sw) {
    for (int sh = smallestHeight(filter); sh <= 40 && failures < 5; ++sh) {
      if ((sw + sh) % 2 != parity) continue;
      Sizes g = plain(sw, sh, pick(16, 40), pick(16, 40));
      // Now and then the exact ratios that have kernels of their own.
      if (rng() % 5 == 0 && sw >= 32) g.width = g.dstWidth = sw / 2;
      if (rng() % 5 == 0 && sh >= 32) g.height = g.dstHeight = sh / 2;
      if (rng() % 6 == 0) {
        const double aspects[] = {0.5625, 0.6, 0.75};
        g = within(letterboxed(g, aspects[rng() % 3], static_cast<uint32_t>(rng())), pick(0, 3),
                   pick(0, 3));
      } else if (rng() % 4 == 0) {
        g = within(g, pick(1, 3), pick(1, 3));
      }
      g = padded(g, pick(0, 2), pick(0, 2));
      if (!filterServes(filter, g)) continue;
      const ArithmeticOption& a = forms[rng() % forms.size()];
      const zelmar::PackedKernels* kernels = kernelSets[rng() % kernelSets.size()];
      const Content content = static_cast<Content>(rng() % 3);
      const Frame source = makeSource(sw, sh, sw + g.srcPad, content, static_cast<uint32_t>(rng()));
      Mode mode{geometry, reference::FourthByte::Engine};
      if (centred) mode.fourthByte = static_cast<reference::FourthByte>(fourthBytes() % 3);
      const Frame expected = modelFrame(filter, g, a, mode, source);
      ScalerUnderTest scaler(filter, g, a, mode, kernels);
      ++frames;
      if (!scaler.ready()) {
        ADD_FAILURE() << "create refused " << describe(filter, g, mode, a, kernels->name, content);
        ++failures;
        continue;
      }
      const ::testing::AssertionResult same = sameFrame(expected, scaler.frame(source));
      if (!same) {
        ADD_FAILURE() << same.message() << "\n  "
                      << describe(filter, g, mode, a, kernels->name, content);
        ++failures;
      }
    }
  }
  EXPECT_GT(frames, 300);
}

// The two directions are filtered independently, so every pair of widths
// (and, separately, every pair of heights) from the smallest the filter takes
// to 40, against every destination size from 16 to 40, reaches every range
// split and ring walk the small sizes have; in the all-packed and the
// all-scalar forms, with the fourth byte as the engine leaves it and
// filtered. Buffers are exactly sized.
TEST_P(FullFrameSweepTest, EveryWidthPairAndEveryHeightPair) {
  const reference::Filter filter = std::get<0>(GetParam());
  const reference::Geometry geometry = std::get<1>(GetParam());
  const int32_t minWidth = smallestWidth(filter), minHeight = smallestHeight(filter);
  const ArithmeticOption forms[] = {arithmeticOf(ZELMAR_ARITHMETIC_PACKED),
                                    arithmeticOf(ZELMAR_ARITHMETIC_SCALAR_INTEGER)};
  int failures = 0;
  auto check = [&](const Sizes& g, const ArithmeticOption& a, const Mode& mode,
                   uint32_t seed) {
    if (failures >= 5 || !filterServes(filter, g)) return;
    const Frame source = makeSource(g.srcWidth, g.srcHeight, g.srcWidth, Content::Noise, seed);
    ScalerUnderTest scaler(filter, g, a, mode, nullptr);
    ASSERT_TRUE(scaler.ready());
    const ::testing::AssertionResult same =
        sameFrame(modelFrame(filter, g, a, mode, source), scaler.frame(source));
    if (!same) {
      ADD_FAILURE() << same.message() << "\n  "
                    << describe(filter, g, mode, a, "best", Content::Noise);
      ++failures;
    }
  };
  for (reference::FourthByte fourth :
       {reference::FourthByte::Engine, reference::FourthByte::Channel}) {
    const Mode mode{geometry, fourth};
    for (const ArithmeticOption& a : forms) {
      for (int src = 1; src <= 40; ++src) {
        for (int dst = 16; dst <= 40; ++dst) {
          if (src >= minWidth)
            check(plain(src, minHeight + 2, dst, 16), a, mode, uint32_t(src * 64 + dst));
          if (src >= minHeight)
            check(plain(minWidth + 2, src, 16, dst), a, mode, uint32_t(src * 64 + dst + 7));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FullFrameFilters, FullFrameSweepTest,
    ::testing::Combine(::testing::Values(reference::Filter::Nearest, reference::Filter::Bilinear,
                                         reference::Filter::FixedCubic, reference::Filter::Linear,
                                         reference::Filter::Cubic),
                       ::testing::Values(reference::Geometry::Engine,
                                         reference::Geometry::Centred)),
    [](const ::testing::TestParamInfo<std::tuple<reference::Filter, reference::Geometry>>& info) {
      return std::string(filterOf(std::get<0>(info.param)).name) + "_" +
             geometryName(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// What the centred geometry keeps exactly, checked against the source itself
// rather than the model.

// The source with 0xFF in the fourth byte when opaque, in a tight frame.
Frame sourceAsWritten(const Frame& source, reference::FourthByte fourth) {
  Frame f = zelmar::test_support::copyRows(source, RowLayout::Tight, 0);
  if (fourth == reference::FourthByte::Opaque)
    for (uint32_t& p : f.storage()) p |= 0xFF000000u;
  return f;
}

// At equal sizes every filter gives the source back, in every arithmetic
// form and kernel set, with the fourth byte filtered (0xFF in it when
// opaque); with those options given, and with the public defaults, which
// are the centred geometry with the fourth byte filtered.
TEST(FullFrameCopyTest, CentredEqualSizesGiveTheSourceBack) {
  const int32_t sizes[][2] = {{16, 16}, {37, 23}, {130, 41}};
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    const Sizes g = padded(plain(w, h, w, h), 3, 0);
    for (std::size_t i = 0; i < std::size(kFilters); ++i) {
      const reference::Filter filter = kFilters[i].model;
      const Frame source = makeSource(w, h, w + g.srcPad, Content::Noise, uint32_t(300 + i));
      for (reference::FourthByte fourth :
           {reference::FourthByte::Channel, reference::FourthByte::Opaque}) {
        const Mode mode{reference::Geometry::Centred, fourth};
        const Frame expected = sourceAsWritten(source, fourth);
        for (const ArithmeticOption& a : kEveryArithmetic) {
          EXPECT_TRUE(sameFrame(expected, modelFrame(filter, g, a, mode, source)))
              << "model, " << describe(filter, g, mode, a, "-", Content::Noise);
          for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels()) {
            ScalerUnderTest scaler(filter, g, a, mode, kernels);
            ASSERT_TRUE(scaler.ready());
            EXPECT_TRUE(sameFrame(expected, scaler.frame(source)))
                << describe(filter, g, mode, a, kernels->name, Content::Noise);
          }
        }
      }

      const Frame expected = sourceAsWritten(source, reference::FourthByte::Channel);
      for (const zelmar::test_support::ArithmeticOption& option :
           zelmar::test_support::everyArithmeticOption()) {
        ZelmarOptions o;
        zelmarInitOptions(&o);
        o.filter = kFilters[i].option;
        o.arithmetic = option.value;
        ZelmarScaler* scaler = nullptr;
        ASSERT_EQ(zelmarCreate(w, h, w, h, &o, &scaler), ZELMAR_OK);
        Frame out(w, h, w, kFrameCanary);
        ASSERT_EQ(zelmarScale(scaler, source.origin(), source.strideBytes(), out.origin(),
                              out.strideBytes()),
                  ZELMAR_OK);
        EXPECT_TRUE(sameFrame(expected, out))
            << kFilters[i].name << " " << option.name << " " << w << "x" << h << ", defaults";
        zelmarDestroy(scaler);
      }
    }
    // No options at all: the cubic filter in the packed form.
    const Frame source = makeSource(w, h, w, Content::Blocks, 17);
    ZelmarScaler* scaler = nullptr;
    ASSERT_EQ(zelmarCreate(w, h, w, h, nullptr, &scaler), ZELMAR_OK);
    Frame out(w, h, w, kFrameCanary);
    ASSERT_EQ(
        zelmarScale(scaler, source.origin(), source.strideBytes(), out.origin(), out.strideBytes()),
        ZELMAR_OK);
    EXPECT_TRUE(sameFrame(source, out)) << w << "x" << h << ", null options";
    zelmarDestroy(scaler);
  }
}

// Where one direction keeps its size, that direction is a pure copy of each
// line and the other a resample of each line alone. So shuffling the source
// lines of the kept direction shuffles the frame's the same way, and the
// transposed problem, whose resample runs along rows where this one runs
// down columns (or the reverse), gives the transposed frame: the row and the
// column kernels compute the same one-dimensional resample. The fourth byte
// is filtered, so that it is held to all of this as the colours are.
TEST(FullFrameCopyTest, CentredKeptDirectionCopiesEachLine) {
  struct KeptCase {
    int32_t kept, from, to;  // the kept size, and the other direction's source and picture sizes
  };
  const KeptCase cases[] = {{40, 30, 17}, {40, 30, 61}, {36, 48, 24}, {20, 48, 16},
                            {24, 16, 48}, {16, 40, 39}, {33, 21, 42}, {17, 3, 16}};
  const Mode mode = kCentredChannel;
  std::mt19937 rng(555);
  for (const KeptCase& c : cases) {
    // Width kept (the resample down the columns) and height kept (along the rows).
    const Sizes down = plain(c.kept, c.from, c.kept, c.to);
    const Sizes across = plain(c.from, c.kept, c.to, c.kept);
    std::vector<int32_t> shuffle(std::size_t(c.kept)), identityFrom(std::size_t(c.from)),
        identityTo(std::size_t(c.to));
    std::iota(shuffle.begin(), shuffle.end(), 0);
    std::shuffle(shuffle.begin(), shuffle.end(), rng);
    std::iota(identityFrom.begin(), identityFrom.end(), 0);
    std::iota(identityTo.begin(), identityTo.end(), 0);
    for (std::size_t i = 0; i < std::size(kFilters); ++i) {
      const reference::Filter filter = kFilters[i].model;
      if (!filterServes(filter, down) || !filterServes(filter, across)) continue;
      const Frame source = makeSource(c.kept, c.from, c.kept, Content::Noise, uint32_t(rng()));
      const Frame shuffledSource = zelmar::test_support::rearranged(source, shuffle, identityFrom);
      const Frame turned = zelmar::test_support::transposed(source);
      const Frame shuffledTurned = zelmar::test_support::rearranged(turned, identityFrom, shuffle);
      for (const ArithmeticOption& a : kEveryArithmetic) {
        for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels()) {
          const std::string what = describe(filter, down, mode, a, kernels->name, Content::Noise);
          ScalerUnderTest scalerDown(filter, down, a, mode, kernels);
          ScalerUnderTest scalerAcross(filter, across, a, mode, kernels);
          ASSERT_TRUE(scalerDown.ready() && scalerAcross.ready()) << what;
          const Frame out = scalerDown.frame(source);
          EXPECT_TRUE(sameFrame(modelFrame(filter, down, a, mode, source), out)) << what;
          EXPECT_TRUE(sameFrame(zelmar::test_support::rearranged(out, shuffle, identityTo),
                                scalerDown.frame(shuffledSource)))
              << what << ", columns shuffled";
          const Frame outTurned = scalerAcross.frame(turned);
          EXPECT_TRUE(sameFrame(zelmar::test_support::transposed(out), outTurned))
              << what << ", transposed";
          EXPECT_TRUE(sameFrame(zelmar::test_support::rearranged(outTurned, identityTo, shuffle),
                                scalerAcross.frame(shuffledTurned)))
              << what << ", transposed, rows shuffled";
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The reentrant API against the model: the options' layouts, filter,
// geometry, fourth byte, picture (width, height, aspect, letterbox) and
// arithmetic, strides of every layout, frames split into bands on worker
// threads, and every kernel set.

struct ApiCase {
  const char* name;
  int32_t dstWidth, dstHeight, srcWidth, srcHeight;
  bool letterbox;
  double aspect;          // the first release's letterbox aspect
  uint32_t fillColour;    // 0xRRGGBB; with the first release's options, red in byte 0
  int32_t pictureWidth;   // 0: the destination width (the first release's: its even part)
  int32_t pictureHeight;  // 0: the destination height, or the letterbox aspect's
  double pictureAspect;   // 0: pictureWidth x pictureHeight
  Content content;
};
void PrintTo(const ApiCase& c, std::ostream* os) { *os << c.name; }

const ApiCase kApiCases[] = {
    {"enlarge", 200, 150, 64, 48, false, 0.0, 0, 0, 0, 0.0, Content::Noise},
    {"shrink", 90, 70, 200, 150, false, 0.0, 0, 0, 0, 0.0, Content::Blocks},
    {"oddDestinationWidth", 641, 480, 320, 241, false, 0.0, 0, 0, 0, 0.0, Content::Noise},
    {"smallestOddWidth", 17, 16, 3, 3, false, 0.0, 0, 0, 0, 0.0, Content::Noise},
    {"oddShrink", 33, 21, 70, 41, false, 0.0, 0, 0, 0, 0.0, Content::FourthZero},
    {"oddSourceWidth", 64, 48, 33, 24, false, 0.0, 0, 0, 0, 0.0, Content::Noise},
    {"half", 100, 60, 200, 120, false, 0.0, 0, 0, 0, 0.0, Content::Blocks},
    {"threeToTwo", 96, 64, 144, 96, false, 0.0, 0, 0, 0, 0.0, Content::Noise},
    {"oneToThree", 96, 48, 32, 16, false, 0.0, 0, 0, 0, 0.0, Content::Blocks},
    {"narrowPicture", 160, 120, 80, 60, false, 0.0, 0, 101, 0, 0.0, Content::Noise},
    {"letterboxEnlarge", 160, 120, 50, 40, true, 0.5625, 0x00336699u, 0, 0, 0.0, Content::Noise},
    {"letterboxNarrowPicture", 160, 120, 333, 200, true, 0.5625, 0x00336699u, 140, 0, 0.0,
     Content::Blocks},
    {"letterboxOddHeight", 160, 121, 50, 40, true, 0.5625, 0xFF102030u, 150, 0, 0.0,
     Content::FourthZero},
    {"letterboxFullHeight", 64, 48, 40, 30, true, 0.0, 0x000000FFu, 0, 0, 0.0, Content::Noise},
    {"pictureAspectWide", 160, 120, 90, 50, false, 0.0, 0x00336699u, 0, 0, 16.0 / 9,
     Content::Noise},
    {"pictureAspectTall", 161, 90, 40, 30, false, 0.0, 0x00102030u, 0, 0, 4.0 / 3,
     Content::FourthZero},
    {"pictureAspectSquareOddBands", 100, 77, 33, 29, true, 0.0, 0x00ABCDEFu, 0, 0, 1.0,
     Content::Blocks},
    {"pictureRectangleCentred", 150, 100, 64, 48, true, 0.0, 0x00FF8800u, 101, 61, 0.0,
     Content::Blocks},
    {"pictureRectangleAtTopLeft", 150, 100, 64, 48, false, 0.0, 0, 77, 53, 0.0, Content::Noise},
    {"pictureHeightOverAspect", 160, 120, 50, 40, true, 0.5625, 0x00112233u, 0, 100, 0.0,
     Content::Noise},
};

// How a scaler's options are filled: the first release's layout, or the
// current one with a geometry and a fourth byte.
struct ApiMode {
  bool firstRelease;
  Mode mode;
};
std::string apiModeName(const ApiMode& m) {
  return m.firstRelease ? "FirstReleaseOptions" : modeName(m.mode);
}
void PrintTo(const ApiMode& m, std::ostream* os) { *os << apiModeName(m); }
const ApiMode kApiModes[] = {
    {true, kEngineMode},    {false, kEveryMode[0]}, {false, kEveryMode[1]}, {false, kEveryMode[2]},
    {false, kEveryMode[3]}, {false, kEveryMode[4]}, {false, kEveryMode[5]},
};

// The picture the options describe, in the terms of Sizes. The first
// release's options stop before the picture height and aspect.
Sizes sizesOf(const ApiCase& c, bool firstRelease) {
  Sizes g;
  g.srcWidth = c.srcWidth, g.srcHeight = c.srcHeight;
  g.height = c.dstHeight;
  g.dstWidth = c.dstWidth, g.dstHeight = c.dstHeight;
  g.letterbox = c.letterbox, g.aspect = c.aspect;
  if (firstRelease) {
    g.width = c.pictureWidth ? c.pictureWidth : c.dstWidth & ~1;
    g.fillColour = c.fillColour;
    return g;
  }
  const uint32_t rgb = c.fillColour & 0xFFFFFFu;
  g.fillColour = (rgb >> 16) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
  if (c.pictureAspect > 0) {
    // The largest picture of that shape, centred with bands.
    const double r = c.pictureAspect;
    if (c.dstWidth >= c.dstHeight * r) {
      g.pictureHeight = c.dstHeight;
      g.width = int32_t(std::min<long long>(std::llround(c.dstHeight * r), c.dstWidth));
    } else {
      g.width = c.dstWidth;
      g.pictureHeight = int32_t(std::min<long long>(std::llround(c.dstWidth / r), c.dstHeight));
    }
    g.letterbox = true;
    return g;
  }
  g.width = c.pictureWidth ? c.pictureWidth : c.dstWidth;
  g.pictureHeight = c.pictureHeight;
  return g;
}

ZelmarOptions optionsOf(const ApiCase& c, const ApiMode& m, const FilterUnderTest& filter,
                        int32_t arithmetic, int32_t threads) {
  ZelmarOptions o;
  if (m.firstRelease) {
    zelmarInitOptionsOfSize(&o, ZELMAR_OPTIONS_SIZE_0_1);
  } else {
    zelmarInitOptions(&o);
    o.geometry = geometryOption(m.mode.geometry);
    o.fourthByte = fourthByteOption(m.mode.fourthByte);
    o.pictureHeight = c.pictureHeight;
    o.pictureAspect = c.pictureAspect;
  }
  o.filter = filter.option;
  o.letterbox = c.letterbox;
  o.aspect = c.aspect;
  o.fillColour = c.fillColour;
  o.pictureWidth = c.pictureWidth;
  o.threads = threads;
  o.arithmetic = arithmetic;
  return o;
}

constexpr RowLayout kLayouts[] = {RowLayout::Tight, RowLayout::Padded, RowLayout::BottomUp};
// What the padding of a source holds: nothing may read it.
constexpr uint32_t kSourcePadding = 0x9E3779B9u;

// One frame through a scaler from source rows in one layout into a
// canary-filled destination in another; OK or the error.
ZelmarError scaleFrame(ZelmarScaler* scaler, const Frame& tightSource, RowLayout from, RowLayout to,
                       Frame& out) {
  const Frame in = zelmar::test_support::copyRows(tightSource, from, kSourcePadding);
  out = Frame::withLayout(out.width(), out.height(), to, kFrameCanary);
  return zelmarScale(scaler, in.origin(), in.strideBytes(), out.origin(), out.strideBytes());
}

// The thread counts a scaler runs with, and the source and destination row
// layouts of its frames at each. The first release's options and the
// defaults run every pair of layouts at 1, 2 and 3 threads; the other
// modes, whose row handling is the same code, one pair at each. Every mode
// runs 8 threads too: bands of two rows in the smallest pictures.
struct ThreadRun {
  int32_t threads;
  std::vector<std::pair<RowLayout, RowLayout>> layouts;
};
std::vector<ThreadRun> runsOf(const ApiMode& m) {
  const bool everyLayout = m.firstRelease || (m.mode.geometry == kCentredChannel.geometry &&
                                              m.mode.fourthByte == kCentredChannel.fourthByte);
  std::vector<ThreadRun> runs;
  if (everyLayout) {
    for (int32_t threads : {1, 2, 3}) {
      ThreadRun run{threads, {}};
      for (RowLayout from : kLayouts)
        for (RowLayout to : kLayouts) run.layouts.emplace_back(from, to);
      runs.push_back(run);
    }
  } else {
    runs.push_back({1, {{RowLayout::Tight, RowLayout::Tight}}});
    runs.push_back({2, {{RowLayout::Padded, RowLayout::BottomUp}}});
    runs.push_back({3, {{RowLayout::BottomUp, RowLayout::Padded}}});
  }
  runs.push_back({8, {{RowLayout::Padded, RowLayout::BottomUp}}});
  return runs;
}

class FullFrameApiTest : public ::testing::TestWithParam<std::tuple<ApiCase, ApiMode>> {};

TEST_P(FullFrameApiTest, EveryFilterArithmeticLayoutAndThreadCountMatchesModel) {
  const ApiCase& c = std::get<0>(GetParam());
  const ApiMode& m = std::get<1>(GetParam());
  const Sizes g = sizesOf(c, m.firstRelease);
  int served = 0;
  for (std::size_t i = 0; i < std::size(kFilters); ++i) {
    const FilterUnderTest& filter = kFilters[i];
    if (!filterServes(filter.model, g)) continue;
    ++served;
    const Frame source =
        makeSource(c.srcWidth, c.srcHeight, c.srcWidth, c.content, uint32_t(2000 + i));
    for (const zelmar::test_support::ArithmeticOption& option :
         zelmar::test_support::everyArithmeticOption()) {
      const std::string what = describe(filter.model, g, m.mode, option, "best", c.content) +
                               (m.firstRelease ? ", first release's options" : "");
      const Frame expected = modelFrame(filter.model, g, option, m.mode, source);
      for (const ThreadRun& run : runsOf(m)) {
        const ZelmarOptions o = optionsOf(c, m, filter, option.value, run.threads);
        ZelmarScaler* scaler = nullptr;
        ASSERT_EQ(zelmarCreate(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o, &scaler),
                  ZELMAR_OK)
            << what;
        for (const std::pair<RowLayout, RowLayout>& layouts : run.layouts) {
          const RowLayout from = layouts.first, to = layouts.second;
          Frame out(c.dstWidth, c.dstHeight, c.dstWidth, 0);
          ASSERT_EQ(scaleFrame(scaler, source, from, to, out), ZELMAR_OK) << what;
          EXPECT_TRUE(sameFrame(zelmar::test_support::copyRows(expected, to, kFrameCanary), out))
              << what << ", " << run.threads << " threads, source "
              << zelmar::test_support::layoutName(from) << ", destination "
              << zelmar::test_support::layoutName(to);
        }
        zelmarDestroy(scaler);
      }
      for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels()) {
        const ZelmarOptions o = optionsOf(c, m, filter, option.value, 2);
        ZelmarScaler* scaler = nullptr;
        ASSERT_EQ(zelmar::createScaler(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o,
                                       kernels, &scaler),
                  ZELMAR_OK)
            << what;
        Frame out(c.dstWidth, c.dstHeight, c.dstWidth, 0);
        ASSERT_EQ(scaleFrame(scaler, source, RowLayout::Padded, RowLayout::BottomUp, out),
                  ZELMAR_OK);
        EXPECT_TRUE(sameFrame(
            zelmar::test_support::copyRows(expected, RowLayout::BottomUp, kFrameCanary), out))
            << describe(filter.model, g, m.mode, option, kernels->name, c.content)
            << ", 2 threads, source padded, destination bottom-up";
        zelmarDestroy(scaler);
      }
    }
  }
  EXPECT_GT(served, 0);
}

INSTANTIATE_TEST_SUITE_P(FullFrameApiSizes, FullFrameApiTest,
                         ::testing::Combine(::testing::ValuesIn(kApiCases),
                                            ::testing::ValuesIn(kApiModes)),
                         [](const ::testing::TestParamInfo<std::tuple<ApiCase, ApiMode>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  apiModeName(std::get<1>(info.param));
                         });

}  // namespace
