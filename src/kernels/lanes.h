// SPDX-License-Identifier: MIT
// Portable model of the packed 16-bit lane arithmetic. The portable packed
// kernels are written with these steps so that they read like their SIMD
// twins and give the same bytes.
#pragma once

#include <cstdint>

namespace zelmar::lanes {

// A pixel's four bytes widened to four 16-bit lanes (lane c holds byte c).
struct Lanes16 {
  int32_t v[4];
};
// Four 32-bit lane sums.
struct Lanes32 {
  int32_t v[4];
};

inline Lanes16 widen(uint32_t pixel) {
  return {{int32_t(pixel & 0xFF), int32_t(pixel >> 8 & 0xFF), int32_t(pixel >> 16 & 0xFF),
           int32_t(pixel >> 24)}};
}

// Low and high signed 16-bit halves of a packed weight word.
inline int32_t lowWeight(int32_t word) { return int16_t(uint32_t(word) & 0xFFFF); }
inline int32_t highWeight(int32_t word) { return int16_t(uint32_t(word) >> 16); }

inline Lanes32 splat32(int32_t value) { return {{value, value, value, value}}; }

// Adds, per lane, a[c] * w0 + b[c] * w1: the pair sum that one packed
// multiply-add of interleaved lanes yields. Pixel bytes and weights fit in
// 16 bits, so each product and pair sum is exact in 32 bits.
inline void pairMultiplyAdd(Lanes32& sum, Lanes16 a, Lanes16 b, int32_t weightWord) {
  const int32_t w0 = lowWeight(weightWord), w1 = highWeight(weightWord);
  for (int c = 0; c < 4; ++c) sum.v[c] += a.v[c] * w0 + b.v[c] * w1;
}

// Arithmetic shift right of every lane (rounds toward minus infinity).
inline Lanes32 shiftRight(Lanes32 s, int bits) {
  for (int c = 0; c < 4; ++c) s.v[c] >>= bits;
  return s;
}

inline int32_t saturate16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
inline uint32_t saturateU8(int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : uint32_t(v); }

// Saturating packs: 32-bit lanes to signed 16 bits, then to unsigned bytes.
inline uint32_t packSaturate(Lanes32 s) {
  uint32_t pixel = 0;
  for (int c = 0; c < 4; ++c) pixel |= saturateU8(saturate16(s.v[c])) << (8 * c);
  return pixel;
}

// The rounding shared by every 14-bit packed filter: add a half, shift.
inline uint32_t roundShift14Pack(Lanes32 s) {
  for (int c = 0; c < 4; ++c) s.v[c] += 8192;
  return packSaturate(shiftRight(s, 14));
}

// A wide intermediate pixel: four signed 16-bit lanes (lane c in bits
// 16c .. 16c + 15), each a channel in 12.4 fixed point.
inline Lanes16 widenWide(uint64_t pixel) {
  Lanes16 out;
  for (int c = 0; c < 4; ++c) out.v[c] = int16_t(uint16_t(pixel >> (16 * c)));
  return out;
}

// The saturating pack of 32-bit lanes to a wide pixel's signed 16-bit lanes.
inline uint64_t packWide(Lanes32 s) {
  uint64_t pixel = 0;
  for (int c = 0; c < 4; ++c) pixel |= uint64_t(uint16_t(saturate16(s.v[c]))) << (16 * c);
  return pixel;
}

}  // namespace zelmar::lanes
