// SPDX-License-Identifier: MIT
// Pixel pairs into 16-bit lanes, shared by the AVX2 blend kernels. Internal
// linkage on purpose: each instruction-set file keeps its own copy, compiled
// with its own flags.
#pragma once

#include <immintrin.h>

namespace zelmar {
namespace {

// Four pixel pairs [a b] (8 bytes each: pixel n and n + 1) as 16-bit lanes:
// the firsts a0 a1 | a2 a3 and the seconds b0 b1 | b2 b3, pixels 0 and 1 in
// the low half, 2 and 3 in the high half.
struct PairLanes {
  __m256i first, second;
};
inline PairLanes splitPairs(__m128i pair0, __m128i pair1, __m128i pair2, __m128i pair3) {
  const __m256i pairs = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_unpacklo_epi64(pair0, pair1)), _mm_unpacklo_epi64(pair2, pair3), 1);
  const __m256i firstsThenSeconds = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(firstsThenSeconds, zero),
          _mm256_unpackhi_epi8(firstsThenSeconds, zero)};
}

}  // namespace
}  // namespace zelmar
