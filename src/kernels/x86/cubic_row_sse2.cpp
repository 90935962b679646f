// SPDX-License-Identifier: MIT
// SSE2 twins of the packed fixed 4-tap cubic along a row: into bytes, into
// wide pixels (12.4 fixed point), and the middle of an exact 2x wide row,
// two phases from the taps of every source pixel.
#include <emmintrin.h>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pairs.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

// Two adjacent pixels a, b (a in the low 32 bits) as lanes a0 b0 a1 b1 a2 b2 a3 b3.
inline __m128i interleaveAdjacent(__m128i ab) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 4)), _mm_setzero_si128());
}

// The low wide pixel (four 16-bit lanes) of v.
inline void storeWide(uint64_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// The four channel sums of one pixel of a 4-tap row, its rounding term added.
inline __m128i rowSums(const uint32_t* src, const RowSample& sample, const int32_t* weights,
                       __m128i half) {
  const uint32_t* taps = src + sample.pixel;
  // Words w01 w01 w23 w23 of the phase.
  const __m128i phase = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + sample.weights));
  const __m128i w01 = _mm_shuffle_epi32(phase, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i w23 = _mm_shuffle_epi32(phase, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i t01 = interleaveAdjacent(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps)));
  const __m128i t23 = interleaveAdjacent(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps + 2)));
  return _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, w01), pairMultiplyAdd(t23, w23)), half);
}

}  // namespace

void cubicRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half) {
  const __m128i start = _mm_set1_epi32(half);
  for (int32_t k = 0; k < count; ++k) {
    const __m128i shifted = _mm_srai_epi32(rowSums(src, samples[k], weights, start), 14);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    storePixel(dst + k, _mm_packus_epi16(words, words));
  }
}

void cubicRowWideSse2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights) {
  const __m128i start = _mm_set1_epi32(512);
  for (int32_t k = 0; k < count; ++k) {
    const __m128i shifted = _mm_srai_epi32(rowSums(src, samples[k], weights, start), 10);
    storeWide(dst + k, _mm_packs_epi32(shifted, shifted));
  }
}

void cubicRowDoubledWideSse2(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second) {
  const __m128i half = _mm_set1_epi32(512);
  const __m128i a01 = _mm_set1_epi32(first[0]), a23 = _mm_set1_epi32(first[2]);
  const __m128i b01 = _mm_set1_epi32(second[0]), b23 = _mm_set1_epi32(second[2]);
  auto pairOf = [&](__m128i t01, __m128i t23) {  // pixel pair 2j, 2j + 1 of one j
    const __m128i s = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, a01), pairMultiplyAdd(t23, a23)), half),
        10);
    const __m128i t = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, b01), pairMultiplyAdd(t23, b23)), half),
        10);
    return _mm_packs_epi32(s, t);
  };
  int32_t j = 0;
  // Four j at a time: the rows src - 1, src, src + 1 and src + 2 side by
  // side give every j's four taps as two interleaved lane pairs.
  for (; j + 4 <= pairs; j += 4) {
    const ColumnLanes lanes = widenColumns(src + j - 1, src + j, src + j + 1, src + j + 2);
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * (j + k)),
                       pairOf(lanes.a[k], lanes.b[k]));
  }
  for (; j < pairs; ++j) {
    const uint32_t* t = src + j - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * j),
                     pairOf(pairLanes1(t, t + 1), pairLanes1(t + 2, t + 3)));
  }
}

}  // namespace zelmar
