// SPDX-License-Identifier: MIT
// Weight tables. Every kernel is evaluated in double precision exactly as
// its polynomial is written, left to right with powers as repeated products:
// the tables are part of the output, and another order of evaluation moves
// some weights by one. This file is built without floating-point contraction.
#include "engine/weight_tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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

}  // namespace

// What an even spread leaves of a phase's shortfall, given one unit at a
// time to its largest weights, the first of equal ones.
void giveRemainder(int32_t* weights, int32_t taps, int32_t left, std::vector<int32_t>& order) {
  if (left == 0) return;
  order.resize(std::size_t(taps));
  std::iota(order.begin(), order.end(), 0);
  const int32_t count = left > 0 ? left : -left;
  std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](int32_t a, int32_t b) {
    return weights[a] != weights[b] ? weights[a] > weights[b] : a < b;
  });
  for (int32_t k = 0; k < count; ++k) weights[order[std::size_t(k)]] += left > 0 ? 1 : -1;
}

void buildCubicTable(int32_t* half, double a, bool packed, bool exactSum) {
  std::vector<int32_t> order;
  const DoubleRounding rounding;
  for (int32_t f = 0; f < kPhases; ++f) {
    const double t = f / 256.0;
    int32_t w0 = roundWeight(a * t - 2 * a * t * t + a * t * t * t);
    int32_t w1 = roundWeight(1 - (a + 3) * t * t + (a + 2) * t * t * t);
    int32_t w2 = roundWeight((2 * a + 3) * t * t - a * t - (a + 2) * t * t * t);
    int32_t w3 = roundWeight(a * t * t - a * t * t * t);
    const int32_t d = (kWeightOne - (w0 + w1 + w2 + w3)) / 4;
    int32_t w[4] = {w0 + d, w1 + d, w2 + d, w3 + d};
    if (exactSum) giveRemainder(w, 4, kWeightOne - (w[0] + w[1] + w[2] + w[3]), order);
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

void normaliseTapTable(int32_t* table, int32_t taps, FilterForm form, bool exactSum) {
  std::vector<int32_t> order;
  for (int32_t f = 0; f < kPhases; ++f) {
    int32_t* phase = table + f * taps;
    int32_t sum = 0;
    for (int32_t j = 0; j < taps; ++j) sum += phase[j];
    // Spread the shortfall evenly, zero taps included; what is left over is
    // smaller than taps.
    const int32_t d = (kWeightOne - sum) / taps;
    for (int32_t j = 0; j < taps; ++j) phase[j] += d;
    if (exactSum) giveRemainder(phase, taps, kWeightOne - sum - d * taps, order);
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
