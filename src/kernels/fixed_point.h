// SPDX-License-Identifier: MIT
// The fixed-point conventions every kernel family shares: 14-bit weights,
// 16.16 positions whose bits 8..15 pick one of 256 phases, 32.32 positions
// of the stretch copies, and the channel masks of the two-channels-per-word
// scalar blends.
#pragma once

#include <cstdint>

namespace zelmar {

constexpr int32_t kWeightOne = 16384;  // 1.0 with 14 fractional bits
constexpr int32_t kPhases = 256;

// Wide intermediate rows hold each channel in 12.4 fixed point, a signed
// 16-bit lane: a row sum of bytes and 14-bit weights keeps 4 of its
// fractional bits, and a column sum of those lanes has 18.
constexpr int32_t kWideRowShift = 10;
constexpr int32_t kWideRowHalf = 1 << (kWideRowShift - 1);
constexpr int32_t kWideColumnShift = 18;
constexpr int32_t kWideColumnHalf = 1 << (kWideColumnShift - 1);

// Internal linkage on purpose: the instruction-set files include these too,
// and each must keep a copy compiled with its own flags.
namespace {

// Phase (0..255) of a 16.16 position: the upper byte of its fraction. The
// linear kernels use the same byte as the weight F of the second pixel.
inline int32_t phaseOf(int64_t position) { return int32_t(position >> 8 & 0xFF); }

// Top 4 bits of the fraction of a 32.32 position: a 16-level weight.
inline int32_t sixteenthOf(uint64_t position) { return int32_t(position >> 28 & 0xF); }

// Top 14 bits of the fraction of a 32.32 position: a 14-bit weight, the
// fraction truncated. A position kHalfWeightUnit further on gives the
// fraction rounded to nearest, a fraction that rounds to one moving to the
// next whole position with weight 0.
inline int32_t weight14Of(uint64_t position) { return int32_t(position >> 18 & 0x3FFF); }
constexpr int64_t kHalfWeightUnit = int64_t(1) << 17;

// The centred bilinear copy's blends of one byte, in 7 fractional bits (at
// most 32640, a 16-bit lane): along a row the bytes a and b of columns c and
// c + 1 at the 14-bit weight fx of b, each product truncated alone as an
// unsigned high multiply gives it, and down the column the two rows' blends
// likewise at fy. The byte is then rounded half up: (v + 64) >> 7. At fx = 0
// the row blend is 128a exactly, so a column kept whole (fx = 0) and a row
// kept whole (fy = 0) give the same sum of truncated products, and a
// resample comes out the same along rows as down columns.
inline int32_t centredRowBlend(int32_t a, int32_t b, int32_t fx) {
  return (a * (kWeightOne - fx) >> 7) + (b * fx >> 7);
}
inline uint32_t centredByte(int32_t upperBlend, int32_t lowerBlend, int32_t fy) {
  const int32_t v = (upperBlend * (kWeightOne - fy) >> 14) + (lowerBlend * fy >> 14);
  return uint32_t(v + 64) >> 7;
}

// Whole part of a 32.32 position kept in an unsigned (wrapping) accumulator.
inline int64_t columnOf(uint64_t position) { return int64_t(position) >> 32; }

// A 16.16 position count steps on. Every position a row samples fits in 32
// bits, but the one after its last pixel need not: the sum wraps instead of
// overflowing, and the wrapped value is never read.
inline int32_t advanced(int32_t position, int32_t count, int32_t step) {
  return int32_t(uint32_t(position) + uint32_t(count) * uint32_t(step));
}

}  // namespace

// Blue and red share one 32-bit product, green has one of its own: every
// channel's weighted sum stays below 65536, so none carries into another.
constexpr uint32_t kBlueRedMask = 0x00FF00FFu;
constexpr uint32_t kGreenMask = 0x0000FF00u;

}  // namespace zelmar
