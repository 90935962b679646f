// AVX2 twin of the packed N-tap combination across rows: eight pixels per
// step, in pairs (k, k + 4) whose packs come out in memory order.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/packed_impl.h"

namespace zelmar {

namespace {

inline __m256i load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Two taps t0 t1 (8 bytes) into the 16-bit lanes t0[0] t1[0] t0[1] t1[1]
// ... t0[3] t1[3]; index -1 writes a zero byte.
inline __m256i tapsOf01() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}

inline __m256i pairMultiplyAdd(__m256i lanes, __m256i weightPairs) {
  return _mm256_madd_epi16(lanes, weightPairs);
}

// Sums of pixels (0,4) (1,5) (2,6) (3,7), rounding half included: shift by
// 14, saturate to words and then to bytes, store pixels 0..7.
inline void shiftPackStore8(uint32_t* dst, const __m256i sums[4]) {
  const __m256i p0145 =
      _mm256_packs_epi32(_mm256_srai_epi32(sums[0], 14), _mm256_srai_epi32(sums[1], 14));
  const __m256i p2367 =
      _mm256_packs_epi32(_mm256_srai_epi32(sums[2], 14), _mm256_srai_epi32(sums[3], 14));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(p0145, p2367));
}

}  // namespace

void tapColumnAvx2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i sums[4] = {half, half, half, half};  // pixels (0,4) (1,5) (2,6) (3,7)
    for (int32_t j = 0; j < taps; j += 2) {
      const __m256i w = _mm256_set1_epi32(weights[j]);
      const __m256i r = load256(window[j] + x);
      const __m256i s = load256(window[j + 1] + x);
      const __m256i lo = _mm256_unpacklo_epi8(r, s);  // pixels 0, 1 | 4, 5 interleaved
      const __m256i hi = _mm256_unpackhi_epi8(r, s);  // pixels 2, 3 | 6, 7
      sums[0] = _mm256_add_epi32(sums[0], pairMultiplyAdd(_mm256_unpacklo_epi8(lo, zero), w));
      sums[1] = _mm256_add_epi32(sums[1], pairMultiplyAdd(_mm256_unpackhi_epi8(lo, zero), w));
      sums[2] = _mm256_add_epi32(sums[2], pairMultiplyAdd(_mm256_unpacklo_epi8(hi, zero), w));
      sums[3] = _mm256_add_epi32(sums[3], pairMultiplyAdd(_mm256_unpackhi_epi8(hi, zero), w));
    }
    shiftPackStore8(dst + x, sums);
  }
  // The last pixels one at a time, as the SSE2 form does them.
  for (; x < count; ++x) {
    __m128i sum = _mm256_castsi256_si128(half);
    for (int32_t j = 0; j < taps; j += 2) {
      const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(window[j][x])),
                                              _mm_cvtsi32_si128(int32_t(window[j + 1][x])));
      const __m128i lanes = _mm_shuffle_epi8(pair, _mm256_castsi256_si128(tapsOf01()));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(lanes, _mm_set1_epi32(weights[j])));
    }
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, 14), _mm_srai_epi32(sum, 14));
    dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
}

}  // namespace zelmar
