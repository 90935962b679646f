// SPDX-License-Identifier: MIT
// AVX2 twin of the packed N-tap combination across rows: eight pixels per
// step, in pairs (k, k + 4) whose packs come out in memory order.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

// Two taps t0 t1 (8 bytes) into the 16-bit lanes t0[0] t1[0] t0[1] t1[1]
// ... t0[3] t1[3]; index -1 writes a zero byte.
inline __m256i tapsOf01() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}

// Eight pixels at a time. With the tap count known here (Taps > 0) the row
// pointers and the broadcast weight pairs are set up once for the whole
// row; Taps 0 takes them from the window at every step, for any count.
template <int32_t Taps>
int32_t tapColumn8(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights) {
  constexpr int32_t kPairs = Taps > 0 ? Taps / 2 : 1;
  const uint32_t* rows[2 * kPairs];
  __m256i pairWeights[kPairs];
  if (Taps > 0) {
    for (int32_t j = 0; j < Taps; ++j) rows[j] = window[j];
    for (int32_t m = 0; m < kPairs; ++m) pairWeights[m] = _mm256_set1_epi32(weights[2 * m]);
  }
  const __m256i zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i sums[4] = {zero, zero, zero, zero};  // the half comes in halveRoundPackStore8
    if (Taps > 0) {
      for (int32_t m = 0; m < kPairs; ++m)
        addColumnPairSums8(load256(rows[2 * m] + x), load256(rows[2 * m + 1] + x), pairWeights[m],
                           sums);
    } else {
      for (int32_t j = 0; j < taps; j += 2)
        addColumnPairSums8(load256(window[j] + x), load256(window[j + 1] + x),
                           _mm256_set1_epi32(weights[j]), sums);
    }
    halveRoundPackStore8(dst + x, _mm256_srai_epi32(sums[0], 13), _mm256_srai_epi32(sums[1], 13),
                         _mm256_srai_epi32(sums[2], 13), _mm256_srai_epi32(sums[3], 13));
  }
  return x;
}

}  // namespace

void tapColumnAvx2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights) {
  int32_t x;
  switch (taps) {
    case 8:
      x = tapColumn8<8>(dst, window, taps, count, weights);
      break;
    case 12:
      x = tapColumn8<12>(dst, window, taps, count, weights);
      break;
    case 16:
      x = tapColumn8<16>(dst, window, taps, count, weights);
      break;
    default:
      x = tapColumn8<0>(dst, window, taps, count, weights);
      break;
  }
  const __m256i half = _mm256_set1_epi32(8192);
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
