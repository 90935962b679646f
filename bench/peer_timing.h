// SPDX-License-Identifier: MIT
// How zelmar_bench_peers times a library on a pair and prints the figures,
// shared by its 32-bit and its planar tables.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// One library set up for one pair, reading src and writing dst: each call
// scales a frame and says whether it did.
using Frame = std::function<bool()>;

inline Frame failed() {
  return [] { return false; };
}

// Median milliseconds per call over five samples, each long enough (about
// 0.15 s) that the clock's resolution does not matter.
inline double medianMs(const Frame& frame) {
  using Clock = std::chrono::steady_clock;
  if (!frame()) return -1;  // warm up, and find out whether it runs at all
  const auto start = Clock::now();
  frame();
  const double once = std::chrono::duration<double>(Clock::now() - start).count();
  const int perSample = std::max(1, int(0.15 / std::max(once, 1e-6)));
  std::vector<double> samples;
  for (int s = 0; s < 5; ++s) {
    const auto t0 = Clock::now();
    for (int i = 0; i < perSample; ++i) frame();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      perSample);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The middle value (a failed run, -1, sorts first and wins only when most
// rounds failed).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline void printTime(double ms) {
  if (ms < 0)
    std::printf(" %9s", "failed");
  else
    std::printf(" %9.3f", ms);
}

inline void printRatio(double theirs, double ours) {
  if (theirs < 0 || ours <= 0)
    std::printf(" %6s", "-");
  else
    std::printf(" %6.2f", theirs / ours);
}

inline void printDb(double db, int width) {
  if (std::isnan(db))
    std::printf(" %*s", width, "failed");
  else if (std::isinf(db))
    std::printf(" %*s", width, "exact");
  else
    std::printf(" %*.2f", width, db);
}

}  // namespace bench
