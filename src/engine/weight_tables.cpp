// SPDX-License-Identifier: MIT
// Weight tables. Every kernel is evaluated in double precision exactly as
// its polynomial is written, left to right with powers as repeated products:
// the tables are part of the output, and another order of evaluation moves
// some weights by one. This file is built without floating-point contraction.
#include "engine/weight_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <new>

#include "engine/double_rounding.h"

namespace zelmar {

namespace {

int32_t roundWeight(double x) { return int32_t(std::floor(16384.0 * x + 0.5)); }

// Two 16-bit weights in one word: the even tap low, the odd tap high.
int32_t packPair(int32_t even, int32_t odd) {
  return int32_t((uint32_t(odd) << 16) | (uint32_t(even) & 0xFFFFu));
}

// What is left over of a phase that must sum to one goes to the tap nearest
// its position, taps / 2 - 1 below phase 128 and taps / 2 above it, or is
// halved between the two at 128, so that phase 256 - f stays the mirror
// image of phase f.
void giveToNearest(int32_t* phase, int32_t taps, int32_t f, int32_t left) {
  if (f == 128) {
    phase[taps / 2 - 1] += left / 2;
    phase[taps / 2] += left - left / 2;
  } else {
    phase[f < 128 ? taps / 2 - 1 : taps / 2] += left;
  }
}

}  // namespace

void buildCubicTable(int32_t* half, double a, bool packed, bool exactSum) {
  const DoubleRounding rounding;
  for (int32_t f = 0; f < kPhases; ++f) {
    const double t = f / 256.0;
    int32_t w0 = roundWeight(a * t - 2 * a * t * t + a * t * t * t);
    int32_t w1 = roundWeight(1 - (a + 3) * t * t + (a + 2) * t * t * t);
    int32_t w2 = roundWeight((2 * a + 3) * t * t - a * t - (a + 2) * t * t * t);
    int32_t w3 = roundWeight(a * t * t - a * t * t * t);
    const int32_t d = (kWeightOne - (w0 + w1 + w2 + w3)) / 4;
    int32_t w[4] = {w0 + d, w1 + d, w2 + d, w3 + d};
    if (exactSum) giveToNearest(w, 4, f, kWeightOne - (w[0] + w[1] + w[2] + w[3]));
    w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    int32_t* phase = half + 4 * f;
    if (packed) {
      phase[0] = phase[1] = packPair(w0, w1);
      phase[2] = phase[3] = packPair(w2, w3);
    } else {
      phase[0] = w0;
      phase[1] = w1;
      phase[2] = w2;
      phase[3] = w3;
    }
  }
}

std::unique_ptr<CubicTable> makeCubicTable(bool exactSum) {
  std::unique_ptr<CubicTable> table(new (std::nothrow) CubicTable);
  if (!table) return table;
  buildCubicTable(table->scalar, -0.75, false, exactSum);
  buildCubicTable(table->packed, -0.75, true, exactSum);
  return table;
}

int32_t tapIndex(int32_t pos, int32_t taps) { return taps * (pos % 256 + 1) - pos / 256 - 1; }

void fillTapTable(int32_t* table, TapKernel kind, int32_t src, int32_t act, int32_t taps) {
  const DoubleRounding rounding;
  const double scale = act * 16384.0 / src;  // peak weight
  const double r = 256.0 * src / act;        // one destination pixel in 1/256 source pixels
  const double reciprocal = 1.0 / r;
  const int32_t centre = 128 * taps;

  // The kernel is 0 at pos 0, which the loop below does not reach.
  table[tapIndex(0, taps)] = 0;
  for (int32_t i = 0; i < centre; ++i) {
    int32_t k = 0;
    switch (kind) {
      case TapKernel::Tent: {
        const double v = i * reciprocal;
        if (v < 1) k = int32_t((1 - v) * scale + 0.5);
        break;
      }
      case TapKernel::CubicHorizontal: {  // a = -1
        const double v = i / r;
        if (v < 1)
          k = int32_t(std::floor((1.0 - 2.0 * v * v + v * v * v) * scale + 0.5));
        else if (v < 2)
          k = int32_t(std::floor((4.0 - 8.0 * v + 5.0 * v * v - v * v * v) * scale + 0.5));
        break;
      }
      case TapKernel::CubicVertical: {  // a = -0.75
        const double v = i / r;
        if (v < 1)
          k = int32_t(std::floor((1.0 - 2.25 * v * v + 1.25 * v * v * v) * scale + 0.5));
        else if (v < 2)
          k = int32_t(
              std::floor((3.0 - 6.0 * v + 3.75 * v * v - 0.75 * v * v * v) * scale + 0.5));
        break;
      }
    }
    table[tapIndex(centre - i, taps)] = k;
    table[tapIndex(centre + i, taps)] = k;
  }
}

namespace {

// Phase f of a widened kernel summing to exactly one, and the mirror image
// of phase 256 - f. The shortfall is spread evenly over the taps the kernel
// reaches: all of them but phase 0's last, which lies a whole half-window
// from the position and stays 0, as its mirror image has no such tap.
void makeSumExact(int32_t* phase, int32_t taps, int32_t f) {
  int32_t sum = 0;
  for (int32_t j = 0; j < taps; ++j) sum += phase[j];
  const int32_t reached = f == 0 ? taps - 1 : taps;
  const int32_t d = (kWeightOne - sum) / reached;
  for (int32_t j = 0; j < reached; ++j) phase[j] += d;
  giveToNearest(phase, taps, f, kWeightOne - sum - d * reached);
}

}  // namespace

void normaliseTapTable(int32_t* table, int32_t taps, FilterForm form, bool exactSum) {
  for (int32_t f = 0; f < kPhases; ++f) {
    int32_t* phase = table + f * taps;
    if (exactSum) {
      makeSumExact(phase, taps, f);
    } else {
      // Spread the shortfall evenly, zero taps included; what is left over
      // is smaller than taps and stays short.
      int32_t sum = 0;
      for (int32_t j = 0; j < taps; ++j) sum += phase[j];
      const int32_t d = (kWeightOne - sum) / taps;
      for (int32_t j = 0; j < taps; ++j) phase[j] += d;
    }
    if (form == FilterForm::Packed) {
      for (int32_t m = 0; m < taps / 2; ++m) {
        const int32_t word = packPair(phase[2 * m], phase[2 * m + 1]);
        phase[2 * m] = phase[2 * m + 1] = word;
      }
    }
  }
}

int32_t tentTapCount(int32_t src, int32_t act) {
  const DoubleRounding rounding;
  // 2 x ceil(src / act): the tent spans +-1 destination pixel.
  const int32_t span = int32_t(std::ceil(256.0 * src / act));
  return ((span + 255) >> 7) & ~1;
}

int32_t cubicTapCount(int32_t src, int32_t act) {
  // 4 x ceil(src / act): the cubic spans +-2 destination pixels.
  const int32_t span = (256 * src + act - 1) / act;
  return ((span + 255) >> 6) & ~3;
}

}  // namespace zelmar
