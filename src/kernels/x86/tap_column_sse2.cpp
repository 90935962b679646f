// SPDX-License-Identifier: MIT
// SSE2 twin of the packed N-tap combination across rows.
//
// A packed TapTable phase holds, per tap pair m, the word (w(2m+1) << 16 |
// w(2m)) twice. Broadcast to a register it pairs with lanes interleaved as
// t(2m)[c] t(2m+1)[c], and pmaddwd gives the pair sums of all four bytes.
#include <emmintrin.h>

#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pairs.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

void tapColumnSse2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    __m128i s0 = half, s1 = half, s2 = half, s3 = half;  // pixels x .. x+3
    for (int32_t j = 0; j < taps; j += 2) {
      const __m128i w = _mm_set1_epi32(weights[j]);
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window[j] + x));
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window[j + 1] + x));
      const __m128i lo = _mm_unpacklo_epi8(r, s);  // pixels x, x+1 interleaved
      const __m128i hi = _mm_unpackhi_epi8(r, s);  // pixels x+2, x+3
      s0 = _mm_add_epi32(s0, pairMultiplyAdd(_mm_unpacklo_epi8(lo, zero), w));
      s1 = _mm_add_epi32(s1, pairMultiplyAdd(_mm_unpackhi_epi8(lo, zero), w));
      s2 = _mm_add_epi32(s2, pairMultiplyAdd(_mm_unpacklo_epi8(hi, zero), w));
      s3 = _mm_add_epi32(s3, pairMultiplyAdd(_mm_unpackhi_epi8(hi, zero), w));
    }
    const __m128i p01 = _mm_packs_epi32(_mm_srai_epi32(s0, 14), _mm_srai_epi32(s1, 14));
    const __m128i p23 = _mm_packs_epi32(_mm_srai_epi32(s2, 14), _mm_srai_epi32(s3, 14));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(p01, p23));
  }
  for (; x < count; ++x) {
    __m128i sum = half;
    for (int32_t j = 0; j < taps; j += 2) {
      const __m128i lanes = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(loadPixel(window[j] + x), loadPixel(window[j + 1] + x)), zero);
      sum = _mm_add_epi32(sum, pairMultiplyAdd(lanes, _mm_set1_epi32(weights[j])));
    }
    storePixel(dst + x, shiftPack(sum));
  }
}

}  // namespace zelmar
