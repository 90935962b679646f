// SPDX-License-Identifier: MIT
// Alpha in byte 3 of every pixel: straight alpha premultiplied before the
// filters and divided back after them, the transparent pixels cleared, and
// premultiplied colours clamped to their alpha. Portable forms, whose bytes
// the SSE2 and AVX2 twins (x86/alpha_*.cpp) reproduce.
#include <array>
#include <cstdint>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// round(c x a / 255) for bytes c and a. c x a / 255 is never a half (255 is
// odd), and (t + (t >> 8)) >> 8 with t = c x a + 128 is that quotient
// rounded for every c x a up to 255 x 255.
inline uint32_t premultiplied(uint32_t c, uint32_t a) {
  const uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// The division back, round(c x 255 / a) with halves up, is floor(n / d)
// for n = 510 c + a and d = 2a. With the reciprocal m = ceil(2^32 / d) =
// (2^32 + e) / d, 0 <= e < d, floor(n x m / 2^32) = floor(n / d + n e /
// (d 2^32)) is floor(n / d) whenever n e < 2^32: here n < 2^17 and e < 2^9.
constexpr std::array<uint32_t, 256> reciprocalTable() {
  std::array<uint32_t, 256> m{};
  for (uint32_t a = 1; a < 256; ++a) m[a] = uint32_t(((uint64_t(1) << 32) + 2 * a - 1) / (2 * a));
  return m;
}
constexpr std::array<uint32_t, 256> kReciprocals = reciprocalTable();

inline uint32_t divided(uint32_t c, uint32_t a) {
  const uint64_t q = (uint64_t(510 * c + a) * kReciprocals[a]) >> 32;
  return q < 255 ? uint32_t(q) : 255;
}

}  // namespace

// Steps of eight pixels: the pixels of real pictures come mostly in runs of
// opaque ones, whose colours premultiplied by 255 are what they were, and of
// transparent ones, whose colours premultiplied by 0 are 0. A step of mixed
// alphas stays one loop that the compiler makes vector code of.
void premultiplyRowPortable(uint32_t* dst, const uint32_t* src, int32_t count) {
  constexpr int32_t kStep = 8;
  for (int32_t x = 0; x < count; x += kStep) {
    const int32_t n = count - x < kStep ? count - x : kStep;
    uint32_t every = 0xFFFFFFFFu, any = 0;
    for (int32_t i = 0; i < n; ++i) every &= src[x + i], any |= src[x + i];
    if (every >> 24 == 255) {
      for (int32_t i = 0; i < n; ++i) dst[x + i] = src[x + i];
    } else if (any >> 24 == 0) {
      for (int32_t i = 0; i < n; ++i) dst[x + i] = 0;
    } else {
      for (int32_t i = x; i < x + n; ++i) {
        const uint32_t p = src[i], a = p >> 24;
        dst[i] = premultiplied(p & 0xFF, a) | premultiplied(p >> 8 & 0xFF, a) << 8 |
                 premultiplied(p >> 16 & 0xFF, a) << 16 | a << 24;
      }
    }
  }
}

// An opaque pixel keeps its colours: divided(c, 255) is floor((510 c + 255)
// / 510) = c for every byte c.
void unpremultiplyRowPortable(uint32_t* row, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    const uint32_t p = row[x], a = p >> 24;
    if (a == 255) continue;
    row[x] = a == 0 ? 0
                    : divided(p & 0xFF, a) | divided(p >> 8 & 0xFF, a) << 8 |
                          divided(p >> 16 & 0xFF, a) << 16 | a << 24;
  }
}

void clearTransparentRowPortable(uint32_t* row, int32_t count) {
  for (int32_t x = 0; x < count; ++x)
    if (row[x] >> 24 == 0) row[x] = 0;
}

void clampToAlphaRowPortable(uint32_t* row, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    const uint32_t p = row[x], a = p >> 24;
    uint32_t out = p & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
      const uint32_t c = p >> shift & 0xFF;
      out |= (c < a ? c : a) << shift;
    }
    row[x] = out;
  }
}

}  // namespace zelmar
