// SPDX-License-Identifier: MIT
// The nearest filter and the bilinear stretch through the reentrant API:
// whole frames against plain per-pixel models of their own (for the
// floating-point form, the x87 itself where there is one) in both
// geometries, with every arithmetic option, fourth byte and packed kernel
// set, from padded and bottom-up rows; worked cases; the three bilinear
// forms against one another; bands on worker threads; reads that stop at
// the source's last pixel; and every packed bilinear row set (the 16-level
// and the centred rows) against the portable one with rows ending at an
// inaccessible page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernels/packed_kernels.h"
#include "support/guarded_pixels.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

#if defined(__x86_64__) && defined(__GNUC__) && LDBL_MANT_DIG == 64
#define ZELMAR_TEST_HAVE_X87 1
#endif

namespace zelmar {
namespace {

using test_support::Content;
using test_support::Frame;
using test_support::kFrameCanary;
using test_support::makeSource;
using test_support::OwnedScaler;
using test_support::RowLayout;
using test_support::sameFrame;

constexpr int64_t kOne = int64_t(1) << 32;  // one pixel in 32.32

uint32_t byteOf(uint32_t p, int c) { return p >> (8 * c) & 0xFF; }
uint32_t at(const Frame& f, int64_t x, int64_t y) { return f.row(int32_t(y))[x]; }

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// --- Scalers -------------------------------------------------------------------

struct Copy {
  int32_t filter;      // ZELMAR_FILTER_NEAREST or _BILINEAR
  int32_t geometry;    // a ZELMAR_GEOMETRY_ value
  int32_t arithmetic;  // a ZELMAR_ARITHMETIC_ value
  int32_t fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  const PackedKernels* kernels = nullptr;  // null: the fastest set
  int32_t threads = 0;
};

std::string nameOf(const Copy& r) {
  std::string s = r.filter == ZELMAR_FILTER_NEAREST ? "nearest" : "bilinear";
  s += r.geometry == ZELMAR_GEOMETRY_CENTRED ? ", centred" : ", engine geometry";
  s += r.arithmetic == ZELMAR_ARITHMETIC_PACKED   ? ", packed"
       : r.arithmetic == ZELMAR_ARITHMETIC_SCALAR ? ", scalar (floating-point bilinear)"
                                                  : ", scalar-integer";
  s += r.fourthByte == ZELMAR_FOURTH_BYTE_ENGINE    ? ", engine fourth byte"
       : r.fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL ? ", channel fourth byte"
                                                    : ", opaque";
  if (r.kernels) s += std::string(", kernels ") + r.kernels->name;
  if (r.threads) s += ", " + std::to_string(r.threads) + " threads";
  return s;
}

OwnedScaler scalerOf(const Copy& r, int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = r.filter;
  o.geometry = r.geometry;
  o.arithmetic = r.arithmetic;
  o.fourthByte = r.fourthByte;
  o.threads = r.threads;
  ZelmarError code = ZELMAR_OK;
  OwnedScaler scaler = test_support::makeScaler(dw, dh, sw, sh, o, r.kernels, &code);
  EXPECT_EQ(code, ZELMAR_OK) << nameOf(r) << ", " << sw << "x" << sh << " -> " << dw << "x" << dh;
  return scaler;
}

// One frame of source into a canary-filled destination of this layout.
Frame frameOf(const Copy& r, const Frame& source, int32_t dw, int32_t dh,
              RowLayout layout = RowLayout::Tight) {
  Frame out = Frame::withLayout(dw, dh, layout, kFrameCanary);
  const OwnedScaler scaler = scalerOf(r, dw, dh, source.width(), source.height());
  if (scaler) {
    EXPECT_EQ(test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK) << nameOf(r);
  }
  return out;
}

// --- Plain models ------------------------------------------------------------

// Nearest, in both geometries: the source pixel under the centre of the
// destination pixel's footprint, the step truncated to 32.32.
int64_t nearestIndex(int32_t src, int32_t dst, int32_t i) {
  const int64_t step = int64_t(src * double(kOne) / dst);
  return (step / 2 + int64_t(i) * step) >> 32;
}

// Where one bilinear destination pixel of the engine geometry samples, and
// with which 16-level weights.
struct Sample {
  int64_t c, r, lower;
  int32_t fx, fy;
  bool edge;  // column c alone
};

struct Axis {
  int64_t start, step;
};

// The engine geometry puts the end pixels on the end samples.
Axis engineAxis(int32_t src, int32_t dst) {
  return {0, src > 1 ? int64_t((src - 1) * double(kOne) / (dst - 1)) : 0};
}
// The centred geometry: (i + 1/2) x src / dst - 1/2, the step truncated and
// the start rounded down.
Axis centredAxis(int32_t src, int32_t dst) {
  const int64_t step = int64_t(src) * kOne / dst;
  return {floorDiv(step - kOne, 2), step};
}

Sample bilinearSample(const Frame& src, int32_t dw, int32_t dh, int32_t i, int32_t j) {
  const Axis col = engineAxis(src.width(), dw);
  const Axis row = engineAxis(src.height(), dh);
  const int64_t x = col.start + int64_t(i) * col.step, y = row.start + int64_t(j) * row.step;
  const int64_t lastColumn = int64_t(src.width() - 1) << 32;
  const int64_t lastRow = int64_t(src.height() - 1) << 32;
  Sample s;
  // Before the first or at and past the last column or row: that one alone.
  if (y < 0 || y >= lastRow) {
    s.r = y < 0 ? 0 : src.height() - 1;
    s.fy = 0;
  } else {
    s.r = y >> 32;
    s.fy = int32_t(y >> 28 & 15);
  }
  s.lower = std::min<int64_t>(s.r + 1, src.height() - 1);
  s.edge = x < 0 || x >= lastColumn;
  s.c = x < 0 ? 0 : x >= lastColumn ? src.width() - 1 : x >> 32;
  s.fx = s.edge ? 0 : int32_t(x >> 28 & 15);
  return s;
}

// The centred geometry's pixel, every byte in every form: the position
// rounded to a whole number of 2^-14 pixels (clamped to the first and last
// pixel, where one pixel alone is read), each row blended as a (16384 - fx)
// / 128 + b fx / 128 and the two rows as hUpper (16384 - fy) / 16384 +
// hLower fy / 16384, every quotient truncated, then rounded half up from 7
// fractional bits.
struct Rounded {
  int64_t at;      // the first pixel
  int64_t weight;  // of the pixel after it, 0..16383
};
Rounded roundedAt(int64_t position, int32_t size) {
  const int64_t units = floorDiv(position + (int64_t(1) << 17), int64_t(1) << 18);
  if (units <= 0) return {0, 0};
  if (units >= int64_t(size - 1) * 16384) return {size - 1, 0};
  return {units / 16384, units % 16384};
}

uint32_t centredFormula(const Frame& src, int32_t dw, int32_t dh, int32_t i, int32_t j) {
  const Axis col = centredAxis(src.width(), dw), row = centredAxis(src.height(), dh);
  const Rounded x = roundedAt(col.start + i * col.step, src.width());
  const Rounded y = roundedAt(row.start + j * row.step, src.height());
  const int64_t right = std::min<int64_t>(x.at + 1, src.width() - 1);
  const int64_t below = std::min<int64_t>(y.at + 1, src.height() - 1);
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) {
    auto along = [&](int64_t r) {
      return byteOf(at(src, x.at, r), b) * (16384 - x.weight) / 128 +
             byteOf(at(src, right, r), b) * x.weight / 128;
    };
    const int64_t down = along(y.at) * (16384 - y.weight) / 16384 + along(below) * y.weight / 16384;
    out |= uint32_t((down + 64) / 128) << (8 * b);
  }
  return out;
}

// The engine geometry's exact formula per byte (all four bytes).
uint32_t bilinearFormula(const Frame& src, const Sample& s) {
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) {
    uint32_t v;
    if (s.edge) {
      v = (byteOf(at(src, s.c, s.r), b) * (16 - s.fy) + byteOf(at(src, s.c, s.lower), b) * s.fy) /
          16;
    } else {
      v = (byteOf(at(src, s.c, s.r), b) * (16 - s.fx) * (16 - s.fy) +
           byteOf(at(src, s.c + 1, s.r), b) * s.fx * (16 - s.fy) +
           byteOf(at(src, s.c, s.lower), b) * (16 - s.fx) * s.fy +
           byteOf(at(src, s.c + 1, s.lower), b) * s.fx * s.fy) /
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

uint32_t x87Bilinear(const Frame& src, const Sample& s) {
  float table[4];
  table[0] = float((16 - s.fx) * (16 - s.fy));
  table[1] = float(s.fx * (16 - s.fy));
  table[2] = float((16 - s.fx) * s.fy);
  table[3] = float(s.fx * s.fy);
  if (s.edge) {
    const uint32_t px[2] = {at(src, s.c, s.r), at(src, s.c, s.lower)};
    const float w[2] = {table[0], table[2]};
    return x87Pixel(px, w, 2);
  }
  const uint32_t px[4] = {at(src, s.c, s.r), at(src, s.c + 1, s.r), at(src, s.c, s.lower),
                          at(src, s.c + 1, s.lower)};
  return x87Pixel(px, table, 4);
}
#endif

// Without an x87 to compare with, the floating-point form is held to the
// integer form by FormsAgree alone.
bool modelled(int32_t arithmetic) {
#if defined(ZELMAR_TEST_HAVE_X87)
  (void)arithmetic;
  return true;
#else
  return arithmetic != ZELMAR_ARITHMETIC_SCALAR;
#endif
}

// What a bilinear pixel should be. In the engine geometry: the formula in
// the packed form; the integer form without a fourth byte of its own, the
// floating-point form as the x87 sums it; then the fourth byte as the
// option says. In the centred geometry the one formula of every form.
uint32_t bilinearModel(const Copy& r, const Frame& src, int32_t dw, int32_t dh, int32_t i,
                       int32_t j) {
  if (r.geometry == ZELMAR_GEOMETRY_CENTRED) {
    const uint32_t pixel = centredFormula(src, dw, dh, i, j);
    return r.fourthByte == ZELMAR_FOURTH_BYTE_OPAQUE ? pixel | 0xFF000000u : pixel;
  }
  const Sample s = bilinearSample(src, dw, dh, i, j);
  const uint32_t exact = bilinearFormula(src, s);
  uint32_t pixel = exact;
  if (r.arithmetic == ZELMAR_ARITHMETIC_SCALAR_INTEGER) pixel = exact & 0x00FFFFFFu;
#if defined(ZELMAR_TEST_HAVE_X87)
  if (r.arithmetic == ZELMAR_ARITHMETIC_SCALAR) pixel = x87Bilinear(src, s);
#endif
  if (r.fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL)
    return (pixel & 0x00FFFFFFu) | (exact & 0xFF000000u);
  if (r.fourthByte == ZELMAR_FOURTH_BYTE_OPAQUE) return pixel | 0xFF000000u;
  return pixel;
}

uint32_t nearestModel(const Copy& r, const Frame& src, int32_t dw, int32_t dh, int32_t i,
                      int32_t j) {
  const uint32_t p = at(src, nearestIndex(src.width(), dw, i), nearestIndex(src.height(), dh, j));
  return r.fourthByte == ZELMAR_FOURTH_BYTE_OPAQUE ? p | 0xFF000000u : p;
}

// The whole expected frame in a canary-filled destination of this layout.
Frame modelFrame(const Copy& r, const Frame& src, int32_t dw, int32_t dh,
                 RowLayout layout = RowLayout::Tight) {
  Frame out = Frame::withLayout(dw, dh, layout, kFrameCanary);
  for (int32_t j = 0; j < dh; ++j)
    for (int32_t i = 0; i < dw; ++i)
      out.row(j)[i] = r.filter == ZELMAR_FILTER_NEAREST ? nearestModel(r, src, dw, dh, i, j)
                                                        : bilinearModel(r, src, dw, dh, i, j);
  return out;
}

// --- Sizes -------------------------------------------------------------------

struct Sizes {
  int32_t srcW, srcH, dstW, dstH;
};

const Sizes kSizes[] = {
    {7, 5, 23, 17},       // enlarge
    {40, 30, 16, 16},     // shrink
    {19, 17, 19, 17},     // equal sizes
    {1, 6, 16, 19},       // one column
    {9, 1, 16, 16},       // one row
    {1, 1, 16, 16},       // one pixel
    {2, 2, 16, 16},       // two by two
    {97, 61, 211, 133},   // larger, odd sizes
    {6, 4, 31, 16},       // enlarge to the far edge
    {32, 32, 16, 16},     // exact 2:1
    {40, 10, 16, 30},     // shrink across, enlarge down
    {300, 5, 17, 16},     // far shrink across
    {3, 9, 16, 16},       // centres on boundaries down the columns
};

std::string nameOf(const Sizes& s) {
  return std::to_string(s.srcW) + "x" + std::to_string(s.srcH) + " -> " + std::to_string(s.dstW) +
         "x" + std::to_string(s.dstH);
}

// The source of a case: noise in rows that are padded (the padding noise
// too, so a copy ignoring the stride shows) or bottom-up, by the seed.
Frame sourceOf(const Sizes& s, uint32_t seed) {
  const Frame tight = makeSource(s.srcW, s.srcH, s.srcW, Content::Noise, seed);
  const RowLayout layout = seed % 3 == 0 ? RowLayout::Tight
                           : seed % 3 == 1 ? RowLayout::Padded
                                           : RowLayout::BottomUp;
  return test_support::copyRows(tight, layout, seed * 0x9E3779B9u);
}

constexpr int32_t kGeometries[] = {ZELMAR_GEOMETRY_ENGINE, ZELMAR_GEOMETRY_CENTRED};
constexpr int32_t kArithmetics[] = {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR,
                                    ZELMAR_ARITHMETIC_SCALAR_INTEGER};
constexpr int32_t kFourthBytes[] = {ZELMAR_FOURTH_BYTE_ENGINE, ZELMAR_FOURTH_BYTE_CHANNEL,
                                    ZELMAR_FOURTH_BYTE_OPAQUE};

// --- Whole frames against the models -----------------------------------------

TEST(StretchNearest, MatchesModelInEveryGeometryAndForm) {
  uint32_t seed = 10;
  for (const Sizes& s : kSizes) {
    const Frame src = sourceOf(s, ++seed);
    for (int32_t geometry : kGeometries) {
      for (int32_t arithmetic : kArithmetics) {
        for (int32_t fourthByte : kFourthBytes) {
          const Copy r{ZELMAR_FILTER_NEAREST, geometry, arithmetic, fourthByte};
          const RowLayout to = seed % 2 ? RowLayout::Padded : RowLayout::BottomUp;
          EXPECT_TRUE(sameFrame(modelFrame(r, src, s.dstW, s.dstH, to),
                                frameOf(r, src, s.dstW, s.dstH, to)))
              << nameOf(r) << ", " << nameOf(s);
        }
      }
    }
  }
}

// Columns and rows a whole frame takes: centres inside a pixel take it,
// centres exactly on a boundary the pixel being entered, unless the
// truncated step leaves them 2^-32 short of it (16 -> 24: centres 1, 3, 5 ...
// fall just before the boundary and take the pixel before). Rows here are
// 4 -> 16, row j / 4. Every byte, the fourth included, is a copy.
TEST(StretchNearest, WorkedColumnSequences) {
  struct Case {
    int32_t srcW, dstW;
    std::function<int32_t(int32_t)> column;
  };
  const Case cases[] = {
      {9, 18, [](int32_t i) { return i / 2; }},
      {16, 16, [](int32_t i) { return i; }},
      {9, 27, [](int32_t i) { return i / 3; }},
      {32, 16, [](int32_t i) { return 2 * i + 1; }},
      {16, 24, [](int32_t i) { return (2 * i + 1) / 3 - ((2 * i + 1) % 3 == 0 ? 1 : 0); }},
  };
  for (const Case& c : cases) {
    const Frame src = makeSource(c.srcW, 4, c.srcW, Content::Noise, 20);
    for (int32_t geometry : kGeometries) {
      const Copy r{ZELMAR_FILTER_NEAREST, geometry, ZELMAR_ARITHMETIC_PACKED};
      const Frame out = frameOf(r, src, c.dstW, 16);
      for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < c.dstW; ++x)
          ASSERT_EQ(out.row(y)[x], src.row(y / 4)[c.column(x)])
              << nameOf(r) << ", " << c.srcW << " -> " << c.dstW << ", pixel " << x << "," << y;
    }
  }
}

TEST(StretchBilinear, MatchesModelInEveryGeometryFormAndKernelSet) {
  uint32_t seed = 100;
  for (const Sizes& s : kSizes) {
    const Frame src = sourceOf(s, ++seed);
    for (int32_t geometry : kGeometries) {
      for (int32_t arithmetic : kArithmetics) {
        if (!modelled(arithmetic)) continue;
        for (int32_t fourthByte : kFourthBytes) {
          const Copy r{ZELMAR_FILTER_BILINEAR, geometry, arithmetic, fourthByte};
          EXPECT_TRUE(sameFrame(modelFrame(r, src, s.dstW, s.dstH, RowLayout::Padded),
                                frameOf(r, src, s.dstW, s.dstH, RowLayout::Padded)))
              << nameOf(r) << ", " << nameOf(s);
        }
      }
      // The packed form's rows run in every set's bilinearRow.
      for (const PackedKernels* set : availablePackedKernels()) {
        const Copy r{ZELMAR_FILTER_BILINEAR, geometry, ZELMAR_ARITHMETIC_PACKED,
                    ZELMAR_FOURTH_BYTE_CHANNEL, set};
        EXPECT_TRUE(sameFrame(modelFrame(r, src, s.dstW, s.dstH, RowLayout::BottomUp),
                              frameOf(r, src, s.dstW, s.dstH, RowLayout::BottomUp)))
            << nameOf(r) << ", " << nameOf(s);
      }
    }
  }
}

// The forms agree. In the engine geometry packed and integer on bytes 0 to
// 2, the floating-point form on red and green, its blue at most 3 lower;
// with the engine's fourth byte only the packed form writes one. In the
// centred geometry every form gives the same frame, every byte blended.
TEST(StretchBilinear, FormsAgree) {
  uint32_t seed = 30;
  for (const Sizes& s : kSizes) {
    const Frame src = sourceOf(s, ++seed);
    for (int32_t geometry : kGeometries) {
      const Copy packedRun{ZELMAR_FILTER_BILINEAR, geometry, ZELMAR_ARITHMETIC_PACKED};
      const Copy integerRun{ZELMAR_FILTER_BILINEAR, geometry, ZELMAR_ARITHMETIC_SCALAR_INTEGER};
      const Copy floatRun{ZELMAR_FILTER_BILINEAR, geometry, ZELMAR_ARITHMETIC_SCALAR};
      const Frame packed = frameOf(packedRun, src, s.dstW, s.dstH);
      const Frame integer = frameOf(integerRun, src, s.dstW, s.dstH);
      const Frame fp = frameOf(floatRun, src, s.dstW, s.dstH);
      if (geometry == ZELMAR_GEOMETRY_CENTRED) {
        EXPECT_TRUE(sameFrame(packed, integer)) << nameOf(integerRun) << ", " << nameOf(s);
        EXPECT_TRUE(sameFrame(packed, fp)) << nameOf(floatRun) << ", " << nameOf(s);
        continue;
      }
      int lower = 0;
      for (int32_t j = 0; j < s.dstH; ++j) {
        for (int32_t i = 0; i < s.dstW; ++i) {
          const std::string what = nameOf(packedRun) + ", " + nameOf(s) + ", pixel " +
                                   std::to_string(i) + "," + std::to_string(j);
          const uint32_t p = packed.row(j)[i], n = integer.row(j)[i], f = fp.row(j)[i];
          ASSERT_EQ(p, bilinearFormula(src, bilinearSample(src, s.dstW, s.dstH, i, j))) << what;
          ASSERT_EQ(p & 0x00FFFFFFu, n) << what;
          ASSERT_EQ(f & 0xFFFFFF00u, n & 0xFFFFFF00u) << what << ": red, green and the fourth byte";
          ASSERT_LE(byteOf(f, 0), byteOf(n, 0)) << what;
          ASSERT_LE(byteOf(n, 0) - byteOf(f, 0), 3u) << what;
          lower += byteOf(f, 0) < byteOf(n, 0);
        }
      }
      // Equal sizes copy every pixel whole, and so does a single source pixel.
      const bool copies = (s.srcW == s.dstW && s.srcH == s.dstH) || s.srcW * s.srcH == 1;
      if (!copies) {
        EXPECT_GT(lower, 0) << nameOf(s) << ": no blue lost anywhere";
      }
    }
  }
}

// 2 columns to 16 in the engine geometry: pixel i at i x floor(2^32 / 15),
// so pixel 8 blends 0 and 255 at fx 8 into 127 and pixel 15 falls 2^-32
// short of column 1 (fx 15, 239). At equal sizes every pixel is copied,
// the last column and row blending with nothing else. The engine's fourth
// byte is blended only in the packed form.
TEST(StretchBilinear, WorkedCases) {
  for (int32_t arithmetic : kArithmetics) {
    const Copy r{ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_ENGINE, arithmetic};
    const uint32_t fourth = arithmetic == ZELMAR_ARITHMETIC_PACKED ? 0xFFFFFFFFu : 0x00FFFFFFu;
    Frame pair(2, 1, 2, 0);
    pair.storage() = {0x00000000u, 0xFFFFFFFFu};
    const Frame blended = frameOf(r, pair, 16, 16);
    for (int32_t y = 0; y < 16; ++y) {
      EXPECT_EQ(blended.row(y)[0], 0u) << nameOf(r);
      EXPECT_EQ(blended.row(y)[8], 0x7F7F7F7Fu & fourth) << nameOf(r);
      EXPECT_EQ(blended.row(y)[15], 0xEFEFEFEFu & fourth) << nameOf(r);
    }

    const Frame src = makeSource(23, 17, 25, Content::Noise, 40);
    const Frame same = frameOf(r, src, 23, 17);
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 23; ++x)
        ASSERT_EQ(same.row(y)[x], src.row(y)[x] & fourth) << nameOf(r) << ", " << x << "," << y;
  }
}

// The floating-point form's blue loses each partial sum's remainder below
// 256: weights of 64 on a blue of 255 lose 3, and a blue of 1 under two
// weights of 128 vanishes. Red and green stay exact; the integer form is
// exact throughout.
TEST(StretchBilinear, FloatFormDropsBlueRemainders) {
  const Copy fp{ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_ENGINE, ZELMAR_ARITHMETIC_SCALAR};
  const Copy integer{ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_ENGINE,
                    ZELMAR_ARITHMETIC_SCALAR_INTEGER};
  const Frame blue(2, 2, 2, 0xFF0000FFu);
  const Frame quarters = frameOf(fp, blue, 16, 16);
  EXPECT_EQ(quarters.row(8)[8], 0x000000FCu);  // fx = fy = 8
  EXPECT_EQ(quarters.row(0)[0], 0x000000FFu);  // one weight of 256
  EXPECT_EQ(frameOf(integer, blue, 16, 16).row(8)[8], 0x000000FFu);

  const Frame dim(2, 1, 2, 0x00010101u);
  EXPECT_EQ(frameOf(fp, dim, 16, 16).row(5)[8], 0x00010100u);
  EXPECT_EQ(frameOf(integer, dim, 16, 16).row(5)[8], 0x00010101u);
}

// The floating-point form does not depend on, or change, the caller's
// rounding mode.
TEST(StretchBilinear, FloatFormIgnoresHostRounding) {
  const Frame src = makeSource(17, 9, 17, Content::Noise, 50);
  for (int32_t geometry : kGeometries) {
    const Copy fp{ZELMAR_FILTER_BILINEAR, geometry, ZELMAR_ARITHMETIC_SCALAR};
    const OwnedScaler scaler = scalerOf(fp, 29, 16, 17, 9);
    ASSERT_TRUE(scaler);
    Frame nearest(29, 16, 29, kFrameCanary), upward(29, 16, 29, kFrameCanary);
    ASSERT_EQ(test_support::scaleFrame(scaler.get(), src, nearest), ZELMAR_OK);
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    const ZelmarError made = test_support::scaleFrame(scaler.get(), src, upward);
    const int after = std::fegetround();
    std::fesetround(saved);
    ASSERT_EQ(made, ZELMAR_OK);
    EXPECT_EQ(after, FE_UPWARD);
    EXPECT_TRUE(sameFrame(nearest, upward)) << nameOf(fp);
  }
}

#if defined(ZELMAR_TEST_HAVE_X87)
// The floating-point form against the x87 itself over many random sources,
// sizes and weights, in the engine geometry, the only one that has it.
TEST(StretchBilinear, FloatFormMatchesX87) {
  std::mt19937 rng(60);
  std::uniform_int_distribution<int32_t> source(1, 24), picture(16, 40);
  for (int round = 0; round < 400; ++round) {
    const int32_t sw = source(rng), sh = source(rng), dw = picture(rng), dh = picture(rng);
    Frame src = makeSource(sw, sh, sw, Content::Noise, uint32_t(rng()));
    // Every other source has blues of 255, where the losses add up.
    if (round % 2)
      for (uint32_t& p : src.storage()) p |= 0xFFu;
    const Copy fp{ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_ENGINE, ZELMAR_ARITHMETIC_SCALAR};
    const Frame out = frameOf(fp, src, dw, dh);
    for (int32_t j = 0; j < dh; ++j)
      for (int32_t i = 0; i < dw; ++i)
        ASSERT_EQ(out.row(j)[i], x87Bilinear(src, bilinearSample(src, dw, dh, i, j)))
            << nameOf(fp) << ", round " << round << ", " << sw << "x" << sh << " -> " << dw << "x"
            << dh << ", pixel " << i << "," << j;
  }
}
#endif

// Sources and destinations that end at an inaccessible page: the last
// column and the last row are read, and the last pixel written, without
// touching anything after them, in every form and kernel set; the frame is
// the one ordinary buffers get.
TEST(Stretch, ReadsNothingPastTheSource) {
  const Sizes cases[] = {{5, 4, 16, 16}, {5, 4, 37, 29},  {1, 6, 16, 16},   {1, 1, 16, 16},
                         {6, 1, 17, 16}, {16, 16, 16, 16}, {40, 33, 16, 16}, {2, 2, 16, 17}};
  GuardedPixels srcPage(40 * 33), dstPage(37 * 29);
  uint32_t seed = 70;
  for (const Sizes& s : cases) {
    const Frame src = makeSource(s.srcW, s.srcH, s.srcW, Content::Noise, ++seed);
    const std::size_t srcPixels = src.storage().size(), dstPixels = std::size_t(s.dstW) * s.dstH;
    std::copy(src.storage().begin(), src.storage().end(), srcPage.tail(srcPixels));
    std::vector<const PackedKernels*> sets = availablePackedKernels();
    for (int32_t filter : {ZELMAR_FILTER_NEAREST, ZELMAR_FILTER_BILINEAR}) {
      for (int32_t geometry : kGeometries) {
        for (int32_t arithmetic : kArithmetics) {
          for (const PackedKernels* set : sets) {
            const Copy r{filter, geometry, arithmetic, ZELMAR_FOURTH_BYTE_CHANNEL, set};
            const Frame expected = frameOf(r, src, s.dstW, s.dstH);
            const OwnedScaler scaler = scalerOf(r, s.dstW, s.dstH, s.srcW, s.srcH);
            ASSERT_TRUE(scaler);
            dstPage.reset();
            ASSERT_EQ(zelmarScale(scaler.get(), srcPage.tail(srcPixels), s.srcW * 4,
                                  dstPage.tail(dstPixels), s.dstW * 4),
                      ZELMAR_OK);
            EXPECT_TRUE(std::equal(expected.storage().begin(), expected.storage().end(),
                                   dstPage.tail(dstPixels)))
                << nameOf(r) << ", " << nameOf(s);
            EXPECT_TRUE(dstPage.intactBelow(dstPixels)) << nameOf(r) << ", " << nameOf(s);
          }
        }
      }
    }
  }
}

// A frame made in bands on worker threads is the frame of one thread, byte
// for byte, row padding included: each band samples its rows exactly as
// the whole frame does and writes nothing outside them. As many threads as
// picture rows make bands of one row each.
TEST(Stretch, BandsOnThreadsGiveTheOneThreadFrame) {
  uint32_t seed = 75;
  for (const Sizes& s : kSizes) {
    const Frame src = sourceOf(s, ++seed);
    for (int32_t filter : {ZELMAR_FILTER_NEAREST, ZELMAR_FILTER_BILINEAR}) {
      for (int32_t geometry : kGeometries) {
        for (int32_t arithmetic : kArithmetics) {
          const Copy one{filter, geometry, arithmetic, ZELMAR_FOURTH_BYTE_OPAQUE};
          const Frame whole = frameOf(one, src, s.dstW, s.dstH, RowLayout::Padded);
          for (int32_t threads : {2, 3, std::min(s.dstH, ZELMAR_MAX_THREADS)}) {
            Copy banded = one;
            banded.threads = threads;
            EXPECT_TRUE(sameFrame(whole, frameOf(banded, src, s.dstW, s.dstH, RowLayout::Padded)))
                << nameOf(banded) << ", " << nameOf(s);
          }
        }
      }
    }
  }
}

// --- Packed bilinear rows: every set against the portable one ---------------

// The two packed bilinear rows: the 16-level copy's, fy 0..15, and the
// centred copy's, fy 0..16383.
using BilinearRowMember = void (*PackedKernels::*)(uint32_t* dst, const uint32_t* row,
                                                   const uint32_t* lower, int32_t count,
                                                   int64_t position, int64_t step, int32_t fy);
struct BilinearRow {
  const char* name;
  BilinearRowMember member;
  std::vector<int32_t> rowWeights;  // tried at every short count
  int32_t levels;                   // one of these at random at the longer counts
};
const BilinearRow kBilinearRows[] = {
    {"bilinearRow", &PackedKernels::bilinearRow,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
    {"bilinearRowCentred", &PackedKernels::bilinearRowCentred,
     {0, 1, 2, 127, 128, 4096, 8191, 8192, 8193, 12288, 16256, 16382, 16383}, 16384},
};

// Each byte 0 or 255, the inputs that push the blends furthest, on every
// third count; random pixels on the others.
uint32_t rowPixel(int32_t count, std::mt19937& rng) {
  const uint32_t v = uint32_t(rng());
  if (count % 3 != 0) return v;
  uint32_t extreme = 0;
  for (int b = 0; b < 4; ++b)
    if (v >> b & 1) extreme |= 0xFFu << (8 * b);
  return extreme;
}

TEST(StretchBilinear, PackedRowVariantsMatchPortable) {
  const PackedKernels& portable = portablePackedKernels();
  constexpr int32_t kMaxCount = 300;
  // One phase per pixel, just under and at one pixel, fractions that
  // wander, 0 (a source one pixel wide), and shrinks.
  const int64_t steps[] = {kOne / 16, kOne - 1, kOne, kOne / 3, 0x9E3779B9, 0, 2 * kOne + 12345,
                           5 * kOne / 2};
  GuardedPixels rowPage(3 * kMaxCount + 8), lowerPage(3 * kMaxCount + 8), dstPage(kMaxCount);
  std::vector<uint32_t> expected(kMaxCount);
  std::mt19937 rng(90);
  for (const BilinearRow& kernel : kBilinearRows) {
    for (const auto* set : availablePackedKernels()) {
      for (int32_t count = 1; count <= kMaxCount; ++count) {
        for (int64_t step : steps) {
          const int64_t fraction = int64_t((uint64_t(count) * 0x9E3779B97F4A7C15ull) >> 32);
          const int64_t start = (count % 3) * kOne + fraction;
          const int64_t highest = (start + step * (count - 1)) >> 32;
          const size_t len = size_t(highest + 2);  // column c + 1 of the rightmost ends the page
          uint32_t* row = rowPage.tail(len);
          uint32_t* lower = lowerPage.tail(len);
          for (size_t k = 0; k < len; ++k) {
            row[k] = rowPixel(count, rng);
            lower[k] = count % 5 == 0 ? ~row[k] : rowPixel(count, rng);
          }
          uint32_t* dst = dstPage.tail(size_t(count));
          std::vector<int32_t> rowWeights = kernel.rowWeights;
          if (count > 40) rowWeights = {int32_t(rng() % uint32_t(kernel.levels))};
          for (int32_t fy : rowWeights) {
            (portable.*kernel.member)(expected.data(), row, lower, count, start, step, fy);
            dstPage.reset();
            (set->*kernel.member)(dst, row, lower, count, start, step, fy);
            for (int32_t k = 0; k < count; ++k)
              ASSERT_EQ(dst[k], expected[k]) << set->name << " " << kernel.name << " count "
                                             << count << " step " << step << " fy " << fy
                                             << " pixel " << k;
            ASSERT_TRUE(dstPage.intactBelow(size_t(count)))
                << set->name << " " << kernel.name << " count " << count;
          }
        }
      }
    }
  }
}

// The portable set itself against the formula, every fx and fy of the
// 16-level row.
TEST(StretchBilinear, PortableRowMatchesFormula) {
  std::mt19937 rng(91);
  Frame src(2, 2, 2, 0);
  for (int round = 0; round < 8; ++round) {
    for (uint32_t& p : src.storage()) p = uint32_t(rng());
    if (round % 2) src.storage() = {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    for (int32_t fy = 0; fy < 16; ++fy) {
      for (int32_t fx = 0; fx < 16; ++fx) {
        const int64_t pos = int64_t(fx) << 28 | int64_t(rng() & 0x0FFFFFFF);
        uint32_t out = 0;
        portablePackedKernels().bilinearRow(&out, src.row(0), src.row(1), 1, pos, 0, fy);
        const Sample s{0, 0, 1, fx, fy, false};
        ASSERT_EQ(out, bilinearFormula(src, s)) << "fx " << fx << " fy " << fy;
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
