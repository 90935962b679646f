// SPDX-License-Identifier: MIT
#include "engine/row_geometry.h"

namespace zelmar {

namespace {

// Ceiling of a / b for b > 0 and any sign of a.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The pixels at or past `limit` (16.16) form the right range.
int32_t countFrom(int32_t width, int64_t limit, int32_t start, int32_t step) {
  if (start + int64_t(width - 1) * step < limit) return 0;
  const int64_t first = ceilDiv(limit - start, step);  // first pixel at or past limit
  return int32_t(width - (first > 0 ? first : 0));
}

// Destination pixels whose position lies below limit (16.16).
int32_t countBelow(int32_t width, int64_t limit, int32_t start, int32_t step) {
  if (start >= limit) return 0;
  const int64_t below = (limit - start + step - 1) / step;
  return below >= width ? width : int32_t(below);
}

RowRanges withMiddle(int32_t width, int32_t left, int32_t right) {
  RowRanges r;
  r.left = left;
  r.right = right;
  r.middle = width - left - right;
  return r;
}

}  // namespace

int32_t startPhase(int32_t step) {
  if (step < 0x10000) return 0;
  int32_t fraction = step & 0xFFFF;
  if (fraction == 0) fraction = 0x10000;
  return fraction / 2;
}

RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  return rangesWithin(width, srcWidth, start, step, -1, 2);  // taps n - 1 to n + 2
}

RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  return withMiddle(width, 0, countFrom(width, int64_t(srcWidth - 1) * 65536, start, step));
}

RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step) {
  // Pixels whose first tap, floor(x) + 1 - taps/2, lies before pixel 0; by
  // symmetry as many at the right end have their last tap past the row.
  const int32_t edge = int32_t((int64_t(taps - 2) / 2 * 65536 + step - 1) / step);
  return withMiddle(width, edge, edge);
}

RowRanges rangesWithin(int32_t width, int32_t srcWidth, int32_t start, int32_t step,
                       int32_t firstTap, int32_t lastTap) {
  const int32_t left = countBelow(width, int64_t(-firstTap) * 65536, start, step);
  int32_t right = countFrom(width, int64_t(srcWidth - lastTap) * 65536, start, step);
  if (left + right > width) right = width - left;  // every tap of a pixel may leave the row
  return withMiddle(width, left, right);
}

}  // namespace zelmar
