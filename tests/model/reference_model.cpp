// SPDX-License-Identifier: MIT
// The per-pixel frame reference; see reference_model.h.
//
// Written for clarity, not speed: each destination pixel is computed from its
// position alone. Where a weighted sum is rounded, clamped or truncated, the
// code says which, because the packed and the scalar arithmetic of the
// library differ exactly there.
#include "model/reference_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

// The weight tables must be the exact double results of the formulas as
// written; a fused multiply-add would change some of them by one.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace reference {

namespace {

constexpr int64_t kOne = 65536;  // 1.0 in 16.16
constexpr int32_t kWeightOne = 16384;

int channel(uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFFu); }

uint32_t makePixel(int b0, int b1, int b2, int b3) {
  return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 |
         static_cast<uint32_t>(b2) << 16 | static_cast<uint32_t>(b3) << 24;
}

int clampByte(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// Division rounded toward minus infinity (an arithmetic shift for powers of 2).
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t clampIndex(int64_t i, int64_t size) { return i < 0 ? 0 : i >= size ? size - 1 : i; }

const uint32_t* sourceRow(const SourceView& s, int64_t row) {
  return s.pixels + clampIndex(row, s.height) * s.stride;
}

int64_t ceilDiv(int64_t a, int64_t b) { return floorDiv(a + b - 1, b); }

// Weighted sum of one byte over taps pixels.
int64_t weightedSum(const uint32_t* taps, const int32_t* weights, int count, int c) {
  int64_t sum = 0;
  for (int j = 0; j < count; ++j) sum += static_cast<int64_t>(channel(taps[j], c)) * weights[j];
  return sum;
}

// clamp(floor((S + 8192) / 16384), 0, 255): the packed arithmetic (all four
// bytes) and the TapTable scalar arithmetic (bytes 0..2, fourth byte 0).
uint32_t roundedCombination(const uint32_t* taps, const int32_t* weights, int count,
                            bool keepFourth) {
  int b[4] = {0, 0, 0, 0};
  for (int c = 0; c < (keepFourth ? 4 : 3); ++c)
    b[c] = clampByte(floorDiv(weightedSum(taps, weights, count, c) + 8192, kWeightOne));
  return makePixel(b[0], b[1], b[2], b[3]);
}

// The scalar fixed-cubic arithmetic: S clamped to 0..0x3FFFFF, then bits 14..21
// (truncation); bytes 0..2, and the fourth byte alike or 0.
uint32_t truncatedCombination(const uint32_t* taps, const int32_t* weights, bool keepFourth) {
  int b[4] = {0, 0, 0, 0};
  for (int c = 0; c < (keepFourth ? 4 : 3); ++c) {
    int64_t s = weightedSum(taps, weights, 4, c);
    if (s < 0) s = 0;
    if (s > 0x3FFFFF) s = 0x3FFFFF;
    b[c] = static_cast<int>(s / kWeightOne);
  }
  return makePixel(b[0], b[1], b[2], b[3]);
}

// (p0 + 2 p1 + p2 + 2) / 4, all four bytes.
uint32_t halfThree(uint32_t p0, uint32_t p1, uint32_t p2) {
  int b[4];
  for (int c = 0; c < 4; ++c) b[c] = (channel(p0, c) + 2 * channel(p1, c) + channel(p2, c) + 2) >> 2;
  return makePixel(b[0], b[1], b[2], b[3]);
}

// (8 p3 + 5 (p2 + p4) - (p0 + p6) + 4) / 16 rounded down, saturated; all four bytes.
uint32_t halfFive(uint32_t p0, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p6) {
  int b[4];
  for (int c = 0; c < 4; ++c) {
    int64_t v = 8 * channel(p3, c) + 5 * (channel(p2, c) + channel(p4, c)) -
                (channel(p0, c) + channel(p6, c)) + 4;
    b[c] = clampByte(floorDiv(v, 16));
  }
  return makePixel(b[0], b[1], b[2], b[3]);
}

// floor((a (256 - F) + b F) / 256) per byte; the scalar form writes 0 in byte 3.
uint32_t linearBlend(uint32_t a, uint32_t b, int f, bool keepFourth) {
  int out[4] = {0, 0, 0, 0};
  for (int c = 0; c < (keepFourth ? 4 : 3); ++c)
    out[c] = (channel(a, c) * (256 - f) + channel(b, c) * f) / 256;
  return makePixel(out[0], out[1], out[2], out[3]);
}

// ---- Weight tables, straight from their formulas ----

int32_t roundWeight(double x) { return static_cast<int32_t>(std::floor(16384 * x + 0.5)); }

// What is left of a phase's shortfall, on the tap nearest the position:
// the one at or before it below phase 128, the one after it above, each of
// the two half at 128.
void giveToNearest(int32_t* w, int taps, int f, int64_t left) {
  const int32_t rest = static_cast<int32_t>(left);
  if (f < 128) w[taps / 2 - 1] += rest;
  if (f > 128) w[taps / 2] += rest;
  if (f == 128) w[taps / 2 - 1] += rest / 2, w[taps / 2] += rest - rest / 2;
}

std::vector<int32_t> cubicTable(double a, bool exactSum) {
  std::vector<int32_t> table(256 * 4);
  for (int f = 0; f < 256; ++f) {
    double t = f / 256.0;
    int32_t w[4] = {
        roundWeight(a * t - 2 * a * t * t + a * t * t * t),
        roundWeight(1 - (a + 3) * t * t + (a + 2) * t * t * t),
        roundWeight((2 * a + 3) * t * t - a * t - (a + 2) * t * t * t),
        roundWeight(a * t * t - a * t * t * t),
    };
    int32_t d = (kWeightOne - (w[0] + w[1] + w[2] + w[3])) / 4;
    for (int j = 0; j < 4; ++j) table[4 * f + j] = w[j] + d;
    if (exactSum) giveToNearest(&table[4 * f], 4, f, kWeightOne - (w[0] + w[1] + w[2] + w[3]) - 4 * d);
  }
  return table;
}

// Kernel value at i/256 source pixels from the sampling point.
int32_t widenedKernel(Widened kind, int64_t i, double r, double scale) {
  if (kind == Widened::Tent) {
    double v = i * (1.0 / r);
    return v < 1 ? static_cast<int32_t>((1 - v) * scale + 0.5) : 0;
  }
  double v = i / r;
  double k;
  if (kind == Widened::CubicHorizontal) {
    if (v < 1)
      k = 1.0 - 2.0 * v * v + v * v * v;
    else if (v < 2)
      k = 4.0 - 8.0 * v + 5.0 * v * v - v * v * v;
    else
      return 0;
  } else {
    if (v < 1)
      k = 1.0 - 2.25 * v * v + 1.25 * v * v * v;
    else if (v < 2)
      k = 3.0 - 6.0 * v + 3.75 * v * v - 0.75 * v * v * v;
    else
      return 0;
  }
  return static_cast<int32_t>(std::floor(k * scale + 0.5));
}

// Everything one frame needs, worked out from the sizes.
struct Plan {
  FrameSettings settings;
  bool packedFilters = true;  // settings.arithmetic, spelt out
  bool packedBlends = true;
  bool floatBlends = false;
  bool channel = false;  // the fourth byte computed like the colours wherever they are
  SourceView source;
  int32_t width = 0;   // active
  int32_t height = 0;  // active
  std::vector<int32_t> cubic;
  // The linear and cubic filters in a direction that shrinks: a widened kernel.
  bool hWidened = false, vWidened = false;
  int32_t hTaps = 0, vTaps = 0;
  std::vector<int32_t> hWeights, vWeights;
};

// ---- Horizontal filters: one source row to one row of width pixels ----

// Fixed 4-tap cubic (the fixed cubic, and the cubic where it does not shrink). Taps n-1..n+2; the
// edge ranges (whole part 0 on the left, fourth tap past the end on the right) replicate the end
// pixels and always use the scalar arithmetic.
std::vector<uint32_t> cubicRowAt(const Plan& plan, const uint32_t* row, int64_t start,
                                 int64_t step) {
  const int64_t srcW = plan.source.width;
  std::vector<uint32_t> out(plan.width);
  for (int32_t k = 0; k < plan.width; ++k) {
    int64_t x = start + k * step;
    int64_t n = x >> 16;
    int phase = static_cast<int>((x >> 8) & 255);
    uint32_t taps[4];
    for (int j = 0; j < 4; ++j) taps[j] = row[clampIndex(n - 1 + j, srcW)];
    const int32_t* w = &plan.cubic[4 * phase];
    bool edge = x < kOne || x >= (srcW - 2) * kOne;
    out[k] = (!edge && plan.packedFilters) ? roundedCombination(taps, w, 4, true)
                                           : truncatedCombination(taps, w, plan.channel);
  }
  return out;
}

// Widened kernel along a row (the linear and cubic filters shrinking), start 0. As many
// pixels at each end as have a first tap before pixel 0 form the edge ranges.
std::vector<uint32_t> widenedRow(const Plan& plan, const uint32_t* row, int64_t step) {
  const int64_t srcW = plan.source.width;
  const int taps = plan.hTaps;
  const int64_t edgeCount = ceilDiv((taps / 2 - 1) * kOne, step);
  const bool halfSize = plan.packedFilters && step == 2 * kOne;
  std::vector<uint32_t> out(plan.width);
  std::vector<uint32_t> window(taps);
  for (int32_t k = 0; k < plan.width; ++k) {
    int64_t x = k * step;
    int64_t n = x >> 16;
    int phase = static_cast<int>((x >> 8) & 255);
    for (int j = 0; j < taps; ++j) window[j] = row[clampIndex(n + 1 - taps / 2 + j, srcW)];
    const int32_t* w = &plan.hWeights[static_cast<size_t>(taps) * phase];
    bool edge = k < edgeCount || k >= plan.width - edgeCount;
    if (edge || !plan.packedFilters)
      out[k] = roundedCombination(window.data(), w, taps, plan.channel);
    else if (halfSize && plan.settings.filter == Filter::Cubic)
      out[k] = halfFive(window[0], window[2], window[3], window[4], window[6]);
    else if (halfSize)
      out[k] = halfThree(window[0], window[1], window[2]);
    else
      out[k] = roundedCombination(window.data(), w, taps, true);
  }
  return out;
}

// Linear interpolation along a row (the linear filter not shrinking). Positions at or
// past the last source pixel copy it whole.
std::vector<uint32_t> linearRowAt(const Plan& plan, const uint32_t* row, int64_t step) {
  const int64_t srcW = plan.source.width;
  const int64_t start = startFraction(static_cast<int32_t>(step));
  std::vector<uint32_t> out(plan.width);
  for (int32_t k = 0; k < plan.width; ++k) {
    int64_t x = start + k * step;
    int64_t n = x >> 16;
    int f = static_cast<int>((x >> 8) & 255);
    if (x >= (srcW - 1) * kOne)
      out[k] = row[srcW - 1];
    else
      out[k] = linearBlend(row[n], row[n + 1], f, plan.packedBlends || plan.channel);
  }
  return out;
}

// Source rows filtered horizontally, each computed once when first needed.
class FilteredRows {
 public:
  template <typename Filter>
  FilteredRows(const SourceView& source, Filter filter)
      : source_(source), rows_(source.height), done_(source.height, false) {
    filter_ = [filter](const uint32_t* row) { return filter(row); };
  }
  const std::vector<uint32_t>& operator[](int64_t row) {
    int64_t r = clampIndex(row, source_.height);
    if (!done_[r]) {
      rows_[r] = filter_(sourceRow(source_, r));
      done_[r] = true;
    }
    return rows_[r];
  }

 private:
  SourceView source_;
  std::vector<std::vector<uint32_t>> rows_;
  std::vector<bool> done_;
  std::function<std::vector<uint32_t>(const uint32_t*)> filter_;
};

// ---- The picture area by filter ----

// The linear and cubic filters: row y sits at y * vstep, pixel k at start + k * hstep.
void separableFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  const bool cubic = plan.settings.filter == Filter::Cubic;
  const int64_t hstep = static_cast<int64_t>(src.width) * kOne / plan.width;
  const int64_t vstep = static_cast<int64_t>(src.height) * kOne / plan.height;

  FilteredRows rows(src, [&plan, hstep, cubic](const uint32_t* row) {
    if (plan.hWidened) return widenedRow(plan, row, hstep);
    if (cubic) return cubicRowAt(plan, row, startFraction(static_cast<int32_t>(hstep)), hstep);
    return linearRowAt(plan, row, hstep);
  });

  const bool halfSize = plan.packedFilters && vstep == 2 * kOne;
  for (int32_t y = 0; y < plan.height; ++y) {
    int64_t pos = y * vstep;
    int64_t n = pos >> 16;
    int64_t fraction = pos & 0xFFFF;
    int phase = static_cast<int>(fraction >> 8);
    uint32_t* out = picture + y * stride;
    if (plan.vWidened) {
      const int taps = plan.vTaps;
      std::vector<const std::vector<uint32_t>*> window(taps);
      for (int j = 0; j < taps; ++j) window[j] = &rows[n + 1 - taps / 2 + j];
      const int32_t* w = &plan.vWeights[static_cast<size_t>(taps) * phase];
      std::vector<uint32_t> column(taps);
      for (int32_t x = 0; x < plan.width; ++x) {
        for (int j = 0; j < taps; ++j) column[j] = (*window[j])[x];
        if (halfSize && cubic)
          out[x] = halfFive(column[0], column[2], column[3], column[4], column[6]);
        else if (halfSize)
          out[x] = halfThree(column[0], column[1], column[2]);
        else
          out[x] = roundedCombination(column.data(), w, taps, plan.packedFilters || plan.channel);
      }
    } else if (cubic) {
      const std::vector<uint32_t>* window[4] = {&rows[n - 1], &rows[n], &rows[n + 1], &rows[n + 2]};
      const int32_t* w = &plan.cubic[4 * phase];
      for (int32_t x = 0; x < plan.width; ++x) {
        uint32_t column[4];
        for (int j = 0; j < 4; ++j) column[j] = (*window[j])[x];
        out[x] = plan.packedFilters ? roundedCombination(column, w, 4, true)
                                    : truncatedCombination(column, w, plan.channel);
      }
    } else {
      const std::vector<uint32_t>& upper = rows[n];
      const std::vector<uint32_t>& lower = rows[n + 1];
      for (int32_t x = 0; x < plan.width; ++x)
        out[x] = linearBlend(upper[x], lower[x], phase, plan.packedBlends || plan.channel);
    }
  }
}

// The fixed cubic's step: the plain ratio when shrinking, else the intervals spread so
// that the last destination pixel lands on (or just before) the last source one.
int64_t fixedCubicStep(int64_t src, int64_t act) {
  return act < src ? src * kOne / act : (src - 1) * kOne / (act - 1);
}

// The fixed cubic in both directions, rows n-1..n+2 at each position.
void fixedCubicFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  const int64_t hstep = fixedCubicStep(src.width, plan.width);
  const int64_t vstep = fixedCubicStep(src.height, plan.height);
  const int64_t hstart = startFraction(static_cast<int32_t>(hstep));
  const int64_t vstart = startFraction(static_cast<int32_t>(vstep));
  FilteredRows rows(src, [&plan, hstart, hstep](const uint32_t* row) {
    return cubicRowAt(plan, row, hstart, hstep);
  });
  for (int32_t y = 0; y < plan.height; ++y) {
    int64_t pos = vstart + y * vstep;
    int64_t n = pos >> 16;
    int phase = static_cast<int>((pos >> 8) & 255);
    const std::vector<uint32_t>* window[4] = {&rows[n - 1], &rows[n], &rows[n + 1], &rows[n + 2]};
    const int32_t* w = &plan.cubic[4 * phase];
    uint32_t* out = picture + y * stride;
    for (int32_t x = 0; x < plan.width; ++x) {
      uint32_t column[4];
      for (int j = 0; j < 4; ++j) column[j] = (*window[j])[x];
      out[x] = plan.packedFilters ? roundedCombination(column, w, 4, true)
                                  : truncatedCombination(column, w, plan.channel);
    }
  }
}

constexpr double kTwo32 = 4294967296.0;

// Nearest: each pixel copies the source pixel under the centre of its footprint.
// Co-sited, the source pixel nearest (i + 1/4) x step - 1/4: the first at
// a quarter of a step plus a quarter of a pixel.
int64_t nearestStart(int64_t step, Siting siting) {
  return siting == Siting::CoSited ? (step + (int64_t{1} << 32)) / 4 : step / 2;
}

void nearestFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  const int64_t colStep = static_cast<int64_t>(src.width * kTwo32 / plan.width);
  const int64_t rowStep = static_cast<int64_t>(src.height * kTwo32 / plan.height);
  const int64_t colStart = nearestStart(colStep, plan.settings.across);
  const int64_t rowStart = nearestStart(rowStep, plan.settings.down);
  for (int32_t j = 0; j < plan.height; ++j) {
    const uint32_t* row = sourceRow(src, (rowStart + j * rowStep) >> 32);
    // Co-sited, the last pixels may lie past the last column: they take it.
    for (int32_t i = 0; i < plan.width; ++i)
      picture[j * stride + i] = row[std::min<int64_t>((colStart + i * colStep) >> 32, src.width - 1)];
  }
}

// The floating-point bilinear form: the colour bytes as one 64-bit integer
// (blue and red in the low word, green in the high word), products added onto
// 2^71 one at a time with a 64-bit significand rounding down, so every partial
// sum loses its part below 256. Emulated in integers.
uint64_t spreadColour(uint32_t p) {
  return (p & 0x00FF00FFu) | (static_cast<uint64_t>(p & 0x0000FF00u) << 32);
}
uint32_t fpuBilinear(const uint32_t* pixels, const uint32_t* weights, int count) {
  uint64_t sum = 0;  // above 2^71
  for (int j = 0; j < count; ++j) sum = (sum + weights[j] * spreadColour(pixels[j])) & ~uint64_t{255};
  uint64_t scaled = sum >> 8;
  return static_cast<uint32_t>((scaled & 0x00FF00FFu) | ((scaled >> 32) & 0x0000FF00u));
}

// One bilinear pixel: columns c and c + 1 of the upper and lower rows with
// 16-level weights fx and fy, or, at an edge, column c alone. The integer
// forms give each byte the floor of its weighted sum over 256; the
// floating-point form has no fourth byte of its own, so a filtered fourth
// byte takes that floor too.
uint32_t bilinearPixel(const Plan& plan, const uint32_t* upper, const uint32_t* lower, int64_t c,
                       int fx, int fy, bool edge) {
  uint32_t p[4];
  uint32_t w[4];
  int count;
  if (edge) {
    p[0] = upper[c], p[1] = lower[c];
    w[0] = 16 * (16 - fy), w[1] = 16 * fy;
    count = 2;
  } else {
    p[0] = upper[c], p[1] = upper[c + 1], p[2] = lower[c], p[3] = lower[c + 1];
    w[0] = (16 - fx) * (16 - fy), w[1] = fx * (16 - fy), w[2] = (16 - fx) * fy, w[3] = fx * fy;
    count = 4;
  }
  auto quotient = [&](int ch) {
    int64_t s = 0;
    for (int t = 0; t < count; ++t) s += static_cast<int64_t>(w[t]) * channel(p[t], ch);
    return static_cast<int>(s / 256);
  };
  if (plan.floatBlends) {
    const uint32_t colours = fpuBilinear(p, w, count);
    return plan.channel ? colours | static_cast<uint32_t>(quotient(3)) << 24 : colours;
  }
  int b[4] = {0, 0, 0, 0};
  for (int ch = 0; ch < (plan.packedBlends || plan.channel ? 4 : 3); ++ch) b[ch] = quotient(ch);
  return makePixel(b[0], b[1], b[2], b[3]);
}

// Bilinear: 16 levels, end pixels on the end samples; the last column
// blends only vertically and the last row with itself.
void bilinearFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  const int64_t colStep = static_cast<int64_t>((src.width - 1.0) * kTwo32 / (plan.width - 1));
  const int64_t rowStep = static_cast<int64_t>((src.height - 1.0) * kTwo32 / (plan.height - 1));
  const int64_t lastColumn = static_cast<int64_t>(src.width - 1) << 32;
  for (int32_t j = 0; j < plan.height; ++j) {
    int64_t rowPos = j * rowStep;
    int64_t r = rowPos >> 32;
    int fy = static_cast<int>((rowPos >> 28) & 15);
    const uint32_t* upper = sourceRow(src, r);
    const uint32_t* lower = sourceRow(src, r == src.height - 1 ? r : r + 1);
    for (int32_t i = 0; i < plan.width; ++i) {
      int64_t colPos = i * colStep;
      int64_t c = colPos >> 32;
      int fx = static_cast<int>((colPos >> 28) & 15);
      bool edge = colPos >= lastColumn;
      picture[j * stride + i] = bilinearPixel(plan, upper, lower, c, fx, fy, edge);
    }
  }
}

// ---- The centred geometry ----
//
// One loop for every separable filter: each direction is one of three
// kernels, every tap index is clamped to the source, and whether a pixel
// is an edge pixel is decided from its unclamped taps.

enum class AxisKernel { Cubic, Widened, Linear };

struct Axis {
  AxisKernel kernel = AxisKernel::Cubic;
  CentredAxis at;
  int64_t size = 0;  // source pixels or rows
  int taps = 4;
  const std::vector<int32_t>* weights = nullptr;  // of the widened kernel
};

// A 16.16 position rounded to the nearest 1/256 pixel, halves up: its
// whole part (rounded down, also before the source) and 8-bit phase.
struct Split {
  int64_t whole;
  int phase;
};
Split splitPosition(int64_t x) {
  const int64_t nearest = floorDiv(2 * x + 256, 512) * 256;
  const int64_t whole = floorDiv(nearest, kOne);
  return {whole, static_cast<int>((nearest - whole * kOne) / 256)};
}

// Destination pixel k of a row; window holds at least axis.taps pixels.
uint32_t centredRowPixel(const Plan& plan, const Axis& axis, const uint32_t* row, int64_t k,
                         std::vector<uint32_t>& window) {
  const int64_t x = axis.at.start + k * axis.at.step;
  const Split s = splitPosition(x);
  const int64_t last = axis.size - 1;
  switch (axis.kernel) {
    case AxisKernel::Cubic: {
      uint32_t taps[4];
      for (int j = 0; j < 4; ++j) taps[j] = row[clampIndex(s.whole - 1 + j, axis.size)];
      const int32_t* w = &plan.cubic[4 * s.phase];
      const bool edge = s.whole - 1 < 0 || s.whole + 2 > last;
      return plan.packedFilters ? roundedCombination(taps, w, 4, plan.channel || !edge)
                                : truncatedCombination(taps, w, plan.channel);
    }
    case AxisKernel::Widened: {
      const int n = axis.taps;
      const int64_t first = s.whole + 1 - n / 2;
      for (int j = 0; j < n; ++j) window[j] = row[clampIndex(first + j, axis.size)];
      const bool edge = first < 0 || first + n - 1 > last;
      const int32_t* w = &(*axis.weights)[static_cast<size_t>(n) * s.phase];
      return roundedCombination(window.data(), w, n, plan.channel || (plan.packedFilters && !edge));
    }
    case AxisKernel::Linear:
      if (s.whole < 0) return row[0];
      if (s.whole >= last) return row[last];
      return linearBlend(row[s.whole], row[s.whole + 1], s.phase,
                         plan.packedBlends || plan.channel);
  }
  return 0;
}

// The linear, cubic and fixed cubic filters: rows filtered horizontally
// into 8-bit intermediate rows, then combined down each column.
void centredSeparableFrame(const Plan& plan, const Axis& across, const Axis& down,
                           uint32_t* picture, std::ptrdiff_t stride) {
  FilteredRows rows(plan.source, [&plan, &across](const uint32_t* row) {
    std::vector<uint32_t> out(plan.width);
    std::vector<uint32_t> window(across.taps);
    for (int32_t k = 0; k < plan.width; ++k) out[k] = centredRowPixel(plan, across, row, k, window);
    return out;
  });
  const int n = down.kernel == AxisKernel::Widened ? down.taps
                : down.kernel == AxisKernel::Cubic ? 4
                                                   : 2;
  // The first row of the window relative to the position's whole part.
  const int64_t back = down.kernel == AxisKernel::Widened ? 1 - n / 2
                       : down.kernel == AxisKernel::Cubic ? -1
                                                          : 0;
  std::vector<uint32_t> column(n);
  for (int32_t y = 0; y < plan.height; ++y) {
    const Split s = splitPosition(down.at.start + y * down.at.step);
    std::vector<const std::vector<uint32_t>*> window(n);
    for (int j = 0; j < n; ++j) window[j] = &rows[s.whole + back + j];  // clamped by rows
    uint32_t* out = picture + y * stride;
    for (int32_t x = 0; x < plan.width; ++x) {
      for (int j = 0; j < n; ++j) column[j] = (*window[j])[x];
      switch (down.kernel) {
        case AxisKernel::Cubic: {
          const int32_t* w = &plan.cubic[4 * s.phase];
          out[x] = plan.packedFilters ? roundedCombination(column.data(), w, 4, true)
                                      : truncatedCombination(column.data(), w, plan.channel);
          break;
        }
        case AxisKernel::Widened:
          out[x] =
              roundedCombination(column.data(), &(*down.weights)[static_cast<size_t>(n) * s.phase],
                                 n, plan.packedFilters || plan.channel);
          break;
        case AxisKernel::Linear:
          // Before the first row and from the last on, a blend of the same
          // clamped row with itself: its colours exactly, and, being a
          // blend, 0 in a fourth byte the scalar forms leave to the engine.
          out[x] = linearBlend(column[0], column[1], s.phase, plan.packedBlends || plan.channel);
          break;
      }
    }
  }
}

// The 4-tap cubic in both directions, packed, the height enlarged and the
// width not shrunk: the horizontal sums keep 4 fractional bits,
// floor((S + 512) / 1024) with no clamp, and only the column sum of those
// is rounded to a byte,
// clamp(floor((T + 2^17) / 2^18), 0, 255). The fourth byte's intermediate
// is 0 at the row's edge pixels unless it is filtered.
void centredWideCubicFrame(const Plan& plan, const Axis& across, const Axis& down,
                           uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  using WidePixel = std::array<int64_t, 4>;
  std::vector<std::vector<WidePixel>> rows(src.height, std::vector<WidePixel>(plan.width));
  for (int64_t r = 0; r < src.height; ++r) {
    const uint32_t* row = sourceRow(src, r);
    for (int32_t k = 0; k < plan.width; ++k) {
      const Split s = splitPosition(across.at.start + k * across.at.step);
      uint32_t taps[4];
      for (int j = 0; j < 4; ++j) taps[j] = row[clampIndex(s.whole - 1 + j, src.width)];
      const int32_t* w = &plan.cubic[4 * s.phase];
      const bool edge = s.whole - 1 < 0 || s.whole + 2 > src.width - 1;
      for (int c = 0; c < 4; ++c)
        rows[r][k][c] = (c == 3 && edge && !plan.channel)
                            ? 0
                            : floorDiv(weightedSum(taps, w, 4, c) + 512, 1024);
    }
  }
  for (int32_t y = 0; y < plan.height; ++y) {
    const Split s = splitPosition(down.at.start + y * down.at.step);
    const int32_t* w = &plan.cubic[4 * s.phase];
    for (int32_t x = 0; x < plan.width; ++x) {
      int b[4];
      for (int c = 0; c < 4; ++c) {
        int64_t t = 0;
        for (int j = 0; j < 4; ++j) t += w[j] * rows[clampIndex(s.whole - 1 + j, src.height)][x][c];
        b[c] = clampByte(floorDiv(t + (int64_t{1} << 17), int64_t{1} << 18));
      }
      picture[y * stride + x] = makePixel(b[0], b[1], b[2], b[3]);
    }
  }
}

// Each direction's kernel: the widened one where the linear or cubic filter
// shrinks, else linear for the linear filter and the 4-tap cubic for the
// others.
void centredSeparableFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const bool linear = plan.settings.filter == Filter::Linear;
  auto axis = [linear](int32_t src, int32_t dst, bool widened, int taps,
                       const std::vector<int32_t>& weights, Siting siting) {
    Axis a;
    a.at = centredAxis16(src, dst, siting);
    a.size = src;
    if (widened)
      a.kernel = AxisKernel::Widened, a.taps = taps, a.weights = &weights;
    else
      a.kernel = linear ? AxisKernel::Linear : AxisKernel::Cubic;
    return a;
  };
  const Axis across = axis(plan.source.width, plan.width, plan.hWidened, plan.hTaps, plan.hWeights,
                           plan.settings.across);
  const Axis down = axis(plan.source.height, plan.height, plan.vWidened, plan.vTaps, plan.vWeights,
                         plan.settings.down);
  if (plan.packedFilters && across.kernel == AxisKernel::Cubic &&
      down.kernel == AxisKernel::Cubic && plan.width >= plan.source.width &&
      plan.height > plan.source.height)
    centredWideCubicFrame(plan, across, down, picture, stride);
  else
    centredSeparableFrame(plan, across, down, picture, stride);
}

// Bilinear, centred: each position in 32.32 rounded to 2^-14 pixel, half
// up (a fraction that rounds to one is the next whole pixel). A position
// before the first column or row, or rounding to the last or past it, reads
// that one alone, as a weight of 0 does. Every byte in every form: the row
// blend h = floor(a (16384 - fx) / 128) + floor(b fx / 128), the column blend
// v = floor(hUpper (16384 - fy) / 16384) + floor(hLower fy / 16384), and the
// byte floor((v + 64) / 128).
struct RoundedSample {
  int64_t index = 0;
  int weight = 0;  // of index + 1, 0..16383
};
RoundedSample roundedSample(int64_t position, int32_t size) {
  RoundedSample s;
  if (position < 0) return s;
  const int64_t units = (position + (int64_t{1} << 17)) >> 18;  // 2^-14 pixel
  s.index = units >> 14;
  s.weight = static_cast<int>(units & 16383);
  if (s.index >= size - 1) s.index = size - 1, s.weight = 0;
  return s;
}

void centredBilinearFrame(const Plan& plan, uint32_t* picture, std::ptrdiff_t stride) {
  const SourceView& src = plan.source;
  const CentredAxis across = centredAxis32(src.width, plan.width, plan.settings.across);
  const CentredAxis down = centredAxis32(src.height, plan.height, plan.settings.down);
  for (int32_t j = 0; j < plan.height; ++j) {
    const RoundedSample y = roundedSample(down.start + j * down.step, src.height);
    const uint32_t* upper = sourceRow(src, y.index);
    const uint32_t* lower = y.weight ? sourceRow(src, y.index + 1) : upper;
    for (int32_t i = 0; i < plan.width; ++i) {
      const RoundedSample x = roundedSample(across.start + i * across.step, src.width);
      const int64_t right = x.weight ? x.index + 1 : x.index;
      auto rowBlend = [&](const uint32_t* row, int ch) {
        return channel(row[x.index], ch) * (16384 - x.weight) / 128 +
               channel(row[right], ch) * x.weight / 128;
      };
      int b[4];
      for (int ch = 0; ch < 4; ++ch) {
        const int v = rowBlend(upper, ch) * (16384 - y.weight) / 16384 +
                      rowBlend(lower, ch) * y.weight / 16384;
        b[ch] = (v + 64) / 128;
      }
      picture[j * stride + i] = makePixel(b[0], b[1], b[2], b[3]);
    }
  }
}

}  // namespace

int32_t startFraction(int32_t step) {
  if (step < 65536) return 0;
  int32_t f = step & 0xFFFF;
  if (f == 0) f = 65536;
  return f / 2;
}

// Centred: the first and last positions as far inside the two ends of the
// source, (src - 1 - (dst - 1) x step) / 2 rounded down; co-sited, a quarter
// of a step less a quarter of a pixel.
CentredAxis centredAxis16(int32_t src, int32_t dst, Siting siting) {
  CentredAxis a;
  // The ratio truncated, one unit more where that is even but not a
  // multiple of 512.
  a.step = static_cast<int64_t>(src) * kOne / dst;
  if (a.step % 2 == 0 && a.step % 512 != 0) a.step += 1;
  a.start = siting == Siting::CoSited ? floorDiv(a.step - kOne, 4)
                                      : floorDiv((src - 1) * kOne - (dst - 1) * a.step, 2);
  return a;
}

CentredAxis centredAxis32(int32_t src, int32_t dst, Siting siting) {
  const int64_t one = int64_t{1} << 32;
  CentredAxis a;
  a.step = static_cast<int64_t>(src) * one / dst;
  a.start = floorDiv(a.step - one, siting == Siting::CoSited ? 4 : 2);
  return a;
}

std::vector<int32_t> cubicWeights(bool exactSum) { return cubicTable(-0.75, exactSum); }

int32_t widenedTapCount(Filter filter, int32_t src, int32_t act) {
  if (filter == Filter::Linear) {
    int32_t quarter = static_cast<int32_t>(std::ceil(256.0 * src / act));
    return ((quarter + 255) >> 7) & ~1;
  }
  int32_t quarter = static_cast<int32_t>((256 * static_cast<int64_t>(src) + act - 1) / act);
  return ((quarter + 255) >> 6) & ~3;
}

std::vector<int32_t> widenedWeights(Widened kind, int32_t src, int32_t act, int32_t taps,
                                    bool exactSum) {
  const double scale = act * 16384.0 / src;
  const double r = 256.0 * src / act;
  std::vector<int32_t> table(static_cast<size_t>(taps) * 256);
  for (int f = 0; f < 256; ++f) {
    int64_t sum = 0;
    for (int j = 0; j < taps; ++j) {
      // Distance from the sampling point n + f/256 to sample n + 1 - taps/2 + j,
      // in 1/256 source pixel, measured from the far end of the support.
      int64_t pos = 256 * static_cast<int64_t>(taps - 1 - j) + f;
      int64_t i = std::llabs(pos - 128 * static_cast<int64_t>(taps));
      int32_t w = pos == 0 ? 0 : widenedKernel(kind, i, r, scale);
      table[static_cast<size_t>(taps) * f + j] = w;
      sum += w;
    }
    int32_t* w = &table[static_cast<size_t>(taps) * f];
    if (!exactSum) {
      const int32_t d = static_cast<int32_t>((16384 - sum) / taps);
      for (int j = 0; j < taps; ++j) w[j] += d;
      continue;
    }
    // Summing to one: the shortfall spread evenly over every tap but phase
    // 0's last (a whole half-window away, left at 0), the rest to the
    // nearest tap.
    const int spread = f == 0 ? taps - 1 : taps;
    const int32_t d = static_cast<int32_t>((16384 - sum) / spread);
    for (int j = 0; j < spread; ++j) w[j] += d;
    giveToNearest(w, taps, f, 16384 - sum - int64_t(d) * spread);
  }
  return table;
}

int32_t letterboxHeight(int32_t width, int32_t height, double aspect) {
  double e = (aspect > 0 && aspect <= 1) ? aspect : 1.0;  // NaN fails both tests
  double h = (width * e) / ((static_cast<double>(width) / height) * 0.75);
  int32_t rows = static_cast<int32_t>(h);
  return rows > height ? height : rows;
}

namespace {

// ---- Alpha: before and after the channel frame ----

int premultipliedByte(int c, int a) { return (2 * c * a + 255) / 510; }  // never a half

int dividedByte(int c, int a) { return std::min(255, (510 * c + a) / (2 * a)); }

std::vector<uint32_t> premultipliedSource(const SourceView& source) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < source.height; ++y)
    for (int32_t x = 0; x < source.width; ++x) {
      const uint32_t p = source.pixels[y * source.stride + x];
      const int a = channel(p, 3);
      out.push_back(makePixel(premultipliedByte(channel(p, 0), a),
                              premultipliedByte(channel(p, 1), a),
                              premultipliedByte(channel(p, 2), a), a));
    }
  return out;
}

uint32_t afterFiltering(Alpha alpha, bool copies, uint32_t p) {
  const int a = channel(p, 3);
  if (alpha == Alpha::Premultiplied)
    return makePixel(std::min(channel(p, 0), a), std::min(channel(p, 1), a),
                     std::min(channel(p, 2), a), a);
  if (a == 0) return 0;
  if (copies) return p;
  return makePixel(dividedByte(channel(p, 0), a), dividedByte(channel(p, 1), a),
                   dividedByte(channel(p, 2), a), a);
}

void renderChannelFrame(const FrameSettings& settings, const SourceView& source,
                        const DestinationView& destination);

}  // namespace

void renderFrame(const FrameSettings& settings, const SourceView& source,
                 const DestinationView& destination) {
  if (settings.alpha == Alpha::Channel) {
    renderChannelFrame(settings, source, destination);
    return;
  }
  const bool copies = settings.filter == Filter::Nearest ||
                      (settings.geometry == Geometry::Centred &&
                       settings.activeWidth == source.width && settings.activeHeight == source.height);
  FrameSettings channelSettings = settings;
  channelSettings.alpha = Alpha::Channel;
  const std::vector<uint32_t> premultiplied = premultipliedSource(source);
  SourceView filtered = source;
  if (settings.alpha == Alpha::Straight && !copies)
    filtered = {premultiplied.data(), source.width, source.height, source.width};
  renderChannelFrame(channelSettings, filtered, destination);
  // The picture's place, as the letterbox puts it.
  const int32_t left = settings.letterbox ? std::max(0, destination.width - settings.activeWidth) / 2 : 0;
  const int32_t top = settings.letterbox ? std::max(0, destination.height - settings.activeHeight) / 2 : 0;
  for (int32_t y = top; y < top + settings.activeHeight; ++y)
    for (int32_t x = left; x < left + settings.activeWidth; ++x) {
      uint32_t& p = destination.pixels[y * destination.stride + x];
      p = afterFiltering(settings.alpha, copies, p);
    }
}

namespace {

void renderChannelFrame(const FrameSettings& settings, const SourceView& source,
                        const DestinationView& destination) {
  Plan plan;
  plan.settings = settings;
  plan.packedFilters = settings.arithmetic.filters == FilterArithmetic::Packed;
  plan.packedBlends = settings.arithmetic.blends == BlendArithmetic::Packed;
  plan.floatBlends = settings.arithmetic.blends == BlendArithmetic::ScalarFloat;
  plan.channel = settings.fourthByte == FourthByte::Channel;
  const bool centred = settings.geometry == Geometry::Centred;
  plan.source = source;
  plan.width = settings.activeWidth;
  plan.height = settings.activeHeight;
  const Filter filter = settings.filter;
  if (filter == Filter::FixedCubic || filter == Filter::Cubic) plan.cubic = cubicWeights(centred);
  if (filter == Filter::Linear || filter == Filter::Cubic) {
    const bool linear = filter == Filter::Linear;
    plan.hWidened = source.width > plan.width;
    plan.vWidened = source.height > plan.height;
    if (plan.hWidened) {
      plan.hTaps = widenedTapCount(filter, source.width, plan.width);
      const Widened across = linear    ? Widened::Tent
                             : centred ? Widened::CubicVertical
                                       : Widened::CubicHorizontal;
      plan.hWeights = widenedWeights(across, source.width, plan.width, plan.hTaps, centred);
    }
    if (plan.vWidened) {
      plan.vTaps = widenedTapCount(filter, source.height, plan.height);
      plan.vWeights = widenedWeights(linear ? Widened::Tent : Widened::CubicVertical, source.height,
                                     plan.height, plan.vTaps, centred);
    }
  }

  // Letterbox: the picture centred, the odd pixel or row of a border to the
  // right or bottom, every border pixel the fill colour with red and blue
  // swapped and the fourth byte 0, or 0xFF unless it is left to the engine.
  int32_t left = 0, top = 0;
  if (settings.letterbox) {
    int32_t padWidth = destination.width - plan.width;
    int32_t padHeight = destination.height - plan.height;
    if (padWidth < 0) padWidth = 0;
    if (padHeight < 0) padHeight = 0;
    left = padWidth / 2;
    top = padHeight / 2;
    const int32_t right = padWidth - left;
    const int32_t bottom = padHeight - top;
    const uint32_t c = settings.fillColour;
    const uint32_t fourth = settings.fourthByte == FourthByte::Engine ? 0u : 0xFF000000u;
    const uint32_t border = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16) | fourth;
    auto fill = [&](int32_t y, int32_t x0, int32_t count) {
      for (int32_t x = x0; x < x0 + count; ++x) destination.pixels[y * destination.stride + x] = border;
    };
    for (int32_t y = 0; y < top; ++y) fill(y, 0, destination.width);
    for (int32_t y = top; y < top + plan.height; ++y) {
      fill(y, 0, left);
      fill(y, left + plan.width, right);
    }
    for (int32_t y = top + plan.height; y < top + plan.height + bottom; ++y) fill(y, 0, destination.width);
  }

  uint32_t* picture = destination.pixels + top * destination.stride + left;
  switch (filter) {
    case Filter::Nearest:  // the same in both geometries
      nearestFrame(plan, picture, destination.stride);
      break;
    case Filter::Bilinear:
      if (centred)
        centredBilinearFrame(plan, picture, destination.stride);
      else
        bilinearFrame(plan, picture, destination.stride);
      break;
    case Filter::FixedCubic:
      if (centred)
        centredSeparableFrame(plan, picture, destination.stride);
      else
        fixedCubicFrame(plan, picture, destination.stride);
      break;
    case Filter::Linear:
    case Filter::Cubic:
      if (centred)
        centredSeparableFrame(plan, picture, destination.stride);
      else
        separableFrame(plan, picture, destination.stride);
      break;
  }

  // Opaque: the colours as the engine's fourth byte leaves them, 0xFF above.
  if (settings.fourthByte == FourthByte::Opaque)
    for (int32_t y = 0; y < plan.height; ++y)
      for (int32_t x = 0; x < plan.width; ++x) picture[y * destination.stride + x] |= 0xFF000000u;
}

}  // namespace

}  // namespace reference
