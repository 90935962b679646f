// The row filters and vertical combiners against a plainly written
// per-pixel model of their three ranges and two arithmetics, plus the
// hand-worked cases where one number says the most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/switches.h"
#include "engine/weight_tables.h"
#include "kernels/kernels.h"

namespace zelmar {
namespace {

constexpr uint32_t kSentinel = 0x5A5A5A5Au;

int32_t channel(uint32_t pixel, int c) { return int32_t(pixel >> (8 * c) & 0xFF); }
uint32_t grey(int32_t v) { return uint32_t(v) * 0x01010101u; }  // every byte v
int32_t clampByte(int32_t v) { return std::min(255, std::max(0, v)); }
int32_t floorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int32_t packWord(int32_t even, int32_t odd) {
  return int32_t((uint32_t(odd) << 16) | (uint32_t(even) & 0xFFFFu));
}

void setCubicPhase(CubicTable& t, int32_t f, const int32_t w[4]) {
  for (int j = 0; j < 4; ++j) t.scalar[4 * f + j] = w[j];
  t.packed[4 * f] = t.packed[4 * f + 1] = packWord(w[0], w[1]);
  t.packed[4 * f + 2] = t.packed[4 * f + 3] = packWord(w[2], w[3]);
}

// The a = -0.75 cubic table, both halves, by the closed form of its weights.
CubicTable makeCubicTable() {
  CubicTable t;
  const double a = -0.75;
  for (int f = 0; f < 256; ++f) {
    const double s = f / 256.0;
    const double x[4] = {a * s - 2 * a * s * s + a * s * s * s,
                         1 - (a + 3) * s * s + (a + 2) * s * s * s,
                         (2 * a + 3) * s * s - a * s - (a + 2) * s * s * s, a * s * s - a * s * s * s};
    int32_t w[4];
    for (int j = 0; j < 4; ++j) w[j] = int32_t(std::floor(16384 * x[j] + 0.5));
    setCubicPhase(t, f, w);
  }
  return t;
}

// One set of weights in every phase.
CubicTable uniformCubicTable(int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
  CubicTable t;
  const int32_t w[4] = {w0, w1, w2, w3};
  for (int f = 0; f < 256; ++f) setCubicPhase(t, f, w);
  return t;
}

std::vector<int32_t> scalarTapTable(TapKernel kind, int32_t src, int32_t act, int32_t taps) {
  SwitchGuard guard;
  simdEnabled = false;
  std::vector<int32_t> table(size_t(256) * taps);
  fillTapTable(table.data(), kind, src, act, taps);
  normaliseTapTable(table.data(), taps);
  return table;
}

std::vector<int32_t> packTapTable(const std::vector<int32_t>& scalar, int32_t taps) {
  std::vector<int32_t> packed(scalar.size());
  for (size_t p = 0; p < scalar.size(); p += taps)
    for (int32_t m = 0; m < taps; m += 2)
      packed[p + m] = packed[p + m + 1] = packWord(scalar[p + m], scalar[p + m + 1]);
  return packed;
}

std::vector<uint32_t> randomRow(int32_t n, std::mt19937& rng) {
  std::vector<uint32_t> row(n);
  for (uint32_t& p : row) p = uint32_t(rng());
  return row;
}

// Rounded (packed) or truncated (scalar) combination of taps, in the model's
// own terms: floor division rather than shifts.
uint32_t modelCombine(const std::vector<uint32_t>& taps, const int32_t* w, bool rounded,
                      bool truncated22) {
  uint32_t out = 0;
  for (int c = 0; c < (rounded ? 4 : 3); ++c) {
    int32_t s = 0;
    for (size_t j = 0; j < taps.size(); ++j) s += channel(taps[j], c) * w[j];
    int32_t v = truncated22 ? std::min(std::max(s, 0), 0x3FFFFF) / 16384
                            : clampByte(floorDiv(s + 8192, 16384));
    out |= uint32_t(v) << (8 * c);
  }
  return out;
}

uint32_t modelTent(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch)
    out |= uint32_t((channel(a, ch) + 2 * channel(b, ch) + channel(c, ch) + 2) / 4) << (8 * ch);
  return out;
}

uint32_t modelFive(uint32_t p0, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p6) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const int32_t v = 8 * channel(p3, c) + 5 * (channel(p2, c) + channel(p4, c)) -
                      (channel(p0, c) + channel(p6, c)) + 4;
    out |= uint32_t(clampByte(floorDiv(v, 16))) << (8 * c);
  }
  return out;
}

struct Split {
  int32_t left, middle, right;
};

std::vector<uint32_t> modelCubicRow(const std::vector<uint32_t>& src, Split split, int32_t start,
                                    int32_t step, const CubicTable& table, bool simd) {
  const int32_t w = int32_t(src.size());
  const int32_t total = split.left + split.middle + split.right;
  std::vector<uint32_t> out(total);
  for (int32_t k = 0; k < total; ++k) {
    const int32_t pos = start + k * step, n = pos >> 16;
    const int32_t* weights = table.scalar + 4 * ((pos >> 8) & 255);
    std::vector<uint32_t> taps;
    const bool middle = k >= split.left && k < split.left + split.middle;
    if (k < split.left) {
      const int32_t n0 = start >> 16;
      taps = {src[n0], src[n0], src[n0 + 1], src[n0 + 2]};
    } else {
      for (int32_t j = -1; j <= 2; ++j) taps.push_back(src[middle ? n + j : std::min(n + j, w - 1)]);
    }
    out[k] = modelCombine(taps, weights, simd && middle, !(simd && middle));
  }
  return out;
}

std::vector<uint32_t> modelTapRow(const std::vector<uint32_t>& src, const std::vector<int32_t>& table,
                                  int32_t taps, Split split, int32_t start, int32_t step,
                                  int32_t selector, bool simd) {
  const int32_t w = int32_t(src.size());
  const int32_t total = split.left + split.middle + split.right;
  const int32_t firstMiddleTap = ((start + split.left * step) >> 16) + 1 - taps / 2;
  std::vector<uint32_t> out(total);
  for (int32_t k = 0; k < total; ++k) {
    const int32_t pos = start + k * step, n = pos >> 16;
    const bool left = k < split.left, middle = !left && k < split.left + split.middle;
    if (middle && simd && (selector == 1 || selector == 2)) {
      const int32_t s = firstMiddleTap + 2 * (k - split.left);
      out[k] = selector == 1 ? modelFive(src[s], src[s + 2], src[s + 3], src[s + 4], src[s + 6])
                             : modelTent(src[s], src[s + 1], src[s + 2]);
      continue;
    }
    std::vector<uint32_t> t;
    for (int32_t j = 0; j < taps; ++j) {
      int32_t index = n + 1 - taps / 2 + j;
      if (left) index = std::max(index, 0);
      if (!left && !middle) index = std::min(index, w - 1);
      t.push_back(src[index]);
    }
    out[k] = modelCombine(t, table.data() + ((pos >> 8) & 255) * taps, simd && middle, false);
  }
  return out;
}

// The split a driver makes for the cubic row: whole part 0 on the left,
// taps reaching past the row on the right.
Split cubicSplit(int32_t srcW, int32_t dstW, int32_t start, int32_t step) {
  Split s{0, 0, 0};
  for (int32_t k = 0; k < dstW; ++k) {
    const int32_t n = (start + k * step) >> 16;
    if (n < 1)
      ++s.left;
    else if (n > srcW - 3)
      ++s.right;
  }
  s.middle = dstW - s.left - s.right;
  return s;
}

// The split for an N-tap row: taps before the row on the left, past it on the right.
Split tapSplit(int32_t srcW, int32_t dstW, int32_t step, int32_t taps) {
  Split s{0, 0, 0};
  for (int32_t k = 0; k < dstW; ++k) {
    const int32_t n = (k * step) >> 16;
    if (n + 1 - taps / 2 < 0)
      ++s.left;
    else if (n + taps / 2 > srcW - 1)
      ++s.right;
  }
  s.middle = dstW - s.left - s.right;
  return s;
}

// Destination with sentinels after the pixels the call may write.
struct DstRow {
  explicit DstRow(int32_t n) : pixels(n + 8, kSentinel), count(n) {}
  uint32_t* data() { return pixels.data(); }
  std::vector<uint32_t> written() const { return {pixels.begin(), pixels.begin() + count}; }
  bool tailIntact() const {
    return std::all_of(pixels.begin() + count, pixels.end(), [](uint32_t v) { return v == kSentinel; });
  }
  std::vector<uint32_t> pixels;
  int32_t count;
};

std::string describe(const PackedKernels* set, bool simd) {
  return std::string(set->name) + (simd ? " packed" : " scalar");
}

// ---------------------------------------------------------------- cubicRow

// With planned set, the row runs as a frame runs it: from a plan made for
// the set as setup makes it (with per-pixel weights for the set's group
// kernel, where it has one), whose weights the packed edge ranges read too;
// without, the filter works everything out itself.
uint32_t runCubicRow(const std::vector<uint32_t>& src, Split split, int32_t start, int32_t step,
                     const CubicTable& table, const PackedKernels& set, DstRow& dst,
                     bool planned = true) {
  const int32_t count = split.left + split.middle + split.right;
  std::vector<int32_t> storage;
  RowPlan plan;
  plan.weights = layoutRowWeights(storage, table.packed, 4, set);
  std::vector<RowSample> samples(size_t(std::max(count, 1)));
  planRowSamples(samples.data(), count, start, step, -1, plan.weights.wordsPerPhase);
  plan.samples = samples.data();
  std::vector<int32_t> grouped;
  if (set.cubicRowGroups) {
    grouped.resize(std::size_t(count / 8) * kRowGroupWords + 1);  // never empty, as at setup
    set.layoutRowGroups(grouped.data(), samples.data(), count / 8, plan.weights.words);
    plan.groupWeights = grouped.data();
  }
  cubicRow(dst.data(), src.data(), split.middle, split.left, split.right, start, step, &table,
           int32_t(src.size()), set, planned && simdEnabled ? &plan : nullptr);
  return dst.pixels[0];
}

TEST(KernelCubicRow, MatchesModelForDriverSplits) {
  struct Case {
    int32_t srcW, dstW, start, step;
    Split expected;  // {-1} where the split is only computed
  };
  const Case cases[] = {
      {320, 640, 0, 0x8000, {2, 634, 4}},      // enlarging 2x
      {640, 640, 0x8000, 0x10000, {1, 637, 2}},  // equal widths
      {3, 16, 0, 3 * 65536 / 16, {6, 0, 10}},  // no middle range
      {100, 173, 0, 100 * 65536 / 173, {-1, 0, 0}},
      {17, 1000, 0, 17 * 65536 / 1000, {-1, 0, 0}},
      {4, 4, 0x8000, 0x10000, {-1, 0, 0}},
      {320, 1920, 0, 320 * 65536 / 1920, {-1, 0, 0}},  // groups of eight after a head
      {200, 203, 0, 200 * 65536 / 203, {-1, 0, 0}},
  };
  const CubicTable table = makeCubicTable();
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    const Split split = cubicSplit(c.srcW, c.dstW, c.start, c.step);
    if (c.expected.left >= 0) {
      ASSERT_EQ(split.left, c.expected.left);
      ASSERT_EQ(split.middle, c.expected.middle);
      ASSERT_EQ(split.right, c.expected.right);
    }
    const std::vector<uint32_t> src = randomRow(c.srcW, rng);
    for (const PackedKernels* set : availablePackedKernels()) {
      for (bool simd : {true, false}) {
        for (bool planned : {true, false}) {
          SwitchGuard guard;
          simdEnabled = simd;
          DstRow dst(c.dstW);
          runCubicRow(src, split, c.start, c.step, table, *set, dst, planned);
          EXPECT_EQ(dst.written(), modelCubicRow(src, split, c.start, c.step, table, simd))
              << c.srcW << "->" << c.dstW << " " << describe(set, simd)
              << (planned ? " with a plan" : " without a plan");
          EXPECT_TRUE(dst.tailIntact());
        }
      }
    }
  }
}

TEST(KernelCubicRow, PhaseZeroCopiesEveryRange) {
  const CubicTable table = makeCubicTable();
  std::mt19937 rng(12);
  const std::vector<uint32_t> src = randomRow(20, rng);
  const Split split{1, 17, 2};
  for (bool simd : {true, false}) {
    SwitchGuard guard;
    simdEnabled = simd;
    DstRow dst(20);
    runCubicRow(src, split, 0, 0x10000, table, bestPackedKernels(), dst);
    for (int32_t k = 0; k < 20; ++k) {
      const bool carriesFourth = simd && k >= 1 && k < 18;
      EXPECT_EQ(dst.pixels[k], carriesFourth ? src[k] : src[k] & 0x00FFFFFFu)
          << "pixel " << k << (simd ? " packed" : " scalar");
    }
  }
}

// One left, one middle and one right pixel at the same phase, over a flat row.
TEST(KernelCubicRow, FlatRowKeepsValueExceptTruncatedShortPhases) {
  const CubicTable table = makeCubicTable();
  bool sawShortPhase = false;
  for (int32_t v : {1, 77, 255}) {
    const std::vector<uint32_t> src(8, grey(v));
    for (int32_t phase = 0; phase < 256; ++phase) {
      const int32_t* w = table.scalar + 4 * phase;
      const bool shortPhase = w[0] + w[1] + w[2] + w[3] < 16384;
      sawShortPhase |= shortPhase;
      const uint32_t truncated = grey(shortPhase ? v - 1 : v) & 0x00FFFFFFu;
      for (bool simd : {true, false}) {
        SwitchGuard guard;
        simdEnabled = simd;
        DstRow dst(3);
        runCubicRow(src, {1, 1, 1}, phase << 8, 3 << 16, table, bestPackedKernels(), dst);
        EXPECT_EQ(dst.pixels[0], truncated) << "left, phase " << phase;
        EXPECT_EQ(dst.pixels[1], simd ? grey(v) : truncated) << "middle, phase " << phase;
        EXPECT_EQ(dst.pixels[2], truncated) << "right, phase " << phase;
      }
    }
  }
  EXPECT_TRUE(sawShortPhase);
}

TEST(KernelCubicRow, OvershootClampsBothWays) {
  const CubicTable table = makeCubicTable();
  struct Case {
    std::vector<uint32_t> src;
    uint32_t expected;  // colour bytes of the one middle pixel at n = 1, phase 128
  };
  const Case cases[] = {
      {{grey(255), 0, 0, 0, 0}, 0},                                  // -1536 * 255 < 0
      {{0, grey(255), grey(255), grey(255), grey(255)}, 0xFFFFFF},  // 17920 * 255 > 255 * 16384
  };
  for (const Case& c : cases) {
    for (bool simd : {true, false}) {
      SwitchGuard guard;
      simdEnabled = simd;
      DstRow dst(1);
      runCubicRow(c.src, {0, 1, 0}, 0x18000, 0, table, bestPackedKernels(), dst);
      EXPECT_EQ(dst.pixels[0] & 0x00FFFFFFu, c.expected) << (simd ? "packed" : "scalar");
    }
  }
}

// Weights 8192, 16384 over taps 1, k make every sum k * 16384 + 8192.
TEST(KernelCubicRow, PackedRoundsHalvesUpScalarTruncates) {
  const CubicTable table = uniformCubicTable(8192, 16384, 0, 0);
  for (int32_t k = 0; k < 255; ++k) {
    const std::vector<uint32_t> src = {grey(1) & 0x00FFFFFF, grey(k) & 0x00FFFFFF, 0, 0};
    for (bool simd : {true, false}) {
      SwitchGuard guard;
      simdEnabled = simd;
      DstRow dst(1);
      runCubicRow(src, {0, 1, 0}, 0x10000, 0, table, bestPackedKernels(), dst);
      EXPECT_EQ(dst.pixels[0], grey(simd ? k + 1 : k) & 0x00FFFFFF) << "k " << k;
    }
  }
}

TEST(KernelCubicRow, FourthByteOnlyInPackedMiddle) {
  const CubicTable table = makeCubicTable();
  const std::vector<uint32_t> src(40, 0xFF000000u | 0x203040u);
  const Split split = cubicSplit(40, 80, 0, 0x8000);
  for (bool simd : {true, false}) {
    SwitchGuard guard;
    simdEnabled = simd;
    DstRow dst(80);
    runCubicRow(src, split, 0, 0x8000, table, bestPackedKernels(), dst);
    for (int32_t k = 0; k < 80; ++k) {
      const bool middle = k >= split.left && k < split.left + split.middle;
      EXPECT_EQ(dst.pixels[k] >> 24, simd && middle ? 255u : 0u) << "pixel " << k;
    }
  }
}

// ------------------------------------------------------------------ tapRow

struct TapCase {
  const char* name;
  TapKernel kind;
  int32_t srcW, dstW, selector;
  Split expected;  // left -1: computed only
};

const TapCase kTapCases[] = {
    {"cubic 1280->640", TapKernel::CubicHorizontal, 1280, 640, 1, {2, 636, 2}},
    {"tent 1280->640", TapKernel::Tent, 1280, 640, 2, {1, 638, 1}},
    {"cubic 720->480", TapKernel::CubicHorizontal, 720, 480, 0, {2, 476, 2}},
    {"tent 720->480", TapKernel::Tent, 720, 480, 0, {-1, 0, 0}},
    {"cubic 1000->333", TapKernel::CubicHorizontal, 1000, 333, 0, {-1, 0, 0}},
    {"cubic 64->16", TapKernel::CubicHorizontal, 64, 16, 0, {-1, 0, 0}},
    {"cubic 40->20", TapKernel::CubicHorizontal, 40, 20, 1, {-1, 0, 0}},
    {"tent 34->17", TapKernel::Tent, 34, 17, 2, {-1, 0, 0}},
};

int32_t tapsFor(const TapCase& c) {
  return c.kind == TapKernel::Tent ? tentTapCount(c.srcW, c.dstW) : cubicTapCount(c.srcW, c.dstW);
}

TEST(KernelTapRow, MatchesModelForDriverSplits) {
  std::mt19937 rng(21);
  for (const TapCase& c : kTapCases) {
    const int32_t taps = tapsFor(c);
    const int32_t step = int32_t(int64_t(c.srcW) * 65536 / c.dstW);
    const Split split = tapSplit(c.srcW, c.dstW, step, taps);
    if (c.expected.left >= 0) {
      ASSERT_EQ(split.left, c.expected.left) << c.name;
      ASSERT_EQ(split.middle, c.expected.middle) << c.name;
      ASSERT_EQ(split.right, c.expected.right) << c.name;
    }
    const std::vector<int32_t> scalar = scalarTapTable(c.kind, c.srcW, c.dstW, taps);
    const std::vector<int32_t> packed = packTapTable(scalar, taps);
    const std::vector<uint32_t> src = randomRow(c.srcW, rng);
    for (const PackedKernels* set : availablePackedKernels()) {
      for (bool simd : {true, false}) {
        SwitchGuard guard;
        simdEnabled = simd;
        DstRow dst(c.dstW);
        tapRow(dst.data(), src.data(), simd ? packed.data() : scalar.data(), taps, split.middle,
               split.left, split.right, c.srcW, 0, step, c.selector, *set);
        EXPECT_EQ(dst.written(),
                  modelTapRow(src, scalar, taps, split, 0, step, c.selector, simd))
            << c.name << " " << describe(set, simd);
        EXPECT_TRUE(dst.tailIntact()) << c.name;
      }
    }
  }
}

// Taps that fall off the row repeat the end pixel: a bright end pixel feeds
// the outputs whose taps clamp onto it with the summed weights of those taps.
TEST(KernelTapRow, EdgeTapsRepeatEndPixels) {
  struct Case {
    const char* name;
    TapKernel kind;
    int32_t srcW, dstW;
    bool brightFirst;      // 255 in pixel 0, else in the last pixel
    int32_t pixel;         // destination pixel checked
    int32_t firstTap;      // first tap of that pixel, in source pixels
  };
  const Case cases[] = {
      {"1280->640 pixel 0", TapKernel::CubicHorizontal, 1280, 640, true, 0, -3},
      {"1280->640 pixel 1", TapKernel::CubicHorizontal, 1280, 640, true, 1, -1},
      {"1280->640 pixel 638", TapKernel::CubicHorizontal, 1280, 640, false, 638, 1273},
      {"1280->640 pixel 639", TapKernel::CubicHorizontal, 1280, 640, false, 639, 1275},
      {"tent 1280->640 pixel 0", TapKernel::Tent, 1280, 640, true, 0, -1},
      {"720->480 pixel 1", TapKernel::CubicHorizontal, 720, 480, true, 1, -2},
  };
  for (const Case& c : cases) {
    const int32_t taps = c.kind == TapKernel::Tent ? tentTapCount(c.srcW, c.dstW)
                                                   : cubicTapCount(c.srcW, c.dstW);
    const int32_t step = int32_t(int64_t(c.srcW) * 65536 / c.dstW);
    const Split split = tapSplit(c.srcW, c.dstW, step, taps);
    const std::vector<int32_t> scalar = scalarTapTable(c.kind, c.srcW, c.dstW, taps);
    const int32_t brightIndex = c.brightFirst ? 0 : c.srcW - 1;
    std::vector<uint32_t> src(c.srcW, 0);
    src[brightIndex] = 0xFF;  // blue only
    const int32_t pos = c.pixel * step;
    ASSERT_EQ((pos >> 16) + 1 - taps / 2, c.firstTap) << c.name;
    const int32_t* w = scalar.data() + ((pos >> 8) & 255) * taps;
    int32_t weight = 0;
    for (int32_t j = 0; j < taps; ++j) {
      const int32_t index = c.firstTap + j;
      if (c.brightFirst ? index <= 0 : index >= c.srcW - 1) weight += w[j];
    }
    const uint32_t expected = uint32_t(clampByte(floorDiv(255 * weight + 8192, 16384)));
    for (bool simd : {true, false}) {
      SwitchGuard guard;
      simdEnabled = simd;
      const std::vector<int32_t> table = simd ? packTapTable(scalar, taps) : scalar;
      DstRow dst(c.dstW);
      tapRow(dst.data(), src.data(), table.data(), taps, split.middle, split.left, split.right,
             c.srcW, 0, step, 0, bestPackedKernels());
      EXPECT_EQ(dst.pixels[c.pixel], expected) << c.name << (simd ? " packed" : " scalar");
    }
  }
}

// At exactly 2:1 each destination pixel x is centred on source pixel 2x,
// in the edge ranges and in the half-size middle alike.
TEST(KernelTapRow, HalvingCentresOnEvenSourcePixels) {
  const int32_t srcW = 64, dstW = 32, taps = cubicTapCount(srcW, dstW);
  const std::vector<int32_t> scalar = scalarTapTable(TapKernel::CubicHorizontal, srcW, dstW, taps);
  const Split split = tapSplit(srcW, dstW, 0x20000, taps);
  for (bool simd : {true, false}) {
    SwitchGuard guard;
    simdEnabled = simd;
    const std::vector<int32_t> table = simd ? packTapTable(scalar, taps) : scalar;
    for (int32_t x = 0; x < dstW; ++x) {
      std::vector<uint32_t> src(srcW, 0);
      src[2 * x] = 0xFF;
      DstRow dst(dstW);
      tapRow(dst.data(), src.data(), table.data(), taps, split.middle, split.left, split.right,
             srcW, 0, 0x20000, 1, bestPackedKernels());
      const auto peak = std::max_element(dst.pixels.begin(), dst.pixels.begin() + dstW);
      EXPECT_EQ(peak - dst.pixels.begin(), x) << (simd ? "packed" : "scalar");
    }
  }
}

// --------------------------------------------------------------- columns

std::vector<uint32_t> modelCubicColumn(const std::vector<std::vector<uint32_t>>& rows,
                                       const int32_t* w, bool simd) {
  std::vector<uint32_t> out(rows[0].size());
  for (size_t x = 0; x < out.size(); ++x)
    out[x] = modelCombine({rows[0][x], rows[1][x], rows[2][x], rows[3][x]}, w, simd, !simd);
  return out;
}

std::vector<uint32_t> runCubicColumn(const std::vector<std::vector<uint32_t>>& rows,
                                     const CubicTable& table, int32_t phase,
                                     const PackedKernels& set) {
  DstRow dst(int32_t(rows[0].size()));
  cubicColumn(dst.data(), rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
              dst.count, &table, phase, set);
  EXPECT_TRUE(dst.tailIntact());
  return dst.written();
}

TEST(KernelColumns, CubicColumnMatchesModelInEveryPhase) {
  const CubicTable table = makeCubicTable();
  std::mt19937 rng(31);
  for (int32_t phase = 0; phase < 256; ++phase) {
    const int32_t count = 1 + phase % 23;
    std::vector<std::vector<uint32_t>> rows;
    for (int r = 0; r < 4; ++r) rows.push_back(randomRow(count, rng));
    for (const PackedKernels* set : availablePackedKernels()) {
      for (bool simd : {true, false}) {
        SwitchGuard guard;
        simdEnabled = simd;
        EXPECT_EQ(runCubicColumn(rows, table, phase, *set),
                  modelCubicColumn(rows, table.scalar + 4 * phase, simd))
            << "phase " << phase << " " << describe(set, simd);
      }
    }
  }
}

TEST(KernelColumns, CubicColumnWorkedCases) {
  const CubicTable table = makeCubicTable();
  const CubicTable halves = uniformCubicTable(8192, 16384, 0, 0);
  std::mt19937 rng(32);
  const std::vector<uint32_t> row1 = randomRow(9, rng);
  std::vector<uint32_t> row1Colour = row1;
  for (uint32_t& p : row1Colour) p &= 0x00FFFFFF;
  const std::vector<uint32_t> zeros(9, 0), full(9, grey(255));
  struct Case {
    const char* name;
    const CubicTable* table;
    int32_t phase;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint32_t> packed, scalar;  // expected results
  };
  std::vector<uint32_t> halfUp(9), halfDown(9);
  std::vector<uint32_t> ones(9, grey(1) & 0xFFFFFF), ks(9);
  for (int32_t i = 0; i < 9; ++i) {
    ks[i] = grey(30 * i) & 0xFFFFFF;                       // k = 30 i, sum k * 16384 + 8192
    halfUp[i] = grey(30 * i + 1) & 0xFFFFFF;
    halfDown[i] = ks[i];
  }
  const std::vector<Case> cases = {
      {"phase 0 copies row 1", &table, 0, {randomRow(9, rng), row1, randomRow(9, rng), randomRow(9, rng)}, row1, row1Colour},
      {"negative overshoot", &table, 128, {full, zeros, zeros, zeros}, zeros, zeros},
      {"positive overshoot", &table, 128, {zeros, full, full, full}, full, std::vector<uint32_t>(9, 0xFFFFFF)},
      {"half rounds up in packed only", &halves, 77, {ones, ks, zeros, zeros}, halfUp, halfDown},
  };
  for (const Case& c : cases) {
    for (const PackedKernels* set : availablePackedKernels()) {
      for (bool simd : {true, false}) {
        SwitchGuard guard;
        simdEnabled = simd;
        EXPECT_EQ(runCubicColumn(c.rows, *c.table, c.phase, *set), simd ? c.packed : c.scalar)
            << c.name << " " << describe(set, simd);
      }
    }
  }
}

TEST(KernelColumns, CubicColumnFlatAreaInEveryPhase) {
  const CubicTable table = makeCubicTable();
  for (int32_t v : {1, 128, 255}) {
    const std::vector<std::vector<uint32_t>> rows(4, std::vector<uint32_t>(5, grey(v)));
    for (int32_t phase = 0; phase < 256; ++phase) {
      const int32_t* w = table.scalar + 4 * phase;
      const bool shortPhase = w[0] + w[1] + w[2] + w[3] < 16384;
      for (bool simd : {true, false}) {
        SwitchGuard guard;
        simdEnabled = simd;
        const uint32_t expected = simd ? grey(v) : grey(shortPhase ? v - 1 : v) & 0xFFFFFF;
        EXPECT_EQ(runCubicColumn(rows, table, phase, bestPackedKernels()),
                  std::vector<uint32_t>(5, expected))
            << "v " << v << " phase " << phase << (simd ? " packed" : " scalar");
      }
    }
  }
}

std::vector<uint32_t> modelTapColumn(const std::vector<std::vector<uint32_t>>& rows,
                                     const int32_t* w, int32_t selector, bool simd) {
  std::vector<uint32_t> out(rows[0].size());
  for (size_t x = 0; x < out.size(); ++x) {
    if (simd && selector == 1) {
      out[x] = modelFive(rows[0][x], rows[2][x], rows[3][x], rows[4][x], rows[6][x]);
    } else if (simd && selector == 2) {
      out[x] = modelTent(rows[0][x], rows[1][x], rows[2][x]);
    } else {
      std::vector<uint32_t> taps;
      for (const std::vector<uint32_t>& row : rows) taps.push_back(row[x]);
      out[x] = modelCombine(taps, w, simd, false);
    }
  }
  return out;
}

TEST(KernelColumns, TapColumnMatchesModel) {
  std::mt19937 rng(33);
  for (const TapCase& c : kTapCases) {
    const int32_t taps = tapsFor(c);
    const TapKernel kind = c.kind == TapKernel::Tent ? TapKernel::Tent : TapKernel::CubicVertical;
    const std::vector<int32_t> scalar = scalarTapTable(kind, c.srcW, c.dstW, taps);
    const std::vector<int32_t> packed = packTapTable(scalar, taps);
    for (int32_t phase : {0, 1, 64, 128, 200, 255}) {
      const int32_t count = 1 + phase % 37;
      std::vector<std::vector<uint32_t>> rows;
      std::vector<const uint32_t*> window;
      for (int32_t r = 0; r < taps; ++r) rows.push_back(randomRow(count, rng));
      for (const std::vector<uint32_t>& row : rows) window.push_back(row.data());
      for (const PackedKernels* set : availablePackedKernels()) {
        for (bool simd : {true, false}) {
          SwitchGuard guard;
          simdEnabled = simd;
          DstRow dst(count);
          tapColumn(dst.data(), window.data(), simd ? packed.data() : scalar.data(), taps, count,
                    phase, c.selector, *set);
          EXPECT_EQ(dst.written(),
                    modelTapColumn(rows, scalar.data() + phase * taps, c.selector, simd))
              << c.name << " phase " << phase << " " << describe(set, simd);
          EXPECT_TRUE(dst.tailIntact());
        }
      }
    }
  }
}

// ------------------------------------------------------------- half size

TEST(KernelHalfSize, WorkedExamples) {
  struct Case {
    const char* name;
    int32_t taps;                 // 3 or 5
    std::vector<uint32_t> window;  // p0 .. p2 or p0 .. p6 (p1 and p5 unused by the 5-tap)
    uint32_t expected;
  };
  const uint32_t colour = 0x00FFFFFF, fourth = 0xFF000000;
  const std::vector<Case> cases = {
      {"flat 200, 3 taps", 3, {grey(200), grey(200), grey(200)}, grey(200)},
      {"flat 200, 5 taps", 5, std::vector<uint32_t>(7, grey(200)), grey(200)},
      {"0 1 0", 3, {0, grey(1), 0}, grey(1)},
      {"1 0 0", 3, {grey(1), 0, 0}, 0},
      {"outer 255", 5, {grey(255), 0, 0, 0, 0, 0, grey(255)}, 0},
      {"inner 255", 5, {0, 0, grey(255), grey(255), grey(255), 0, 0}, grey(255)},
      {"centre 1", 5, {0, 0, 0, grey(1), 0, 0, 0}, 0},
      {"centre 2", 5, {0, 0, 0, grey(2), 0, 0, 0}, grey(1)},
      {"p1 p5 unused", 5, {0, grey(255), 0, grey(100), 0, grey(255), 0}, grey(50)},
      {"fourth byte 255, 3 taps", 3, {fourth, fourth, fourth}, fourth},
      {"fourth byte 255, 5 taps", 5, std::vector<uint32_t>(7, fourth), fourth},
      {"fourth byte 0, 5 taps", 5, std::vector<uint32_t>(7, colour), colour},
  };
  for (const Case& c : cases) {
    for (const PackedKernels* set : availablePackedKernels()) {
      // Along a row the window is the samples themselves; across rows it is
      // one pixel of each row, with the rows past the kernel's reach filled.
      std::vector<uint32_t> samples = c.window;
      samples.resize(c.taps == 3 ? 3 : 7, 0);
      uint32_t out = kSentinel;
      (c.taps == 3 ? set->halfRow3 : set->halfRow5)(&out, samples.data(), 1);
      EXPECT_EQ(out, c.expected) << c.name << " row " << set->name;

      std::vector<uint32_t> rows = samples;
      rows.resize(c.taps == 3 ? 4 : 8, grey(255));
      std::vector<const uint32_t*> window;
      for (const uint32_t& p : rows) window.push_back(&p);
      out = kSentinel;
      (c.taps == 3 ? set->halfColumn3 : set->halfColumn5)(&out, window.data(), 1);
      EXPECT_EQ(out, c.expected) << c.name << " column " << set->name;
    }
  }
}

// Whole runs against the formulas, odd counts included: the 3-tap kernels
// finish an odd run with a single output.
TEST(KernelHalfSize, RunsMatchModel) {
  std::mt19937 rng(41);
  for (int32_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 31}) {
    const std::vector<uint32_t> src = randomRow(2 * count + 5, rng);
    std::vector<std::vector<uint32_t>> rows;
    std::vector<const uint32_t*> window;
    for (int r = 0; r < 8; ++r) rows.push_back(randomRow(count, rng));
    for (const std::vector<uint32_t>& row : rows) window.push_back(row.data());
    std::vector<uint32_t> row3(count), row5(count), col3(count), col5(count);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t* s = src.data() + 2 * i;
      row3[i] = modelTent(s[0], s[1], s[2]);
      row5[i] = modelFive(s[0], s[2], s[3], s[4], s[6]);
      col3[i] = modelTent(rows[0][i], rows[1][i], rows[2][i]);
      col5[i] = modelFive(rows[0][i], rows[2][i], rows[3][i], rows[4][i], rows[6][i]);
    }
    for (const PackedKernels* set : availablePackedKernels()) {
      DstRow dst(count);
      set->halfRow3(dst.data(), src.data(), count);
      EXPECT_EQ(dst.written(), row3) << set->name << " halfRow3 count " << count;
      set->halfRow5(dst.data(), src.data(), count);
      EXPECT_EQ(dst.written(), row5) << set->name << " halfRow5 count " << count;
      set->halfColumn3(dst.data(), window.data(), count);
      EXPECT_EQ(dst.written(), col3) << set->name << " halfColumn3 count " << count;
      set->halfColumn5(dst.data(), window.data(), count);
      EXPECT_EQ(dst.written(), col5) << set->name << " halfColumn5 count " << count;
      EXPECT_TRUE(dst.tailIntact());
    }
  }
}

}  // namespace
}  // namespace zelmar
