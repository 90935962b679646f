// AVX2 twins of the packed fixed 4-tap cubic across rows: eight pixels per
// step, the remainder through the SSE2 forms.
//
// A 256-bit register holds two pixels' work, pixel k in the low half and
// pixel k + 4 in the high half. With that pairing the saturating packs of
// the sums of pixels (0,4) (1,5) (2,6) (3,7) come out as pixels 0 to 7 in
// memory order, so no cross-half permute is needed.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope (their initialisers would run at load).
#include <immintrin.h>

#include <cstdint>

#include "kernels/packed_impl.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

inline __m256i pairMultiplyAdd(__m256i lanes, __m256i weightPairs) {
  return _mm256_madd_epi16(lanes, weightPairs);
}

// shiftPackStore8 from sums without the rounding half shifted by 13
// rather than 14: floor((floor(S / 2^13) + 1) / 2) is floor((S + 2^13) / 2^14) for every
// integer S, and the multiply by 2^14 with rounding (pmulhrsw) computes
// (v + 1) >> 1 on the words, so the half costs no additions. Where S >> 13
// saturates to a word, the result lies far outside 0..255 on the same side,
// and the byte clamp gives what the 14-bit shift would.
inline void halveRoundPackStore8(uint32_t* dst, __m256i q04, __m256i q15, __m256i q26,
                                 __m256i q37) {
  const __m256i two14 = _mm256_set1_epi16(16384);
  const __m256i p0145 = _mm256_mulhrs_epi16(_mm256_packs_epi32(q04, q15), two14);
  const __m256i p2367 = _mm256_mulhrs_epi16(_mm256_packs_epi32(q26, q37), two14);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(p0145, p2367));
}

}  // namespace

void cubicColumnAvx2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights) {
  const __m256i w01 = _mm256_set1_epi32(weights[0]);
  const __m256i w23 = _mm256_set1_epi32(weights[2]);
  const __m256i half = _mm256_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i sums[4] = {half, half, half, half};
    addColumnPairSums8(load256(row0 + x), load256(row1 + x), w01, sums);
    addColumnPairSums8(load256(row2 + x), load256(row3 + x), w23, sums);
    shiftPackStore8(dst + x, sums[0], sums[1], sums[2], sums[3]);
  }
  if (x < count)
    cubicColumnSse2(dst + x, row0 + x, row1 + x, row2 + x, row3 + x, count - x, weights);
}

void cubicColumnsAvx2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    // Pixels (x, x+1 | x+4, x+5) and (x+2, x+3 | x+6, x+7) of the two row
    // pairs as interleaved 16-bit lanes, made once and weighted for every
    // destination row: eight registers, the same lanes addColumnPairSums8 makes.
    const __m256i r0 = load256(row0 + x), r1 = load256(row1 + x);
    const __m256i r2 = load256(row2 + x), r3 = load256(row3 + x);
    const __m256i lo01 = _mm256_unpacklo_epi8(r0, r1), hi01 = _mm256_unpackhi_epi8(r0, r1);
    const __m256i lo23 = _mm256_unpacklo_epi8(r2, r3), hi23 = _mm256_unpackhi_epi8(r2, r3);
    const __m256i a0 = _mm256_unpacklo_epi8(lo01, zero), a1 = _mm256_unpackhi_epi8(lo01, zero);
    const __m256i a2 = _mm256_unpacklo_epi8(hi01, zero), a3 = _mm256_unpackhi_epi8(hi01, zero);
    const __m256i b0 = _mm256_unpacklo_epi8(lo23, zero), b1 = _mm256_unpackhi_epi8(lo23, zero);
    const __m256i b2 = _mm256_unpacklo_epi8(hi23, zero), b3 = _mm256_unpackhi_epi8(hi23, zero);
    for (int32_t i = 0; i < rows; ++i) {
      const __m256i w01 = _mm256_set1_epi32(weights[i][0]);
      const __m256i w23 = _mm256_set1_epi32(weights[i][2]);
      // Sums without the rounding half, halved by a shift of 13.
      auto sum13 = [&](__m256i a, __m256i b) {
        return _mm256_srai_epi32(
            _mm256_add_epi32(pairMultiplyAdd(a, w01), pairMultiplyAdd(b, w23)), 13);
      };
      halveRoundPackStore8(dst[i] + x, sum13(a0, b0), sum13(a1, b1), sum13(a2, b2),
                           sum13(a3, b3));
    }
  }
  if (x < count)
    for (int32_t i = 0; i < rows; ++i)
      cubicColumnSse2(dst[i] + x, row0 + x, row1 + x, row2 + x, row3 + x, count - x, weights[i]);
}

}  // namespace zelmar
