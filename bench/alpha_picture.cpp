// SPDX-License-Identifier: MIT
// What real RGBA pictures (logos, sprites, cut-outs, UI layers, overlays)
// hold in their alpha: mostly fully opaque or fully transparent pixels,
// with a soft edge of a few pixels between them.
#include "alpha_picture.h"

#include <algorithm>
#include <cmath>

#include "test_picture.h"

namespace bench {

// The mask: a grid of cells an eighth of the frame's height on a side, each
// holding a disc or a rounded square (alternating like a checkerboard) of
// about two thirds of the cell's area, the gaps between them fully
// transparent.
// Each shape's edge ramps its alpha from 255 to 0 over 4 pixels, whatever
// the frame's size, as antialiased artwork does. The scene is the same at
// every size; only the edges' share changes with it: at 1920x1080 61% of
// the pixels are opaque, 30% transparent and 9% on an edge, at 1280x720
// 59%, 28% and 13%, at 3840x2160 63%, 33% and 4%.
std::vector<uint32_t> alphaPicture(Size s, uint32_t seed) {
  std::vector<uint32_t> frame = testPicture(s, seed);
  constexpr double kCell = 1.0 / 8, kDisc = 0.057, kHalfSide = 0.0515, kCorner = 0.02;
  constexpr double kEdgePixels = 4;
  const double pixelsPerUnit = s.h;
  for (int32_t y = 0; y < s.h; ++y)
    for (int32_t x = 0; x < s.w; ++x) {
      const double u = (x + 0.5) / pixelsPerUnit, v = (y + 0.5) / pixelsPerUnit;
      const double column = std::floor(u / kCell), row = std::floor(v / kCell);
      const double du = u - (column + 0.5) * kCell, dv = v - (row + 0.5) * kCell;
      // Signed distance to the cell's shape, in frame heights (negative inside).
      double dist;
      if ((int64_t(column) + int64_t(row)) % 2 == 0) {
        dist = std::hypot(du, dv) - kDisc;
      } else {
        const double qx = std::fabs(du) - (kHalfSide - kCorner);
        const double qy = std::fabs(dv) - (kHalfSide - kCorner);
        dist = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
               kCorner;
      }
      const double cover = std::min(1.0, std::max(0.0, 0.5 - dist * pixelsPerUnit / kEdgePixels));
      const uint32_t alpha = uint32_t(std::lround(cover * 255));
      uint32_t& p = frame[size_t(y) * s.w + x];
      p = (p & 0x00FFFFFFu) | alpha << 24;
    }
  return frame;
}

AlphaShares alphaShares(const std::vector<uint32_t>& frame) {
  double opaque = 0, transparent = 0;
  for (uint32_t p : frame) {
    opaque += p >> 24 == 255;
    transparent += p >> 24 == 0;
  }
  const double n = double(frame.size());
  return {opaque / n, transparent / n, 1 - (opaque + transparent) / n};
}

}  // namespace bench
