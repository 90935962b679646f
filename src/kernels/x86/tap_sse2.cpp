// SSE2 twins of the packed N-tap combination, along a row and across rows.
//
// A packed TapTable phase holds, per tap pair m, the word (w(2m+1) << 16 |
// w(2m)) twice. Broadcast to a register it pairs with lanes interleaved as
// t(2m)[c] t(2m+1)[c], and pmaddwd gives the pair sums of all four bytes.
#include <emmintrin.h>

#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

inline __m128i pairMultiplyAdd(__m128i lanes, __m128i weightPairs) {
  return _mm_madd_epi16(lanes, weightPairs);
}

// Sums already hold the rounding half: shift by 14, saturate to bytes.
inline __m128i shiftPack(__m128i sum) {
  const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, 14), _mm_srai_epi32(sum, 14));
  return _mm_packus_epi16(words, words);
}

}  // namespace

void tapRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                const int32_t* table, int32_t taps) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t* pixels = src + samples[k].pixel;
    const int32_t* words = table + samples[k].weights;
    __m128i sum = _mm_set1_epi32(8192);
    int32_t j = 0;
    // Two tap pairs per step: reorder t0 t1 t2 t3 to t0 t2 | t1 t3 so one
    // byte interleave lines up t0 with t1 and t2 with t3.
    for (; j + 4 <= taps; j += 4) {
      const __m128i t =
          _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + j)),
                            _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i interleaved = _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
      sum = _mm_add_epi32(sum, pairMultiplyAdd(_mm_unpacklo_epi8(interleaved, zero),
                                               _mm_shuffle_epi32(w, _MM_SHUFFLE(0, 0, 0, 0))));
      sum = _mm_add_epi32(sum, pairMultiplyAdd(_mm_unpackhi_epi8(interleaved, zero),
                                               _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 2, 2))));
    }
    // One pair left when taps / 2 is odd.
    if (j < taps) {
      const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + j));
      const __m128i lanes = _mm_unpacklo_epi8(_mm_unpacklo_epi8(t, _mm_srli_si128(t, 4)), zero);
      sum = _mm_add_epi32(sum, pairMultiplyAdd(lanes, _mm_set1_epi32(words[j])));
    }
    storePixel(dst + k, shiftPack(sum));
  }
}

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
