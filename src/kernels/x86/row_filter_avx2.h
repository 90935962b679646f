// SPDX-License-Identifier: MIT
// AVX2 row filters: the fixed 4-tap cubic and the N-tap widened kernel
// along a row. Both are the same arithmetic (pair sums of 16-bit lanes, a
// rounding half, a shift by 14, saturating packs) over 4 or N taps, so one
// kernel serves both: filterRow, with the weight layout it reads.
//
// A pixel is worked in one 256-bit register. Its taps are loaded 8 at a
// time (or 4, repeated in both halves) and shuffled so that each 128-bit
// half holds the four channels of one tap pair as 16-bit lane pairs; one
// multiply-add against that pair's weights, repeated four times, then adds
// the pair's share to the half's four channel sums. The weights are laid
// out that way at setup, per phase:
//   each block of 8 taps:  [pair 0 x4 | pair 2 x4] [pair 1 x4 | pair 3 x4]
//   4 taps left over:      [pair 0 x4 | pair 1 x4]
//   2 taps left over:      [pair 0 x4 | 0 x4]
// so a pixel costs one load, one shuffle and one multiply-add per 4 taps,
// and the weights are multiply-add operands as they stand. The two halves
// are joined across pixels k and k + 4, whose packs come out in memory
// order. Longer kernels than kMaxLaidOutTaps keep the TapTable's own layout
// and the SSE2 form, so that the laid-out table stays small.
//
// Internal linkage on purpose: each AVX2 file that includes this keeps its
// own copy, compiled with its own flags.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

constexpr int32_t kMaxLaidOutTaps = 64;

// Words of one phase laid out for taps up to kMaxLaidOutTaps (the layout
// above).
constexpr int32_t laidOutPhaseWords(int32_t taps) {
  return 16 * (taps / 8) + 8 * (taps % 8 / 4) + 8 * (taps % 4 / 2);
}

// Also for the including files' own lane helpers.
#define ZELMAR_ALWAYS_INLINE inline __attribute__((always_inline))

// Byte shuffles of four taps t0 t1 t2 t3 (one 128-bit half) into the lanes
// t0[0] t1[0] t0[1] t1[1] ... t0[3] t1[3] (firstPairs) or the same of t2, t3
// (secondPairs). Index -1 writes a zero byte, the high half of each lane.
ZELMAR_ALWAYS_INLINE __m256i firstPairs() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}
ZELMAR_ALWAYS_INLINE __m256i secondPairs() {
  return _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                          8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}
// Four taps repeated in both halves: pair t0 t1 in the low half, t2 t3 in
// the high half.
ZELMAR_ALWAYS_INLINE __m256i pairsOfFour() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}

ZELMAR_ALWAYS_INLINE __m256i pairMultiplyAdd(__m256i lanes, const __m256i* weights) {
  return _mm256_madd_epi16(lanes, load256(weights));
}

// Channel sums of one pixel, split between the halves (the full sums are
// the two halves added). Taps is the tap count when it is known here, 0 for
// any count up to kMaxLaidOutTaps given in count.
template <int32_t Taps>
ZELMAR_ALWAYS_INLINE __m256i splitSums(const uint32_t* taps, const __m256i* weights,
                                       int32_t count) {
  const int32_t n = Taps ? Taps : count;
  __m256i sums = _mm256_setzero_si256();
  int32_t j = 0;
  for (; j + 8 <= n; j += 8, weights += 2) {
    const __m256i eight = load256(taps + j);
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(eight, firstPairs()), weights));
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(eight, secondPairs()), weights + 1));
  }
  if (n - j >= 4) {
    const __m256i four =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + j)));
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(four, pairsOfFour()), weights));
    j += 4;
    ++weights;
  }
  if (n - j >= 2) {
    long long two;
    std::memcpy(&two, taps + j, sizeof two);
    const __m256i pair = _mm256_set1_epi64x(two);  // the high half meets zero weights
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(pair, firstPairs()), weights));
  }
  return sums;
}

// Pixel a's full sums in the low half and pixel b's in the high half, the
// rounding term added.
ZELMAR_ALWAYS_INLINE __m256i joinedSums(__m256i a, __m256i b, __m256i half) {
  const __m256i crossed = _mm256_permute2x128_si256(a, b, 0x21);  // a high | b low
  const __m256i straight = _mm256_blend_epi32(a, b, 0xF0);        // a low | b high
  return _mm256_add_epi32(_mm256_add_epi32(crossed, straight), half);
}

// The sample is read with one 64-bit load and split in registers: loads,
// not arithmetic, are what the row kernels run short of.
template <int32_t Taps>
ZELMAR_ALWAYS_INLINE __m256i sampleSums(const uint32_t* src, const int32_t* weights,
                                        const RowSample& sample, int32_t taps) {
  static_assert(sizeof(RowSample) == 8 && offsetof(RowSample, weights) == 4, "two 32-bit fields");
  uint64_t both;
  std::memcpy(&both, &sample, sizeof both);
  const int32_t pixel = int32_t(uint32_t(both));
  const int32_t offset = int32_t(both >> 32);
  return splitSums<Taps>(src + pixel, reinterpret_cast<const __m256i*>(weights + offset), taps);
}

// Pixel is uint32_t for bytes, uint64_t for wide pixels (the sums shifted
// by 10 into signed 16-bit lanes, rounding 512).
template <int32_t Taps, typename Pixel = uint32_t>
void filterRow(Pixel* dst, const uint32_t* src, int32_t count, const RowSample* samples,
               const int32_t* weights, int32_t taps, int32_t rounding = 8192) {
  constexpr bool kWide = sizeof(Pixel) == 8;
  const __m256i half = _mm256_set1_epi32(rounding);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const RowSample* s = samples + k;
    const __m256i s04 = joinedSums(sampleSums<Taps>(src, weights, s[0], taps),
                                   sampleSums<Taps>(src, weights, s[4], taps), half);
    const __m256i s15 = joinedSums(sampleSums<Taps>(src, weights, s[1], taps),
                                   sampleSums<Taps>(src, weights, s[5], taps), half);
    const __m256i s26 = joinedSums(sampleSums<Taps>(src, weights, s[2], taps),
                                   sampleSums<Taps>(src, weights, s[6], taps), half);
    const __m256i s37 = joinedSums(sampleSums<Taps>(src, weights, s[3], taps),
                                   sampleSums<Taps>(src, weights, s[7], taps), half);
    if constexpr (kWide)
      shiftPackStoreWide8(dst + k, s04, s15, s26, s37);
    else
      shiftPackStore8(dst + k, s04, s15, s26, s37);
  }
  for (; k < count; ++k) {
    const __m256i split = sampleSums<Taps>(src, weights, samples[k], taps);
    const __m128i sums = _mm_add_epi32(
        _mm_add_epi32(_mm256_castsi256_si128(split), _mm256_extracti128_si256(split, 1)),
        _mm256_castsi256_si128(half));
    if constexpr (kWide) {
      const __m128i shifted = _mm_srai_epi32(sums, 10);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), _mm_packs_epi32(shifted, shifted));
    } else {
      const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sums, 14), _mm_srai_epi32(sums, 14));
      dst[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
  }
}

}  // namespace
}  // namespace zelmar
