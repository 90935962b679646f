// SPDX-License-Identifier: MIT
// SSE2 linear interpolation: four pixels per step, one pixel at a time for
// the tail. Bytes are widened to 16-bit lanes; first * (256 - F) + second * F
// is at most 65280, so 16-bit multiplies and adds are exact, and the logical
// shift by 8 drops the remainder just as the portable form does.
//
// Every load covers only pixels the portable form reads: a row blend loads
// the 8 bytes of src[n], src[n + 1]; the column blend loads four whole
// pixels only while four remain.
#include <emmintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

// Lanes first * (256 - F) + second * F, shifted down by 8; F per lane.
inline __m128i blendLanes(__m128i first, __m128i second, __m128i secondWeight) {
  const __m128i firstWeight = _mm_sub_epi16(_mm_set1_epi16(256), secondWeight);
  const __m128i firstPart = _mm_mullo_epi16(first, firstWeight);
  const __m128i secondPart = _mm_mullo_epi16(second, secondWeight);
  return _mm_srli_epi16(_mm_add_epi16(firstPart, secondPart), 8);
}

// Weight lanes for two pixels: F0 in lanes 0..3, F1 in lanes 4..7.
inline __m128i twoWeights(int32_t f0, int32_t f1) {
  return _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(f0)), _mm_set1_epi16(int16_t(f1)));
}

// Two row pixels from their source pairs [a0 b0] and [a1 b1].
inline __m128i blendTwoPairs(__m128i pair0, __m128i pair1, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstsThenSeconds = _mm_unpacklo_epi32(pair0, pair1);  // a0 a1 b0 b1
  const __m128i firsts = _mm_unpacklo_epi8(firstsThenSeconds, zero);
  const __m128i seconds = _mm_unpackhi_epi8(firstsThenSeconds, zero);
  return blendLanes(firsts, seconds, weights);
}

}  // namespace

void linearRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                   int32_t step) {
  int64_t pos = position;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const int64_t pos0 = pos, pos1 = pos0 + step, pos2 = pos1 + step, pos3 = pos2 + step;
    pos = pos3 + step;
    const __m128i pair0 = loadPair(src + (pos0 >> 16));
    const __m128i pair1 = loadPair(src + (pos1 >> 16));
    const __m128i pair2 = loadPair(src + (pos2 >> 16));
    const __m128i pair3 = loadPair(src + (pos3 >> 16));
    const __m128i blended01 =
        blendTwoPairs(pair0, pair1, twoWeights(phaseOf(pos0), phaseOf(pos1)));
    const __m128i blended23 =
        blendTwoPairs(pair2, pair3, twoWeights(phaseOf(pos2), phaseOf(pos3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(blended01, blended23));
  }
  for (; k < count; ++k, pos += step) {
    const __m128i pair = _mm_unpacklo_epi8(loadPair(src + (pos >> 16)), _mm_setzero_si128());
    const __m128i weight = _mm_set1_epi16(int16_t(phaseOf(pos)));
    const __m128i blended = blendLanes(pair, _mm_srli_si128(pair, 8), weight);
    dst[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
  }
}

void linearColumnSse2(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                      int32_t count, int32_t weight) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i secondWeight = _mm_set1_epi16(int16_t(weight));
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    const __m128i blendedLo =
        blendLanes(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(low, zero), secondWeight);
    const __m128i blendedHi =
        blendLanes(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(low, zero), secondWeight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(blendedLo, blendedHi));
  }
  for (; x < count; ++x) {
    const __m128i up = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(upper[x])), zero);
    const __m128i low = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(lower[x])), zero);
    const __m128i blended = blendLanes(up, low, secondWeight);
    dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
  }
}

}  // namespace zelmar
