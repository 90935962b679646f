// Argument checks and 32.32 fixed-point geometry shared by the two stretch
// copies. Private to image/.
//
// Why an accepted copy stays inside both buffers:
// - Writes: the destination rectangle is checked against the destination in
//   64-bit sums, and pixel (dstLeft + i, dstTop + j) is written only for
//   i < dstWidth, j < dstHeight, through a row address formed in ptrdiff_t.
// - Reads: every sampled position is start + i * step for 0 <= i < count.
//   samplesInside checks, without overflow, that the first and last of them
//   have a whole part within the source; positions are linear in i, so all
//   of them do, and each is an exact signed 64-bit value (the wrapping
//   accumulation reaches exactly these values). The bilinear copy reads
//   column c + 1 only for positions below (width - 1) * 2^32, that is for
//   c <= width - 2, and row r + 1 only when r + 1 < height.
#pragma once

#include <cmath>
#include <cstdint>

#include "image/stretch.h"
#include "image/views.h"

namespace zelmar::stretch {

constexpr double kFixedOne = 4294967296.0;  // 2^32: one pixel in 32.32
constexpr double kFixedLimit = 9223372036854775808.0;  // 2^63

// The rectangle checks both copies share: a non-empty destination
// rectangle inside the destination, and a source rectangle (finite,
// mirrored or not) whose edges lie within the source.
inline bool rectanglesAccepted(const DestinationView& dst, PixelRect to, const SourceView& src,
                               SourceRect from) {
  if (to.width < 1 || to.height < 1) return false;
  if (to.left < 0 || to.top < 0) return false;
  if (int64_t(to.left) + to.width > dst.width || int64_t(to.top) + to.height > dst.height)
    return false;
  if (!std::isfinite(from.left) || !std::isfinite(from.top) || !std::isfinite(from.width) ||
      !std::isfinite(from.height))
    return false;
  const double right = from.left + from.width, bottom = from.top + from.height;
  if (!(from.left >= 0 && from.top >= 0 && right >= 0 && bottom >= 0)) return false;
  return from.left <= src.width && from.top <= src.height && right <= src.width &&
         bottom <= src.height;
}

// Converts a double already truncated or rounded to a whole number of 2^-32
// units; false when it does not fit a signed 64-bit position.
inline bool toFixed(double units, int64_t& out) {
  if (!(units > -kFixedLimit && units < kFixedLimit)) return false;
  out = int64_t(units);
  return true;
}

// True when every position start + i * step, 0 <= i < count, has its whole
// part in 0 .. size - 1. Positions are linear in i, so the first and the last
// bound them all; a last position that does not fit in 64 bits is refused.
inline bool samplesInside(int64_t start, int64_t step, int32_t count, int32_t size) {
  int64_t span, last;
  if (__builtin_mul_overflow(step, int64_t(count) - 1, &span) ||
      __builtin_add_overflow(start, span, &last))
    return false;
  const int64_t low = start < last ? start : last, high = start < last ? last : start;
  return low >= 0 && (high >> 32) < int64_t(size);
}

// Start and step of one direction in 32.32, by the rule of one copy; false
// when they do not fit.
using AxisRule = bool (*)(double origin, double size, int32_t count, int64_t& start,
                          int64_t& step);

// Where a copy samples: the first column and row and the steps, in 32.32.
struct Sampling {
  int64_t colStart, colStep, rowStart, rowStep;
};

// Every check of a copy, then where it samples. False when the copy is
// refused: the rectangle checks, positions that do not fit, or a rectangle
// that passes the edge checks but would still sample the column or row just
// past the source (an empty or tiny rectangle at the far edge).
inline bool planCopy(const DestinationView& dst, PixelRect to, const SourceView& src,
                     SourceRect from, AxisRule axis, Sampling& s) {
  return rectanglesAccepted(dst, to, src, from) &&
         axis(from.left, from.width, to.width, s.colStart, s.colStep) &&
         axis(from.top, from.height, to.height, s.rowStart, s.rowStep) &&
         samplesInside(s.colStart, s.colStep, to.width, src.width) &&
         samplesInside(s.rowStart, s.rowStep, to.height, src.height);
}

// Positions are advanced with unsigned (wrapping) additions so that the step
// taken after the last pixel of a row can never overflow; every position
// actually sampled is a valid signed value, whose whole part columnOf gives.

}  // namespace zelmar::stretch
