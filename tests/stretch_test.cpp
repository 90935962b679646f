// The two direct stretch copies over frame views: worked cases, refusals,
// whole copies against plain per-pixel models over a table of geometries
// (padded and bottom-up views, every blend form, every packed set), bands
// that join up into the whole copy, the three bilinear forms against one
// another, the floating-point form against real x87 extended-precision
// arithmetic, and every packed bilinear row set against the portable one
// with rows ending at an inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/stretch.h"
#include "image/views.h"
#include "kernels/kernels.h"
#include "kernels/packed_kernels.h"
#include "support/guarded_pixels.h"

#if defined(__x86_64__) && defined(__GNUC__) && LDBL_MANT_DIG == 64
#define ZELMAR_TEST_HAVE_X87 1
#endif

namespace zelmar {
namespace {

constexpr double kOne = 4294967296.0;  // 2^32
constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// Pixels in storage of their own, seen through views; rows may carry padding
// pixels, which hold noise so that a copy ignoring the stride shows, and may
// be stored bottom-up (row 0 last in memory, a negative stride).
struct Picture {
  Picture(int32_t w, int32_t h, int32_t padPixels = 0, bool bottomUp = false)
      : width(w), height(h), storage(size_t(w + padPixels) * size_t(h)) {
    const std::ptrdiff_t rowPixels = w + padPixels;
    first = storage.data() + (bottomUp ? rowPixels * (h - 1) : 0);
    stride = (bottomUp ? -rowPixels : rowPixels) * 4;
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  SourceView source() const {
    return {reinterpret_cast<const uint8_t*>(first), stride, width, height};
  }
  DestinationView destination() {
    return {reinterpret_cast<uint8_t*>(first), stride, width, height};
  }
  uint32_t at(int32_t x, int32_t y) const { return source().row(y)[x]; }
  // Where pixel x of row y (x past the width: the row's padding) is stored.
  size_t indexOf(int32_t x, int32_t y) const {
    return size_t((first - storage.data()) + y * stride / 4 + x);
  }
  // Row-major pixels for an unpadded, top-down picture.
  void set(std::initializer_list<uint32_t> pixels) {
    std::copy(pixels.begin(), pixels.end(), storage.begin());
  }
  void fillRandom(std::mt19937& rng) {
    for (auto& p : storage) p = uint32_t(rng());
  }
  void fill(uint32_t v) { std::fill(storage.begin(), storage.end(), v); }

  int32_t width, height;
  std::vector<uint32_t> storage;
  uint32_t* first = nullptr;
  std::ptrdiff_t stride = 0;
};

uint32_t byteOf(uint32_t p, int c) { return p >> (8 * c) & 0xFF; }

const char* formName(BlendForm f) {
  return f == BlendForm::Packed ? "packed" : f == BlendForm::ScalarInteger ? "integer" : "float";
}

// One way to run the bilinear copy: a blend form and, for the packed form,
// the set whose bilinearRow makes the middle ranges.
struct BilinearRun {
  BlendForm form;
  const PackedKernels* set;
  std::string name;
};

// The packed form with every set this CPU runs, and the two scalar forms.
std::vector<BilinearRun> everyBilinearRun() {
  std::vector<BilinearRun> runs;
  for (const PackedKernels* set : availablePackedKernels())
    runs.push_back({BlendForm::Packed, set, std::string("packed ") + set->name});
  runs.push_back({BlendForm::ScalarInteger, &portablePackedKernels(), "integer"});
  runs.push_back({BlendForm::ScalarFloat, &portablePackedKernels(), "float"});
  return runs;
}

BilinearRun runOf(BlendForm form) {
  return {form, &bestPackedKernels(), formName(form)};
}

// Whole copies, rows 0 to the rectangle's height.
bool nearestCopy(Picture& dst, PixelRect to, const Picture& src, SourceRect from) {
  return stretchNearest(dst.destination(), to, src.source(), from, 0, to.height);
}
bool bilinearCopy(Picture& dst, PixelRect to, const Picture& src, SourceRect from,
                  const BilinearRun& run) {
  return stretchBilinear(dst.destination(), to, src.source(), from, *run.set, run.form, 0,
                         to.height);
}

// --- Plain models ------------------------------------------------------------

struct Axis {
  int64_t start, step;
};

Axis nearestAxisModel(double origin, double size, int32_t count) {
  const int64_t step = int64_t(size * kOne / count);
  int64_t rounded = std::llround(origin * kOne);
  if (rounded != 0) rounded += size > 0 ? 1 : size < 0 ? -1 : 0;
  return {rounded + step / 2, step};
}

Axis bilinearAxisModel(double origin, double size, int32_t count) {
  int64_t step = 0;
  if (count > 1 && size >= 1) step = int64_t((size - 1) * kOne / (count - 1));
  if (count > 1 && size <= -1) step = int64_t((size + 1) * kOne / (count - 1));
  return {int64_t(std::floor(origin * kOne + 0.5)) - (size < 0 ? 1 : 0), step};
}

// Where one bilinear destination pixel samples, and with which weights.
struct Sample {
  int32_t c, r, lower, fx, fy;
  bool edge;
};

Sample bilinearSample(const Picture& src, Axis col, Axis row, int32_t i, int32_t j) {
  const int64_t x = col.start + int64_t(i) * col.step, y = row.start + int64_t(j) * row.step;
  Sample s;
  s.c = int32_t(x >> 32);
  s.r = int32_t(y >> 32);
  s.lower = s.r + 1 < src.height ? s.r + 1 : s.r;
  s.fx = int32_t(x >> 28 & 15);
  s.fy = int32_t(y >> 28 & 15);
  s.edge = x >= (int64_t(src.width) - 1) * (int64_t(1) << 32);
  return s;
}

// The exact formula per byte (all four bytes).
uint32_t bilinearFormula(const Picture& src, const Sample& s) {
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) {
    uint32_t v;
    if (s.edge) {
      v = (byteOf(src.at(s.c, s.r), b) * (16 - s.fy) + byteOf(src.at(s.c, s.lower), b) * s.fy) / 16;
    } else {
      v = (byteOf(src.at(s.c, s.r), b) * (16 - s.fx) * (16 - s.fy) +
           byteOf(src.at(s.c + 1, s.r), b) * s.fx * (16 - s.fy) +
           byteOf(src.at(s.c, s.lower), b) * (16 - s.fx) * s.fy +
           byteOf(src.at(s.c + 1, s.lower), b) * s.fx * s.fy) /
          256;
    }
    out |= v << (8 * b);
  }
  return out;
}

#if defined(ZELMAR_TEST_HAVE_X87)
// The floating-point form as the x87 computes it: 64-bit significand,
// rounding toward minus infinity, products added onto 2^71 one at a time.
uint32_t x87Pixel(const uint32_t* pixels, const float* weights, int n) {
  const int saved = std::fegetround();
  std::fesetround(FE_DOWNWARD);
  volatile long double sum = 0x1p71L;
  for (int k = 0; k < n; ++k) {
    const uint64_t spread = uint64_t(pixels[k] & 0x00FF00FFu) | uint64_t(pixels[k] & 0xFF00u) << 32;
    volatile long double product = static_cast<long double>(spread) * weights[k];
    sum = sum + product;
  }
  const long double result = sum;
  std::fesetround(saved);
  uint64_t significand;
  std::memcpy(&significand, &result, sizeof significand);
  return (uint32_t(significand) & 0x00FF00FFu) | (uint32_t(significand >> 32) & 0xFF00u);
}

uint32_t x87Bilinear(const Picture& src, const Sample& s) {
  float table[4];
  const int fx = s.edge ? 0 : s.fx;
  table[0] = float((16 - fx) * (16 - s.fy));
  table[1] = float(fx * (16 - s.fy));
  table[2] = float((16 - fx) * s.fy);
  table[3] = float(fx * s.fy);
  if (s.edge) {
    const uint32_t px[2] = {src.at(s.c, s.r), src.at(s.c, s.lower)};
    const float w[2] = {table[0], table[2]};
    return x87Pixel(px, w, 2);
  }
  const uint32_t px[4] = {src.at(s.c, s.r), src.at(s.c + 1, s.r), src.at(s.c, s.lower),
                          src.at(s.c + 1, s.lower)};
  return x87Pixel(px, table, 4);
}
#endif

// What a bilinear destination pixel should be in a form: the formula for
// the packed form, without the fourth byte for the integer form, and the
// x87 sum for the floating-point form.
uint32_t bilinearModel(BlendForm form, const Picture& src, const Sample& s) {
#if defined(ZELMAR_TEST_HAVE_X87)
  if (form == BlendForm::ScalarFloat) return x87Bilinear(src, s);
#endif
  const uint32_t exact = bilinearFormula(src, s);
  return form == BlendForm::Packed ? exact : exact & 0x00FFFFFFu;
}

// Without an x87 to compare with, the floating-point form is held to the
// integer form by FormsAgree alone.
bool modelled(BlendForm form) {
#if defined(ZELMAR_TEST_HAVE_X87)
  (void)form;
  return true;
#else
  return form != BlendForm::ScalarFloat;
#endif
}

// --- Geometries --------------------------------------------------------------

struct Geometry {
  int32_t srcW, srcH, dstW, dstH;
  int32_t dstLeft, dstTop, dstWidth, dstHeight;
  double srcLeft, srcTop, srcWidth, srcHeight;

  PixelRect to() const { return {dstLeft, dstTop, dstWidth, dstHeight}; }
  SourceRect from() const { return {srcLeft, srcTop, srcWidth, srcHeight}; }
};

const Geometry kGeometries[] = {
    {7, 5, 23, 17, 0, 0, 23, 17, 0, 0, 7, 5},                 // enlarge
    {40, 30, 9, 7, 0, 0, 9, 7, 0, 0, 40, 30},                 // shrink
    {13, 11, 13, 11, 0, 0, 13, 11, 0, 0, 13, 11},             // identity
    {16, 9, 16, 9, 0, 0, 16, 9, 16, 0, -16, 9},               // mirror across
    {10, 6, 25, 14, 0, 0, 25, 14, 10, 6, -10, -6},            // mirror both, enlarged
    {20, 20, 24, 16, 3, 2, 17, 9, 2.5, 3.25, 11.5, 7.75},     // sub-rectangles
    {20, 20, 8, 21, 1, 1, 6, 19, 15.5, 12.0, -9.25, -4.5},    // mirrored sub-rectangle
    {1, 6, 5, 9, 0, 0, 5, 9, 0, 0, 1, 6},                     // one column
    {9, 1, 4, 3, 0, 0, 4, 3, 0, 0, 9, 1},                     // one row
    {8, 8, 5, 5, 0, 0, 5, 5, 3.3, 1.0, 0.6, 4.0},             // width under one pixel
    {8, 8, 1, 1, 0, 0, 1, 1, 0, 0, 8, 8},                     // one destination pixel
    {8, 8, 3, 10, 1, 0, 1, 10, 0, 0, 8, 8},                   // one destination column
    {97, 61, 211, 133, 0, 0, 211, 133, 0, 0, 97, 61},         // larger, odd sizes
    {12, 12, 12, 12, 0, 0, 12, 12, 4.75, 2.0, 1.0, 7.0},      // width exactly one
    {30, 20, 30, 20, 5, 4, 20, 12, 29.999, 19.5, -29.5, -19}, // mirror from just inside
    {6, 4, 31, 2, 0, 0, 31, 2, 0.125, 0, 5.875, 4},           // enlarge to the far edge
    {3, 9, 3, 3, 0, 0, 3, 3, 1, 1, 2, 8},                     // centres on boundaries
    {12, 8, 6, 4, 0, 0, 6, 4, 12, 8, -12, -8},                // mirrored 2:1 shrink
};

// Runs one stretch on fresh pictures (the source padded or not, bottom-up or
// not, by the seed) and checks every destination pixel, inside the rectangle
// against the model, outside it and in the row padding untouched.
template <typename Run, typename Model>
void checkGeometry(const Geometry& g, uint32_t seed, Run run, Model model, const std::string& what) {
  std::mt19937 rng(seed);
  Picture src(g.srcW, g.srcH, int32_t(seed % 3), seed % 2 == 1);
  src.fillRandom(rng);
  Picture dst(g.dstW, g.dstH, 1);
  dst.fill(kUntouched);
  ASSERT_TRUE(run(dst, src)) << what;
  for (int32_t y = 0; y < g.dstH; ++y) {
    for (int32_t x = 0; x < g.dstW; ++x) {
      const bool inside = x >= g.dstLeft && x < g.dstLeft + g.dstWidth && y >= g.dstTop &&
                          y < g.dstTop + g.dstHeight;
      const uint32_t expected = inside ? model(src, x - g.dstLeft, y - g.dstTop) : kUntouched;
      ASSERT_EQ(dst.at(x, y), expected) << what << " pixel " << x << "," << y << " of a " << g.srcW
                                        << "x" << g.srcH << " source";
    }
    ASSERT_EQ(dst.destination().row(y)[g.dstW], kUntouched) << what << " padding of row " << y;
  }
}

// --- stretchNearest ----------------------------------------------------------

TEST(StretchNearest, MatchesModelOverGeometries) {
  uint32_t seed = 10;
  for (const Geometry& g : kGeometries) {
    const Axis col = nearestAxisModel(g.srcLeft, g.srcWidth, g.dstWidth);
    const Axis row = nearestAxisModel(g.srcTop, g.srcHeight, g.dstHeight);
    checkGeometry(
        g, ++seed,
        [&](Picture& dst, const Picture& src) { return nearestCopy(dst, g.to(), src, g.from()); },
        [&](const Picture& src, int32_t i, int32_t j) {
          const int64_t x = (col.start + int64_t(i) * col.step) >> 32;
          const int64_t y = (row.start + int64_t(j) * row.step) >> 32;
          return src.at(int32_t(x), int32_t(y));
        },
        "nearest");
  }
}

TEST(StretchNearest, WorkedColumnSequences) {
  std::mt19937 rng(20);
  const int32_t w = 9, h = 4;
  Picture src(w, h);
  src.fillRandom(rng);
  struct Case {
    int32_t dstW;
    double left, width;
    int32_t (*column)(int32_t i);
  };
  const Case cases[] = {
      {2 * w, 0, w, [](int32_t i) { return i / 2; }},               // 0, 0, 1, 1, 2, 2, ...
      {w, 0, w, [](int32_t i) { return i; }},                       // identity
      {w, w, -w, [](int32_t i) { return w - 1 - i; }},              // mirror
      {3 * w, 0, w, [](int32_t i) { return i / 3; }},               // centres on boundaries
      {1, 0, w, [](int32_t) { return w / 2; }},                     // centre of the row
      {4, w - 0.5, 0, [](int32_t) { return w - 1; }},               // empty width inside
      // Centres on a boundary go to the pixel being entered: 4/3, 2, 8/3
      // (the middle one 2^-32 short of 2 after the step's truncation) and,
      // travelling left, 7, 5, 3, 1.
      {3, 1, 2, [](int32_t i) { return i == 0 ? 1 : 2; }},
      {4, 8, -8, [](int32_t i) { return 6 - 2 * i; }},
  };
  for (const Case& c : cases) {
    Picture dst(c.dstW, h);
    dst.fill(kUntouched);
    ASSERT_TRUE(nearestCopy(dst, {0, 0, c.dstW, h}, src, {c.left, 0, c.width, double(h)}));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < c.dstW; ++x)
        ASSERT_EQ(dst.at(x, y), src.at(c.column(x), y))  // fourth byte included
            << "dst width " << c.dstW << " left " << c.left << " pixel " << x;
  }
}

// --- stretchBilinear ---------------------------------------------------------

TEST(StretchBilinear, MatchesModelOverGeometries) {
  uint32_t seed = 100;
  for (const Geometry& g : kGeometries) {
    const Axis col = bilinearAxisModel(g.srcLeft, g.srcWidth, g.dstWidth);
    const Axis row = bilinearAxisModel(g.srcTop, g.srcHeight, g.dstHeight);
    ++seed;
    for (const BilinearRun& run : everyBilinearRun()) {
      if (!modelled(run.form)) continue;
      checkGeometry(
          g, seed,
          [&](Picture& dst, const Picture& src) {
            return bilinearCopy(dst, g.to(), src, g.from(), run);
          },
          [&](const Picture& src, int32_t i, int32_t j) {
            return bilinearModel(run.form, src, bilinearSample(src, col, row, i, j));
          },
          run.name);
    }
  }
}

// The forms agree: packed and integer on bytes 0 to 2, the floating-point
// form on red and green, its blue at most 3 lower; only the packed form
// writes a fourth byte.
TEST(StretchBilinear, FormsAgree) {
  std::mt19937 rng(30);
  const BlendForm forms[] = {BlendForm::Packed, BlendForm::ScalarInteger, BlendForm::ScalarFloat};
  for (const Geometry& g : kGeometries) {
    Picture src(g.srcW, g.srcH);
    src.fillRandom(rng);
    Picture out[3] = {Picture(g.dstW, g.dstH), Picture(g.dstW, g.dstH), Picture(g.dstW, g.dstH)};
    for (int f = 0; f < 3; ++f)
      ASSERT_TRUE(bilinearCopy(out[f], g.to(), src, g.from(), runOf(forms[f])));
    const Axis col = bilinearAxisModel(g.srcLeft, g.srcWidth, g.dstWidth);
    const Axis row = bilinearAxisModel(g.srcTop, g.srcHeight, g.dstHeight);
    for (int32_t j = 0; j < g.dstHeight; ++j) {
      for (int32_t i = 0; i < g.dstWidth; ++i) {
        const int32_t x = g.dstLeft + i, y = g.dstTop + j;
        const uint32_t packed = out[0].at(x, y), integer = out[1].at(x, y), fp = out[2].at(x, y);
        ASSERT_EQ(packed, bilinearFormula(src, bilinearSample(src, col, row, i, j)));
        ASSERT_EQ(packed & 0x00FFFFFFu, integer);
        ASSERT_EQ(fp & 0xFFFFFF00u, integer & 0xFFFFFF00u) << "red, green and the fourth byte";
        ASSERT_LE(byteOf(fp, 0), byteOf(integer, 0));
        ASSERT_LE(byteOf(integer, 0) - byteOf(fp, 0), 3u);
      }
    }
  }
}

TEST(StretchBilinear, WorkedCases) {
  for (const BilinearRun& run : everyBilinearRun()) {
    const uint32_t fourth = run.form == BlendForm::Packed ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // 2 columns to 3: columns 0, 0.5 and 1; 0 and 255 at fx = 8 give 127.
    {
      Picture src(2, 1), dst(3, 1);
      src.set({0x00000000u, 0xFFFFFFFFu});
      ASSERT_TRUE(bilinearCopy(dst, {0, 0, 3, 1}, src, {0, 0, 2, 1}, run));
      EXPECT_EQ(dst.at(0, 0), 0u) << run.name;
      EXPECT_EQ(dst.at(1, 0), 0x7F7F7F7Fu & fourth) << run.name;
      EXPECT_EQ(dst.at(2, 0), 0xFFFFFFFFu & fourth) << run.name << " edge range";
    }
    // Equal sizes copy every pixel; the last column and row blend with
    // nothing else.
    {
      std::mt19937 rng(40);
      Picture src(11, 7, 2), dst(11, 7);
      src.fillRandom(rng);
      ASSERT_TRUE(bilinearCopy(dst, {0, 0, 11, 7}, src, {0, 0, 11, 7}, run));
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 11; ++x)
          ASSERT_EQ(dst.at(x, y), src.at(x, y) & fourth) << run.name << " " << x << "," << y;
    }
    // A rectangle under one pixel wide has step 0: the whole row samples the
    // start column (here at fx = 4).
    {
      std::mt19937 rng(41);
      Picture src(6, 3), dst(9, 3);
      src.fillRandom(rng);
      ASSERT_TRUE(bilinearCopy(dst, {0, 0, 9, 3}, src, {2.25, 0, 0.5, 3}, run));
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 1; x < 9; ++x) ASSERT_EQ(dst.at(x, y), dst.at(0, y)) << run.name;
    }
  }
}

// The floating-point form's blue loses each partial sum's remainder below
// 256: weights of 64 on a blue of 255 lose 3, and a blue of 1 under weights
// below 256 vanishes. Red and green stay exact.
TEST(StretchBilinear, FloatFormDropsBlueRemainders) {
  const BilinearRun fp = runOf(BlendForm::ScalarFloat);
  {
    Picture src(2, 2), dst(3, 3);
    src.fill(0xFF0000FFu);
    ASSERT_TRUE(bilinearCopy(dst, {0, 0, 3, 3}, src, {0, 0, 2, 2}, fp));
    EXPECT_EQ(dst.at(1, 1), 0x000000FCu);  // fx = fy = 8
    EXPECT_EQ(dst.at(0, 0), 0x000000FFu);  // one weight of 256
  }
  {
    Picture src(2, 1), dst(3, 1);
    src.fill(0x00010101u);
    ASSERT_TRUE(bilinearCopy(dst, {0, 0, 3, 1}, src, {0, 0, 2, 1}, fp));
    EXPECT_EQ(dst.at(1, 0), 0x00010100u);
    ASSERT_TRUE(bilinearCopy(dst, {0, 0, 3, 1}, src, {0, 0, 2, 1}, runOf(BlendForm::ScalarInteger)));
    EXPECT_EQ(dst.at(1, 0), 0x00010101u);  // the integer form is exact
  }
}

// The floating-point form does not depend on, or change, the caller's
// rounding mode.
TEST(StretchBilinear, FloatFormIgnoresHostRounding) {
  const BilinearRun fp = runOf(BlendForm::ScalarFloat);
  std::mt19937 rng(50);
  Picture src(17, 9), reference(29, 13), upward(29, 13);
  src.fillRandom(rng);
  const PixelRect to{0, 0, 29, 13};
  const SourceRect from{0.5, 0.25, 16, 8.5};
  ASSERT_TRUE(bilinearCopy(reference, to, src, from, fp));
  const int saved = std::fegetround();
  std::fesetround(FE_UPWARD);
  const bool made = bilinearCopy(upward, to, src, from, fp);
  const int after = std::fegetround();
  std::fesetround(saved);
  ASSERT_TRUE(made);
  EXPECT_EQ(after, FE_UPWARD);
  EXPECT_EQ(upward.storage, reference.storage);
}

#if defined(ZELMAR_TEST_HAVE_X87)
// The integer emulation of the floating-point form against the x87 itself
// over many random pictures, geometries and weights.
TEST(StretchBilinear, FloatFormMatchesX87) {
  const BilinearRun fp = runOf(BlendForm::ScalarFloat);
  std::mt19937 rng(60);
  std::uniform_int_distribution<int32_t> size(1, 24);
  for (int round = 0; round < 400; ++round) {
    const int32_t sw = size(rng), sh = size(rng), dw = size(rng), dh = size(rng);
    Picture src(sw, sh);
    // Alternate random pixels with blues of 255, where the losses add up.
    src.fillRandom(rng);
    if (round % 2) for (auto& p : src.storage) p |= 0xFFu;
    std::uniform_real_distribution<double> unit(0, 1);
    const double left = unit(rng) * sw * 0.5, top = unit(rng) * sh * 0.5;
    const double width = (sw - left) * (0.2 + 0.8 * unit(rng));
    const double height = (sh - top) * (0.2 + 0.8 * unit(rng));
    Picture dst(dw, dh);
    if (!bilinearCopy(dst, {0, 0, dw, dh}, src, {left, top, width, height}, fp)) {
      ADD_FAILURE() << "refused " << left << " " << top << " " << width << " " << height;
      continue;
    }
    const Axis col = bilinearAxisModel(left, width, dw), row = bilinearAxisModel(top, height, dh);
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i)
        ASSERT_EQ(dst.at(i, j), x87Bilinear(src, bilinearSample(src, col, row, i, j)))
            << "round " << round << " pixel " << i << "," << j;
  }
}
#endif

// Rows that end at an inaccessible page: the last column and the last row
// must be read without touching anything after them.
TEST(StretchBilinear, ReadsNothingPastTheSource) {
  struct Case {
    int32_t srcW, srcH, dstW, dstH;
    double left, top, width, height;
  };
  const Case cases[] = {
      {5, 4, 5, 4, 0, 0, 5, 4},    {5, 4, 13, 9, 0, 0, 5, 4},    {5, 4, 13, 9, 5, 4, -5, -4},
      {1, 6, 7, 11, 0, 0, 1, 6},   {1, 1, 3, 3, 0, 0, 1, 1},     {6, 1, 17, 1, 0, 0, 6, 1},
      {8, 8, 3, 3, 7.5, 7.5, 0.4, 0.4},
  };
  GuardedPixels srcPage(64), dstPage(256);
  std::mt19937 rng(70);
  for (const Case& c : cases) {
    uint32_t* srcPixels = srcPage.tail(size_t(c.srcW * c.srcH));
    for (int32_t k = 0; k < c.srcW * c.srcH; ++k) srcPixels[k] = uint32_t(rng());
    const SourceView src = tightSource(srcPixels, c.srcW, c.srcH);
    const DestinationView dst = tightDestination(dstPage.tail(size_t(c.dstW * c.dstH)), c.dstW, c.dstH);
    const PixelRect to{0, 0, c.dstW, c.dstH};
    const SourceRect from{c.left, c.top, c.width, c.height};
    for (const BilinearRun& run : everyBilinearRun())
      EXPECT_TRUE(stretchBilinear(dst, to, src, from, *run.set, run.form, 0, c.dstH)) << run.name;
    EXPECT_TRUE(stretchNearest(dst, to, src, from, 0, c.dstH));
  }
}

// --- Both copies -------------------------------------------------------------

// Bands made one at a time, in any order, give the whole copy byte for byte,
// and write nothing outside their rows; an empty band writes nothing.
TEST(Stretch, BandsJoinUpIntoTheWholeCopy) {
  struct Copy {
    std::string name;
    bool nearest;
    BilinearRun run;
  };
  std::vector<Copy> copies = {{"nearest", true, runOf(BlendForm::Packed)}};
  for (const BilinearRun& run : everyBilinearRun()) copies.push_back({run.name, false, run});
  std::mt19937 rng(75);
  for (const Geometry& g : kGeometries) {
    Picture src(g.srcW, g.srcH, 1, true);
    src.fillRandom(rng);
    for (const Copy& copy : copies) {
      auto band = [&](Picture& dst, int32_t firstRow, int32_t endRow) {
        return copy.nearest
                   ? stretchNearest(dst.destination(), g.to(), src.source(), g.from(), firstRow,
                                    endRow)
                   : stretchBilinear(dst.destination(), g.to(), src.source(), g.from(),
                                     *copy.run.set, copy.run.form, firstRow, endRow);
      };
      Picture whole(g.dstW, g.dstH, 2), banded(g.dstW, g.dstH, 2);
      whole.fill(kUntouched);
      banded.fill(kUntouched);
      ASSERT_TRUE(band(whole, 0, g.dstHeight)) << copy.name;
      // Bands of 1, 2, 3, ... rows, made from the last to the first.
      std::vector<int32_t> starts;
      for (int32_t y = 0, size = 1; y < g.dstHeight; y += size++) starts.push_back(y);
      int32_t end = g.dstHeight;
      for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const std::vector<uint32_t> before = banded.storage;
        ASSERT_TRUE(band(banded, end, end)) << copy.name << " empty band at " << end;
        ASSERT_EQ(banded.storage, before) << copy.name << " empty band at " << end;
        ASSERT_TRUE(band(banded, *it, end)) << copy.name;
        for (int32_t y = 0; y < g.dstH; ++y) {
          const bool inBand = y >= g.dstTop + *it && y < g.dstTop + end;
          for (int32_t x = 0; x < g.dstW + 2; ++x) {
            const bool mayChange = inBand && x >= g.dstLeft && x < g.dstLeft + g.dstWidth;
            const size_t k = banded.indexOf(x, y);
            if (!mayChange) {
              ASSERT_EQ(banded.storage[k], before[k]) << copy.name << " band " << *it << " to "
                                                      << end << " wrote pixel " << x << "," << y;
            }
          }
        }
        end = *it;
      }
      ASSERT_EQ(banded.storage, whole.storage) << copy.name << " " << g.srcW << "x" << g.srcH
                                               << " to " << g.dstWidth << "x" << g.dstHeight;
    }
  }
}

TEST(Stretch, RefusalsWriteNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    PixelRect to;
    SourceRect from;
    bool nearestRefuses, bilinearRefuses;
  };
  // Source 8x6, destination 10x7.
  const Case cases[] = {
      {"empty destination width", {0, 0, 0, 7}, {0, 0, 8, 6}, true, true},
      {"empty destination height", {0, 0, 10, 0}, {0, 0, 8, 6}, true, true},
      {"negative destination left", {-1, 0, 5, 7}, {0, 0, 8, 6}, true, true},
      {"negative destination top", {0, -1, 10, 5}, {0, 0, 8, 6}, true, true},
      {"destination one past the right", {1, 0, 10, 7}, {0, 0, 8, 6}, true, true},
      {"destination one past the bottom", {0, 3, 10, 5}, {0, 0, 8, 6}, true, true},
      {"destination width overflowing 32 bits", {1, 0, INT32_MAX, 7}, {0, 0, 8, 6}, true, true},
      {"negative source left", {0, 0, 10, 7}, {-0.5, 0, 4, 6}, true, true},
      {"source past the bottom", {0, 0, 10, 7}, {0, 1, 8, 5.5}, true, true},
      {"source past the right", {0, 0, 10, 7}, {0.25, 0, 8, 6}, true, true},
      {"mirrored past the left", {0, 0, 10, 7}, {3, 0, -3.5, 6}, true, true},
      {"source left past the right", {0, 0, 10, 7}, {8.5, 0, -1, 6}, true, true},
      {"empty width at the right edge", {0, 0, 10, 7}, {8, 0, 0, 6}, true, true},
      {"empty height at the bottom edge", {0, 0, 10, 7}, {0, 6, 8, 0}, true, true},
      {"width rounding to nothing at the right", {0, 0, 10, 7}, {8 - 1e-12, 0, 1e-12, 6}, true,
       true},
      // Mirrored and rounding to nothing at the left: the point copy's start
      // rounds to column 0, the bilinear start one unit before it.
      {"mirrored width rounding to nothing at the left", {0, 0, 10, 7}, {1e-12, 0, -1e-12, 6},
       false, true},
      {"NaN left", {0, 0, 10, 7}, {nan, 0, 8, 6}, true, true},
      {"NaN top", {0, 0, 10, 7}, {0, nan, 8, 6}, true, true},
      {"NaN width", {0, 0, 10, 7}, {0, 0, nan, 6}, true, true},
      {"NaN height", {0, 0, 10, 7}, {0, 0, 8, nan}, true, true},
      {"infinite left", {0, 0, 10, 7}, {inf, 0, -inf, 6}, true, true},
      {"infinite width", {0, 0, 10, 7}, {0, 0, inf, 6}, true, true},
      {"minus infinite height", {0, 0, 10, 7}, {0, 6, 0, -inf}, true, true},
  };
  std::mt19937 rng(80);
  for (const Case& c : cases) {
    Picture src(8, 6), dst(10, 7);
    src.fillRandom(rng);
    dst.fill(kUntouched);
    EXPECT_EQ(nearestCopy(dst, c.to, src, c.from), !c.nearestRefuses) << c.what << " nearest";
    if (c.nearestRefuses) {
      EXPECT_EQ(std::count(dst.storage.begin(), dst.storage.end(), kUntouched),
                std::ptrdiff_t(dst.storage.size()))
          << c.what << " nearest";
    }
    for (const BilinearRun& run : everyBilinearRun()) {
      dst.fill(kUntouched);
      EXPECT_EQ(bilinearCopy(dst, c.to, src, c.from, run), !c.bilinearRefuses)
          << c.what << " bilinear " << run.name;
      if (c.bilinearRefuses) {
        EXPECT_EQ(std::count(dst.storage.begin(), dst.storage.end(), kUntouched),
                  std::ptrdiff_t(dst.storage.size()))
            << c.what << " " << run.name;
      }
    }
  }
}

// --- Packed bilinear rows: every set against the portable one ---------------

TEST(StretchBilinear, PackedRowVariantsMatchPortable) {
  const PackedKernels& portable = portablePackedKernels();
  constexpr int32_t kMaxCount = 300;
  const int64_t kUnit = int64_t(1) << 32;
  // Forward and mirrored steps: one phase per pixel, just under and at one
  // pixel, fractions that wander, and 0.
  const int64_t steps[] = {kUnit / 16, kUnit - 1, kUnit, kUnit / 3, 0x9E3779B9, 0,
                           -kUnit / 16, -kUnit, -0x9E3779B9, 2 * kUnit + 12345};
  GuardedPixels rowPage(3 * kMaxCount + 8), lowerPage(3 * kMaxCount + 8), dstPage(kMaxCount);
  std::vector<uint32_t> expected(kMaxCount);
  std::mt19937 rng(90);
  for (const auto* set : availablePackedKernels()) {
    for (int32_t count = 1; count <= kMaxCount; ++count) {
      for (int64_t step : steps) {
        const int64_t fraction = int64_t((uint64_t(count) * 0x9E3779B97F4A7C15ull) >> 32);
        const int64_t span = step * (count - 1);
        // Start far enough in that a mirrored row stays at column 0 or more.
        const int64_t start = (span < 0 ? -span : 0) + (count % 3) * kUnit + fraction;
        const int64_t highest = (span < 0 ? start : start + span) >> 32;
        const size_t len = size_t(highest + 2);  // column c + 1 of the rightmost ends the page
        uint32_t* row = rowPage.tail(len);
        uint32_t* lower = lowerPage.tail(len);
        for (size_t k = 0; k < len; ++k) {
          row[k] = uint32_t(rng());
          lower[k] = count % 5 == 0 ? ~row[k] : uint32_t(rng());
        }
        uint32_t* dst = dstPage.tail(size_t(count));
        const int32_t fyFirst = count <= 40 ? 0 : count % 16, fyLast = count <= 40 ? 15 : fyFirst;
        for (int32_t fy = fyFirst; fy <= fyLast; ++fy) {
          portable.bilinearRow(expected.data(), row, lower, count, start, step, fy);
          set->bilinearRow(dst, row, lower, count, start, step, fy);
          for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(dst[k], expected[k]) << set->name << " count " << count << " step " << step
                                           << " fy " << fy << " pixel " << k;
        }
      }
    }
  }
}

// The portable set itself against the formula, every fx and fy.
TEST(StretchBilinear, PortableRowMatchesFormula) {
  std::mt19937 rng(91);
  Picture src(2, 2);
  for (int round = 0; round < 8; ++round) {
    src.fillRandom(rng);
    if (round % 2) src.set({0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0});
    for (int32_t fy = 0; fy < 16; ++fy) {
      for (int32_t fx = 0; fx < 16; ++fx) {
        const int64_t pos = int64_t(fx) << 28 | int64_t(rng() & 0x0FFFFFFF);
        uint32_t out = 0;
        portablePackedKernels().bilinearRow(&out, src.source().row(0), src.source().row(1), 1, pos,
                                            0, fy);
        const Sample s{0, 0, 1, fx, fy, false};
        ASSERT_EQ(out, bilinearFormula(src, s)) << "fx " << fx << " fy " << fy;
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
