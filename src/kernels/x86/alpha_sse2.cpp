// SPDX-License-Identifier: MIT
// SSE2 alpha rows: four pixels per step; the last one to three pixels go
// through a four-pixel copy on the stack, so that nothing past count is
// read or written.
//
// Premultiplying works in 16-bit lanes: t = c x a + 128 is at most 65153,
// so the portable form's exact rounding holds in unsigned 16-bit lanes.
//
// Dividing back uses single-precision floats, whose IEEE division and
// products are the same on every x86 processor. With s = fl(255 / a), the
// sum y = fl(fl(c x s) + 0.5 + 2^-10) is within 3 x 2^-16 of c x 255 / a +
// 0.5 + 2^-10 wherever c x 255 / a < 256; the exact value's distance above
// an integer, when it is not one, is at least 1 / 2a >= 1 / 510. So
// floor(y), truncated, is round(c x 255 / a) with halves up, the portable
// quotient; where that passes 255 the sum does too and the clamp to 255
// gives the same byte (the saturating packs clamp it). The exhaustive tests
// over every (c, a) check it.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// Whether the four pixels are all opaque: most of most pictures, whose
// colours both alpha steps keep.
inline bool opaque(__m128i v) {
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF;
}

// Whether the four pixels are all transparent: most of the rest of real
// pictures, which both alpha steps write as 0 in every byte.
inline bool transparent(__m128i v) {
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), _mm_setzero_si128())) ==
         0xFFFF;
}

// The even bytes (blue, red) and the odd ones (green, alpha) of four pixels
// in 16-bit lanes, each times the pixel's alpha, alpha itself times 255 so
// that it comes out unchanged; the rounded quotient by 255 of t = c x a +
// 128, (t + (t >> 8)) >> 8, is also (t x 257) >> 16.
inline __m128i premultiplyFour(__m128i v) {
  if (opaque(v)) return v;
  if (transparent(v)) return _mm_setzero_si128();
  const __m128i alpha = _mm_srli_epi32(v, 24);
  const __m128i evenAlpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  const __m128i oddAlpha = _mm_or_si128(evenAlpha, _mm_set1_epi32(0x00FF0000));
  const __m128i even = _mm_and_si128(v, _mm_set1_epi16(0xFF));
  const __m128i odd = _mm_srli_epi16(v, 8);
  const __m128i half = _mm_set1_epi16(128), by257 = _mm_set1_epi16(257);
  const __m128i evenOut =
      _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(even, evenAlpha), half), by257);
  const __m128i oddOut = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(odd, oddAlpha), half), by257);
  return _mm_or_si128(evenOut, _mm_slli_epi16(oddOut, 8));
}

// Four pixels divided back: each colour in a 32-bit lane of its own, the
// quotients packed with saturation (past 255 they give 255) and the bytes
// put back in pixel order.
inline __m128i unpremultiplyFour(__m128i v) {
  if (opaque(v)) return v;
  if (transparent(v)) return _mm_setzero_si128();
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i alpha = _mm_srli_epi32(v, 24);
  const __m128 scale =
      _mm_div_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_cvtepi32_ps(alpha), _mm_set1_ps(1.0f)));
  const __m128 half = _mm_set1_ps(0.5f + 1.0f / 1024);
  const auto quotient = [&](__m128i c) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(c), scale), half));
  };
  const __m128i blue = quotient(_mm_and_si128(v, byteMask));
  const __m128i green = quotient(_mm_and_si128(_mm_srli_epi32(v, 8), byteMask));
  const __m128i red = quotient(_mm_and_si128(_mm_srli_epi32(v, 16), byteMask));
  // Four blues, greens, reds and alphas, then pixel order.
  const __m128i planar =
      _mm_packus_epi16(_mm_packs_epi32(blue, green), _mm_packs_epi32(red, alpha));
  const __m128i blueGreen = _mm_unpacklo_epi8(planar, _mm_srli_si128(planar, 4));
  const __m128i redAlpha = _mm_unpacklo_epi8(_mm_srli_si128(planar, 8), _mm_srli_si128(planar, 12));
  const __m128i out = _mm_unpacklo_epi16(blueGreen, redAlpha);
  return _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), out);
}

inline __m128i clearTransparentFour(__m128i v) {
  return _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(v, 24), _mm_setzero_si128()), v);
}

inline __m128i clampToAlphaFour(__m128i v) {
  const __m128i alpha = _mm_srli_epi32(v, 24);
  const __m128i twice = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
  return _mm_min_epu8(v, _mm_or_si128(twice, _mm_slli_epi32(twice, 16)));
}

template <__m128i (*step)(__m128i)>
void eachFour(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x))));
  if (x == count) return;
  uint32_t last[4] = {};
  const std::size_t bytes = std::size_t(count - x) * sizeof(uint32_t);
  std::memcpy(last, src + x, bytes);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last),
                   step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last))));
  std::memcpy(dst + x, last, bytes);
}

}  // namespace

void premultiplyRowSse2(uint32_t* dst, const uint32_t* src, int32_t count) {
  eachFour<premultiplyFour>(dst, src, count);
}

void unpremultiplyRowSse2(uint32_t* row, int32_t count) {
  eachFour<unpremultiplyFour>(row, row, count);
}

void clearTransparentRowSse2(uint32_t* row, int32_t count) {
  eachFour<clearTransparentFour>(row, row, count);
}

void clampToAlphaRowSse2(uint32_t* row, int32_t count) {
  eachFour<clampToAlphaFour>(row, row, count);
}

}  // namespace zelmar
