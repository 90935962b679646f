// SPDX-License-Identifier: MIT
// The picture zelmar_bench_peers scales: photograph-like content, so that a
// PSNR says how a filter treats real frames.
#include "test_picture.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench {

// A picture with what photographs have and a frame of noise lacks, so that
// a PSNR says how a filter treats real content: smooth shading, objects
// whose edges blur over about a pixel, as a lens and a sensor leave them, a
// patch of fine texture and a little sensor noise. The objects sit at the
// same place in the frame at every size; the edges, the texture and the
// noise are measured in pixels, as they are in a camera's pictures. The
// fourth byte is 0xFF (an opaque frame).
std::vector<uint32_t> testPicture(Size s, uint32_t seed) {
  struct Disc {
    double x, y, r;  // centre and radius in units of the frame's height
    double colour[3];
  };
  struct Box {
    double x, y, halfW, halfH, angle;  // centre and half sides in frame heights
    double colour[3];
  };
  const Disc discs[] = {{0.30, 0.35, 0.18, {40, 70, 200}},   {1.10, 0.55, 0.25, {210, 190, 60}},
                        {0.75, 0.80, 0.10, {30, 30, 40}},    {1.55, 0.25, 0.12, {240, 240, 235}},
                        {0.55, 0.20, 0.05, {180, 40, 30}},   {1.45, 0.85, 0.08, {90, 160, 80}}};
  const Box boxes[] = {{0.95, 0.30, 0.20, 0.06, 0.35, {20, 120, 230}},
                       {0.40, 0.75, 0.12, 0.15, -0.20, {230, 120, 40}},
                       {1.35, 0.60, 0.05, 0.30, 0.05, {60, 60, 60}}};
  const double edgePixels = 1.2;  // width of an edge's ramp
  const double pixelsPerUnit = s.h;
  // Coverage of a shape at signed distance d (frame heights, negative inside).
  const auto coverage = [&](double d) {
    return std::min(1.0, std::max(0.0, 0.5 - d * pixelsPerUnit / edgePixels));
  };
  constexpr double kTwoPi = 6.283185307179586;
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 2.0);
  std::vector<uint32_t> frame(size_t(s.w) * s.h);
  for (int32_t y = 0; y < s.h; ++y)
    for (int32_t x = 0; x < s.w; ++x) {
      const double u = (x + 0.5) / s.h, v = (y + 0.5) / s.h;
      double c[3];
      for (int k = 0; k < 3; ++k)  // shading: a sky, a wall, a floor
        c[k] = 120 + 55 * std::sin(kTwoPi * (0.35 * u + 0.55 * v) + 1.7 * k) +
               30 * std::cos(kTwoPi * (0.9 * v - 0.25 * u) + 0.6 * k) +
               15 * std::sin(kTwoPi * 1.6 * u * v + k);
      for (const Disc& d : discs) {
        const double dist = std::hypot(u - d.x, v - d.y) - d.r;
        const double a = coverage(dist);
        if (a == 0) continue;
        const double light = 0.75 + 0.25 * (d.y - v) / d.r;  // lit from above
        for (int k = 0; k < 3; ++k) c[k] += a * (d.colour[k] * light - c[k]);
      }
      for (const Box& b : boxes) {
        const double cs = std::cos(b.angle), sn = std::sin(b.angle);
        const double bx = std::fabs((u - b.x) * cs + (v - b.y) * sn) - b.halfW;
        const double by = std::fabs(-(u - b.x) * sn + (v - b.y) * cs) - b.halfH;
        const double dist = bx > 0 && by > 0 ? std::hypot(bx, by) : std::max(bx, by);
        const double a = coverage(dist);
        for (int k = 0; k < 3; ++k) c[k] += a * (b.colour[k] - c[k]);
      }
      // Fabric: a weave about six by five pixels, on part of the frame.
      if (u > 0.15 && u < 0.65 && v > 0.45 && v < 0.62)
        for (int k = 0; k < 3; ++k)
          c[k] += 28 * std::sin(kTwoPi * x / 6.3) * std::sin(kTwoPi * y / 5.1 + 0.3 * k);
      uint32_t pixel = 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        const double value = std::floor(c[k] + noise(rng) + 0.5);
        pixel |= uint32_t(std::min(255.0, std::max(0.0, value))) << (8 * k);
      }
      frame[size_t(y) * s.w + x] = pixel;
    }
  return frame;
}

}  // namespace bench
