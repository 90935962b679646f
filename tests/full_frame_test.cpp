// Whole frames through the engine and through the exported functions,
// compared pixel for pixel, canary border included, with the independent
// per-pixel model in tests/model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/switches.h"
#include "image/image.h"
#include "kernels/kernels.h"
#include "model/reference_model.h"
#include "zelmar/zelmar.h"

// The test program compiles tests/*_test.cpp only; the model comes in here.
#include "model/reference_model.cpp"

namespace {

// Written into every destination pixel before a frame: any pixel that a
// frame must not touch still holds it afterwards.
constexpr uint32_t kCanary = 0x5AC3E1F7u;

enum class Content {
  Noise,       // every byte random, the fourth included
  FourthZero,  // random colour bytes, fourth byte 0
  Blocks,      // blocks of 0 and 255 per byte: cubic overshoot and clamping
};

const char* contentName(Content c) {
  switch (c) {
    case Content::Noise: return "noise";
    case Content::FourthZero: return "fourth0";
    case Content::Blocks: return "blocks";
  }
  return "?";
}

// A frame buffer allocated to the exact last byte that its rows name, so
// that a read past the last row's last pixel leaves the allocation.
struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;  // pixels
  std::vector<uint32_t> data;

  Frame(int32_t w, int32_t h, std::ptrdiff_t s, uint32_t fill)
      : width(w), height(h), stride(s), data((h - 1) * s + w, fill) {}
};

Frame makeSource(int32_t w, int32_t h, std::ptrdiff_t stride, Content content, uint32_t seed) {
  Frame f(w, h, stride, 0);
  std::mt19937 rng(seed);
  // Row padding gets random junk too: nothing may read it.
  for (uint32_t& p : f.data) p = static_cast<uint32_t>(rng());
  if (content == Content::FourthZero) {
    for (uint32_t& p : f.data) p &= 0x00FFFFFFu;
  } else if (content == Content::Blocks) {
    const int bw = 1 + static_cast<int>(rng() % 3), bh = 1 + static_cast<int>(rng() % 3);
    const uint32_t salt = static_cast<uint32_t>(rng());
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t hash = (static_cast<uint32_t>(x / bw) * 0x9E3779B1u) ^
                        (static_cast<uint32_t>(y / bh) * 0x85EBCA77u) ^ salt;
        hash ^= hash >> 15;
        hash *= 0x2C1B3C6Du;
        hash ^= hash >> 12;
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
          if (hash >> (7 * c + 3) & 1) p |= 0xFFu << (8 * c);
        f.data[y * stride + x] = p;
      }
    }
  }
  return f;
}

struct Switches {
  bool simd, blitSimd, blitFpu;
};

constexpr Switches kEverySwitchSetting[] = {
    {true, true, true},   {true, true, false},  {true, false, true},  {true, false, false},
    {false, true, true},  {false, true, false}, {false, false, true}, {false, false, false},
};

// The size of a frame through the engine.
struct Geometry {
  int32_t srcWidth = 0, srcHeight = 0;
  int32_t width = 0, height = 0;  // given to setupEngine
  bool letterbox = false;
  double aspect = 0.0;
  int32_t dstWidth = 0, dstHeight = 0;  // the destination Image, at least width x height
  int32_t srcPad = 0, dstPad = 0;       // pixels after each row
  uint32_t fillColour = 0;

  int32_t activeHeight() const {
    return letterbox ? reference::letterboxHeight(width, height, aspect) : height;
  }
};

// Whether the engine serves this mode at these sizes: a 16 x 16 active area
// at least, and sources wide and high enough for the taps that the mode's
// edge ranges and ring fill read.
bool modeServes(int mode, const Geometry& g) {
  const int32_t ah = g.activeHeight();
  if (g.width < 16 || ah < 16) return false;
  const bool shrinkW = g.srcWidth > g.width, shrinkH = g.srcHeight > ah;
  switch (mode) {
    case 2: return g.srcWidth >= 3;
    case 3: return shrinkH || g.srcHeight >= 2;
    case 4: return (shrinkW || g.srcWidth >= 3) && (shrinkH || g.srcHeight >= 3);
    default: return true;
  }
}

std::string describe(int mode, const Geometry& g, Switches sw, const char* kernels,
                      Content content) {
  char text[320];
  std::snprintf(text, sizeof text,
                "mode %d, source %dx%d (pad %d) -> %dx%d%s (aspect %.4f, active height %d) in a "
                "%dx%d Image (pad %d), fill 0x%08X, simd %d blitSimd %d blitFpu %d, kernels %s, %s",
                mode, g.srcWidth, g.srcHeight, g.srcPad, g.width, g.height,
                g.letterbox ? " letterboxed" : "", g.aspect, g.activeHeight(), g.dstWidth,
                g.dstHeight, g.dstPad, g.fillColour, sw.simd, sw.blitSimd, sw.blitFpu, kernels,
                contentName(content));
  return text;
}

Frame makeDestination(const Geometry& g) {
  return Frame(g.dstWidth, g.dstHeight, g.dstWidth + g.dstPad, kCanary);
}

Frame modelFrame(int mode, const Geometry& g, Switches sw, const Frame& source) {
  reference::FrameSettings settings;
  settings.mode = mode;
  settings.activeWidth = g.width;
  settings.activeHeight = g.activeHeight();
  settings.letterbox = g.letterbox;
  settings.fillColour = g.fillColour;
  settings.switches = {sw.simd, sw.blitSimd, sw.blitFpu};
  Frame out = makeDestination(g);
  reference::renderFrame(settings, {source.data.data(), source.width, source.height, source.stride},
                         {out.data.data(), out.width, out.height, out.stride});
  return out;
}

// Compares whole buffers, row padding included, and names the first pixel
// that differs.
::testing::AssertionResult sameFrame(const Frame& expected, const Frame& actual) {
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < expected.data.size(); ++i) {
    if (expected.data[i] != actual.data[i]) {
      if (differing == 0) first = i;
      ++differing;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  char text[200];
  std::snprintf(text, sizeof text,
                "%zu pixels differ; first at x %td, y %td: expected 0x%08X, got 0x%08X", differing,
                static_cast<std::ptrdiff_t>(first) % expected.stride,
                static_cast<std::ptrdiff_t>(first) / expected.stride, expected.data[first],
                actual.data[first]);
  return ::testing::AssertionFailure() << text;
}

// One engine set up under a choice of switches. The switches are set before
// setup because the TapTables take their layout from simdEnabled then.
class EngineUnderTest {
 public:
  EngineUnderTest(int mode, const Geometry& g, Switches sw) : geometry_(g) {
    zelmar::simdEnabled = sw.simd;
    zelmar::blitSimdEnabled = sw.blitSimd;
    zelmar::blitFpuEnabled = sw.blitFpu;
    zelmar::Image source(nullptr, g.srcWidth, g.srcHeight, 32);
    source.stride = 4 * (g.srcWidth + g.srcPad);
    setupResult_ = zelmar::setupEngine(engine_, g.width, g.height, g.letterbox, g.aspect, mode, source);
    engine_.fillColour = g.fillColour;
    chosenKernels_ = engine_.packed;
    sourceShape_ = source;
  }
  ~EngineUnderTest() { zelmar::releaseEngine(engine_); }
  EngineUnderTest(const EngineUnderTest&) = delete;
  EngineUnderTest& operator=(const EngineUnderTest&) = delete;

  int32_t setupResult() const { return setupResult_; }

  // The frame made band by band, from the last band up, each band in row
  // buffers of its own, as threads that share a frame make it. cuts are the
  // first rows of the bands after the first.
  Frame bandedFrame(const Frame& sourcePixels, const std::vector<int32_t>& cuts) {
    zelmar::Image source(const_cast<uint32_t*>(sourcePixels.data.data()), sourcePixels.width,
                         sourcePixels.height, 32);
    source.stride = static_cast<int32_t>(4 * sourcePixels.stride);
    Frame out = makeDestination(geometry_);
    zelmar::Image destination(out.data.data(), out.width, out.height, 32);
    destination.stride = static_cast<int32_t>(4 * out.stride);
    const zelmar::FrameLayout layout = zelmar::prepareFrame(engine_, destination);
    std::vector<int32_t> bounds{0};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(engine_.activeHeight);
    for (std::size_t band = bounds.size() - 1; band-- > 0;) {
      zelmar::RowBuffers buffers;
      EXPECT_TRUE(zelmar::allocateRowBuffers(engine_, buffers));
      zelmar::runPictureRows(engine_, buffers, source, destination, layout, bounds[band],
                             bounds[band + 1]);
      zelmar::freeRowBuffers(buffers);
    }
    return out;
  }

  // One frame into a canary-filled destination; kernels null keeps the set
  // that setup chose.
  Frame frame(const Frame& sourcePixels, const zelmar::PackedKernels* kernels) {
    use(kernels != nullptr ? kernels : chosenKernels_);
    zelmar::Image source(const_cast<uint32_t*>(sourcePixels.data.data()), sourcePixels.width,
                         sourcePixels.height, 32);
    source.stride = static_cast<int32_t>(4 * sourcePixels.stride);
    Frame out = makeDestination(geometry_);
    zelmar::Image destination(out.data.data(), out.width, out.height, 32);
    destination.stride = static_cast<int32_t>(4 * out.stride);
    EXPECT_EQ(zelmar::resizeFrame(engine_, source, destination), 0);
    return out;
  }

 private:
  // Setup lays out the row weights for the engine's kernel set, so another
  // set means the plan made again (under the same switches).
  void use(const zelmar::PackedKernels* kernels) {
    if (engine_.packed == kernels || setupResult_ != 0) return;
    ASSERT_EQ(zelmar::usePackedKernels(engine_, *kernels, sourceShape_), 0);
  }

  zelmar::SwitchGuard guard_;  // first member: restores the switches last
  Geometry geometry_;
  zelmar::Image sourceShape_{nullptr, 0, 0, 32};
  zelmar::ResizeEngine engine_;
  int32_t setupResult_ = 1;
  const zelmar::PackedKernels* chosenKernels_ = nullptr;
};

// The frame under every switch setting and every packed kernel set this CPU
// runs, then one more frame of other content through the same engine, which
// must not depend on anything the first frames left in the engine.
void expectEveryVariantMatches(int mode, const Geometry& g, Content content, uint32_t seed,
                               const std::vector<Switches>& settings) {
  const Frame first = makeSource(g.srcWidth, g.srcHeight, g.srcWidth + g.srcPad, content, seed);
  const Content otherContent = content == Content::Blocks ? Content::Noise : Content::Blocks;
  const Frame second =
      makeSource(g.srcWidth, g.srcHeight, g.srcWidth + g.srcPad, otherContent, seed ^ 0x5EEDu);
  for (Switches sw : settings) {
    const Frame expectedFirst = modelFrame(mode, g, sw, first);
    const Frame expectedSecond = modelFrame(mode, g, sw, second);
    EngineUnderTest engine(mode, g, sw);
    ASSERT_EQ(engine.setupResult(), 0) << describe(mode, g, sw, "-", content);
    for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels())
      EXPECT_TRUE(sameFrame(expectedFirst, engine.frame(first, kernels)))
          << describe(mode, g, sw, kernels->name, content);
    EXPECT_TRUE(sameFrame(expectedSecond, engine.frame(second, nullptr)))
        << describe(mode, g, sw, "as chosen at setup, second frame", otherContent);
  }
}

// ---------------------------------------------------------------------------
// The model against hand-worked values. These pin the model itself down, so
// that agreement between it and the library means something.

reference::FrameSettings settingsFor(int mode, int32_t w, int32_t h, bool simd) {
  reference::FrameSettings s;
  s.mode = mode;
  s.activeWidth = w;
  s.activeHeight = h;
  s.switches = {simd, true, true};
  return s;
}

std::vector<uint32_t> renderPlain(const reference::FrameSettings& s, const Frame& source) {
  std::vector<uint32_t> out(static_cast<std::size_t>(s.activeWidth) * s.activeHeight, kCanary);
  reference::renderFrame(s, {source.data.data(), source.width, source.height, source.stride},
                         {out.data(), s.activeWidth, s.activeHeight, s.activeWidth});
  return out;
}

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

  EXPECT_EQ(reference::widenedTapCount(3, 1280, 640), 4);
  EXPECT_EQ(reference::widenedTapCount(3, 1920, 640), 6);
  EXPECT_EQ(reference::widenedTapCount(4, 1280, 640), 8);
  EXPECT_EQ(reference::widenedTapCount(4, 720, 480), 8);
  EXPECT_EQ(reference::widenedTapCount(4, 641, 640), 8);
  EXPECT_EQ(reference::widenedTapCount(4, 1920, 640), 12);
  EXPECT_EQ(reference::widenedTapCount(4, 2560, 640), 16);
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

// Mode 4 doubling both ways (240 rows to 480, in small): even
// destination rows sit on source rows at phase 0 and even pixels on source
// pixels at phase 0, so pixel (2i, 2j) is source pixel (i, j). Its fourth byte
// survives only in the packed middle range: pixels 0 and 1 are the left range
// and, for 24 source pixels, positions from 22.0 on (pixels 44..47) the right.
TEST(FullFrameModelTest, DoublingCopiesSourcePixelsAtPhaseZero) {
  const Frame source = makeSource(24, 12, 24, Content::Noise, 7);
  for (bool simd : {true, false}) {
    const auto out = renderPlain(settingsFor(4, 48, 24, simd), source);
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 24; ++i) {
        const uint32_t s = source.data[j * 24 + i];
        const uint32_t d = out[(2 * j) * 48 + 2 * i];
        EXPECT_EQ(d & 0xFFFFFFu, s & 0xFFFFFFu) << i << "," << j;
        const bool middle = 2 * i >= 2 && 2 * i < 44;
        EXPECT_EQ(d >> 24, simd && middle ? s >> 24 : 0u) << i << "," << j << " simd " << simd;
      }
    }
  }
}

// Mode 2 from 16 to 31 has steps of exactly one half (15 x 65536 / 30) and
// start 0, so the last destination pixel and row land on the last source ones.
TEST(FullFrameModelTest, FixedCubicEndsOnTheLastSourcePixel) {
  const Frame source = makeSource(16, 16, 16, Content::Noise, 11);
  const auto out = renderPlain(settingsFor(2, 31, 31, true), source);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(out[(2 * j) * 31 + 2 * i] & 0xFFFFFFu, source.data[j * 16 + i] & 0xFFFFFFu)
          << i << "," << j;
}

// Exact 2:1 in mode 4: one bright pixel at source (2a, 2b) lands on
// destination (a, b) alone. Packed: halfRow5 gives (8 x 255 + 4) >> 4 = 127
// and halfColumn5 (8 x 127 + 4) >> 4 = 63. Scalar: the phase-0 tables weigh
// the centre 8192, giving 128 and then 64.
TEST(FullFrameModelTest, HalvingCentresDestinationPixelOnEvenSourcePixel) {
  Frame source(64, 64, 64, 0);
  const int a = 10, b = 7;
  source.data[(2 * b) * 64 + 2 * a] = 0x00FFFFFFu;
  for (bool simd : {true, false}) {
    const auto out = renderPlain(settingsFor(4, 32, 32, simd), source);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        EXPECT_EQ(out[y * 32 + x], x == a && y == b ? (simd ? 0x003F3F3Fu : 0x00404040u) : 0u)
            << x << "," << y << " simd " << simd;
  }
}

// Mode 3 at equal sizes: every pixel but the last is the 50/50 blend of
// source pixels x and x + 1 (rounded down), the last copies the last pixel
// whole; the rows sit on whole source rows, and the scalar vertical blend
// then writes 0 into every fourth byte, that of the copied pixel included.
TEST(FullFrameModelTest, LinearEqualSizeBlendsNeighbours) {
  const Frame source = makeSource(20, 16, 20, Content::Noise, 3);
  for (bool blitSimd : {true, false}) {
    reference::FrameSettings s = settingsFor(3, 20, 16, true);
    s.switches.blitSimd = blitSimd;
    const auto out = renderPlain(s, source);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 20; ++x) {
        const uint32_t* row = &source.data[y * 20];
        uint32_t expected = blitSimd ? row[19] : row[19] & 0xFFFFFFu;
        if (x < 19) {
          expected = 0;
          for (int c = 0; c < (blitSimd ? 4 : 3); ++c)
            expected |= (((row[x] >> (8 * c) & 255) + (row[x + 1] >> (8 * c) & 255)) / 2) << (8 * c);
        }
        EXPECT_EQ(out[y * 20 + x], expected) << x << "," << y << " blitSimd " << blitSimd;
      }
    }
  }
}

// Mode 0 doubling repeats each pixel twice; mode 1 at equal sizes copies
// (fourth byte only in the packed form); mode 1 from 2 columns to 16 puts
// pixel 8 at 8/15 of a column, fx 8: a 0 | 255 pair gives 127.
TEST(FullFrameModelTest, StretchCopiesMatchTheWorkedCases) {
  const Frame source = makeSource(16, 16, 16, Content::Noise, 5);
  const auto doubled = renderPlain(settingsFor(0, 32, 32, true), source);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(doubled[y * 32 + x], source.data[(y / 2) * 16 + x / 2]);

  for (bool blitSimd : {true, false}) {
    for (bool blitFpu : {true, false}) {
      reference::FrameSettings s = settingsFor(1, 16, 16, true);
      s.switches = {true, blitSimd, blitFpu};
      const auto same = renderPlain(s, source);
      for (int i = 0; i < 256; ++i)
        EXPECT_EQ(same[i], blitSimd ? source.data[i] : source.data[i] & 0xFFFFFFu) << i;
    }
  }

  Frame pair(2, 2, 2, 0);
  pair.data = {0, 0x00FFFFFFu, 0, 0x00FFFFFFu};
  const auto blended = renderPlain(settingsFor(1, 16, 16, true), pair);
  EXPECT_EQ(blended[8], 0x007F7F7Fu);
  EXPECT_EQ(blended[15], 0x00EFEFEFu);  // fx 15, still the middle range
}

// The floating-point bilinear form keeps red and green exact and loses at
// most 3 of blue to the rounding of its partial sums.
TEST(FullFrameModelTest, FloatingPointBilinearLosesOnlyBlue) {
  const Frame source = makeSource(23, 19, 23, Content::Noise, 9);
  reference::FrameSettings s = settingsFor(1, 61, 47, true);
  s.switches = {true, false, false};
  const auto integer = renderPlain(s, source);
  s.switches = {true, false, true};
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

// ---------------------------------------------------------------------------
// The engine against the model.

struct FrameCase {
  const char* name;
  Geometry geometry;
  Content content;
};

Geometry plain(int32_t sw, int32_t sh, int32_t w, int32_t h) {
  Geometry g;
  g.srcWidth = sw, g.srcHeight = sh, g.width = w, g.height = h, g.dstWidth = w, g.dstHeight = h;
  return g;
}
Geometry padded(Geometry g, int32_t srcPad, int32_t dstPad) {
  g.srcPad = srcPad, g.dstPad = dstPad;
  return g;
}
// A destination Image larger than the area given to setup.
Geometry within(Geometry g, int32_t extraWidth, int32_t extraHeight) {
  g.dstWidth += extraWidth, g.dstHeight += extraHeight;
  return g;
}
Geometry letterboxed(Geometry g, double aspect, uint32_t fill) {
  g.letterbox = true, g.aspect = aspect, g.fillColour = fill;
  return g;
}

const FrameCase kFrameCases[] = {
    {"enlarge2x", plain(20, 12, 40, 24), Content::Noise},
    {"enlargeOdd", plain(23, 17, 64, 41), Content::Blocks},
    {"enlargeLarge", plain(5, 4, 97, 83), Content::Noise},
    {"shrinkOdd", plain(64, 48, 27, 19), Content::Noise},
    {"equal", plain(33, 21, 33, 21), Content::Blocks},
    {"equalSmallest", plain(16, 16, 16, 16), Content::Noise},
    {"half", plain(64, 40, 32, 20), Content::Noise},
    {"halfBlocks", plain(80, 64, 40, 32), Content::Blocks},
    {"threeToTwo", plain(48, 36, 32, 24), Content::Noise},
    {"threeToOne", plain(60, 48, 20, 16), Content::Blocks},
    {"fourToOne", plain(64, 64, 16, 16), Content::Noise},
    {"slightShrink", plain(641, 20, 640, 16), Content::Noise},
    {"seventeenToSixteen", plain(17, 17, 16, 16), Content::Blocks},
    {"wideToNarrow", plain(1000, 24, 16, 16), Content::Noise},
    {"tallToShort", plain(24, 1000, 16, 16), Content::Blocks},
    {"oddWidths", plain(37, 29, 51, 17), Content::FourthZero},
    {"shrinkAcrossGrowDown", plain(100, 10, 30, 40), Content::Noise},
    {"growAcrossShrinkDown", plain(10, 100, 40, 30), Content::Blocks},
    {"halfAcrossGrowDown", plain(64, 12, 32, 36), Content::Noise},
    {"growAcrossHalfDown", plain(12, 64, 36, 32), Content::Noise},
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
};

class FullFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FullFrameTest, EveryModeMatchesModel) {
  const FrameCase& c = GetParam();
  const std::vector<Switches> every(std::begin(kEverySwitchSetting), std::end(kEverySwitchSetting));
  int served = 0;
  for (int mode = 0; mode <= 4; ++mode) {
    if (!modeServes(mode, c.geometry)) continue;
    ++served;
    expectEveryVariantMatches(mode, c.geometry, c.content, 1000u + mode, every);
  }
  EXPECT_GT(served, 0);
}

INSTANTIATE_TEST_SUITE_P(FullFrameSizes, FullFrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(FullFrameHdTest, ThreeToTwoBothWays) {
  expectEveryVariantMatches(4, plain(1920, 1080, 1280, 720), Content::Noise, 77,
                            {{true, true, true}, {false, true, true}});
}

// A frame made in bands must not depend on where the bands begin: each band
// takes the source rows above its first row in afresh. Bands of one row, bands
// that start on a row that takes several source rows in, and the last row alone.
TEST(FullFrameBandTest, BandsMatchModel) {
  struct BandCase {
    Geometry geometry;
    std::vector<int32_t> cuts;
  };
  const BandCase cases[] = {
      {plain(20, 12, 40, 24), {1, 2, 3, 11, 23}},
      {plain(64, 48, 27, 19), {5, 6, 18}},
      {plain(64, 40, 32, 20), {1, 7, 8, 19}},
      {plain(1000, 37, 16, 16), {3, 9}},
      {plain(24, 1000, 16, 16), {1, 2, 15}},
      {plain(3, 3, 16, 17), {4, 16}},
      {within(letterboxed(plain(40, 30, 64, 48), 0.5625, 0x00123456u), 3, 2), {10, 11, 30}},
  };
  for (const BandCase& c : cases) {
    for (int mode = 0; mode <= 4; ++mode) {
      if (!modeServes(mode, c.geometry)) continue;
      for (Switches sw : {Switches{true, true, true}, Switches{false, false, true}}) {
        const Frame source = makeSource(c.geometry.srcWidth, c.geometry.srcHeight,
                                        c.geometry.srcWidth, Content::Noise, 31u + mode);
        EngineUnderTest engine(mode, c.geometry, sw);
        ASSERT_EQ(engine.setupResult(), 0);
        EXPECT_TRUE(sameFrame(modelFrame(mode, c.geometry, sw, source),
                              engine.bandedFrame(source, c.cuts)))
            << describe(mode, c.geometry, sw, "as chosen at setup", Content::Noise);
      }
    }
  }
}

// Every source size from the smallest the mode serves to 40 against
// destinations of 16 to 40, half of the source sizes per mode (the other
// half in the next mode), each with one pseudo-random destination,
// switch setting, kernel set, content and layout.
class FullFrameSweepTest : public ::testing::TestWithParam<int> {};

TEST_P(FullFrameSweepTest, SmallSizesMatchModel) {
  const int mode = GetParam();
  const std::vector<const zelmar::PackedKernels*> kernelSets = zelmar::availablePackedKernels();
  std::mt19937 rng(4242u + mode);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  const int minWidth = (mode == 2 || mode == 4) ? 3 : 1;
  const int minHeight = mode == 4 ? 3 : mode == 3 ? 2 : 1;
  int failures = 0, frames = 0;
  for (int sw = minWidth; sw <= 40 && failures < 5; ++sw) {
    for (int sh = minHeight; sh <= 40 && failures < 5; ++sh) {
      if ((sw + sh) % 2 != mode % 2) continue;
      Geometry g = plain(sw, sh, pick(16, 40), pick(16, 40));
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
      if (!modeServes(mode, g)) continue;
      const Switches sws = kEverySwitchSetting[rng() % 8];
      const zelmar::PackedKernels* kernels = kernelSets[rng() % kernelSets.size()];
      const Content content = static_cast<Content>(rng() % 3);
      const Frame source = makeSource(sw, sh, sw + g.srcPad, content, static_cast<uint32_t>(rng()));
      const Frame expected = modelFrame(mode, g, sws, source);
      EngineUnderTest engine(mode, g, sws);
      ++frames;
      if (engine.setupResult() != 0) {
        ADD_FAILURE() << "setup refused " << describe(mode, g, sws, kernels->name, content);
        ++failures;
        continue;
      }
      const ::testing::AssertionResult same = sameFrame(expected, engine.frame(source, kernels));
      if (!same) {
        ADD_FAILURE() << same.message() << "\n  " << describe(mode, g, sws, kernels->name, content);
        ++failures;
      }
    }
  }
  EXPECT_GT(frames, 300);
}

// The two directions are filtered independently, so every pair of widths
// (and, separately, every pair of heights) from the smallest the mode takes
// to 40, against every destination size from 16 to 40, reaches every range
// split and ring walk the small sizes have. Buffers are exactly sized.
TEST_P(FullFrameSweepTest, EveryWidthPairAndEveryHeightPair) {
  const int mode = GetParam();
  const int minWidth = (mode == 2 || mode == 4) ? 3 : 1;
  const int minHeight = mode == 4 ? 3 : mode == 3 ? 2 : 1;
  const Switches sws = kEverySwitchSetting[mode % 2 == 0 ? 0 : 7];
  int failures = 0;
  auto check = [&](const Geometry& g, uint32_t seed) {
    if (failures >= 5 || !modeServes(mode, g)) return;
    const Frame source = makeSource(g.srcWidth, g.srcHeight, g.srcWidth, Content::Noise, seed);
    EngineUnderTest engine(mode, g, sws);
    ASSERT_EQ(engine.setupResult(), 0);
    const ::testing::AssertionResult same =
        sameFrame(modelFrame(mode, g, sws, source), engine.frame(source, nullptr));
    if (!same) {
      ADD_FAILURE() << same.message() << "\n  " << describe(mode, g, sws, "chosen", Content::Noise);
      ++failures;
    }
  };
  for (int src = 1; src <= 40; ++src) {
    for (int dst = 16; dst <= 40; ++dst) {
      if (src >= minWidth) check(plain(src, minHeight + 2, dst, 16), uint32_t(src * 64 + dst));
      if (src >= minHeight) check(plain(minWidth + 2, src, 16, dst), uint32_t(src * 64 + dst + 7));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FullFrameModes, FullFrameSweepTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "mode" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// The exported functions: mode 4, no letterbox, the destination width rounded
// down to even, rows exactly 4 x width bytes apart.

Frame modelOfExport(int32_t dstW, int32_t dstH, const Frame& source, bool simd) {
  Geometry g = plain(source.width, source.height, dstW & ~1, dstH);
  g.dstWidth = dstW;
  return modelFrame(4, g, {simd, true, true}, source);
}

Frame runExport(int32_t dstW, int32_t dstH, const Frame& source) {
  Frame out(dstW, dstH, dstW, kCanary);
  zelmarStart(dstW, dstH, source.width, source.height);
  EXPECT_EQ(zelmarResize(source.data.data(), out.data.data()), 0);
  zelmarStop();
  return out;
}

TEST(FullFrameExportTest, DoublingMatchesModelOfModeFour) {
  const Frame source = makeSource(320, 240, 320, Content::Noise, 21);
  for (bool simd : {true, false}) {
    zelmar::SwitchGuard guard;
    zelmar::simdEnabled = simd;
    EXPECT_TRUE(sameFrame(modelOfExport(640, 480, source, simd), runExport(640, 480, source)))
        << "simd " << simd;
  }
}

// The engine writes the even part of an odd destination width; the last
// pixel of every row keeps its value. 17 x 16 from 3 x 3 is the smallest
// frame the exported functions serve.
TEST(FullFrameExportTest, OddDestinationWidthLeavesLastPixelOfEveryRow) {
  const int32_t sizes[][4] = {{641, 480, 320, 240}, {17, 16, 3, 3}, {33, 21, 70, 41}};
  for (const auto& s : sizes) {
    const Frame source = makeSource(s[2], s[3], s[2], Content::Noise, 22);
    const Frame out = runExport(s[0], s[1], source);
    EXPECT_TRUE(sameFrame(modelOfExport(s[0], s[1], source, true), out)) << s[0] << "x" << s[1];
    for (int y = 0; y < s[1]; ++y)
      ASSERT_EQ(out.data[y * s[0] + s[0] - 1], kCanary) << s[0] << "x" << s[1] << ", row " << y;
  }
}

TEST(FullFrameExportTest, OddSourceWidthReadsRowsOf1284Bytes) {
  const Frame source = makeSource(321, 240, 321, Content::Noise, 23);
  ASSERT_EQ(source.data.size() * 4, 321u * 4 * 240);
  EXPECT_TRUE(sameFrame(modelOfExport(640, 480, source, true), runExport(640, 480, source)));
}

TEST(FullFrameExportTest, LaterFramesUseTheirOwnBuffers) {
  const Frame first = makeSource(96, 54, 96, Content::Noise, 24);
  const Frame second = makeSource(96, 54, 96, Content::Blocks, 25);
  Frame outFirst(50, 36, 50, kCanary), outSecond(50, 36, 50, kCanary);
  zelmarStart(50, 36, 96, 54);
  EXPECT_EQ(zelmarResize(first.data.data(), outFirst.data.data()), 0);
  EXPECT_EQ(zelmarResize(second.data.data(), outSecond.data.data()), 0);
  zelmarStop();
  EXPECT_TRUE(sameFrame(modelOfExport(50, 36, first, true), outFirst));
  EXPECT_TRUE(sameFrame(modelOfExport(50, 36, second, true), outSecond));
}

}  // namespace
