// SPDX-License-Identifier: MIT
// AVX2 middle ranges of the bilinear stretch: eight pixels per step, the
// remainder through the SSE2 forms.
//
// The 16-level copy: every intermediate value is at most 65280, so 16-bit
// multiplies and adds are exact as unsigned values and the logical shift by
// 8 drops the remainder as the portable form does.
//
// The centred copy: the unsigned high multiplies of bytes held 256 times
// their value, then of the row blends, as in bilinear_sse2.cpp.
//
// Each pixel loads the 8 bytes of columns c and c + 1 of both rows: exactly
// what the portable forms read.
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

namespace {

// The pairs (columns c and c + 1, 8 bytes each) of four pixels, the first
// two in the low half: [i j | k l]. Each pair is loaded broadcast and put in
// place by blends, which leave the shuffle units to the splits.
inline __m256i fourPairs(const uint32_t* i, const uint32_t* j, const uint32_t* k,
                         const uint32_t* l) {
  auto broadcast = [](const uint32_t* p) { return _mm256_broadcastq_epi64(loadPair(p)); };
  return _mm256_blend_epi32(_mm256_blend_epi32(broadcast(i), broadcast(j), 0xCC),
                            _mm256_blend_epi32(broadcast(k), broadcast(l), 0xCC), 0xF0);
}

// The row blends (a (16384 - fx) >> 7) + (b fx >> 7) of four pixels' pairs
// under their doubled weights: the shuffles put the bytes of column c
// (lefts) and of column c + 1 (rights) of both pixels of a half into the
// high halves of 16-bit lanes, 256 times their value.
struct CentredConstants {
  __m256i lefts, rights;
};
inline __m256i rowBlends(__m256i pairs, const CentredConstants& k, __m256i leftWeights,
                         __m256i rightWeights) {
  return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_shuffle_epi8(pairs, k.lefts), leftWeights),
                          _mm256_mulhi_epu16(_mm256_shuffle_epi8(pairs, k.rights), rightWeights));
}

// Pixels 8n .. 8n + 7 of the centred row in groups of four: group 0 is
// pixels 0 1 | 4 5 and group 1 pixels 2 3 | 6 7, so that the pack of the
// two leaves them in order. Without the lower row (fy = 0) the column
// blend is the upper row's.
template <bool kBothRows>
int32_t centredEights(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                      uint64_t& pos, int64_t step, int32_t fy) {
  const CentredConstants k{
      _mm256_setr_epi8(-1, 0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1, 0, -1, 1, -1,
                       2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11),
      _mm256_setr_epi8(-1, 4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1, 4, -1, 5,
                       -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15)};
  // The low 16 bits of 32-bit lanes 0 and 1 (group 0) or 2 and 3 (group 1)
  // of each half, each over a pixel's four lanes.
  const __m256i groupWeights[2] = {
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4,
                       5, 4, 5, 4, 5, 4, 5),
      _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9,
                       8, 9, 12, 13, 12, 13, 12, 13, 12, 13)};
  const __m256i upperWeight = _mm256_set1_epi16(int16_t(uint16_t(4 * (16384 - fy))));
  const __m256i lowerWeight = _mm256_set1_epi16(int16_t(uint16_t(4 * fy)));
  const __m256i doubledOne = _mm256_set1_epi16(int16_t(-32768));  // 2 x 16384, unsigned
  const __m256i roundToByte = _mm256_set1_epi16(256);  // mulhrs: (v + 64) >> 7
  // The column weights depend on the low 32 bits of each position only.
  const uint64_t stepBits = uint64_t(step);
  const uint32_t stepLow = uint32_t(stepBits);
  __m256i positions = _mm256_add_epi32(
      _mm256_set1_epi32(int32_t(uint32_t(pos))),
      _mm256_mullo_epi32(_mm256_set1_epi32(int32_t(stepLow)),
                         _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256i eightSteps = _mm256_set1_epi32(int32_t(stepLow * 8u));
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    // 2 fx of each pixel: bits 18..31 of its position, one place up.
    const __m256i doubledFx =
        _mm256_and_si256(_mm256_srli_epi32(positions, 17), _mm256_set1_epi32(0x7FFE));
    int64_t c[8];
    for (int i = 0; i < 8; ++i, pos += stepBits) c[i] = columnOf(pos);
    __m256i out[2];
    for (int g = 0; g < 2; ++g) {
      const int p0 = 2 * g, p1 = 2 * g + 1, p2 = 2 * g + 4, p3 = 2 * g + 5;
      const __m256i rightWeights = _mm256_shuffle_epi8(doubledFx, groupWeights[g]);
      const __m256i leftWeights = _mm256_sub_epi16(doubledOne, rightWeights);
      const __m256i upper =
          rowBlends(fourPairs(row + c[p0], row + c[p1], row + c[p2], row + c[p3]), k,
                    leftWeights, rightWeights);
      __m256i v = upper;
      if (kBothRows) {
        const __m256i below =
            rowBlends(fourPairs(lower + c[p0], lower + c[p1], lower + c[p2], lower + c[p3]), k,
                      leftWeights, rightWeights);
        v = _mm256_add_epi16(_mm256_mulhi_epu16(upper, upperWeight),
                             _mm256_mulhi_epu16(below, lowerWeight));
      }
      out[g] = _mm256_mulhrs_epi16(v, roundToByte);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n), _mm256_packus_epi16(out[0], out[1]));
    positions = _mm256_add_epi32(positions, eightSteps);
  }
  return n;
}

}  // namespace

void bilinearRowCentredAvx2(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                            int32_t count, int64_t position, int64_t step, int32_t fy) {
  uint64_t pos = uint64_t(position);
  const int32_t k = fy ? centredEights<true>(dst, row, lower, count, pos, step, fy)
                       : centredEights<false>(dst, row, lower, count, pos, step, fy);
  if (k < count) bilinearRowCentredSse2(dst + k, row, lower, count - k, int64_t(pos), step, fy);
}

}  // namespace zelmar
