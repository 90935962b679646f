// SPDX-License-Identifier: MIT
// SSE2 middle ranges of the bilinear stretch: four pixels per step, one at a
// time for the tail.
//
// The 16-level copy: every intermediate value is at most 65280, so 16-bit
// multiplies and adds are exact and the logical shift by 8 drops the
// remainder as the portable form does.
//
// The centred copy: each byte in the high half of a 16-bit lane (256 times
// its value) under an unsigned high multiply by twice its 14-bit weight
// gives that product over 128 truncated, as the portable form takes it; the
// two rows' blends under four times theirs give each product over 16384.
// Every value stays below 2^15.
//
// Each pixel loads the 8 bytes of columns c and c + 1 of both rows: exactly
// what the portable forms read.
#include <emmintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_centred_bilinear.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

// Lanes first * (16 - w) + second * w; w per lane (0..15).
inline __m128i blend16(__m128i first, __m128i second, __m128i secondWeight) {
  const __m128i firstWeight = _mm_sub_epi16(_mm_set1_epi16(16), secondWeight);
  return _mm_add_epi16(_mm_mullo_epi16(first, firstWeight), _mm_mullo_epi16(second, secondWeight));
}

// Column c and c + 1 of two pixels from their pairs, as 16-bit lanes:
// pixel 0 in lanes 0..3, pixel 1 in lanes 4..7.
struct ColumnLanes {
  __m128i left, right;
};

inline ColumnLanes splitPairs(__m128i pair0, __m128i pair1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i leftsThenRights = _mm_unpacklo_epi32(pair0, pair1);  // c0 c1 c0+1 c1+1
  return {_mm_unpacklo_epi8(leftsThenRights, zero), _mm_unpackhi_epi8(leftsThenRights, zero)};
}

// Two output pixels (in 16-bit lanes, not yet packed) from their column
// weights fx and the row weight fy.
inline __m128i bilinearTwo(ColumnLanes row, ColumnLanes lower, __m128i fx, __m128i fy) {
  const __m128i rowBlend = blend16(row.left, row.right, fx);
  const __m128i lowerBlend = blend16(lower.left, lower.right, fx);
  return _mm_srli_epi16(blend16(rowBlend, lowerBlend, fy), 8);
}

inline __m128i twoWeights(int32_t w0, int32_t w1) {
  return _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(w0)), _mm_set1_epi16(int16_t(w1)));
}

}  // namespace

void bilinearRowSse2(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                     int64_t position, int64_t step, int32_t fy) {
  const __m128i rowWeight = _mm_set1_epi16(int16_t(fy));
  // Unsigned, wrapping accumulation, as in the portable form.
  const uint64_t stepBits = uint64_t(step);
  uint64_t pos = uint64_t(position);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const uint64_t pos0 = pos, pos1 = pos0 + stepBits, pos2 = pos1 + stepBits,
                   pos3 = pos2 + stepBits;
    pos = pos3 + stepBits;
    const int64_t c0 = columnOf(pos0), c1 = columnOf(pos1), c2 = columnOf(pos2),
                  c3 = columnOf(pos3);
    const __m128i out01 =
        bilinearTwo(splitPairs(loadPair(row + c0), loadPair(row + c1)),
                    splitPairs(loadPair(lower + c0), loadPair(lower + c1)),
                    twoWeights(sixteenthOf(pos0), sixteenthOf(pos1)), rowWeight);
    const __m128i out23 =
        bilinearTwo(splitPairs(loadPair(row + c2), loadPair(row + c3)),
                    splitPairs(loadPair(lower + c2), loadPair(lower + c3)),
                    twoWeights(sixteenthOf(pos2), sixteenthOf(pos3)), rowWeight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(out01, out23));
  }
  for (; k < count; ++k, pos += stepBits) {
    const int64_t c = columnOf(pos);
    const __m128i rowPair = loadPair(row + c), lowerPair = loadPair(lower + c);
    const __m128i out = bilinearTwo(splitPairs(rowPair, rowPair), splitPairs(lowerPair, lowerPair),
                                    _mm_set1_epi16(int16_t(sixteenthOf(pos))), rowWeight);
    dst[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
  }
}

namespace {

// Columns c0, c0 + 1 and c1, c1 + 1 of a row's pixels as HighLanes: pixel
// 0 in lanes 0..3, pixel 1 in lanes 4..7.
inline HighLanes highLanes(const uint32_t* row, int64_t c0, int64_t c1) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i leftsThenRights =
      _mm_unpacklo_epi32(loadPair(row + c0), loadPair(row + c1));  // c0 c1 c0+1 c1+1
  return {_mm_unpacklo_epi8(zero, leftsThenRights), _mm_unpackhi_epi8(zero, leftsThenRights)};
}

}  // namespace

void bilinearRowCentredSse2(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                            int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredBilinearRow<0>(
      row, lower, count, position, step, fy,
      [](const uint32_t* r, int64_t c0, int64_t c1) { return highLanes(r, c0, c1); },
      [dst](int32_t k, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), bytes);
      },
      [dst](int32_t k, __m128i bytes) { storePixel(dst + k, bytes); });
}

}  // namespace zelmar
