// SPDX-License-Identifier: MIT
// The double-precision cubic zelmar_bench_peers measures against.
#include "cubic_reference.h"

#include <algorithm>
#include <cmath>

namespace bench {

// Both pieces reach 0 at t = 1 and the outer one again at t = 2, so a sample exactly on a source
// pixel takes that pixel alone.
double keys(double t) {
  constexpr double a = -0.75;
  t = std::fabs(t);
  if (t < 1) return ((a + 2) * t - (a + 3)) * t * t + 1;
  if (t < 2) return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
  return 0;
}

std::vector<std::vector<Tap>> referenceTaps(int32_t s, int32_t d, double offset) {
  const double ratio = double(s) / d, widen = std::max(1.0, ratio);
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(d));
  for (int32_t i = 0; i < d; ++i) {
    // Halving 4 pixels to 2 with offset 1/2 puts i = 0 at x = 0.5, and j runs from -3 to 4.
    const double x = (i + offset) * ratio - offset;
    double sum = 0;
    for (int32_t j = int32_t(std::ceil(x - 2 * widen)); j <= int32_t(std::floor(x + 2 * widen));
         ++j) {
      const double w = keys((j - x) / widen);
      if (w == 0) continue;
      // Clamped positions stay separate taps, so an edge pixel's index can repeat and its weights
      // add up.
      taps[size_t(i)].push_back({std::min(s - 1, std::max(0, j)), w});
      sum += w;
    }
    // Sampled weights need not sum to 1 once stretched; dividing keeps flat areas flat.
    for (Tap& t : taps[size_t(i)]) t.weight /= sum;
  }
  return taps;
}

std::vector<uint8_t> referencePlane(const std::vector<uint8_t>& src, Size s, Size d,
                                    double offsetAcross, double offsetDown) {
  const auto across = referenceTaps(s.w, d.w, offsetAcross);
  const auto down = referenceTaps(s.h, d.h, offsetDown);
  // The across pass stays unrounded and unclamped, so overshoot reaches the down pass intact.
  std::vector<double> rows(size_t(s.h) * d.w);
  for (int32_t y = 0; y < s.h; ++y)
    for (int32_t x = 0; x < d.w; ++x) {
      double sum = 0;
      for (const Tap& t : across[size_t(x)])
        sum += t.weight * double(src[size_t(y) * s.w + t.index]);
      rows[size_t(y) * d.w + x] = sum;
    }
  std::vector<uint8_t> plane(size_t(d.w) * d.h);
  for (int32_t y = 0; y < d.h; ++y)
    for (int32_t x = 0; x < d.w; ++x) {
      double sum = 0;
      for (const Tap& t : down[size_t(y)]) sum += t.weight * rows[size_t(t.index) * d.w + x];
      // Negative weights can push sums outside 0..255, so clamping must precede the cast.
      plane[size_t(y) * d.w + x] = uint8_t(std::min(255.0, std::max(0.0, std::floor(sum + 0.5))));
    }
  return plane;
}

}  // namespace bench
