// SPDX-License-Identifier: MIT
// SSE2 twin of the packed N-tap combination along a row.
//
// A packed TapTable phase holds, per tap pair m, the word (w(2m+1) << 16 |
// w(2m)) twice. Broadcast to a register it pairs with lanes interleaved as
// t(2m)[c] t(2m+1)[c], and pmaddwd gives the pair sums of all four bytes.
#include <emmintrin.h>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pairs.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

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

}  // namespace zelmar
