// SPDX-License-Identifier: MIT
// SSE2 twins of the packed fixed 4-tap cubic across rows: one destination
// row, a group of rows from the same four source rows, and a group from four
// wide rows.
#include <emmintrin.h>

#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pairs.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

// Four 32-bit sums of one pixel: add a half, shift by 14, saturate to bytes.
inline __m128i roundShift14Pack(__m128i sum) {
  // The arithmetic shift floors, so adding 8192 first rounds to nearest, and negative sums stay
  // negative for the packs to clamp. A sum of 3276800 (200 * 16384) gives 200, -20000 gives -1 and
  // then byte 0, and 4300000 gives 262 and then 255.
  const __m128i shifted = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
  // Packing the register with itself leaves the pixel's four bytes repeated in every 32-bit lane,
  // so the low lane is the finished pixel.
  const __m128i words = _mm_packs_epi32(shifted, shifted);
  return _mm_packus_epi16(words, words);
}

// Four pixels of a row pair (r, s) as interleaved lanes of pixels 0, 1
// (lo) and 2, 3 (hi), then their pair sums.
inline void pairSums4(__m128i r, __m128i s, __m128i weightPairs, __m128i sums[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(r, s);  // pixels 0 and 1, bytes interleaved
  const __m128i hi = _mm_unpackhi_epi8(r, s);  // pixels 2 and 3
  // Adds to what sums already holds, so the caller must initialise all four; two calls, one per
  // row pair, complete the four taps. Unpacking with zero widens the bytes to 16 bits, leaving
  // each r channel next to the s channel it is summed with.
  sums[0] = _mm_add_epi32(sums[0], pairMultiplyAdd(_mm_unpacklo_epi8(lo, zero), weightPairs));
  sums[1] = _mm_add_epi32(sums[1], pairMultiplyAdd(_mm_unpackhi_epi8(lo, zero), weightPairs));
  sums[2] = _mm_add_epi32(sums[2], pairMultiplyAdd(_mm_unpacklo_epi8(hi, zero), weightPairs));
  sums[3] = _mm_add_epi32(sums[3], pairMultiplyAdd(_mm_unpackhi_epi8(hi, zero), weightPairs));
}

}  // namespace

void cubicColumnSse2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights) {
  // Each broadcast 32-bit value carries the weights of two rows: weights[0] those of rows 0 and 1,
  // weights[2] those of rows 2 and 3. Elements 1 and 3 are not read here.
  const __m128i w01 = _mm_set1_epi32(weights[0]);
  const __m128i w23 = _mm_set1_epi32(weights[2]);
  const __m128i half = _mm_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    // Starting from the half puts the rounding term in once per sum, however many row pairs are
    // added afterwards.
    __m128i sums[4] = {half, half, half, half};
    pairSums4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + x)), w01, sums);
    pairSums4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row2 + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row3 + x)), w23, sums);
    // The signed pack to words followed by the unsigned pack to bytes clamps cubic overshoot to
    // 0..255 instead of wrapping, and taking sums in index order keeps the pixels in memory order.
    const __m128i p01 =
        _mm_packs_epi32(_mm_srai_epi32(sums[0], 14), _mm_srai_epi32(sums[1], 14));
    const __m128i p23 =
        _mm_packs_epi32(_mm_srai_epi32(sums[2], 14), _mm_srai_epi32(sums[3], 14));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(p01, p23));
  }
  // Handles the last zero to three pixels: a count of 7 takes one vector step and then x = 4, 5,
  // 6. The sums here start without the half because roundShift14Pack adds it.
  for (; x < count; ++x) {
    const __m128i sum = _mm_add_epi32(pairMultiplyAdd(pairLanes1(row0 + x, row1 + x), w01),
                                      pairMultiplyAdd(pairLanes1(row2 + x, row3 + x), w23));
    storePixel(dst + x, roundShift14Pack(sum));
  }
}

// Destination rows must not overlap the source rows: output is written for one group of columns
// before the next is read, and the tail reads the sources again for every destination row.
void cubicColumnsSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count) {
  const __m128i half = _mm_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    // Pixels x .. x + 3 of the two row pairs, made once and weighted for
    // every destination row.
    const ColumnLanes lanes = widenColumns(row0 + x, row1 + x, row2 + x, row3 + x);
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i w01 = _mm_set1_epi32(weights[i][0]);
      const __m128i w23 = _mm_set1_epi32(weights[i][2]);
      __m128i sums[4];
      for (int k = 0; k < 4; ++k)
        sums[k] = _mm_srai_epi32(
            _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(lanes.a[k], w01),
                                        pairMultiplyAdd(lanes.b[k], w23)),
                          half),
            14);
      const __m128i p01 = _mm_packs_epi32(sums[0], sums[1]);
      const __m128i p23 = _mm_packs_epi32(sums[2], sums[3]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[i] + x), _mm_packus_epi16(p01, p23));
    }
  }
  // The tail uses the same half, shift and clamps as the loop above, so a pixel's value does not
  // depend on which path produced it.
  if (x < count)
    for (int32_t i = 0; i < rows; ++i)
      cubicColumnSse2(dst[i] + x, row0 + x, row1 + x, row2 + x, row3 + x, count - x, weights[i]);
}

namespace {

// Pixels x and x + 1 of two wide rows as interleaved lanes: pixel x's
// channels (lo) and pixel x + 1's (hi), each r[c] s[c] pair ready for one
// multiply-add.
struct WidePairLanes {
  __m128i lo, hi;
};
inline WidePairLanes widePairLanes(const uint64_t* r, const uint64_t* s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  // The channels are already 16 bits wide, so unlike the byte rows they need no unpacking with
  // zero.
  return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
}

// Shifts by 18 where the byte rows use 14, so wide channels carry four extra fraction bits. With
// weights adding up to 16384, a channel of 3200 gives 52428800, and with the half 52559872 >> 18 =
// 200, which is 3200 / 16. The half passed in must be 1 << 17 to match the shift.
inline __m128i wideColumnSum(__m128i a, __m128i b, __m128i w01, __m128i w23, __m128i half) {
  return _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(a, w01), pairMultiplyAdd(b, w23)), half), 18);
}

}  // namespace

void cubicColumnsFromWideSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                              const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                              const uint64_t* row3, int32_t count) {
  const __m128i half = _mm_set1_epi32(1 << 17);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    // A register holds only two wide pixels, so four output pixels need two lane sets per row
    // pair: x and x + 1, then x + 2 and x + 3.
    const WidePairLanes a0 = widePairLanes(row0 + x, row1 + x), a1 = widePairLanes(row0 + x + 2, row1 + x + 2);
    const WidePairLanes b0 = widePairLanes(row2 + x, row3 + x), b1 = widePairLanes(row2 + x + 2, row3 + x + 2);
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i w01 = _mm_set1_epi32(weights[i][0]);
      const __m128i w23 = _mm_set1_epi32(weights[i][2]);
      const __m128i p01 = _mm_packs_epi32(wideColumnSum(a0.lo, b0.lo, w01, w23, half),
                                          wideColumnSum(a0.hi, b0.hi, w01, w23, half));
      const __m128i p23 = _mm_packs_epi32(wideColumnSum(a1.lo, b1.lo, w01, w23, half),
                                          wideColumnSum(a1.hi, b1.hi, w01, w23, half));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[i] + x), _mm_packus_epi16(p01, p23));
    }
  }
  // The leftover pixels are finished here because cubicColumnSse2 takes 32-bit pixels. The 8-byte
  // loads read exactly one wide pixel, so nothing past count is touched, and the lanes are again
  // made once for all destination rows.
  for (; x < count; ++x) {
    const __m128i a = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)));
    const __m128i b = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row2 + x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row3 + x)));
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i sum = wideColumnSum(a, b, _mm_set1_epi32(weights[i][0]),
                                        _mm_set1_epi32(weights[i][2]), half);
      const __m128i words = _mm_packs_epi32(sum, sum);
      storePixel(dst[i] + x, _mm_packus_epi16(words, words));
    }
  }
}

}  // namespace zelmar
