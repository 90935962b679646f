// SPDX-License-Identifier: MIT
// The test picture as 4:2:0 Y'CbCr.
#include "yuv_picture.h"

#include <algorithm>
#include <cmath>

#include "test_picture.h"

namespace bench {

namespace {

// Rounds halves up, then clamps: 254.5 gives 255 and -3 gives 0. Clamping has to come before the
// cast, since converting an out-of-range double to uint8_t is undefined.
uint8_t toByte(double v) { return uint8_t(std::min(255.0, std::max(0.0, std::floor(v + 0.5)))); }

}  // namespace

std::vector<uint8_t> Yuv420::component(int c) const {
  if (c == 0 || layout == Layout::I420) return planes[c];
  std::vector<uint8_t> plane(size_t(chroma.w) * chroma.h);
  // In NV12, U (c = 1) is read from bytes 0, 2, 4 and V (c = 2) from bytes 1, 3, 5.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = planes[1][2 * i + size_t(c - 1)];
  return plane;
}

Yuv420 blankYuv420(Layout layout, Size luma) {
  // Odd sizes round up so the last luma row or column still has chroma: 1000x563 gives 500x282.
  Yuv420 frame{layout, luma, {(luma.w + 1) / 2, (luma.h + 1) / 2}, {}};
  for (int p = 0; p < frame.planeCount(); ++p)
    frame.planes[p].assign(size_t(frame.stride(p)) * (p == 0 ? luma.h : frame.chroma.h), 0);
  return frame;
}

Yuv420 yuvPicture(Size luma, uint32_t seed, Layout layout) {
  const std::vector<uint32_t> bgrx = testPicture(luma, seed);
  Yuv420 frame = blankYuv420(layout, luma);
  // Full-resolution Cb and Cr before the chroma is halved.
  std::vector<double> cb(bgrx.size()), cr(bgrx.size());
  for (size_t i = 0; i < bgrx.size(); ++i) {
    const double b = (bgrx[i] & 0xFF) / 255.0, g = ((bgrx[i] >> 8) & 0xFF) / 255.0,
                 r = ((bgrx[i] >> 16) & 0xFF) / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // Rows are packed in both buffers, so one index serves both. Black gives 16, white 235.
    frame.planes[0][i] = toByte(16 + 219 * y);
    // The divisor is 2 x (1 - 0.0722), so pure blue reaches 128 + 112 = 240. Values stay unrounded
    // until after the averaging.
    cb[i] = 128 + 224 * (b - y) / 1.8556;
    cr[i] = 128 + 224 * (r - y) / 1.5748;
  }
  // Chroma sample (k, j): luma columns 2k - 1, 2k, 2k + 1 weighted 1/4, 1/2,
  // 1/4 across, rows 2j and 2j + 1 averaged down; edges replicated.
  const auto at = [&](const std::vector<double>& full, int32_t x, int32_t y) {
    // Column -1 reads column 0; at height 563 the last chroma row wants row 563 and gets 562.
    x = std::min(luma.w - 1, std::max(0, x));
    y = std::min(luma.h - 1, std::max(0, y));
    return full[size_t(y) * luma.w + x];
  };
  const auto halved = [&](const std::vector<double>& full, int32_t k, int32_t j) {
    double sum = 0;
    for (int32_t dy = 0; dy < 2; ++dy)
      sum += 0.25 * at(full, 2 * k - 1, 2 * j + dy) + 0.5 * at(full, 2 * k, 2 * j + dy) +
             0.25 * at(full, 2 * k + 1, 2 * j + dy);
    // Each row's weights sum to 1, so halving the two-row sum leaves flat colour unchanged.
    return sum / 2;
  };
  const Size c = frame.chroma;
  for (int32_t j = 0; j < c.h; ++j)
    for (int32_t k = 0; k < c.w; ++k) {
      const uint8_t u = toByte(halved(cb, k, j)), v = toByte(halved(cr, k, j));
      const size_t i = size_t(j) * c.w + k;
      if (layout == Layout::I420) {
        frame.planes[1][i] = u;
        frame.planes[2][i] = v;
      } else {
        frame.planes[1][2 * i] = u;
        frame.planes[1][2 * i + 1] = v;
      }
    }
  return frame;
}

}  // namespace bench
