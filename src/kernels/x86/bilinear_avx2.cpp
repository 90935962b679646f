// SPDX-License-Identifier: MIT
// AVX2 middle range of the 16-level bilinear stretch: eight pixels per step,
// the remainder through the SSE2 form. Every intermediate value is at most
// 65280, so 16-bit multiplies and adds are exact as unsigned values and the
// logical shift by 8 drops the remainder as the portable form does.
//
// Each pixel loads the 8 bytes of columns c and c + 1 of both rows: exactly
// what the portable form reads.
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

// Lanes first * (16 - w) + second * w; w per lane (0..15).
inline __m256i blend16(__m256i first, __m256i second, __m256i secondWeight) {
  const __m256i firstWeight = _mm256_sub_epi16(_mm256_set1_epi16(16), secondWeight);
  return _mm256_add_epi16(_mm256_mullo_epi16(first, firstWeight),
                          _mm256_mullo_epi16(second, secondWeight));
}

// Column weights of four pixels: the top 4 bits of the low 32 bits of each
// position (byte 3, shifted down by 4), repeated over the pixel's four
// lanes. quarter 0 picks pixels 0..3 of positions, quarter 1 pixels 4..7.
inline __m256i sixteenthsOf4(__m256i positions, int quarter) {
  const __m256i pick = quarter == 0 ? _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3)
                                    : _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7);
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                          3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  return _mm256_srli_epi16(
      _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(positions, pick), spread), 4);
}

// Four output pixels (16-bit lanes, not yet packed) from the pairs of both
// rows, their column weights fx and the row weight fy.
inline __m256i bilinearFour(PairLanes row, PairLanes lower, __m256i fx, __m256i fy) {
  const __m256i rowBlend = blend16(row.first, row.second, fx);
  const __m256i lowerBlend = blend16(lower.first, lower.second, fx);
  return _mm256_srli_epi16(blend16(rowBlend, lowerBlend, fy), 8);
}

}  // namespace

void bilinearRowAvx2(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                     int64_t position, int64_t step, int32_t fy) {
  const __m256i rowWeight = _mm256_set1_epi16(int16_t(fy));
  // Unsigned, wrapping accumulation, as in the portable form. The column
  // weights depend on the low 32 bits of each position only.
  const uint64_t stepBits = uint64_t(step);
  const uint32_t stepLow = uint32_t(stepBits);
  __m256i positions = _mm256_add_epi32(
      _mm256_set1_epi32(int32_t(uint32_t(uint64_t(position)))),
      _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(stepLow)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256i eightSteps = _mm256_set1_epi32(int32_t(stepLow * 8u));
  uint64_t pos = uint64_t(position);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    __m128i rowPairs[8], lowerPairs[8];
    for (int i = 0; i < 8; ++i, pos += stepBits) {
      const int64_t c = columnOf(pos);
      rowPairs[i] = loadPair(row + c);
      lowerPairs[i] = loadPair(lower + c);
    }
    const __m256i out0123 =
        bilinearFour(splitPairs(rowPairs[0], rowPairs[1], rowPairs[2], rowPairs[3]),
                     splitPairs(lowerPairs[0], lowerPairs[1], lowerPairs[2], lowerPairs[3]),
                     sixteenthsOf4(positions, 0), rowWeight);
    const __m256i out4567 =
        bilinearFour(splitPairs(rowPairs[4], rowPairs[5], rowPairs[6], rowPairs[7]),
                     splitPairs(lowerPairs[4], lowerPairs[5], lowerPairs[6], lowerPairs[7]),
                     sixteenthsOf4(positions, 1), rowWeight);
    // The packs leave pixels 0 1 4 5 | 2 3 6 7.
    const __m256i packed = _mm256_packus_epi16(out0123, out4567);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                        _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    positions = _mm256_add_epi32(positions, eightSteps);
  }
  if (k < count) bilinearRowSse2(dst + k, row, lower, count - k, int64_t(pos), step, fy);
}

}  // namespace zelmar
