// SPDX-License-Identifier: MIT
// Steps shared by the AVX2 multiply-add kernels: the lanes and sums of eight
// pixels held as pairs (k, k + 4) and their packs. Internal linkage on
// purpose: each instruction-set file keeps its own copy, compiled with its
// own flags.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace zelmar {
namespace {

inline __m256i load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Sums of pixels (0,4) (1,5) (2,6) (3,7), each already holding its rounding
// term: shift by 14, saturate to words and then to bytes, store pixels 0..7
// (the packs of such pairs come out in memory order).
inline void shiftPackStore8(uint32_t* dst, __m256i s04, __m256i s15, __m256i s26, __m256i s37) {
  const __m256i p0145 = _mm256_packs_epi32(_mm256_srai_epi32(s04, 14), _mm256_srai_epi32(s15, 14));
  const __m256i p2367 = _mm256_packs_epi32(_mm256_srai_epi32(s26, 14), _mm256_srai_epi32(s37, 14));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(p0145, p2367));
}

// The same sums as wide pixels: shifted by 10 (12.4 fixed point) and
// saturated to signed 16-bit lanes. The packs give pixels (0,1 | 4,5) and
// (2,3 | 6,7); one 128-bit swap puts them in memory order.
inline void shiftPackStoreWide8(uint64_t* dst, __m256i s04, __m256i s15, __m256i s26,
                                __m256i s37) {
  const __m256i p0145 = _mm256_packs_epi32(_mm256_srai_epi32(s04, 10), _mm256_srai_epi32(s15, 10));
  const __m256i p2367 = _mm256_packs_epi32(_mm256_srai_epi32(s26, 10), _mm256_srai_epi32(s37, 10));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(p0145, p2367, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4),
                      _mm256_permute2x128_si256(p0145, p2367, 0x31));
}

// What shiftPackStore8 gives, from sums S without the rounding half and
// shifted by 13 rather than 14 (q = S >> 13): floor((floor(S / 2^13) + 1) / 2)
// is floor((S + 2^13) / 2^14) for every integer S, and the multiply by 2^14
// with rounding (pmulhrsw) computes (v + 1) >> 1 on the words, so the half
// costs no additions. Where q saturates to a word, the result lies far
// outside 0..255 on the same side, and the byte clamp gives what the 14-bit
// shift would.
inline void halveRoundPackStore8(uint32_t* dst, __m256i q04, __m256i q15, __m256i q26,
                                 __m256i q37) {
  const __m256i two14 = _mm256_set1_epi16(16384);
  const __m256i p0145 = _mm256_mulhrs_epi16(_mm256_packs_epi32(q04, q15), two14);
  const __m256i p2367 = _mm256_mulhrs_epi16(_mm256_packs_epi32(q26, q37), two14);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(p0145, p2367));
}

// Eight pixels of rows r and s (pixels x, x+1 | x+4, x+5 and x+2, x+3 |
// x+6, x+7 after the byte interleave) as 16-bit lanes, weighted by the pair
// of words in weightPairs and added to the sums of pixels (0,4) (1,5) (2,6)
// (3,7).
inline void addColumnPairSums8(__m256i r, __m256i s, __m256i weightPairs, __m256i sums[4]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_unpacklo_epi8(r, s);
  const __m256i hi = _mm256_unpackhi_epi8(r, s);
  sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weightPairs));
  sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weightPairs));
  sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weightPairs));
  sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), weightPairs));
}

inline __m256i pairMultiplyAdd(__m256i lanes, __m256i weightPairs) {
  return _mm256_madd_epi16(lanes, weightPairs);
}

// Pixels (x, x+1 | x+4, x+5) and (x+2, x+3 | x+6, x+7) of the two row pairs
// as interleaved 16-bit lanes, the same lanes addColumnPairSums8 makes, kept
// so that one widening serves several weightings.
struct ColumnLanes {
  __m256i a[4];  // rows 0 and 1
  __m256i b[4];  // rows 2 and 3
};

inline ColumnLanes widenColumns(const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                                const uint32_t* row3) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i r0 = load256(row0), r1 = load256(row1);
  const __m256i r2 = load256(row2), r3 = load256(row3);
  const __m256i lo01 = _mm256_unpacklo_epi8(r0, r1), hi01 = _mm256_unpackhi_epi8(r0, r1);
  const __m256i lo23 = _mm256_unpacklo_epi8(r2, r3), hi23 = _mm256_unpackhi_epi8(r2, r3);
  return ColumnLanes{{_mm256_unpacklo_epi8(lo01, zero), _mm256_unpackhi_epi8(lo01, zero),
                      _mm256_unpacklo_epi8(hi01, zero), _mm256_unpackhi_epi8(hi01, zero)},
                     {_mm256_unpacklo_epi8(lo23, zero), _mm256_unpackhi_epi8(lo23, zero),
                      _mm256_unpacklo_epi8(hi23, zero), _mm256_unpackhi_epi8(hi23, zero)}};
}

}  // namespace
}  // namespace zelmar
