// SPDX-License-Identifier: MIT
// AVX2 linear interpolation: eight pixels per step, the remainder through
// the SSE2 forms. As there, bytes widen to 16-bit lanes, first * (256 - F) +
// second * F is at most 65280 and so exact in 16 bits as an unsigned value,
// and the logical shift by 8 drops the remainder as the portable form does.
//
// A row blend loads the 8 bytes of src[n], src[n + 1] per pixel: exactly what
// the portable form reads.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pixels.h"
#include "kernels/x86/avx2_pairs.h"

namespace zelmar {

namespace {

// Lanes first * (256 - F) + second * F, shifted down by 8; F per lane.
inline __m256i blendLanes(__m256i first, __m256i second, __m256i secondWeight) {
  const __m256i firstWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), secondWeight);
  const __m256i firstPart = _mm256_mullo_epi16(first, firstWeight);
  const __m256i secondPart = _mm256_mullo_epi16(second, secondWeight);
  return _mm256_srli_epi16(_mm256_add_epi16(firstPart, secondPart), 8);
}

// Weight lanes of four pixels, F = bits 8..15 of each position: byte 1 of
// position i repeated over the four lanes of pixel i. positions holds pixels
// 0..7; quarter 0 picks pixels 0..3 and quarter 1 pixels 4..7.
inline __m256i weightsOf4(__m256i positions, int quarter) {
  const __m256i pick = quarter == 0 ? _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3)
                                    : _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7);
  const __m256i spread = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1,
                                          1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1);
  return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(positions, pick), spread);
}

// Two 16-bit results of pixels 0..3 and 4..7, packed and put in order
// (the packs leave 0 1 4 5 | 2 3 6 7).
inline void packStore8(uint32_t* dst, __m256i pixels0123, __m256i pixels4567) {
  const __m256i packed = _mm256_packus_epi16(pixels0123, pixels4567);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

}  // namespace

void linearRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                   int32_t step) {
  // The weights depend on the low 16 bits of each position only, which
  // 32-bit lanes hold exactly; the source indices come from 64-bit positions.
  __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(position),
                                       _mm256_mullo_epi32(_mm256_set1_epi32(step),
                                                          _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256i eightSteps = _mm256_set1_epi32(int32_t(uint32_t(step) * 8u));
  int64_t pos = position;
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    __m128i pairs[8];
    for (int i = 0; i < 8; ++i, pos += step) pairs[i] = loadPair(src + (pos >> 16));
    const PairLanes low = splitPairs(pairs[0], pairs[1], pairs[2], pairs[3]);
    const PairLanes high = splitPairs(pairs[4], pairs[5], pairs[6], pairs[7]);
    packStore8(dst + k, blendLanes(low.first, low.second, weightsOf4(positions, 0)),
               blendLanes(high.first, high.second, weightsOf4(positions, 1)));
    positions = _mm256_add_epi32(positions, eightSteps);
  }
  // In the middle range every position is below 2^31, so it fits the
  // SSE2 form's 32-bit start.
  if (k < count) linearRowSse2(dst + k, src, count - k, int32_t(pos), step);
}

void linearColumnAvx2(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                      int32_t count, int32_t weight) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i secondWeight = _mm256_set1_epi16(int16_t(weight));
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
    const __m256i blendedLo = blendLanes(_mm256_unpacklo_epi8(up, zero),
                                         _mm256_unpacklo_epi8(low, zero), secondWeight);
    const __m256i blendedHi = blendLanes(_mm256_unpackhi_epi8(up, zero),
                                         _mm256_unpackhi_epi8(low, zero), secondWeight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                        _mm256_packus_epi16(blendedLo, blendedHi));
  }
  if (x < count) linearColumnSse2(dst + x, upper + x, lower + x, count - x, weight);
}

}  // namespace zelmar
