// SPDX-License-Identifier: MIT
// The SSE2 centred bilinear copy's arithmetic and its walk along a row,
// shared by the copies of 4-byte and 3-byte pixels, which differ only in how
// a pixel's columns are loaded and its bytes stored. Internal linkage, as in
// sse2_pixels.h: each instruction-set file gets its own copy.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"

namespace zelmar {
namespace {

// Columns c and c + 1 of two pixels, each byte 256 times its value in a
// 16-bit lane: pixel 0 in lanes 0..3, pixel 1 in lanes 4..7, the left
// columns in left and the right ones in right.
struct HighLanes {
  __m128i left, right;
};

// The weights of two pixels doubled: 2 (16384 - fx) for the left column, 2 fx
// for the right, pixel 0 in lanes 0..3 and pixel 1 in lanes 4..7.
struct DoubledWeights {
  __m128i left, right;
};
inline DoubledWeights doubledWeights(__m128i right) {
  return {_mm_sub_epi16(_mm_set1_epi16(int16_t(-32768)), right), right};  // 32768 - 2 fx
}

// Row blends (a (16384 - fx) >> 7) + (b fx >> 7) of two pixels.
inline __m128i rowBlends(HighLanes bytes, DoubledWeights w) {
  return _mm_add_epi16(_mm_mulhi_epu16(bytes.left, w.left), _mm_mulhi_epu16(bytes.right, w.right));
}

// The weights of a row's column blends, 4 (16384 - fy) and 4 fy, and whether
// the lower row takes part: at fy = 0 the upper row's blend is the column's
// (4 x 16384 does not fit a lane).
struct RowWeights4 {
  __m128i upper, lower;
  bool both;
};

// The bytes of two pixels in 16-bit lanes from their rows' column lanes
// (lanesOf(rowPointer) gives them): the column blend v = (upper (16384 - fy)
// >> 14) + (lower fy >> 14) of their row blends, rounded: (v + 64) >> 7.
template <typename Row, typename LanesOf>
inline __m128i centredTwo(const Row* row, const Row* lower, LanesOf lanesOf, DoubledWeights fx,
                          const RowWeights4& w) {
  const __m128i upper = rowBlends(lanesOf(row), fx);
  __m128i v = upper;
  if (w.both) {
    const __m128i below = rowBlends(lanesOf(lower), fx);
    v = _mm_add_epi16(_mm_mulhi_epu16(upper, w.upper), _mm_mulhi_epu16(below, w.lower));
  }
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(64)), 7);
}

// The middle range of the centred copy: pixel k blends columns c = pos >> 32
// and c + 1 at the 14-bit weight of bits 18..31 of pos. lanes(row, c0, c1)
// loads two pixels' column pairs; storeFour(k, bytes) stores pixels k..k + 3
// from the 16 packed bytes of four pixels' lanes (each pixel's in its
// quarter), storeOne(k, bytes) pixel k from the first quarter. Groups of
// four run while kSpare more pixels follow them (a store that writes past
// its four pixels needs the next pixel's bytes to be the row's).
template <int32_t kSpare, typename Row, typename Lanes, typename StoreFour, typename StoreOne>
inline void centredBilinearRow(const Row* row, const Row* lower, int32_t count, int64_t position,
                               int64_t step, int32_t fy, Lanes lanes, StoreFour storeFour,
                               StoreOne storeOne) {
  const RowWeights4 w{_mm_set1_epi16(int16_t(uint16_t(4 * (16384 - fy)))),
                      _mm_set1_epi16(int16_t(uint16_t(4 * fy))), fy != 0};
  const uint64_t stepBits = uint64_t(step);
  uint64_t pos = uint64_t(position);
  // The column weights depend on the low 32 bits of each position only.
  const uint32_t low = uint32_t(pos), stepLow = uint32_t(stepBits);
  __m128i positions = _mm_setr_epi32(int32_t(low), int32_t(low + stepLow),
                                     int32_t(low + 2 * stepLow), int32_t(low + 3 * stepLow));
  const __m128i fourSteps = _mm_set1_epi32(int32_t(4 * stepLow));
  auto at = [&](int64_t c0, int64_t c1) {
    return [&lanes, c0, c1](const Row* r) { return lanes(r, c0, c1); };
  };
  int32_t k = 0;
  for (; k + 4 + kSpare <= count; k += 4) {
    // 2 fx of each pixel (bits 18..31 of its position, one place up), then
    // each over its pixel's four lanes.
    const __m128i doubled = _mm_and_si128(_mm_srli_epi32(positions, 17), _mm_set1_epi32(0x7FFE));
    const __m128i words = _mm_packs_epi32(doubled, doubled);  // 2fx0 2fx1 2fx2 2fx3 ...
    const __m128i pairs = _mm_unpacklo_epi16(words, words);   // each twice
    const int64_t c0 = columnOf(pos), c1 = columnOf(pos + stepBits),
                  c2 = columnOf(pos + 2 * stepBits), c3 = columnOf(pos + 3 * stepBits);
    pos += 4 * stepBits;
    const __m128i out01 =
        centredTwo(row, lower, at(c0, c1), doubledWeights(_mm_unpacklo_epi32(pairs, pairs)), w);
    const __m128i out23 =
        centredTwo(row, lower, at(c2, c3), doubledWeights(_mm_unpackhi_epi32(pairs, pairs)), w);
    storeFour(k, _mm_packus_epi16(out01, out23));
    positions = _mm_add_epi32(positions, fourSteps);
  }
  for (; k < count; ++k, pos += stepBits) {
    const int64_t c = columnOf(pos);
    const __m128i out = centredTwo(row, lower, at(c, c),
                                   doubledWeights(_mm_set1_epi16(int16_t(2 * weight14Of(pos)))), w);
    storeOne(k, _mm_packus_epi16(out, out));
  }
}

}  // namespace
}  // namespace zelmar
